#include "core/files/fileops.h"

#include "core/diagnostics/jumphistory.h"
#include "core/files/fileops_internal.h"
#include "core/tasks/shell.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace fileops {

namespace {

// The progress addition of the status line. Renewing it costs a hand-off to the main
// thread, so a scan of many files shows a new text at most every three seconds.
class ScanStatus {
public:
    ScanStatus() = default;
    ScanStatus(const ScanStatus&) = delete;
    ScanStatus& operator=(const ScanStatus&) = delete;
    ~ScanStatus() { ZQMain_SetStatusZusatz(u"*"_s); }

    void folder(const QString& folder)
    {
        show(u"- Ordner wird gescannt -"_s + M + u"(!!Es werden weder Dateninhalte ausgelesen noch hochgeladen!!)"_s +
             M + folder);
    }
    void file(const QString& file) { show(u"Datei-Infos holen:"_s + M + file); }

private:
    void show(const QString& text)
    {
        if (FShown.isValid() && FShown.elapsed() < 3000)
            return;
        ZQMain_SetStatusZusatz(text);
        FShown.start();
    }

    QElapsedTimer FShown;
};

using WalkVisitor = std::function<void(const QString& relativeName, const FolderEntry& entry)>;

// Visits the entries below root + prefix, files before folders, each folder directly
// followed by its contents when recursive. Links to folders are entries, never entered.
void walkFolder(const QString& root, const QString& prefix, bool recursive, bool withDetails, ScanStatus& status,
                const WalkVisitor& visit)
{
    status.folder(root + prefix);
    const QList<FolderEntry> entries = listFolder(root + prefix);
    for (const FolderEntry& entry : entries) {
        if (entry.isFolder)
            continue;
        if (withDetails)
            status.file(root + prefix + entry.name);
        visit(prefix + entry.name, entry);
    }
    for (const FolderEntry& entry : entries) {
        if (!entry.isFolder)
            continue;
        const QString name = prefix + entry.name + u'/';
        visit(name, entry);
        if (recursive)
            walkFolder(root, name, true, withDetails, status, visit);
    }
}

bool removeFolderItself(const QString& folder, QString& error)
{
    const QByteArray path = native(folder);
    bool reportedSuccess = false;
    int lastError = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 && !pause(100))
            break;
        if (::rmdir(path.constData()) == 0)
            reportedSuccess = true;
        else
            lastError = errno;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return true;
    }
    error = reportedSuccess ? u"Nach Löschen ist der Ordner weiterhin vorhanden?"_s : osText(lastError);
    return false;
}

QString clearLevel(const QString& folder, bool removeFolder, bool recursive, int keepDays, bool& keptFiles)
{
    const QList<FolderEntry> entries = listFolder(folder);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    constexpr qint64 dayMs = qint64(24) * 60 * 60 * 1000;
    QString collected;
    for (const FolderEntry& entry : entries) {
        if (entry.isFolder)
            continue;
        // Ages count in whole days: a file three days and some hours old is "3 days old".
        if (keepDays > 0 && (now - entry.mtimeMs) / dayMs <= keepDays) {
            keptFiles = true;
            continue;
        }
        const QString result = deleteFile(folder + entry.name, false, 0);
        if (result != OK)
            collected += M + result + M;
    }
    if (recursive) {
        for (const FolderEntry& entry : entries) {
            if (!entry.isFolder)
                continue;
            bool keptBelow = false;
            const QString result = clearLevel(folder + entry.name + u'/', true, true, keepDays, keptBelow);
            keptFiles = keptFiles || keptBelow;
            if (result != OK)
                collected += u"-------------"_s + M + result + M;
        }
    }
    // A folder that still holds files young enough to keep stays; that is the point of
    // keeping them, not an error.
    if (collected.isEmpty() && removeFolder && !keptFiles) {
        QString error;
        if (!removeFolderItself(folder, error))
            collected += M + u"<Error:TCode#"_s + error + u'>' + M;
    }
    return collected.isEmpty() ? OK : u"<Error:no_success#delete><Wert:pfad#"_s + folder + u'>' + collected;
}

// The folder as the file system names it, also when its last levels do not exist yet.
QString canonicalFolder(const QString& folder)
{
    QString existing = folder;
    QString rest;
    while (!existing.isEmpty() && !isFolder(existing)) {
        QString trimmed = existing;
        if (trimmed.endsWith(u'/'))
            trimmed.chop(1);
        rest = nameOf(trimmed) + u'/' + rest;
        existing = folderOf(trimmed);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return folder;
    if (!canonical.endsWith(u'/'))
        canonical += u'/';
    return canonical + rest;
}

} // namespace

QList<FolderEntry> listFolder(const QString& folder)
{
    QList<FolderEntry> entries;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return entries;
    while (const dirent* item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        FolderEntry entry;
        entry.name = QFile::decodeName(name);
        entry.isFolder = S_ISDIR(st.st_mode);
        entry.size = static_cast<qint64>(st.st_size);
        entry.mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        entries.append(entry);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

// One line per entry: name, M, "F" or "D", M, size text, M, last write
// ("yyyyMMdd_HHmm_sszzz", local time), M. Size (files only) and time are empty without
// details. Names are relative to the scanned folder; folders end with "/". A link is an
// "F" entry described by the link itself.
QString scanFolder(const QString& folder, bool recursive, bool withDetails, QStringList& list)
{
    ScanStatus status;
    walkFolder(folder, QString(), recursive, withDetails, status, [&](const QString& name, const FolderEntry& entry) {
        QString size;
        QString time;
        if (withDetails) {
            if (!entry.isFolder)
                size = ZQFile_GroesseText(entry.size);
            time = QDateTime::fromMSecsSinceEpoch(entry.mtimeMs).toString(u"yyyyMMdd_HHmm_sszzz"_s);
        }
        list << name + M + (entry.isFolder ? u"D"_s : u"F"_s) + M + size + M + time + M;
    });
    return OK;
}

QString clearFolder(const QString& folder, bool removeFolder, bool recursive, int keepDays)
{
    bool keptFiles = false;
    return clearLevel(folder, removeFolder, recursive, keepDays, keptFiles);
}

} // namespace fileops

using namespace fileops;

QString ZQFile_OrdnerPruefen(QString& folder, bool create, bool writeTest)
{
    ZQJumpScope scope(u"CFileCtrl.Ordner_Pruefen"_s);
    QString path = folder;
    QString error;
    if (!resolvePath(path, error))
        return u"<Error:angabe_ungueltig#pfad><Wert:pfad#"_s + folder + u'>' + M + error;
    if (!path.endsWith(u'/'))
        path += u'/';
    folder = path;
    return checkFolder(path, create, writeTest);
}

QString ZQFile_OrdnerScannen(const QString& folder, bool recursive, bool withDetails, QStringList& list)
{
    ZQJumpScope scope(u"CFileCtrl.Ordner_Scannen"_s);
    list.clear();
    QString path = folder;
    QString check = ZQFile_OrdnerPruefen(path, false, false);
    if (check != OK)
        return check;
    return scanFolder(path, recursive, withDetails, list);
}

QString ZQFile_OrdnerLoeschen(const QString& folder, bool removeFolder, bool recursive, int keepDays)
{
    ZQJumpScope scope(u"CFileCtrl.Ordner_Loeschen"_s);
    QString path = folder;
    QString check = ZQFile_OrdnerPruefen(path, false, true);
    if (check != OK)
        return check;
    // A link in place of the folder (a user's Downloads linked to the home folder's) is
    // never followed: emptying it would empty the folder it points to.
    struct stat st {};
    if (::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return u"<Error:no_success#delete><Wert:pfad#"_s + path + u'>' + M +
               u"<Error:TCode#Der Ordner ist ein symbolischer Link und wird nicht geleert.>"_s + M;
    return clearFolder(path, removeFolder, recursive, keepDays);
}

QString ZQFile_OrdnerVerschieben(const QString& source, const QString& target, int timeoutMs)
{
    ZQJumpScope scope(u"CFileCtrl.Ordner_Verschieben"_s);
    QString src = source;
    QString check = ZQFile_OrdnerPruefen(src, false, true);
    if (check != OK)
        return check;
    // A target inside the source would be moved into itself and then deleted with the
    // source; refuse before creating anything there.
    QString resolvedTarget = target;
    QString error;
    if (resolvePath(resolvedTarget, error)) {
        if (!resolvedTarget.endsWith(u'/'))
            resolvedTarget += u'/';
        if (resolvedTarget.startsWith(src) || canonicalFolder(resolvedTarget).startsWith(canonicalFolder(src)))
            return u"<Error:samevalue>"_s;
    }
    QString tgt = target;
    check = ZQFile_OrdnerPruefen(tgt, true, true);
    if (check != OK)
        return check;

    struct Item {
        QString name;
        bool isFolder;
    };
    QList<Item> items;
    {
        ScanStatus status;
        walkFolder(src, QString(), true, false, status, [&](const QString& name, const FolderEntry& entry) {
            items.append({name, entry.isFolder});
        });
    }
    QString failures;
    for (const Item& item : std::as_const(items)) {
        // Empty folders belong to the moved tree as well.
        const QString result = item.isFolder
                                   ? checkFolder(tgt + item.name, true, false)
                                   : transferFile(Transfer::Move, src + item.name, tgt + item.name, timeoutMs, false);
        if (result != OK)
            failures += result + M;
    }
    if (!failures.isEmpty())
        return failures;
    QString result = clearFolder(src, true, true, 0);
    if (result != OK && pause(500))
        result = clearFolder(src, true, true, 0);
    return result;
}

QString ZQFile_GroesseText(qint64 bytes)
{
    static const QString units[] = {u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
    double value = std::abs(static_cast<double>(bytes));
    int unit = 0;
    while (unit < 4 && value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    // Whole hundredths, halves to even (the default rounding mode), so the two decimals
    // print exactly; whole numbers keep their ",00" like every other value.
    const qint64 hundredths = static_cast<qint64>(std::nearbyint(value * 100.0));
    return (bytes < 0 ? u"-"_s : QString()) + QString::number(hundredths / 100) + QLocale::system().decimalPoint() +
           QString::number(hundredths % 100).rightJustified(2, u'0') + u' ' + units[unit];
}

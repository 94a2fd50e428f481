/*
 * Implements the file operations that report "OK" or a chain of marker texts instead of throwing.
 * The public ZQFile_ functions open a jump scope, resolve the caller's path and pass it to the
 * check functions. Those build on one another: checkTarget creates the folder through checkFolder,
 * write-probes the file through checkFile and may delete it through deleteFile, while transferFile
 * checks source and target before looping over copyFile or moveFile. Every retry waits through
 * pause, so all loops stop at once while the program ends. A failure text is the first failing
 * marker, then a value marker naming the path, M, and the nested detail.
 */
#include "core/files/fileops.h"

#include "core/base/exceptions.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/files/fileops_internal.h"
#include "core/files/pathresolver.h"
#include "core/tasks/shell.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace fileops {

namespace {

// withRole later rewrites the "#datei>" tail of these markers to the role of a copy or move.
const QString kNotThereFile = u"<Error:nicht_vorhanden#datei>"_s;
const QString kNoPermissionFile = u"<Error:no_permission#datei>"_s;
const QString kInvalidFile = u"<Error:angabe_ungueltig#datei>"_s;

// Creates every missing level of path; 0 or the errno of the level that failed.
int makePath(const QString& path)
{
    const QByteArray p = native(path);
    // i stops at each '/' and once past the end, so each prefix before a separator and finally the
    // whole path is a level; for "/a/b" the levels are "/a" and "/a/b", and index 0 never is one,
    // so the root is never made.
    for (qsizetype i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p.at(i) != '/')
            continue;
        const QByteArray level = p.left(i);
        // Skips the empty level of a doubled "/" ("/a//b" gives "/a/") and the trailing "/" of a
        // folder path, whose level the previous separator already covered.
        if (level.endsWith('/'))
            continue;
        struct stat st;
        if (::stat(level.constData(), &st) == 0) {
            // An existing non-folder on the way blocks every deeper level; ENOTDIR lets osText
            // name that.
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            continue;
        }
        if (::mkdir(level.constData(), 0777) != 0) {
            const int error = errno;
            if (error == EEXIST && ::stat(level.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue; // created by someone else meanwhile
            // EEXIST with no folder after it means a non-folder appeared, reported like the case
            // above.
            return error == EEXIST ? ENOTDIR : error;
        }
    }
    return 0;
}

bool createLevel(const QString& level, QString& error)
{
    // Up to four attempts 100 ms apart; success is judged by isFolder, not by makePath's result,
    // and error keeps the text of the last attempt, with its own text when makePath reported 0 but
    // no folder exists.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 && !pause(100))
            break;
        const int result = makePath(level);
        if (isFolder(level))
            return true;
        error = result == 0 ? u"Das Verzeichnis ist trotz erfolgreicher Anlage nicht vorhanden?"_s : osText(result);
    }
    return false;
}

// Empty, or the detail of the level that could not be created. Below the work folder
// each level is made in turn, so that the failing one can be named; elsewhere the
// folder is made in one go.
QString createFolder(const QString& folder)
{
    const QString work = knownfolders::workFolder();
    QStringList levels;
    // Only a folder strictly below the work folder is split; with work "/w/" and folder "/w/a/b/"
    // the levels are "/w/", "/w/a/" and "/w/a/b/".
    if (!work.isEmpty() && folder.size() > work.size() && folder.startsWith(work)) {
        levels << work;
        for (qsizetype i = work.size(); i < folder.size(); ++i)
            if (folder.at(i) == u'/')
                levels << folder.left(i + 1);
    } else {
        levels << folder;
    }
    // Existing levels are skipped; the first level that cannot be made ends the loop, and it is
    // named only when it differs from the folder itself.
    for (const QString& level : std::as_const(levels)) {
        if (isFolder(level))
            continue;
        QString error;
        if (!createLevel(level, error))
            return u"<Error:no_success#create>"_s + (level != folder ? u"<Wert:pfad#"_s + level + u'>' : QString()) +
                   u"<Error:TCode#"_s + error + u'>';
    }
    return {};
}

// Proves that the file can be written without changing it: a missing file is created
// and removed again, an existing one opened for writing.
bool writeProbe(const QString& file, QString& error)
{
    const QByteArray p = native(file);
    // Up to four attempts 500 ms apart; error holds the errno text of the last failed open.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 && !pause(500))
            break;
        if (!entryExists(file)) {
            // O_EXCL makes the open fail instead of opening a file that appeared after the
            // existence check, so the unlink only removes a file this probe created.
            const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(p.constData());
                return true;
            }
        } else {
            // O_NONBLOCK: a named pipe must not hang the check.
            const int fd = ::open(p.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
        }
        error = osText(errno);
    }
    return false;
}

bool deleteAttempt(const QString& file, QString& error)
{
    const QByteArray p = native(file);
    bool reportedSuccess = false;
    int lastError = 0;
    // Up to four unlinks 100 ms apart; success is the entry being gone, not unlink's return value,
    // because an entry can still be seen after a successful unlink.
    for (int check = 0; check < 4; ++check) {
        if (check > 0 && !pause(100))
            break;
        if (::unlink(p.constData()) == 0)
            reportedSuccess = true;
        else
            lastError = errno;
        if (!entryExists(file))
            return true;
    }
    // The prefix tells an unlink that succeeded yet left the file apart from one that failed;
    // lastError stays 0 when every unlink succeeded.
    error = (reportedSuccess ? u"Nach erfolgreichem Löschbefehl ist die Datei weiterhin vorhanden? >>"_s : QString()) +
            u"LastOSError:"_s + osText(lastError);
    return false;
}

} // namespace

struct stat* statOf(const QString& path, struct stat& st, bool followLinks)
{
    const QByteArray p = native(path);
    const int rc = followLinks ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st);
    return rc == 0 ? &st : nullptr;
}

QString osText(int error)
{
    // The system's message for the errno value, converted from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::system_category().message(error));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool pause(int ms)
{
    // Refuses before sleeping, so a retry loop ends without a last wait.
    if (ZQMain_Beenden())
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

bool isFolder(const QString& path)
{
    struct stat st;
    return statOf(path, st, true) && S_ISDIR(st.st_mode);
}

bool entryExists(const QString& path)
{
    struct stat st;
    // lstat: a symbolic link counts as an entry even when it leads to a folder or nowhere.
    return statOf(path, st, false) && !S_ISDIR(st.st_mode);
}

QString folderOf(const QString& file)
{
    // With no "/" at all, lastIndexOf gives -1: folderOf is empty and nameOf is the whole text;
    // for "/x/" nameOf is empty.
    return file.left(file.lastIndexOf(u'/') + 1);
}

QString nameOf(const QString& file)
{
    return file.mid(file.lastIndexOf(u'/') + 1);
}

bool resolvePath(QString& path, QString& error)
{
    try {
        const QString resolved = ZQFile_Pfad(path);
        // A link is rejected with an empty error, so invalidFile then carries no detail.
        if (ZQFile_IstLink(resolved)) {
            error.clear();
            return false;
        }
        path = resolved;
        return true;
    } catch (const EZQException& e) {
        error = e.message();
        return false;
    }
}

QString invalidFile(const QString& file, const QString& error)
{
    return kInvalidFile + u"<Wert:datei#"_s + file + u'>' + M + error;
}

QString withRole(const QString& checkText, const QString& file, const QString& role)
{
    QString text = checkText;
    // Drops the file's value marker and relabels every "#datei>", nested details included:
    // "<Error:nicht_vorhanden#datei><Wert:datei#/a>" becomes "<Error:nicht_vorhanden#sourcefile>".
    text.remove(u"<Wert:datei#"_s + file + u'>');
    text.replace(u"#datei>"_s, u'#' + role + u'>');
    return text;
}

QString checkFolder(const QString& folder, bool create, bool writeTest)
{
    QString result = OK;
    QString detail;
    // A failed creation keeps its detail, but existence is tested again afterwards whatever
    // createFolder reported.
    if (create && !isFolder(folder))
        detail = createFolder(folder);
    if (!isFolder(folder))
        result = u"<Error:nicht_vorhanden#pfad>"_s;
    if (result == OK && writeTest) {
        // folder must end with "/"; checkFile creates and removes this probe file, or opens it
        // when it exists.
        const QString probe = checkFile(folder + u"zq_permission_write_test"_s, false, true);
        if (probe != OK) {
            result = u"<Error:no_permission#pfad>"_s;
            detail = probe;
        }
    }
    if (result != OK)
        result += u"<Wert:pfad#"_s + folder + u'>' + M + detail;
    return result;
}

QString checkFile(const QString& file, bool mustExist, bool writeTest)
{
    QString result = OK;
    QString detail;
    // A path ending in "/" names no file.
    if (nameOf(file).isEmpty()) {
        result = kInvalidFile;
    } else {
        bool folderFailed = false;
        if (!entryExists(file)) {
            if (mustExist)
                result = kNotThereFile;
            // A missing file still needs an existing folder, checked without creating it; with
            // mustExist false the missing file itself is fine.
            const QString folderCheck = checkFolder(folderOf(file), false, false);
            if (folderCheck != OK) {
                folderFailed = true;
                detail = folderCheck;
            }
        }
        if (result == OK && writeTest) {
            QString error;
            // When the folder is missing no probe is tried, and the folder's result is the detail.
            if (folderFailed) {
                result = kNoPermissionFile;
            } else if (!writeProbe(file, error)) {
                result = kNoPermissionFile;
                detail = u"<Error:TCode#"_s + error + u'>';
            }
        }
    }
    if (result != OK)
        result += u"<Wert:datei#"_s + file + u'>' + M + detail;
    return result;
}

QString checkTarget(const QString& target, bool deleteExisting)
{
    // Lets checkFile produce the usual invalid-file result for a path without a name.
    if (nameOf(target).isEmpty())
        return checkFile(target, false, false);
    QString folderCheck = checkFolder(folderOf(target), true, false);
    if (folderCheck != OK)
        return folderCheck;
    // The write test comes first: a target that cannot be written (read-only) is
    // unusable even where the folder would allow deleting it.
    QString fileCheck = checkFile(target, false, true);
    if (fileCheck != OK)
        return fileCheck;
    if (deleteExisting && entryExists(target))
        return deleteFile(target, false, 0);
    return OK;
}

QString deleteFile(const QString& file, bool missingIsError, int timeoutMs)
{
    // Only existence and the folder are checked; a missing file with missingIsError false returns
    // OK right after.
    QString check = checkFile(file, missingIsError, false);
    if (check != OK)
        return check;
    if (!entryExists(file))
        return OK;
    QElapsedTimer timer;
    timer.start();
    QString error;
    for (;;) {
        if (deleteAttempt(file, error))
            return OK;
        // With timeoutMs 0 or less there is a single attempt; otherwise attempts repeat 100 ms
        // apart until the time has passed.
        if (timeoutMs <= 0 || timer.elapsed() >= timeoutMs || !pause(100))
            break;
    }
    return u"<Error:no_success#delete><Wert:datei#"_s + file + u"><Error:TCode#"_s + error + u'>';
}

bool sameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // canonicalFilePath is empty for a missing path, so two missing paths never match here.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    if (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath())
        return true;
    // The same inode: a link to the other, a hard link, or a path through a linked
    // folder. Both the entries themselves and what they lead to count.
    for (const bool follow : {true, false}) {
        struct stat sa;
        struct stat sb;
        if (statOf(a, sa, follow) && statOf(b, sb, follow) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
            return true;
    }
    return false;
}

QString transferFile(Transfer mode, const QString& source, const QString& target, int timeoutMs, bool resolve)
{
    QString src = source;
    QString tgt = target;
    QString srcError;
    QString tgtError;
    // Each side is resolved on its own, so a bad target cannot hide a bad source or the reverse.
    const bool srcValid = !resolve || resolvePath(src, srcError);
    const bool tgtValid = !resolve || resolvePath(tgt, tgtError);
    // Before anything touches the target: replacing a file by itself would destroy it.
    if (source == target || (srcValid && tgtValid && sameFile(src, tgt)))
        return u"<Error:samevalue>"_s;

    QString result = OK;
    QString detail;
    // An unresolvable path is reported under the caller's spelling, since no resolved one exists.
    const QString srcCheck = srcValid ? checkFile(src, true, false) : invalidFile(source, srcError);
    if (srcCheck != OK) {
        result = u"<Error:angabe_ungueltig#sourcefile>"_s + withRole(srcCheck, src, u"sourcefile"_s);
    } else {
        // No deletion here: an existing target is left to copyFile or moveFile to replace.
        const QString tgtCheck = tgtValid ? checkTarget(tgt, false) : invalidFile(target, tgtError);
        if (tgtCheck != OK) {
            result = u"<Error:angabe_ungueltig#targetfile>"_s + withRole(tgtCheck, tgt, u"targetfile"_s);
        } else {
            QElapsedTimer timer;
            timer.start();
            QString error;
            bool done = false;
            for (;;) {
                done = mode == Transfer::Copy ? copyFile(src, tgt, error) : moveFile(src, tgt, error);
                if (done || timeoutMs <= 0 || timer.elapsed() >= timeoutMs || !pause(100))
                    break;
            }
            if (!done) {
                result = mode == Transfer::Copy ? u"<Error:no_success#copy>"_s : u"<Error:no_success#move>"_s;
                detail = u"<Error:TCode#"_s + error + u'>';
            }
        }
    }
    if (result != OK)
        result += M + u"<Wert:sourcefile#"_s + src + u"><Wert:targetfile#"_s + tgt + u'>' + M + detail;
    return result;
}

} // namespace fileops

using namespace fileops;

QString ZQFile_DateiPruefen(QString& file, bool mustExist, bool writeTest)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Pruefen"_s);
    QString path = file;
    QString error;
    // The caller's file is only updated once resolution succeeds.
    if (!resolvePath(path, error))
        return invalidFile(file, error);
    file = path;
    return checkFile(path, mustExist, writeTest);
}

QString ZQFile_ZielPruefen(QString& target, bool deleteExisting)
{
    ZQJumpScope scope(u"CFileCtrl.Ziel_Pruefen"_s);
    QString path = target;
    QString error;
    if (!resolvePath(path, error))
        return invalidFile(target, error);
    target = path;
    return checkTarget(path, deleteExisting);
}

QString ZQFile_DateiAnlegen(const QString& file, bool failIfExists)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Anlegen"_s);
    QString path = file;
    const QString check = ZQFile_DateiPruefen(path, false, false);
    QString detail;
    if (check != OK) {
        detail = check;
    } else {
        // Without failIfExists an existing file is opened without truncation, so its contents
        // stay.
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (failIfExists ? O_EXCL : 0);
        const int fd = ::open(native(path).constData(), flags, 0666);
        if (fd >= 0) {
            ::close(fd);
            return OK;
        }
        const int error = errno;
        // EEXIST only arises with O_EXCL and gets its own text.
        detail = u"<Error:TCode#"_s + (error == EEXIST ? u"Datei bereits vorhanden!"_s : osText(error)) + u'>';
    }
    return u"<Error:no_success#create><Wert:datei#"_s + path + u'>' + detail;
}

QString ZQFile_DateiLoeschen(const QString& file, bool missingIsError, int timeoutMs)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Loeschen"_s);
    QString path = file;
    QString error;
    if (!resolvePath(path, error))
        return invalidFile(file, error);
    return deleteFile(path, missingIsError, timeoutMs);
}

QString ZQFile_DateiKopieren(const QString& source, const QString& target, int timeoutMs)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Kopieren"_s);
    return transferFile(Transfer::Copy, source, target, timeoutMs, true);
}

QString ZQFile_DateiVerschieben(const QString& source, const QString& target, int timeoutMs)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Verschieben"_s);
    return transferFile(Transfer::Move, source, target, timeoutMs, true);
}

QString ZQFile_DateiSpeichern(const QString& target, const QString& text, bool isBase64)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Speichern"_s);
    QString path = target;
    const QString check = ZQFile_ZielPruefen(path, false);
    if (check != OK) {
        QString detail = check;
        // Unlike withRole, the value marker stays and is only relabelled.
        detail.replace(u"#datei>"_s, u"#targetfile>"_s);
        detail.replace(u"<Wert:datei#"_s, u"<Wert:targetfile#"_s);
        return u"<Error:angabe_ungueltig#targetfile>"_s + detail;
    }
    try {
        const QByteArray bytes = isBase64 ? ZQBase64_DecodeBytes(ZQ8Bit_Bytes(text)) : ZQ8Bit_Bytes(text);
        QString error;
        // Thrown so that write failures and decoding failures share one report through the catch
        // below.
        if (!writeFileReplacing(path, bytes, error))
            throw EZQFile_Exception(error);
        return OK;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        ZQLogException(QString(), u"CFileCtrl.Datei_Speichern"_s, e, false);
        const QList<ZQExceptionLevel> chain = ZQExceptionChain(e);
        // The first level of the exception chain gives the message; an empty chain gives an empty
        // detail.
        return u"<Error:no_success#save><Error:TCode#"_s + (chain.isEmpty() ? QString() : chain.first().message) + u'>';
    }
}

QString ZQFile_DateiHash(const QString& file)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Hash"_s);
    QString path = file;
    QString check = ZQFile_DateiPruefen(path, true, false);
    if (check != OK)
        return check;
    // Only regular files: a pipe would wait for a writer and a device never ends.
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return u"<Error:angabe_ungueltig#datei><Wert:datei#"_s + path + u'>';
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return u"<Error:TCode#"_s + f.errorString() + u"><Wert:datei#"_s + path + u'>';
    // SHA-256 as 64 upper-case hex digits.
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

qint64 ZQFile_DateiGroesse(const QString& file)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Groesse"_s);
    QString path = file;
    QString error;
    struct stat st;
    // -1 for an unresolvable or unreadable path or a folder; stat follows links, so a link reports
    // the size of its target.
    if (!resolvePath(path, error) || ::stat(native(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<qint64>(st.st_size);
}

namespace {

// Whether a process that we may look into holds the file open. Processes of other
// users keep their descriptor lists to themselves, so they are skipped.
bool heldOpenByProcess(const QString& file)
{
    // Descriptor links in /proc read back as resolved paths, so the file is compared in canonical
    // form; a missing file cannot be held.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QByteArray wanted = native(canonical);
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    // One buffer is reused for every readlink.
    QByteArray link(PATH_MAX, Qt::Uninitialized);
    while (!found) {
        const dirent* process = ::readdir(proc);
        if (!process)
            break;
        const QByteArray pid(process->d_name);
        // Only numeric entries are processes.
        if (pid.isEmpty() || pid.at(0) < '1' || pid.at(0) > '9')
            continue;
        const QByteArray fdFolder = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fdFolder.constData());
        // Folders that cannot be opened, such as those of other users' processes, are skipped.
        if (!fds)
            continue;
        while (const dirent* entry = ::readdir(fds)) {
            if (entry->d_name[0] == '.')
                continue;
            const QByteArray fdPath = fdFolder + '/' + entry->d_name;
            // readlink does not terminate its text; comparing length first rejects failures (-1)
            // and other paths.
            const ssize_t n = ::readlink(fdPath.constData(), link.data(), static_cast<size_t>(link.size()));
            if (n == wanted.size() && QByteArrayView(link.constData(), n) == wanted) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

} // namespace

QString ZQFile_InVerwendung(const QString& file)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_InVerwendung"_s);
    QString path = file;
    QString check = ZQFile_DateiPruefen(path, true, false);
    if (check != OK)
        return check;
    // Office programs mark the documents they edit with a lock file beside them.
    if (entryExists(folderOf(path) + u".~lock."_s + nameOf(path) + u'#'))
        return u"J"_s;
    return heldOpenByProcess(path) ? u"J"_s : u"N"_s;
}

QString ZQFile_FensterSchliessen(const QString& file)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_FensterSchliessen"_s);
    QString path = file;
    QString check = ZQFile_DateiPruefen(path, true, false);
    if (check != OK)
        return check;
    // Windows of other programs cannot be found by their titles here.
    return u"<NoWindowTitleWithFilenameFound>"_s;
}

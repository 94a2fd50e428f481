#include "core/files/fileops.h"

#include "core/diagnostics/jumphistory.h"
#include "core/files/fileops_internal.h"
#include "core/files/pathresolver.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kNoAssociation = 31;
constexpr int kOpenerWaitMs = 5000;
constexpr int kStillRunning = -1;

QString openMessage(int code)
{
    switch (code) {
    case 0:
        return u"Das Betriebssystem ist ausgelastet."_s;
    case 2:
        return u"Die angegebene Datei wurde nicht gefunden."_s;
    case 3:
        return u"Der angegebene Pfad wurde nicht gefunden."_s;
    case 5:
        return u"Der Zugriff auf die angegebene Datei wurde vom Betriebssystem verweigert."_s;
    case 8:
        return u"Nicht genügend (Arbeits-)Speicher zum Ausführen der Datei."_s;
    case 11:
        return u"Die angegebene Datei ist ungültig (keine Win32-Anwendung oder Fehler in der Dateistruktur)."_s;
    case 26:
        return u"Datei konnte nicht geöffnet werden, da sie bereits verwendet wird."_s;
    case 27:
        return u"Die Dateinamen-Zuordnung ist unvollständig oder ungültig."_s;
    case 28:
        return u"Der DDE-Vorgang konnte wegen einer Zeitüberschreitung nicht beendet werden."_s;
    case 29:
        return u"Der DDE-Vorgang schlug fehl."_s;
    case 30:
        return u"Der DDE-Vorgang konnte nicht beendet werden, da andere DDE-Vorgänge bearbeitet wurden."_s;
    case kNoAssociation:
        return u"Es konnte kein zugehöriges Standard-Programm zum Öffnen gefunden werden."_s;
    case 32:
        return u"Die angegebene DLL (oder eine benötigte DLL) wurde nicht gefunden."_s;
    default:
        return u"Fehlercode unbekannt o. kein Fehlertext definiert."_s;
    }
}

// Starts the desktop's opener and waits a while for its verdict: its exit code, or
// kStillRunning when it is still busy. Some desktops' openers stay until the opened
// program ends; such an opener keeps running (and is reaped later) rather than being
// killed, which is why this is not a QProcess (it kills what is left when destroyed).
// -2 when it could not be started at all.
int runOpener(const QStringList& arguments)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<size_t>(arguments.size()) + 1);
    bytes.push_back(QByteArrayLiteral("xdg-open"));
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attributes);
    // The opener starts with a clean signal state, whatever this thread blocks.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return -2;

    for (int waited = 0; waited < kOpenerWaitMs; waited += 20) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR)
            return 0; // reaped elsewhere; nothing says it failed
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kStillRunning;
}

} // namespace

// Documents, folders and links open with the desktop's opener (xdg-open), which takes
// exactly one file or link. A program file (regular and executable) is started itself,
// with the parameters after U+009B as its arguments, split at blanks with double quotes
// grouping (`-a "b c"` gives two). Where the desktop has no program for a document, its
// opener reports that (exit 3 or 4); there is no dialog to choose one.
QString ZQFile_Oeffnen(const QString& fileAndParameters)
{
    ZQJumpScope scope(u"CFileCtrl.Datei_Oeffnen"_s);
    const qsizetype separator = fileAndParameters.indexOf(QChar(0x009B));
    const QString file = separator < 0 ? fileAndParameters : fileAndParameters.left(separator);
    const QString parameters = separator < 0 ? QString() : fileAndParameters.mid(separator + 1);

    QString path = file;
    QString error;
    if (!fileops::resolvePath(path, error)) {
        const QString stripped = file.startsWith(u"[APP]"_s) ? file.mid(5) : file;
        if (!ZQFile_IstLink(stripped))
            return fileops::invalidFile(file, error);
        path = stripped;
    } else if (!fileops::isFolder(path)) {
        QString check = fileops::checkFile(path, true, false);
        if (check != fileops::OK)
            return check;
    }

    const QFileInfo info(path);
    if (!ZQFile_IstLink(path) && info.isFile() && info.isExecutable()) {
        const QStringList arguments =
            parameters.trimmed().isEmpty() ? QStringList() : QProcess::splitCommand(parameters);
        if (QProcess::startDetached(path, arguments))
            return fileops::OK;
        return u"ShellExecute(Fehlercode"_s + QString::number(kNoAssociation) + u')' + fileops::M + fileops::M +
               openMessage(kNoAssociation) + fileops::M + u"Auszuführende Datei:"_s + path;
    }
    const int exitCode = runOpener({path});
    if (exitCode == 0 || exitCode == kStillRunning)
        return fileops::OK;
    int code = exitCode;
    if (exitCode == -2 || exitCode == 3 || exitCode == 4)
        code = kNoAssociation; // no opener, no program for the type, or the program failed
    else if (exitCode == 2)
        code = 2;
    return u"ShellExecute(Fehlercode"_s + QString::number(code) + u')' + fileops::M + fileops::M + openMessage(code) +
           fileops::M + u"Auszuführende Datei:"_s + path;
}

QString ZQFile_MimeType(const QString& file)
{
    ZQJumpScope scope(u"CFileCtrl.MimeType"_s);
    const QString stripped = file.startsWith(u"[APP]"_s) ? file.mid(5) : file;
    if (ZQFile_IstLink(stripped))
        return u"LINK"_s;
    QString name = stripped;
    name.replace(u'\\', u'/');
    name = fileops::nameOf(name);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    // Office and image types that some systems' tables lack or name differently.
    static const struct {
        QString extension;
        QString type;
    } added[] = {
        {u".xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
        {u".docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
        {u".tiff"_s, u"image/tiff"_s},
        {u".png"_s, u"image/png"_s},
    };
    for (const auto& entry : added)
        if (extension == entry.extension)
            return entry.type;
    QString type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    if (type == u"image/x-png"_s)
        return u"image/png"_s;
    if (type == u"application/octet-stream"_s)
        return QString();
    return type;
}

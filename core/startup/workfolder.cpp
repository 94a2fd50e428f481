/*
 * Runs a client's start-up maintenance: it chooses and secures the work folder, then performs
 * uninstall, self-update, cleanup and the clearing of temporary files, each under the work
 * folder's process lock. ZQFile_StartWartung drives this sequence. ZQFile_ArbeitsOrdner walks the
 * candidates from ZQFile_ArbeitsOrdnerKandidaten, refuses network file systems and folders that
 * other users own or may write, narrows merely readable ones to 0700, and publishes the first
 * usable folder to knownfolders and as the current directory. Every later step reads the folder
 * back from knownfolders, so it must be chosen first. False tells the caller not to go on; true
 * leaves the shared process lock held.
 */
#include "core/startup/workfolder.h"

#include "core/base/appinfo.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/files/fileops.h"
#include "core/files/pathresolver.h"
#include "core/files/processlock.h"
#include "core/storage/settings.h"
#include "core/tasks/shell.h"
#include "platform/mounts.h"
#include "platform/systemidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

const QChar LM = appinfo::LineMarker;
// The program file name that marks an updater process; a file of this name is also deleted from
// the work folder on every normal start.
const QString kUpdaterName = u"vantor_update.exe"_s;

// Set once by ZQFile_ArbeitsOrdner; it is atomic so any thread may read it.
std::atomic<bool> updateMode{false};

QString withSlash(QString folder)
{
    // An empty folder stays empty instead of turning into "/".
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The base name of the process's first argument.
QString baseName(const QString& path)
{
    return QFileInfo(path).fileName();
}

void endSilently()
{
    // An empty title and text end the session without a message.
    ZQMain_Beende_Session(QString(), QString(), false);
}

QString osError()
{
    // Reads errno at the moment of the call, so it has to come right after the failing system
    // call, before anything else can change errno.
    return u"<Error:TCode#"_s + QString::fromLocal8Bit(std::strerror(errno)) + u">"_s;
}

// mkdir's mode passes through the umask: the folder is set to 0700 afterwards, so that
// it is private and usable whatever the umask says.
bool makePrivateFolder(const QByteArray& path)
{
    // Fails when the folder exists already; createPrivate accepts that case by testing errno for
    // EEXIST.
    return ::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), 0700) == 0;
}

// Why the private temporary folder must not be used, or empty when it may be: a
// folder below a world-writable /tmp could have been prepared by someone else.
QString privateFolderProblem(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat st {};
    // A missing per-user folder is created 0700 and stat'ed again, so the checks below also run on
    // the new folder.
    if (::lstat(path.constData(), &st) != 0) {
        if (!makePrivateFolder(path) || ::lstat(path.constData(), &st) != 0)
            return osError();
    }
    if (S_ISLNK(st.st_mode))
        return u"<Error:TCode#Ordner ist ein symbolischer Link>"_s;
    if (!S_ISDIR(st.st_mode))
        return u"<Error:TCode#Kein Ordner>"_s;
    // Only a folder owned by the effective user is accepted, because its owner could otherwise
    // change what lies inside.
    if (st.st_uid != ::geteuid())
        return u"<Error:TCode#Ordner gehört einem anderen Benutzer>"_s;
    // Any group or other bit refuses, even a read bit: mode 0750 fails here, while 0700 passes.
    if ((st.st_mode & 077) != 0)
        return u"<Error:TCode#Ordner ist für andere Benutzer zugänglich>"_s;
    return {};
}

// The outcome of checking one candidate folder.
struct CandidateCheck {
    QString problem; // empty: the candidate may be used
    // True when the folder's mode was narrowed to 0700 during the check.
    bool narrowed = false;
};

// An existing candidate must be the user's own folder: whoever owns it, owns a link in
// its place or may write into it could have prepared it (links or files where the
// client will put its database and passwords). Read access of others alone changes
// nothing in it, so such a folder is narrowed to 0700 instead of refused. A candidate
// that does not exist yet is fine; it is created 0700.
CandidateCheck checkCandidate(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat st {};
    // lstat does not follow links, so a link in the candidate's place is seen as a link and not as
    // its target. A missing candidate passes here.
    if (::lstat(path.constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return {u"<Error:TCode#Ordner ist ein symbolischer Link>"_s};
    if (!S_ISDIR(st.st_mode))
        return {u"<Error:TCode#Kein Ordner>"_s};
    if (st.st_uid != ::geteuid())
        return {u"<Error:TCode#Ordner gehört einem anderen Benutzer>"_s};
    // Write access for group or others refuses the folder, while read or execute access alone is
    // narrowed below: 0755 becomes 0700, and 0775 is refused.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {u"<Error:TCode#Ordner ist für andere Benutzer beschreibbar>"_s};
    // The mask includes the setuid, setgid and sticky bits, so a folder with mode 02700 is also
    // narrowed to 0700.
    if ((st.st_mode & 07777) == 0700)
        return {};
    // Narrowed through a handle of the very folder just checked, never through a link
    // that might have taken its place in the meantime.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {osError()};
    struct stat opened {};
    // O_NOFOLLOW already fails on a link; a matching device and inode prove that the opened folder
    // is the one lstat saw, and the owner is checked again on the handle.
    const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
                      opened.st_uid == ::geteuid();
    const bool narrowed = same && ::fchmod(fd, 0700) == 0;
    // The result is an empty problem when narrowed, the OS error when fchmod failed, or "replaced"
    // when the handle shows a different folder.
    const QString problem = same ? (narrowed ? QString() : osError()) : u"<Error:TCode#Ordner wurde ersetzt>"_s;
    ::close(fd);
    return {problem, narrowed};
}

// Creates folder with its missing parents. Only the folder itself is private (0700):
// it holds passwords and the local database. Parents keep the usual mode, so that a
// shared central folder stays usable for every user's own sub-folder.
bool createPrivate(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    // An existing path is accepted as it is; the caller runs checkCandidate again afterwards.
    if (QFileInfo::exists(clean))
        return true;
    const QString parent = QFileInfo(clean).path();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return false;
    // EEXIST counts as success, because another process may have created the folder in between;
    // the caller's second checkCandidate then decides whether it may be used.
    return makePrivateFolder(QFile::encodeName(clean)) || errno == EEXIST;
}

} // namespace

// Arguments drop the program path at index 0, and the platform's "-unknown-" user becomes an empty
// name, so the per-user folder rules are skipped.
ZQStartInfo ZQFile_StartInfo(const QStringList& argumentsWithProgram)
{
    ZQStartInfo info;
    info.programFile = knownfolders::programFile();
    info.programName = baseName(argumentsWithProgram.value(0));
    info.arguments = argumentsWithProgram.mid(1);
    const QString user = platform::userName();
    info.userName = user == u"-unknown-"_s ? QString() : user;
    return info;
}

bool ZQFile_UpdateModus()
{
    return updateMode.load();
}

// Adds the user's name as a last folder unless a path part already equals it. For user "u1",
// "/srv/work" becomes "/srv/work/u1/", while "/srv/u1/work" stays "/srv/u1/work/".
QString ZQFile_MitBenutzer(const QString& folder, const QString& user)
{
    if (user.isEmpty())
        return withSlash(folder);
    const QStringList parts = QDir::cleanPath(folder).split(u'/', Qt::SkipEmptyParts);
    if (parts.contains(user))
        return withSlash(folder);
    return withSlash(folder) + user + u'/';
}

QString ZQFile_DateisystemTyp(const QString& path)
{
    const QString target = platform::CanonicalExisting(path);
    // An empty type comes back when the path cannot be resolved or no mount matches, and an empty
    // type is not in the network list.
    if (target.isEmpty())
        return {};
    const std::optional<platform::MountEntry> mount = platform::MountOf(platform::ReadMounts(), target);
    return mount ? mount->fsType : QString();
}

bool ZQFile_IstNetzwerkDateisystem(const QString& type)
{
    static const QStringList network{
        u"nfs"_s,        u"nfs4"_s,   u"cifs"_s,        u"smb3"_s,        u"smbfs"_s,          u"sshfs"_s,
        u"fuse.sshfs"_s, u"9p"_s,     u"ceph"_s,        u"glusterfs"_s,   u"fuse.glusterfs"_s, u"afs"_s,
        u"ncpfs"_s,      u"davfs"_s,  u"fuse.davfs2"_s, u"fuse.rclone"_s, u"fuse.s3fs"_s,      u"fuse.gvfsd-fuse"_s,
        u"lustre"_s,     u"beegfs"_s, u"gpfs"_s,        u"ocfs2"_s};
    // The mount's type must match one of these names exactly.
    return network.contains(type);
}

QStringList ZQFile_ArbeitsOrdnerKandidaten(const ZQStartInfo& start)
{
    QStringList candidates;
    // The configured WorkDir, when set, comes first and gets the application name and then,
    // through ZQFile_MitBenutzer, the user's name added to it.
    const QString workDir = ZQIni_Read(u"vantor"_s, u"StartUpParameters"_s, u"WorkDir"_s, ZQIni_CentralOnly,
                                       u"** Auslagerungsverzeichnis mit vollen Zugriffsrechten angeben"_s);
    if (!workDir.isEmpty())
        candidates << ZQFile_MitBenutzer(withSlash(workDir) + appinfo::AppName, start.userName);
    // There is no roaming application-data folder on Linux.
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // An unset or relative XDG_DATA_HOME is ignored, as the XDG base directory rules require, and
    // ~/.local/share is used instead.
    if (dataHome.isEmpty() || !dataHome.startsWith(u'/'))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    candidates << withSlash(dataHome) + appinfo::AppName + u'/';
    // The program folder itself holds the program file "pelmora": the user's folder goes
    // directly below it.
    QString programFolder = withSlash(QFileInfo(start.programFile).absolutePath());
    // The program folder is a candidate only when ZQFile_OrdnerPruefen reports OK for it without
    // being asked to create it.
    if (!start.programFile.isEmpty() && ZQFile_OrdnerPruefen(programFolder, false, true) == u"OK"_s)
        candidates << ZQFile_MitBenutzer(programFolder, start.userName);
    // The temporary candidate needs a user name for its per-user folder and is always the last in
    // the list; ZQFile_ArbeitsOrdner relies on this to recognise it.
    if (!start.userName.isEmpty()) {
        QString tmp = QString::fromLocal8Bit(qgetenv("TMPDIR"));
        if (tmp.isEmpty() || !tmp.startsWith(u'/'))
            tmp = u"/tmp"_s;
        candidates << withSlash(tmp) + start.userName + u'/' + appinfo::AppName + u'/';
    }
    return candidates;
}

void ZQFile_ArbeitsOrdner(const ZQStartInfo& start)
{
    ZQJumpScope scope(u"CFileCtrl.ArbeitsOrdner"_s);
    // Update mode depends only on the program's file name matching the updater's name.
    updateMode.store(start.programName == kUpdaterName);

    const QStringList candidates = ZQFile_ArbeitsOrdnerKandidaten(start);
    // The log lists every candidate, numbered from 1, followed by the result of each check; it is
    // kept even when no folder is chosen.
    QString log = u"--GetPossibleHomeDirs--"_s;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        log += LM + QString::number(i + 1) + u": "_s + candidates.at(i);

    QString chosen;
    // The last candidate is the temporary one only when a user name exists, which is why the test
    // below checks the user name again.
    const QString tmpCandidate = candidates.isEmpty() ? QString() : candidates.last();
    for (qsizetype i = 0; i < candidates.size() && chosen.isEmpty(); ++i) {
        const QString& candidate = candidates.at(i);
        log += QString(LM) + LM + u"Check ("_s + QString::number(i + 1) + u"):"_s;
        // A work folder on a network file system breaks the locks and the database,
        // whether it exists already or not.
        const QString type = ZQFile_DateisystemTyp(candidate);
        if (ZQFile_IstNetzwerkDateisystem(type)) {
            log += u">> Directory will not be used"_s + LM + u"<Wert:pfad#"_s + candidate +
                   u">No Network- / UNC- Target acceptable"_s;
            continue;
        }
        // The per-user parent of the temporary candidate, such as TMPDIR/u1/, lies in a shared
        // folder, so it must already be this user's private folder before anything is created
        // below it.
        if (!start.userName.isEmpty() && candidate == tmpCandidate &&
            candidate.contains(u'/' + start.userName + u'/')) {
            // cleanPath drops the trailing slash, so path() yields the per-user folder that is the
            // candidate's parent.
            const QString userFolder = QFileInfo(QDir::cleanPath(candidate)).path();
            const QString problem = privateFolderProblem(userFolder);
            if (!problem.isEmpty()) {
                log += u">> Directory will not be used"_s + LM + u"<Wert:pfad#"_s + userFolder + u">"_s + problem;
                continue;
            }
        }
        const CandidateCheck own = checkCandidate(candidate);
        if (!own.problem.isEmpty()) {
            log += u">> Directory will not be used"_s + LM + u"<Wert:pfad#"_s + candidate + u">"_s + own.problem;
            continue;
        }
        // A narrowed folder is still used; the log only notes the change.
        if (own.narrowed)
            log += u">> Access of other users removed (0700) "_s;
        QString check = candidate;
        // An existing, writable folder that passed the checks above is taken at once, without
        // creating anything.
        if (ZQFile_OrdnerPruefen(check, false, true) == u"OK"_s) {
            log += u">> Directory exists and is writable >> no further checks >> use it"_s;
            chosen = check;
            break;
        }
        // The result of creating is ignored; the second checkCandidate and ZQFile_OrdnerPruefen
        // decide instead.
        createPrivate(candidate);
        // Whoever was faster between the check and the creation does not win the folder.
        if (const CandidateCheck created = checkCandidate(candidate); !created.problem.isEmpty()) {
            log += u">> Directory will not be used"_s + LM + u"<Wert:pfad#"_s + candidate + u">"_s + created.problem;
            continue;
        }
        check = candidate;
        // On failure the check's own text goes into the log, and the next candidate is tried.
        const QString result = ZQFile_OrdnerPruefen(check, true, true);
        if (result == u"OK"_s) {
            log += u">> Directory created and is writable >> use it"_s;
            chosen = check;
        } else {
            log += u">> Directory will not be used"_s + LM + result;
        }
    }
    knownfolders::setWorkFolderLog(log);
    // With no usable folder the start stops with an exception that carries the whole log.
    if (chosen.isEmpty())
        throw EZQFile_Exception(u"No acceptable Workdirectory found!"_s + LM + log);
    knownfolders::setWorkFolder(chosen);
    // The chosen folder also becomes the current directory, so relative paths resolve in the work
    // folder.
    QDir::setCurrent(chosen);
}

void ZQFile_RessourcenBereinigen(bool forced)
{
    ZQJumpScope scope(u"CFileCtrl.RessourcenBereinigen"_s);
    const QString resources = knownfolders::resourcesFolder();
    const QString openSsl = knownfolders::binFolder() + u"OpenSSL/"_s;
    // The folder is unknown before the work folder is chosen, and then nothing is cleared.
    if (resources.isEmpty())
        return;
    const QStringList version = appinfo::ClientVersion.split(u'.');
    const QString majorMinor = resources + u"res_"_s + version.value(0) + u'.' + version.value(1) + u".cleanup"_s;
    const QString full = resources + u"res_"_s + appinfo::ClientVersion + u".cleanup"_s;
    auto removeOpenSsl = [&] {
        if (QFileInfo::exists(openSsl))
            ZQFile_OrdnerLoeschen(openSsl, true, true, 0);
    };
    if (forced) {
        removeOpenSsl();
        ZQFile_OrdnerLoeschen(resources, false, true, 0);
        return;
    }
    const bool haveMajorMinor = QFileInfo::exists(majorMinor);
    const bool haveFull = QFileInfo::exists(full);
    if (haveMajorMinor && haveFull)
        return;
    QString result;
    if (haveMajorMinor) {
        result = ZQFile_OrdnerLoeschen(resources, false, false, 0);
    } else {
        removeOpenSsl();
        result = ZQFile_OrdnerLoeschen(resources, false, true, 0);
    }
    // Markers are written only after the folder was cleared successfully, so a failed cleanup is
    // tried again on the next start.
    if (result == u"OK"_s) {
        ZQFile_DateiAnlegen(majorMinor, false);
        ZQFile_DateiAnlegen(full, false);
    }
}

namespace {

// Uninstall: everything of this user's client goes, after the other clients ended.
bool runUninstall(const ZQStartInfo& start, const ZQMaintenanceUi& ui)
{
    const QString work = knownfolders::workFolder();
    const QString testUmgebung = shellvalues::TestUmgebung();
    // Only in a test environment does the caption also name the program file and the work folder.
    ZQMain_SetCaption(testUmgebung.isEmpty()
                          ? u"vantor (Deinstallation)"_s
                          : u"vantor (Deinstallation - "_s + start.programFile + u" - "_s + work + u")"_s);
    // Waits for the exclusive lock until every other client has ended; when the program ends
    // first, the session ends without a message.
    if (!ZQFile_ProzessSperre(2, u"Für die Deinstallation beenden Sie bitte alle anderen vantor-Anwendungen."_s,
                              true)) {
        endSilently();
        return false;
    }
    ZQMain_SetStatus(u"Anwendung wird deinstalliert..."_s);
    if (ui.removeNotifications)
        ui.removeNotifications();
    // The lock file goes last: a client starting meanwhile must find it locked, not
    // create a fresh one in a folder that is being deleted.
    const QString lockName = u"appprocess.lock"_s;
    // Hidden and System include dot files and special files, so nothing of the folder is left out.
    const QFileInfoList entries =
        QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == lockName)
            continue;
        // A link to a folder is deleted as a file, so the folder it points to is not emptied.
        if (entry.isDir() && !entry.isSymLink())
            ZQFile_OrdnerLoeschen(entry.absoluteFilePath() + u'/', true, true, 0);
        else
            ZQFile_DateiLoeschen(entry.absoluteFilePath(), false, 1000);
    }
    ZQFile_ProzessSperre(3, QString(), false);
    QFile::remove(work + lockName);
    // rmdir only removes an empty folder, so anything that could not be deleted keeps the work
    // folder in place.
    QDir().rmdir(QDir::cleanPath(work));
    ZQMain_Beende_Session(u"Deinstallation abgeschlossen"_s,
                          u"Die Daten zur Anwendung wurden vollständig gelöscht."_s + LM +
                              u"Die Anwendung wird nun automatisch beendet."_s + LM + LM +
                              u"Sie können im Anschluss die Anwendung in den Papierkorb legen."_s,
                          false);
    // Always false: the session has been ended, and start-up must not go on.
    return false;
}

// The program the updater was started for, or why it cannot be updated.
struct UpdateTarget {
    QString path;
    bool restart = false;
    QString errorText;
};

UpdateTarget updateTarget(const ZQStartInfo& start)
{
    // The first argument names the program to replace. For "UPDATE:/opt/app/prog" the path is
    // "/opt/app/prog" and the program is restarted afterwards; "AUTOUPDATE:" gives the same path
    // without a restart. Any other form is an error.
    const QString argument = start.arguments.value(0);
    UpdateTarget target;
    QString path = argument;
    if (argument.startsWith(u"UPDATE:"_s)) {
        path = argument.mid(7);
        target.restart = true;
    } else if (argument.startsWith(u"AUTOUPDATE:"_s)) {
        path = argument.mid(11);
    } else {
        target.errorText = u"Ungültigen Updateparameter '"_s + path + u"' erhalten!"_s;
        return target;
    }
    // The program to replace is named by a plain file path (on Linux it has no ".exe").
    if (path.isEmpty() || path.endsWith(u'/'))
        target.errorText = u"Ungültigen Updateparameter '"_s + path + u"' erhalten!"_s;
    else if (!QFileInfo(path).isFile())
        target.errorText = u"Original-Anwendung '"_s + path + u"' nicht vorhanden???"_s;
    // The path is set even when errorText is set; ZQFile_StartWartung checks errorText before
    // runUpdate is reached.
    target.path = path;
    return target;
}

// The updater copies itself over the program it was started for.
bool runUpdate(const ZQStartInfo& start, const ZQMaintenanceUi& ui)
{
    const UpdateTarget update = updateTarget(start);
    const QString target = update.path;
    const bool restart = update.restart;
    ZQMain_SetCaption(u"Clientupdate"_s);
    if (!ZQFile_ProzessSperre(2, u"Für das automatische Update beenden Sie bitte alle anderen vantor-Anwendungen."_s,
                              true)) {
        endSilently();
        return false;
    }
    ZQMain_SetStatus(u"Update wird eingespielt..."_s + LM + u"Dieser Vorgang kann einen Moment in Anspruch nehmen."_s);
    // The updater copies its own program file over the target. The process lock is released below
    // whatever the result.
    const QString result = ZQFile_DateiKopieren(start.programFile, target, 3000);
    ZQFile_ProzessSperre(3, QString(), false);
    if (result != u"OK"_s) {
        ZQMain_Beende_Session(u"Automatisches Update fehlgeschlagen!"_s,
                              u"Anwendung konnte nicht aktualisiert werden!"_s + LM + result, false);
        return false;
    }
    // The owner's execute bit is added so that the replaced program can be started.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    ZQMain_SetStatus(u"Update erfolgreich - Anwendung wird neugestartet..."_s + LM +
                     u"Dieser Vorgang kann einen Moment in Anspruch nehmen."_s);
    // Only an "UPDATE:" start restarts the program, and only when the UI supplies startProgram;
    // the session ends either way.
    if (restart && ui.startProgram)
        ui.startProgram(target);
    endSilently();
    return false;
}

bool runCleanup(const ZQMaintenanceUi& ui)
{
    const QString work = knownfolders::workFolder();
    ZQMain_SetCaption(u"vantor (Bereinigung)"_s);
    // A pending uninstall marker ends the start instead of cleaning up, as does a failed wait for
    // the exclusive lock.
    if (QFileInfo::exists(work + u"vantor_deinstall"_s) ||
        !ZQFile_ProzessSperre(2, u"Für die Bereinigung beenden Sie bitte alle anderen vantor-Anwendungen."_s, true)) {
        endSilently();
        return false;
    }
    ZQMain_SetStatus(u"Anwendung wird bereinigt..."_s);
    if (ui.removeNotifications)
        ui.removeNotifications();
    ZQFile_RessourcenBereinigen(true);
    // Deleting the marker makes cleanup run only once; the outcome of the delete is what the
    // message shows.
    const QString deleted = ZQFile_DateiLoeschen(work + u"vantor_bereinigung"_s, false, 1000);
    ZQFile_ProzessSperre(3, QString(), false);
    if (ui.plainMessage)
        ui.plainMessage(deleted == u"OK"_s
                            ? u"Bereinigung abgeschlossen\r\nDie Daten zur Anwendung wurden vollständig bereinigt."_s
                            : deleted);
    // When the work folder has vanished the start ends; otherwise the client starts normally after
    // the cleanup.
    if (!QFileInfo::exists(work)) {
        endSilently();
        return false;
    }
    return true;
}

} // namespace

bool ZQFile_StartWartung(const ZQStartInfo& start, const ZQMaintenanceUi& ui)
{
    ZQJumpScope scope(u"CFileCtrl.StartWartung"_s);
    // Throws when no work folder can be used, so nothing below runs without one.
    ZQFile_ArbeitsOrdner(start);
    const QString work = knownfolders::workFolder();
    // An updater started with a bad parameter stops before it touches anything.
    if (ZQFile_UpdateModus()) {
        const UpdateTarget update = updateTarget(start);
        if (!update.errorText.isEmpty()) {
            ZQMain_Beende_Session(u"Automatisches Update fehlgeschlagen!"_s, update.errorText, false);
            return false;
        }
    }

    // Fails when another client keeps its exclusive maintenance lock past the shared wait, or when
    // the program ends meanwhile. Outside a test environment the start then ends silently; in one,
    // the lock's error text is logged instead.
    if (!ZQFile_ProzessSperre(1, QString(), false)) {
        const QString cause = ZQLockFile::For(work + u"appprocess.lock"_s).ErrorText();
        if (shellvalues::TestUmgebung().isEmpty()) {
            endSilently();
        } else {
            ZQLogException(QString(), u"CFileCtrl.CheckFileLock"_s,
                           std::make_exception_ptr(EZQFile_Exception(u"Fehler bei der Überprüfung der SperrDatei '"_s +
                                                                     work + u"appprocess.lock'"_s + LM + cause)),
                           true);
        }
        return false;
    }

    // A program name beginning with "x_" or an uninstall marker in the work folder starts the
    // uninstall.
    if (start.programName.startsWith(u"x_"_s) || QFileInfo::exists(work + u"vantor_deinstall"_s))
        return runUninstall(start, ui);

    // The work-folder move from the roaming folder has nothing to move on Linux.

    if (ZQFile_UpdateModus())
        return runUpdate(start, ui);
    // A leftover updater file is removed from the work folder; if that fails, the start ends
    // silently.
    if (ZQFile_DateiLoeschen(work + kUpdaterName, false, 1000) != u"OK"_s) {
        endSilently();
        return false;
    }

    const QString subFolders[] = {knownfolders::errorFolder(),    knownfolders::datenFolder(),
                                  knownfolders::binFolder(),      knownfolders::resourcesFolder(),
                                  knownfolders::debugFolder(),    knownfolders::tmpFolder(),
                                  knownfolders::downloadsFolder()};
    // Taken by value because ZQFile_OrdnerPruefen receives a modifiable string. Each folder is
    // checked, created when missing, and any failure stops the start with the check's text.
    for (QString folder : subFolders) {
        const QString result = ZQFile_OrdnerPruefen(folder, true, true);
        if (result != u"OK"_s)
            throw EZQFile_Exception(result);
    }

    // A program name beginning with "r_" or a cleanup marker in the work folder starts the
    // cleanup.
    if (start.programName.startsWith(u"r_"_s) || QFileInfo::exists(work + u"vantor_bereinigung"_s)) {
        if (!runCleanup(ui))
            return false;
    }

    // Temporary files are only cleared when no other client of this user runs.
    if (ZQFile_ProzessSperre(2, QString(), false)) {
        ZQFile_OrdnerLoeschen(knownfolders::downloadsFolder(), false, true, 0);
        ZQFile_OrdnerLoeschen(knownfolders::tmpFolder(), false, true, 0);
        ZQFile_OrdnerLoeschen(knownfolders::debugFolder(), false, false, 3);
        ZQFile_RessourcenBereinigen(false);
        ZQFile_ProzessSperre(3, QString(), false);
    }

    const QString hash = ZQFile_DateiHash(start.programFile);
    // A hash beginning with "<" is an error text and is stored as an empty hash.
    knownfolders::setClientHash(hash.startsWith(u'<') ? QString() : hash);

    ZQOpenSSL_Auslagern();

    // The maintenance steps above may have released the lock, so it is released once more and then
    // retaken shared, letting other clients start alongside this one.
    ZQFile_ProzessSperre(3, QString(), false);
    if (!ZQFile_ProzessSperre(1, QString(), false)) {
        endSilently();
        return false;
    }
    return true;
}

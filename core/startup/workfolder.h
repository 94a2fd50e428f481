#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Choosing the work folder and the start-up maintenance that runs before anything else
// touches the disk. Main thread, during the start queue.

// How the program was started, as far as the maintenance cares.
struct ZQStartInfo {
    QString programFile;   // full path of the running executable
    QString programName;   // base name of argv[0]: it selects updater, uninstall, cleanup
    QStringList arguments; // without the program name
    QString userName;      // the operating system's user name, empty when unknown
};

// The start information of this process.
ZQStartInfo ZQFile_StartInfo(const QStringList& argumentsWithProgram);

// The program runs as the updater ("vantor_update.exe").
bool ZQFile_UpdateModus();

// Chooses, creates and enters the work folder and records the choice in
// knownfolders (work folder, sub-folders, work-folder log). Throws EZQFile_Exception
// ("No acceptable Workdirectory found!" + the log) when no candidate is usable.
void ZQFile_ArbeitsOrdner(const ZQStartInfo& start);

// The candidates in order, before any check (exposed for the log and for tests).
QStringList ZQFile_ArbeitsOrdnerKandidaten(const ZQStartInfo& start);

// "+user": appends the user as a further folder unless a whole component of the path
// already is the user.
QString ZQFile_MitBenutzer(const QString& folder, const QString& user);

// The file system type of the mount that holds path ("ext4", "nfs4", "fuse.sshfs", ...).
QString ZQFile_DateisystemTyp(const QString& path);
bool ZQFile_IstNetzwerkDateisystem(const QString& type);

// What the maintenance needs from the user interface; empty members do nothing.
struct ZQMaintenanceUi {
    // A plain message the user confirms; blocks until then.
    std::function<void(const QString& text)> plainMessage;
    // Starts the updated program once the update is in place.
    std::function<bool(const QString& program)> startProgram;
    // Takes the notifications away before the work folder is uninstalled or cleaned.
    std::function<void()> removeNotifications;
};

// Runs the start-up maintenance in its fixed order. false when the start must stop:
// the session was ended (possibly silently) and the start queue must not go on.
// Throws for failures that fail the start (no work folder, a sub-folder unusable).
bool ZQFile_StartWartung(const ZQStartInfo& start, const ZQMaintenanceUi& ui);

// The resource cleanup by version: markers "res_<major.minor>.cleanup" and
// "res_<full version>.cleanup" in Resources decide what is deleted.
void ZQFile_RessourcenBereinigen(bool forced);

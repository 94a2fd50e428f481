#pragma once

#include <QString>

// The folders of the program and of its work folder. Paths end with "/". Folders of
// the work folder are empty until the start-up maintenance has chosen it; every reader
// must cope with that. Any thread.
namespace knownfolders {

// The running executable and its folder.
QString programFile();
QString programFolder();
// The folder of the central settings files: PELMORA_CENTRAL_DIR, else /etc/pelmora/.
// Never created by the program.
QString centralFolder();

QString workFolder();
// Also sets the sub-folders below (errorlog, Daten, BIN, Resources, Debug, tmp,
// Downloads); an empty folder clears them all.
void setWorkFolder(const QString& folder);

QString errorFolder();
QString datenFolder();
QString binFolder();
QString resourcesFolder();
QString debugFolder();
QString tmpFolder();
QString downloadsFolder();
// Tests and the language files point single folders elsewhere.
void setResourcesFolder(const QString& folder);
void setErrorFolder(const QString& folder);

// Sub-folder of tmp and Downloads for the current session; empty for none.
QString sessionSubFolder();
void setSessionSubFolder(const QString& name);

// What the work-folder choice tried, and the program file's hash (both reported to the
// server with the device information).
QString workFolderLog();
void setWorkFolderLog(const QString& log);
QString clientHash();
void setClientHash(const QString& hash);

} // namespace knownfolders

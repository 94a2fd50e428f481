#pragma once

#include <QString>

// Folders of the work folder that are only known once the start-up maintenance has
// chosen the work folder. Empty until then; every reader must cope with that.
// Any thread.
namespace knownfolders {

// Folder for language files and style files, ending in "/".
QString resourcesFolder();
void setResourcesFolder(const QString& folder);

// Folder for crash reports, ending in "/".
QString errorFolder();
void setErrorFolder(const QString& folder);

}  // namespace knownfolders

#pragma once

#include <QString>

// Values that belong to an organisation's deployment (server host, certificate pins,
// the maker's web address). They live in "deployment.ini" in the program folder, or in
// the file named by PELMORA_DEPLOYMENT; a missing file or key gives the built-in value
// of the bundled demo deployment. Read once. Any thread.
QString ZQDeployment_Value(const QString& section, const QString& key);

// The file the values were read from (it may not exist).
QString ZQDeployment_File();
// A deployment file was found and read.
bool ZQDeployment_FileFound();
// The value as the deployment file gives it, without the built-in fallback.
QString ZQDeployment_FileValue(const QString& section, const QString& key);

// Reads the file again (tests change PELMORA_DEPLOYMENT).
void ZQDeployment_Reload();

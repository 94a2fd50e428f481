#pragma once

#include "core/base/exceptions.h"

#include <QString>

// The settings files ("vantor", "vantor_notif", "TCPClient"): a local file in the work
// folder and a central file in the central folder, chosen per call; a per-section
// switch in the local file hands a whole section to the central file. Reading a missing
// key writes its default, so a file documents itself; defaults that begin with "** "
// are explanations and read back as empty. Any thread; writes are atomic and locked
// against other threads and other clients.

PELMORA_DECLARE_EXCEPTION(EZQFile_IniExc, EZQException);
PELMORA_DECLARE_EXCEPTION(EZQFile_IniExc_ZentralOK, EZQFile_IniExc);

enum ZQIniMode {
    ZQIni_LocalOrCentral = 0, // local, unless the section is handed to the central file
    ZQIni_LocalOnly = 1,
    ZQIni_CentralOnly = 2,
};

// Never throws: problems are logged and the default (or what was read before the
// problem) is returned.
QString ZQIni_Read(const QString& file, const QString& section, const QString& key, int mode,
                   const QString& defaultValue);
// Never throws; true when the value was written.
bool ZQIni_Write(const QString& file, const QString& section, const QString& key, int mode, const QString& value);
// ZQIni_Write for a stored password: a local file that takes it is left readable by its
// owner only (mode 0600), whatever mode it had. A central file keeps its mode, because
// every user of the machine reads it.
bool ZQIni_WriteStoredPassword(const QString& file, const QString& section, const QString& key, int mode,
                               const QString& value);

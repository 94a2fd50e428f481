#pragma once

#include <QFile>
#include <QString>

// Files that only their owner may read or write: debug logs, crash reports and the local
// database hold what the server and the user entrust to this device. Any thread.

// Opens file in mode; a file that is created gets mode 0600 whatever the umask, and an
// existing one is narrowed to 0600 as well. Empty on success, else why it failed (the
// file is then closed).
QString ZQFile_OpenOwnerOnly(QFile& file, QIODevice::OpenMode mode);

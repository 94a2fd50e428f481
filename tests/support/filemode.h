#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The permission bits of a file; 0 when it does not exist.
inline mode_t FileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

#include "core/diagnostics/ownerfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

QString ZQFile_OpenOwnerOnly(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    // The creation mode passes through the umask and an existing file keeps its own:
    // only setting it on the open handle gives 0600 in every case.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        QString error = QString::fromLocal8Bit(std::strerror(errno));
        file.close();
        return error;
    }
    return {};
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The mounts of the running system as /proc/self/mountinfo lists them. Any thread.
namespace platform {

struct MountEntry {
    QString mountPoint; // ends with "/"
    QString source;     // "/dev/vda1", "server:/export", "tmpfs", ...
    QString fsType;
    unsigned major = 0;
    unsigned minor = 0;
};

QList<MountEntry> ParseMountInfo(const QByteArray& text);
// The mounts of this process, read fresh each time.
QList<MountEntry> ReadMounts();
// The mount that holds path (absolute, canonical): the longest mount point that is the
// path or one of its parent folders; of two mounts on the same point the later one is
// the one in use.
std::optional<MountEntry> MountOf(const QList<MountEntry>& mounts, const QString& path);
// The nearest existing folder of path (or path itself), with symbolic links resolved,
// so that a folder that is not created yet still has its mount.
QString CanonicalExisting(const QString& path);

} // namespace platform

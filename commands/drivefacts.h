#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/mounts.h"

#include <optional>
#include <utility>

// What the device information reports about the drive that holds a path. Linux has no
// drive letters: a "drive" is the mount that holds the path, its root the mount point,
// its network name the mount source, its serial the first 32 bits of the file system's
// UUID. Any thread.
namespace drivefacts {

// The drive type codes the server knows.
enum DriveType : int {
    Unknown = 0,
    NoSuchDrive = 1,
    Removable = 2,
    Fixed = 3,
    Network = 4,
    CDRom = 5,
    RamDisk = 6,
};
QString DriveTypeName(int code);

// What backs a mount, as far as the drive type cares.
enum class BlockKind { None, Disk, RemovableDisk, OpticalDisk };
int DriveTypeCode(const QString& fsType, BlockKind kind);

// The mount table comes from the platform layer (the work-folder choice reads it too).
using platform::MountEntry;
using platform::MountOf;
using platform::ParseMountInfo;

// The first 32 bits of a file-system UUID ("1b2c3d4e-..." or the FAT form "ABCD-1234",
// which is exactly the serial the FAT volume carries); nullopt for fewer than eight hex
// digits.
std::optional<quint32> SerialFromUuid(const QString& uuid);
// "3D1219C7" and "1024596423 (3D12-19C7)".
QString SerialHex(quint32 serial);
QString SerialText(quint32 serial);

// "<Error:TCode#Technischer OS-Fehlercode > 2 (statvfs@libc):" U+008A message ">": the
// "=" of the OS error text becomes ">" so that the value cannot break its "key=value"
// entry.
QString OsErrorText(int code, const QString& call);

// A field list of the items; the separator is the first of U+008A, U+009B, U+009C that
// occurs in no item (the last one when all of them occur).
QString JoinItems(const QStringList& items);

// Call names in error texts: the file-system facts come from statvfs, the serial from
// udev's UUID records of the block device.
inline const QString StatvfsCall = QStringLiteral("statvfs@libc");
inline const QString UuidCall = QStringLiteral("disk/by-uuid@udev");

struct TDriveFacts {
    QString root; // mount point ending with "/", empty when the path names no drive
    QString unc;  // mount source
    int typeCode = NoSuchDrive;
    QString volInfoError; // "OK" or an OS error text
    QString volName;
    std::optional<quint32> volSerial;
    // From statvfs; meaningful when spaceError is "OK".
    bool statOk = false;
    quint64 volFlags = 0;
    QString volType;
    quint64 maxFileNameLength = 0;
    QString spaceError; // "OK" or an OS error text
    quint64 clusterSize = 0;
    quint64 totalBytes = 0;
    quint64 freeBytes = 0;
};

// The entries under prefix, in the order the server reads them; facts that could not be
// read are empty.
QList<std::pair<QString, QString>> DriveEntries(const TDriveFacts& facts, const QString& prefix);

// Where the device information gets its drive facts and the machine's fallback serial.
class IZQDriveFactsSource {
public:
    virtual ~IZQDriveFactsSource() = default;
    virtual TDriveFacts Facts(const QString& path) const = 0;
    // Mount points of real file systems (local disks, removable and optical media,
    // network shares), each once, in mount order.
    virtual QStringList DriveRoots() const = 0;
    // First 32 bits of the machine id; nullopt when the machine has none.
    virtual std::optional<quint32> MachineSerial() const = 0;
};

// The running system: /proc/self/mountinfo, statvfs, sysfs, udev's /dev/disk links and
// database, /etc/machine-id.
class CSystemDriveFacts : public IZQDriveFactsSource {
public:
    TDriveFacts Facts(const QString& path) const override;
    QStringList DriveRoots() const override;
    std::optional<quint32> MachineSerial() const override;
};

} // namespace drivefacts

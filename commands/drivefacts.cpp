/*
 * Gathers facts about the mount that holds a path, and the machine's serial, from the Linux mount
 * table, statvfs, sysfs, udev's /dev/disk links and its database record, and /etc/machine-id.
 * Facts turns the path into an existing canonical one and finds its mount. It maps that mount to a
 * block device and derives the drive type from the file-system type and the device's kind. It then
 * fills in sizes from statvfs, and the volume name and serial from the device's label and UUID. A
 * failed lookup leaves its field empty or sets an OS error text; nothing is kept between calls.
 */
#include "commands/drivefacts.h"

#include "core/startup/workfolder.h"
#include "platform/mounts.h"
#include "protocol/wire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace drivefacts {

namespace {

// Makes a folder usable as a root: "/mnt/data" becomes "/mnt/data/", and a path already ending in
// "/" is returned as it is.
QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A missing or unreadable file gives an empty array, which the callers take as "no value": no udev
// record, no removable flag, no machine id.
QByteArray readSmallFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// udev writes unsafe characters of labels as "\xHH" (in /dev/disk/by-label names and in
// its *_ENC properties).
QString unescapeHex(const QString& text)
{
    // Works on the encoded bytes, so that decoded bytes can form multi-byte UTF-8 sequences before
    // the final fromUtf8; "My\x20Disk" becomes "My Disk".
    const QByteArray raw = QFile::encodeName(text);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        bool ok = false;
        // The whole four-byte sequence must lie inside the text; a trailing "\x4", or a "\x" not
        // followed by two hex digits, is copied as it stands.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            const int code = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(code));
                // Skips the "x" and the two digits; the loop's ++i then moves past the last digit.
                i += 3;
                continue;
            }
        }
        out.append(raw[i]);
    }
    return QString::fromUtf8(out);
}

// sysfs names each block device by "major:minor": device 8:1 gives "/sys/dev/block/8:1", a link to
// that device's directory.
QString sysBlockPath(dev_t device)
{
    return u"/sys/dev/block/"_s + QString::number(major(device)) + u':' + QString::number(minor(device));
}

// The block device behind a mount. btrfs and a few others report an anonymous device
// number in mountinfo; their source still names the real device.
std::optional<dev_t> blockDeviceOf(const MountEntry& mount)
{
    // A major of 0 marks an anonymous device number; a nonzero one is used only when sysfs knows
    // it as a block device.
    const dev_t reported = makedev(mount.major, mount.minor);
    if (mount.major != 0 && QFileInfo::exists(sysBlockPath(reported)))
        return reported;
    // Only an absolute source can name a device node, so sources such as "tmpfs" or
    // "server:/share" give no device.
    if (mount.source.startsWith(u'/')) {
        struct stat st {};
        if (::stat(QFile::encodeName(mount.source).constData(), &st) == 0 && S_ISBLK(st.st_mode))
            return st.st_rdev;
    }
    return std::nullopt;
}

BlockKind kindOf(dev_t device)
{
    // canonicalFilePath resolves the sysfs link to the device's directory; an empty result (no
    // such entry) is treated as a plain fixed disk.
    QString disk = QFileInfo(sysBlockPath(device)).canonicalFilePath();
    if (disk.isEmpty())
        return BlockKind::Disk;
    // Only whole disks know whether their medium can be taken out.
    if (QFileInfo::exists(disk + u"/partition"_s))
        disk = QFileInfo(disk).path();
    // The kernel names optical drives sr0, sr1 and so on; the name is checked before the removable
    // flag.
    if (QFileInfo(disk).fileName().startsWith(u"sr"_s))
        return BlockKind::OpticalDisk;
    // sysfs writes "1" and a newline for removable media; trimmed drops the newline.
    if (readSmallFile(disk + u"/removable"_s).trimmed() == "1")
        return BlockKind::RemovableDisk;
    return BlockKind::Disk;
}

// The name of the link in folder that points at the block device.
QString linkTo(const QString& folder, dev_t device)
{
    // The links point at device nodes, which the plain entry filters leave out, so System is
    // needed. stat follows each link, so each link's target device is compared.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder + name).constData(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == device)
            return name;
    }
    // Empty when no link matches, which sends the caller on to udev's database.
    return {};
}

// One property of udev's database record of the block device.
QString udevProperty(dev_t device, const QString& name)
{
    // udev keeps one record per block device, named "b<major>:<minor>", whose property lines read
    // "E:NAME=value".
    const QByteArray record =
        readSmallFile(u"/run/udev/data/b"_s + QString::number(major(device)) + u':' + QString::number(minor(device)));
    const QByteArray prefix = "E:" + name.toLatin1() + '=';
    for (const QByteArray& line : record.split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    return {};
}

struct VolumeIdentity {
    QString uuid;
    QString label;
};

// The /dev/disk links come first, and udev's record fills in when no link exists. The label link
// name and ID_FS_LABEL_ENC carry \xHH escapes, so both are unescaped; ID_FS_LABEL is used as
// written, and only when the other two are empty.
VolumeIdentity identityOf(dev_t device)
{
    VolumeIdentity id;
    id.uuid = linkTo(u"/dev/disk/by-uuid/"_s, device);
    if (id.uuid.isEmpty())
        id.uuid = udevProperty(device, u"ID_FS_UUID"_s);
    id.label = unescapeHex(linkTo(u"/dev/disk/by-label/"_s, device));
    if (id.label.isEmpty())
        id.label = unescapeHex(udevProperty(device, u"ID_FS_LABEL_ENC"_s));
    if (id.label.isEmpty())
        id.label = udevProperty(device, u"ID_FS_LABEL"_s);
    return id;
}

// The same type decision Facts makes, applied by DriveRoots to each mount.
int typeOf(const MountEntry& mount)
{
    const std::optional<dev_t> device = blockDeviceOf(mount);
    return DriveTypeCode(mount.fsType, device ? kindOf(*device) : BlockKind::None);
}

} // namespace

// A code outside the enum gives "NotDefined".
QString DriveTypeName(int code)
{
    switch (code) {
    case Unknown:
        return u"Unknown"_s;
    case NoSuchDrive:
        return u"No Such Drive"_s;
    case Removable:
        return u"Removable"_s;
    case Fixed:
        return u"Fixed"_s;
    case Network:
        return u"Network"_s;
    case CDRom:
        return u"CDRom"_s;
    case RamDisk:
        return u"RamDisk"_s;
    default:
        return u"NotDefined"_s;
    }
}

int DriveTypeCode(const QString& fsType, BlockKind kind)
{
    // A network file system may sit on nothing local at all (nfs) or on a FUSE helper
    // (sshfs): its type decides before the device does.
    if (ZQFile_IstNetzwerkDateisystem(fsType))
        return Network;
    // Memory file systems count as RAM disks, whatever device they report.
    if (fsType == u"tmpfs"_s || fsType == u"ramfs"_s)
        return RamDisk;
    switch (kind) {
    case BlockKind::Disk:
        return Fixed;
    case BlockKind::RemovableDisk:
        return Removable;
    case BlockKind::OpticalDisk:
        return CDRom;
    // A mount with no block device that is neither a network nor a memory file system, such as
    // proc or sysfs, ends as Unknown.
    case BlockKind::None:
        break;
    }
    return Unknown;
}

// Collects hex digits, skipping dashes, and stops at eight, so characters after the eighth digit
// are never checked. "ABCD-1234" gives "ABCD1234", which is 0xABCD1234. "1b2c-3" has only five
// digits and gives nullopt. A non-hex character before the eighth digit also gives nullopt.
std::optional<quint32> SerialFromUuid(const QString& uuid)
{
    QString digits;
    for (const QChar c : uuid) {
        if (digits.size() == 8)
            break;
        if (c == u'-')
            continue;
        if (!QStringView(u"0123456789abcdefABCDEF").contains(c))
            return std::nullopt;
        digits += c;
    }
    if (digits.size() < 8)
        return std::nullopt;
    // Eight hex digits always fit into 32 bits.
    return digits.toUInt(nullptr, 16);
}

QString SerialHex(quint32 serial)
{
    // Upper case, padded with zeros on the left: 0x3D12 gives "00003D12".
    return QString::number(serial, 16).toUpper().rightJustified(8, u'0');
}

QString SerialText(quint32 serial)
{
    const QString hex = SerialHex(serial);
    // The decimal value is followed by the hex digits in two groups of four: 0xABCD1234 gives
    // "2882343476 (ABCD-1234)".
    return QString::number(serial) + u" ("_s + hex.left(4) + u'-' + hex.mid(4) + u')';
}

QString OsErrorText(int code, const QString& call)
{
    QString text = u"Technischer OS-Fehlercode = "_s + QString::number(code) + u" ("_s + call + u"):"_s +
                   wire::LineSep + qt_error_string(code);
    // The replace runs over the whole text, the message from qt_error_string included, so any "="
    // there becomes ">" as well.
    return u"<Error:TCode#"_s + text.replace(u'=', u'>') + u'>';
}

QString JoinItems(const QStringList& items)
{
    const QChar candidates[] = {QChar(0x008A), QChar(0x009B), QChar(0x009C)};
    QChar separator = candidates[2];
    for (const QChar c : candidates) {
        // none_of over an empty list is true, so an empty list always uses U+008A.
        if (std::none_of(items.begin(), items.end(), [c](const QString& item) { return item.contains(c); })) {
            separator = c;
            break;
        }
    }
    return wire::JoinFields(items, separator);
}

QList<std::pair<QString, QString>> DriveEntries(const TDriveFacts& f, const QString& prefix)
{
    const auto number = [](quint64 n) { return QString::number(n); };
    // Every key shares this stem: prefix "X_" gives "X_DRIVE", "X_DRIVE_TYPE" and so on.
    const QString p = prefix + u"DRIVE"_s;
    return {
        {p, f.root},
        {p + u"_UNC"_s, f.unc},
        {p + u"_TYPE"_s, QString::number(f.typeCode)},
        {p + u"_TYPE_BEZ"_s, DriveTypeName(f.typeCode)},
        {p + u"_GetVolInfoError"_s, f.volInfoError},
        {p + u"_VOLNAME"_s, f.statOk ? f.volName : QString()},
        {p + u"_VOLSERIAL"_s, f.volSerial ? SerialHex(*f.volSerial) : QString()},
        {p + u"_VOLSERIAL_TXT"_s, f.volSerial ? SerialText(*f.volSerial) : QString()},
        {p + u"_VOLFLAGS"_s, f.statOk ? QString::number(f.volFlags, 16).toUpper().rightJustified(8, u'0') : QString()},
        {p + u"_VOLTYPE"_s, f.statOk ? f.volType : QString()},
        {p + u"_MAXFILENAMELENGTH"_s, f.statOk ? number(f.maxFileNameLength) : QString()},
        {p + u"_GetDiskSpacesError"_s, f.spaceError},
        {p + u"_CLUSTERSIZE"_s, f.statOk ? number(f.clusterSize) : QString()},
        {p + u"_TOTALSIZE_BYTES"_s, f.statOk ? number(f.totalBytes) : QString()},
        {p + u"_FREESPACE_BYTES"_s, f.statOk ? number(f.freeBytes) : QString()},
    };
}

TDriveFacts CSystemDriveFacts::Facts(const QString& path) const
{
    TDriveFacts f;
    const QString existing = path.isEmpty() ? QString() : platform::CanonicalExisting(path);
    if (existing.isEmpty()) {
        // An empty or nonexistent path returns with root empty and typeCode still NoSuchDrive.
        f.volInfoError = f.spaceError = OsErrorText(ENOENT, StatvfsCall);
        return f;
    }

    std::optional<dev_t> device;
    const std::optional<MountEntry> mount = MountOf(platform::ReadMounts(), existing);
    if (mount) {
        f.root = mount->mountPoint;
        f.unc = mount->source;
        f.volType = mount->fsType;
        device = blockDeviceOf(*mount);
        f.typeCode = DriveTypeCode(mount->fsType, device ? kindOf(*device) : BlockKind::None);
    } else {
        // Without a mount table the folder itself is the best root there is.
        f.root = withSlash(existing);
        f.typeCode = Unknown;
    }

    struct statvfs st {};
    // statvfs runs on the root rather than on the path, so the sizes are those of the whole file
    // system. On failure errno goes into both error texts and statOk stays false.
    if (::statvfs(QFile::encodeName(f.root).constData(), &st) != 0) {
        f.volInfoError = f.spaceError = OsErrorText(errno, StatvfsCall);
        return f;
    }
    f.statOk = true;
    f.spaceError = u"OK"_s;
    f.volFlags = st.f_flag;
    f.maxFileNameLength = st.f_namemax;
    f.clusterSize = st.f_frsize;
    // Sizes are counted in fragments of f_frsize bytes and widened to 64 bits before the multiply:
    // 4096 × 1,000,000 blocks is 4,096,000,000 bytes, more than 32 bits hold.
    f.totalBytes = static_cast<quint64>(st.f_frsize) * st.f_blocks;
    // f_bfree also counts blocks reserved for root, so this can be more than an unprivileged user
    // may write.
    f.freeBytes = static_cast<quint64>(st.f_frsize) * st.f_bfree;

    // Shares, memory and virtual file systems have no block device and so no UUID.
    if (!device) {
        // spaceError stays "OK" here: the sizes are known, only the volume's identity is not.
        f.volInfoError = OsErrorText(ENODEV, UuidCall);
        return f;
    }
    const VolumeIdentity id = identityOf(*device);
    f.volName = id.label;
    f.volSerial = SerialFromUuid(id.uuid);
    // A UUID that is missing or has fewer than eight hex digits reports ENOENT; the label may
    // still have been found.
    f.volInfoError = f.volSerial ? u"OK"_s : OsErrorText(ENOENT, UuidCall);
    return f;
}

QStringList CSystemDriveFacts::DriveRoots() const
{
    QStringList roots;
    // Mounts come in table order. A point already listed is skipped, so a point mounted more than
    // once gives one entry. RamDisk and Unknown mounts are left out.
    for (const MountEntry& m : platform::ReadMounts()) {
        if (roots.contains(m.mountPoint))
            continue;
        const int type = typeOf(m);
        if (type == Fixed || type == Removable || type == Network || type == CDRom)
            roots.append(m.mountPoint);
    }
    return roots;
}

std::optional<quint32> CSystemDriveFacts::MachineSerial() const
{
    // /etc/machine-id holds hex digits without dashes, and its first eight give the serial; a
    // missing or empty file gives nullopt.
    return SerialFromUuid(QString::fromLatin1(readSmallFile(u"/etc/machine-id"_s).trimmed()));
}

} // namespace drivefacts

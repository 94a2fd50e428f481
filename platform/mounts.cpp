/*
 * Reads this process's mount table and answers which mount holds a path. ParseMountInfo turns each
 * mountinfo line into a MountEntry, undoing the octal escapes and ending every mount point with
 * "/". MountOf then matches a slash-ended path against those points by prefix. CanonicalExisting
 * first climbs to a folder that exists, so a path not created yet still finds its mount.
 */
#include "platform/mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace platform {

namespace {

// The slash keeps prefix matches on whole folder names: "/data/" is no prefix of "/data2/x/",
// although "/data" is.
QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// mountinfo writes blanks, tabs, newlines and backslashes of its fields as "\ooo".
QString unescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool ok = false;
        // Only a backslash followed by three octal digits is replaced; any other backslash is
        // copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // The raw bytes become text by the local file-name encoding.
    return QFile::decodeName(out);
}

} // namespace

QList<MountEntry> ParseMountInfo(const QByteArray& text)
{
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mountpoint options [optional fields...] - type source super
        const QList<QByteArray> fields = line.split(' ');
        // The "-" ends the optional fields, so the six fixed fields must come before it and type
        // and source after it; the empty piece after the final newline fails this test and is
        // skipped.
        const qsizetype dash = fields.indexOf("-");
        if (dash < 6 || dash + 2 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        MountEntry m;
        m.major = numbers.at(0).toUInt();
        m.minor = numbers.at(1).toUInt();
        m.mountPoint = withSlash(unescapeOctal(fields.at(4)));
        m.fsType = unescapeOctal(fields.at(dash + 1));
        m.source = unescapeOctal(fields.at(dash + 2));
        mounts.append(m);
    }
    return mounts;
}

QList<MountEntry> ReadMounts()
{
    QFile file(u"/proc/self/mountinfo"_s);
    // An unreadable file gives an empty list, on which MountOf finds nothing.
    return file.open(QIODevice::ReadOnly) ? ParseMountInfo(file.readAll()) : QList<MountEntry>();
}

std::optional<MountEntry> MountOf(const QList<MountEntry>& mounts, const QString& path)
{
    const QString folder = withSlash(path);
    std::optional<MountEntry> best;
    for (const MountEntry& m : mounts)
        if (folder.startsWith(m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = m;
    return best;
}

QString CanonicalExisting(const QString& path)
{
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Climbs parent by parent, for example from "/mnt/usb/new/dir" to an existing "/mnt/usb",
    // stopping at "/" or an empty path.
    while (!QFileInfo::exists(at) && at != u"/"_s && !at.isEmpty())
        at = QFileInfo(at).path();
    return QFileInfo(at).canonicalFilePath();
}

} // namespace platform

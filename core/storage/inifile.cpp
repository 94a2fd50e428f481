#include "core/storage/inifile.h"
#include "core/threading/projectlock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

IniDocument::Line IniDocument::parseLine(QByteArray raw)
{
    if (raw.endsWith('\r'))
        raw.chop(1);
    Line line;
    line.raw = raw;
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
        return line;
    if (text.startsWith(u'[') && text.endsWith(u']')) {
        line.kind = Kind::Section;
        line.name = text.mid(1, text.size() - 2).trimmed();
        return line;
    }
    const qsizetype equals = raw.indexOf('=');
    if (equals > 0) {
        const QString name = QString::fromUtf8(raw.left(equals)).trimmed();
        if (!name.isEmpty()) {
            line.kind = Kind::Key;
            line.name = name;
            line.equals = equals;
        }
    }
    return line;
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        if (end < 0) {
            doc.FLines.append(parseLine(rest.toByteArray()));
            break;
        }
        doc.FLines.append(parseLine(rest.first(end).toByteArray()));
        rest = rest.sliced(end + 1);
    }
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray bytes;
    for (const Line& line : FLines) {
        bytes += line.raw;
        bytes += '\n';
    }
    return bytes;
}

bool IniDocument::hasSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    for (const Line& line : FLines) {
        if (line.kind == Kind::Section && sameName(line.name, wanted))
            return true;
    }
    return false;
}

qsizetype IniDocument::findKey(const QString& section, const QString& key) const
{
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    bool inSection = false;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const Line& line = FLines.at(i);
        if (line.kind == Kind::Section)
            inSection = sameName(line.name, wantedSection);
        else if (inSection && line.kind == Kind::Key && sameName(line.name, wantedKey))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const qsizetype i = findKey(section, key);
    if (i < 0)
        return std::nullopt;
    const Line& line = FLines.at(i);
    return QString::fromUtf8(line.raw.mid(line.equals + 1));
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    // Anything that the parser would read differently is refused rather than written
    // into a file that no longer says what the caller stored.
    if (sectionName.isEmpty() || hasLineBreak(sectionName))
        throw EZQIniFileError(u"Ungültiger Abschnittsname: "_s + section);
    if (keyName.isEmpty() || hasLineBreak(keyName) || keyName.contains(u'=') || keyName.startsWith(u'[') ||
        keyName.startsWith(u';') || keyName.startsWith(u'#'))
        throw EZQIniFileError(u"Ungültiger Schlüsselname: "_s + key);
    if (hasLineBreak(value))
        throw EZQIniFileError(u"Wert mit Zeilenumbruch kann nicht gespeichert werden: "_s + keyName);

    const qsizetype existing = findKey(sectionName, keyName);
    if (existing >= 0) {
        // Keeps whatever stands before "=" (the key's spelling and indentation).
        Line& line = FLines[existing];
        line.raw = line.raw.left(line.equals + 1) + value.toUtf8();
        return;
    }

    const Line keyLine = parseLine(keyName.toUtf8() + '=' + value.toUtf8());
    qsizetype header = -1;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        if (FLines.at(i).kind == Kind::Section && sameName(FLines.at(i).name, sectionName)) {
            header = i;
            break;
        }
    }
    if (header >= 0) {
        // After the section's last key: comments between sections usually describe the
        // section that follows them.
        qsizetype insertAt = header + 1;
        for (qsizetype i = header + 1; i < FLines.size() && FLines.at(i).kind != Kind::Section; ++i) {
            if (FLines.at(i).kind == Kind::Key)
                insertAt = i + 1;
        }
        FLines.insert(insertAt, keyLine);
        return;
    }
    if (!FLines.isEmpty() && !FLines.constLast().raw.trimmed().isEmpty())
        FLines.append(parseLine(QByteArray()));
    FLines.append(parseLine('[' + sectionName.toUtf8() + ']'));
    FLines.append(keyLine);
}

namespace inifile {

namespace {

// Serialises updates between the threads of this process; the file lock does the same
// between processes. The file lock alone would also keep threads apart, but only by
// polling: queueing the threads here keeps them from spending the lock's time-out on
// each other, so the time-out only ever counts time held by another process.
ZQMutex updateMutex;

constexpr auto kLockWait = std::chrono::seconds(10);

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw EZQIniFileError(what + u": "_s + path + u" ("_s + systemError(error) + u")"_s);
}

class FileHandle {
public:
    explicit FileHandle(int fd = -1) : FFd(fd) {}
    ~FileHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return FFd; }
    int release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

// Exclusive flock on the lock file for the lifetime of the object. Polls instead of
// blocking so that a client that hangs while holding the lock cannot freeze every
// other client for good.
class FileLock {
public:
    explicit FileLock(const QString& lockPath)
        : FHandle(::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (FHandle.get() < 0)
            fail(u"Sperrdatei kann nicht geöffnet werden"_s, lockPath, errno);
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(FHandle.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR)
                fail(u"Sperre kann nicht gesetzt werden"_s, lockPath, error);
            if (std::chrono::steady_clock::now() > deadline)
                fail(u"Zeitüberschreitung beim Warten auf die Sperre"_s, lockPath, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~FileLock() { ::flock(FHandle.get(), LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileHandle FHandle;
};

// false when the file does not exist.
bool readBytes(const QString& path, QByteArray& bytes)
{
    FileHandle fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return false;
        fail(u"Datei kann nicht geöffnet werden"_s, path, errno);
    }
    bytes.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(u"Datei kann nicht gelesen werden"_s, path, errno);
        }
        bytes.append(buffer, n);
    }
    return true;
}

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(u"Datei kann nicht geschrieben werden"_s, path, errno);
        }
        data += n;
        left -= n;
    }
}

// Replaces target with a file holding bytes, so that readers see either the old or
// the new content, never a part of it. existing is the target's status when it exists.
// The mode is set before anything is written: a stored password going into an
// owner-only file is never readable by others, not even for a moment.
void replaceFile(const QString& target, const QByteArray& bytes, const struct stat* existing, Access access)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    QByteArray temp = QFile::encodeName(folder + u"/."_s + info.fileName() + u".XXXXXX"_s);
    FileHandle fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(u"Temporäre Datei kann nicht angelegt werden"_s, folder, errno);
    const QString tempPath = QFile::decodeName(temp);
    try {
        if (existing) {
            ::fchmod(fd.get(), access == Access::OwnerOnly ? mode_t(0600) : existing->st_mode & 07777);
            // A client running as root must not take a user's file away from them.
            if (::geteuid() == 0 && ::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0)
                fail(u"Besitzer kann nicht übernommen werden"_s, tempPath, errno);
        } else {
            ::fchmod(fd.get(), 0600);
        }
        writeAll(fd.get(), bytes, tempPath);
        if (::fsync(fd.get()) != 0)
            fail(u"Datei kann nicht geschrieben werden"_s, tempPath, errno);
        if (::close(fd.release()) != 0)
            fail(u"Datei kann nicht geschrieben werden"_s, tempPath, errno);
        if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
            fail(u"Datei kann nicht ersetzt werden"_s, target, errno);
    } catch (...) {
        ::unlink(temp.constData());
        throw;
    }
    // Makes the rename itself survive a power failure; the content is safe either way.
    FileHandle dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Writing through a symbolic link must change the file it points to, not replace the
// link with a file of its own.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

QString withExtension(const QString& name, QString extension)
{
    if (!extension.startsWith(u'.'))
        extension.prepend(u'.');
    if (name.endsWith(extension, Qt::CaseInsensitive))
        return name;
    return name + extension;
}

IniDocument read(const QString& path)
{
    QByteArray bytes;
    if (!readBytes(path, bytes))
        return IniDocument();
    return IniDocument::fromBytes(bytes);
}

bool update(const QString& path, const std::function<bool(IniDocument&)>& change, Create create, Access access)
{
    const QString target = resolvedTarget(path);
    const QFileInfo info(target);
    const QString lockPath = info.absolutePath() + u"/."_s + info.fileName() + u".lock"_s;

    std::lock_guard guard(updateMutex);
    FileLock lock(lockPath);

    struct stat status {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &status) == 0;
    if (!exists && errno != ENOENT)
        fail(u"Datei kann nicht geprüft werden"_s, target, errno);
    if (!exists && create == Create::Never)
        fail(u"Datei existiert nicht"_s, target, ENOENT);

    QByteArray bytes;
    if (exists && !readBytes(target, bytes) && create == Create::Never)
        fail(u"Datei existiert nicht"_s, target, ENOENT);
    IniDocument doc = IniDocument::fromBytes(bytes);
    if (!change(doc))
        return false;
    replaceFile(target, doc.toBytes(), exists ? &status : nullptr, access);
    return true;
}

} // namespace inifile

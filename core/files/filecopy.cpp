#include "core/files/fileops_internal.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// Writing files so that an existing target survives any failure: new content goes to a
// hidden file beside the target, which replaces the target by rename only when complete.

namespace fileops {

namespace {

// The mode a newly created file gets from the process's umask; the umask is read, not
// set, because setting it would race with other threads creating files.
mode_t newFileMode()
{
    mode_t mask = 022;
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray& line : lines)
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = static_cast<mode_t>(value);
            }
    }
    return static_cast<mode_t>(0666 & ~mask);
}

// A hidden file beside the target that replaces it by rename when complete, and
// disappears when not.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile()
    {
        if (FFd >= 0)
            ::close(FFd);
        if (!FPath.isEmpty() && !FCommitted)
            ::unlink(FPath.constData());
    }

    bool open(const QString& target, QString& error)
    {
        QByteArray pattern = native(folderOf(target) + u".pelmora-XXXXXX"_s);
        FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (FFd < 0) {
            error = osText(errno);
            return false;
        }
        FPath = pattern;
        return true;
    }

    int fd() const { return FFd; }

    bool commit(const QString& target, QString& error)
    {
        const int rc = ::close(FFd);
        FFd = -1;
        if (rc != 0 || ::rename(FPath.constData(), native(target).constData()) != 0) {
            error = osText(errno);
            return false;
        }
        FCommitted = true;
        return true;
    }

private:
    int FFd = -1;
    QByteArray FPath;
    bool FCommitted = false;
};

// Where new content for target goes: a link to a file is written through, as every
// program that opens the link for writing would, instead of being replaced by a file.
QString throughLink(const QString& target)
{
    struct stat st;
    if (!statOf(target, st, false) || !S_ISLNK(st.st_mode) || !statOf(target, st, true) || !S_ISREG(st.st_mode))
        return target;
    const QString real = QFileInfo(target).canonicalFilePath();
    return real.isEmpty() ? target : real;
}

bool writeAll(int fd, const char* data, qint64 size, QString& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = osText(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Lets the kernel copy where it can; otherwise (other file systems, special files)
// 1 MiB blocks.
bool copyContent(int in, int out, QString& error)
{
    bool kernelCopy = true;
    bool copiedAny = false;
    QByteArray buffer;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0) {
                copiedAny = true;
                continue;
            }
            if (n == 0 && copiedAny)
                return true;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                errno != EPERM) {
                error = osText(errno);
                return false;
            }
            // Some file systems report 0 for files whose size they do not know; the
            // block copy finds the real end.
            kernelCopy = false;
            buffer.resize(1 << 20);
        }
        const ssize_t n = ::read(in, buffer.data(), static_cast<size_t>(buffer.size()));
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = osText(errno);
            return false;
        }
        if (!writeAll(out, buffer.constData(), n, error))
            return false;
    }
}

class FdCloser {
public:
    explicit FdCloser(int fd) : FFd(fd) {}
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    ~FdCloser()
    {
        if (FFd >= 0)
            ::close(FFd);
    }

private:
    int FFd;
};

bool moveLink(const QString& source, const QString& target, QString& error)
{
    QByteArray linkText(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(native(source).constData(), linkText.data(), static_cast<size_t>(linkText.size()));
    if (n < 0) {
        error = osText(errno);
        return false;
    }
    linkText.truncate(n);
    // Reserve a free name beside the target, then put the link there.
    QByteArray pattern = native(folderOf(target) + u".pelmora-XXXXXX"_s);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = osText(errno);
        return false;
    }
    ::close(fd);
    ::unlink(pattern.constData());
    if (::symlink(linkText.constData(), pattern.constData()) != 0) {
        error = osText(errno);
        return false;
    }
    if (::rename(pattern.constData(), native(target).constData()) != 0) {
        error = osText(errno);
        ::unlink(pattern.constData());
        return false;
    }
    return true;
}

bool copyInto(const QString& source, const QString& target, QString& error)
{
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) {
        error = osText(errno);
        return false;
    }
    FdCloser closeIn(in);
    struct stat st;
    if (::fstat(in, &st) != 0) {
        error = osText(errno);
        return false;
    }
    // Pipes and devices have no end to copy up to.
    if (!S_ISREG(st.st_mode)) {
        error = osText(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    ReplacingFile out;
    if (!out.open(target, error) || !copyContent(in, out.fd(), error))
        return false;
    // A copy keeps the source's permissions and last-write time, as the desktop
    // systems' own copy does.
    ::fchmod(out.fd(), st.st_mode & 0777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd(), times);
    return out.commit(target, error);
}

} // namespace

bool copyFile(const QString& source, const QString& target, QString& error)
{
    return copyInto(source, throughLink(target), error);
}

bool moveFile(const QString& source, const QString& target, QString& error)
{
    if (::rename(native(source).constData(), native(target).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        error = osText(errno);
        return false;
    }
    // Another file system: copy (a link stays a link), then remove the source. Like the
    // rename, this replaces a link at the target rather than writing through it.
    struct stat st;
    const bool isLink = statOf(source, st, false) && S_ISLNK(st.st_mode);
    if (!(isLink ? moveLink(source, target, error) : copyInto(source, target, error)))
        return false;
    if (::unlink(native(source).constData()) != 0) {
        error = osText(errno);
        return false;
    }
    return true;
}

bool writeFileReplacing(const QString& target, const QByteArray& bytes, QString& error)
{
    const QString destination = throughLink(target);
    struct stat st;
    const mode_t mode = statOf(destination, st, true) ? (st.st_mode & 0777) : newFileMode();
    ReplacingFile out;
    if (!out.open(destination, error) || !writeAll(out.fd(), bytes.constData(), bytes.size(), error))
        return false;
    ::fchmod(out.fd(), mode);
    return out.commit(destination, error);
}

} // namespace fileops

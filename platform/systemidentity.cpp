/*
 * Tells the host name, the effective user's name, the kernel's id of the calling thread and the
 * executable's folder. Each value is read from the system once, into a function-local static whose
 * initialization C++ runs once even when threads race. The thread id is cached per thread instead.
 */
#include "platform/systemidentity.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

namespace {

const QString kUnknown = QStringLiteral("-unknown-");

QString readComputerName()
{
    char buf[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the string even when
    // the name is cut short.
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0')
        return kUnknown;
    return QString::fromLocal8Bit(buf);
}

QString readUserName()
{
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit; 16384 bytes are used then.
    std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name &&
        result->pw_name[0] != '\0')
        return QString::fromLocal8Bit(result->pw_name);
    // When the passwd lookup fails or gives an empty name, the USER environment variable is the
    // fallback.
    const QByteArray env = qgetenv("USER");
    return env.isEmpty() ? kUnknown : QString::fromLocal8Bit(env);
}

QString readProgramFolder()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // /proc/self/exe is a link to the running executable; the target is empty when it cannot be
    // read.
    const QString target = exe.symLinkTarget();
    if (target.isEmpty())
        return {};
    QString dir = QFileInfo(target).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

QString computerName()
{
    static const QString name = readComputerName();
    return name;
}

QString userName()
{
    static const QString name = readUserName();
    return name;
}

std::uint64_t currentThreadId()
{
    // thread_local: each thread makes the gettid system call once, on its first call.
    thread_local const std::uint64_t tid = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    return tid;
}

QString programFolder()
{
    static const QString folder = readProgramFolder();
    return folder;
}

} // namespace platform

#include "core/files/processlock.h"

#include "core/base/appinfo.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/tasks/shell.h"
#include "core/threading/mainthread.h"
#include "core/threading/projectlock.h"
#include "core/threading/threads.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

ZQLockFile& ZQLockFile::For(const QString& path)
{
    static ZQMutex registryMutex;
    // Never destroyed: locks are held until the process ends.
    static auto* registry = new std::map<QString, std::unique_ptr<ZQLockFile>>;
    std::lock_guard lock(registryMutex);
    // One handle per file, however its path is spelled.
    const QString key = QDir::cleanPath(path);
    auto& slot = (*registry)[key];
    if (!slot)
        slot = std::make_unique<ZQLockFile>(key);
    return *slot;
}

ZQLockFile::Result ZQLockFile::TryLock(Mode mode)
{
    {
        std::lock_guard lock(FMutex);
        releaseLocked();
    }
    const QByteArray path = QFile::encodeName(FPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        std::lock_guard lock(FMutex);
        FError = QString::fromLocal8Bit(std::strerror(error));
        return Result::Failed;
    }
    const int rc = ::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    const int error = errno;
    std::lock_guard lock(FMutex);
    if (rc != 0) {
        ::close(fd);
        // An interrupted attempt is no answer either: the caller may try again.
        if (error == EWOULDBLOCK || error == EINTR) {
            FError = u"Die Datei wird von einem anderen Prozess verwendet."_s;
            return Result::InUse;
        }
        FError = QString::fromLocal8Bit(std::strerror(error));
        return Result::Failed;
    }
    releaseLocked();
    FFd = fd;
    FError.clear();
    return Result::Locked;
}

void ZQLockFile::Release()
{
    std::lock_guard lock(FMutex);
    releaseLocked();
}

void ZQLockFile::releaseLocked()
{
    if (FFd >= 0) {
        ::close(FFd); // closing the only descriptor drops the flock
        FFd = -1;
    }
}

bool ZQLockFile::Held() const
{
    std::lock_guard lock(FMutex);
    return FFd >= 0;
}

QString ZQLockFile::ErrorText() const
{
    std::lock_guard lock(FMutex);
    return FError;
}

namespace {

constexpr int kRetryMillis = 10;
constexpr auto kSharedWaitLimit = std::chrono::seconds(30);

// The pause between two attempts. The main thread must not just sleep: the window has
// to repaint and take input, and a task blocked in a hand-off to the main thread would
// otherwise wait for a main thread that waits for nothing but the lock.
void pauseBetweenAttempts()
{
    if (!ZQTask_IsMainThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMillis));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    do {
        ZQTask_ServeSyncHandoffs(kRetryMillis);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, kRetryMillis);
        if (timer.elapsed() < kRetryMillis)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (timer.elapsed() < kRetryMillis);
}

// Retries the lock while another process holds it, until it is taken, the program ends
// or the limit (if any) has passed. The status names the reason only while waiting.
bool waitForLock(ZQLockFile& lock, ZQLockFile::Mode mode, const QString& reason,
                 std::optional<std::chrono::steady_clock::time_point> giveUp)
{
    ZQLockFile::Result result = lock.TryLock(mode);
    if (result != ZQLockFile::Result::InUse)
        return result == ZQLockFile::Result::Locked;
    QString status = u"Warte bis andere Prozesse beendet sind..."_s;
    if (!reason.isEmpty())
        status += appinfo::LineMarker + reason;
    ZQMain_SetStatus(status);
    // Only another holder is worth waiting for; any other failure stays.
    while (result == ZQLockFile::Result::InUse) {
        if (ZQMain_Beenden() || (giveUp && std::chrono::steady_clock::now() > *giveUp))
            break;
        pauseBetweenAttempts();
        result = lock.TryLock(mode);
    }
    ZQMain_SetStatus(u"*"_s);
    return result == ZQLockFile::Result::Locked;
}

} // namespace

bool ZQFile_ProzessSperre(int mode, const QString& reason, bool wait)
{
    ZQJumpScope scope(u"CFileCtrl.ProzessSperre"_s);
    const QString work = knownfolders::workFolder();
    if (work.isEmpty())
        return false;
    ZQLockFile& lock = ZQLockFile::For(work + u"appprocess.lock"_s);
    switch (mode) {
    case 1:
        return waitForLock(lock, ZQLockFile::Mode::Shared, reason, std::chrono::steady_clock::now() + kSharedWaitLimit);
    case 2:
        if (!wait)
            return lock.Lock(ZQLockFile::Mode::Exclusive);
        return waitForLock(lock, ZQLockFile::Mode::Exclusive, reason, std::nullopt);
    case 3:
        lock.Release();
        return true;
    default:
        return false;
    }
}

/*
 * Provides advisory flock locks on files and builds the process lock on the work folder's lock
 * file on top of them. Each cleaned path has exactly one ZQLockFile, which lives until the process
 * ends. Lock drops what is held, opens a fresh descriptor, takes the flock on it and only then
 * stores it. FMutex guards the descriptor and error text but is not held while waiting for the
 * flock. ZQFile_ProzessSperre maps modes 1, 2 and 3 to shared, exclusive (optionally retried while
 * the window keeps refreshing) and release.
 */
#include "core/processlock.h"

#include "core/appinfo.h"
#include "core/jumphistory.h"
#include "core/knownfolders.h"
#include "core/shell.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

ZQLockFile& ZQLockFile::For(const QString& path)
{
    static std::mutex registryMutex;
    // Never destroyed: locks are held until the process ends.
    static auto* registry = new std::map<QString, std::unique_ptr<ZQLockFile>>;
    std::lock_guard lock(registryMutex);
    // One handle per file, however its path is spelled.
    const QString key = QDir::cleanPath(path);
    auto& slot = (*registry)[key];
    // The handle is made on the first request for its path and is reused by every later caller.
    if (!slot)
        slot = std::make_unique<ZQLockFile>(key);
    return *slot;
}

bool ZQLockFile::Lock(Mode mode)
{
    {
        std::lock_guard lock(FMutex);
        // A flock taken through a second descriptor conflicts with this process's own lock on the
        // first one, so changing from shared to exclusive only works after the old descriptor is
        // closed.
        releaseLocked();
    }
    const QByteArray path = QFile::encodeName(FPath);
    // 0600 keeps a newly created lock file to its owner; O_CLOEXEC keeps started child processes
    // from inheriting the descriptor and, with it, the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::lock_guard lock(FMutex);
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Shared waits while another client holds the file exclusively for its maintenance,
    // but not for ever and not past the program's end; exclusive never waits here.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int rc;
    for (;;) {
        rc = ::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
        // The loop stops on success, on any error other than contention or interruption, and in
        // exclusive mode after the first try.
        if (rc == 0 || (errno != EWOULDBLOCK && errno != EINTR) || mode == Mode::Exclusive)
            break;
        if (std::chrono::steady_clock::now() > giveUp || ZQMain_Beenden())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(FMutex);
    if (rc != 0) {
        FError = errno == EWOULDBLOCK ? u"Die Datei wird von einem anderen Prozess verwendet."_s
                                      : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Closes any descriptor that another thread's Lock stored while this one was waiting, so at
    // most one descriptor stays open.
    releaseLocked();
    FFd = fd;
    FError.clear();
    return true;
}

void ZQLockFile::Release()
{
    std::lock_guard lock(FMutex);
    releaseLocked();
}

void ZQLockFile::releaseLocked()
{
    if (FFd >= 0) {
        ::close(FFd);  // closing the only descriptor drops the flock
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

bool ZQFile_ProzessSperre(int mode, const QString& reason, bool wait)
{
    ZQJumpScope scope(u"CFileCtrl.ProzessSperre"_s);
    const QString work = knownfolders::workFolder();
    // Without a work folder there is no lock file, so every mode, release included, reports false.
    if (work.isEmpty())
        return false;
    ZQLockFile& lock = ZQLockFile::For(work + u"appprocess.lock"_s);
    switch (mode) {
    case 1:
        return lock.Lock(ZQLockFile::Mode::Shared);
    case 2: {
        // A failed try has already dropped any lock held before, so without wait the result is
        // false whenever another process holds the file in any mode.
        if (lock.Lock(ZQLockFile::Mode::Exclusive) || !wait)
            return lock.Held();
        ZQMain_SetStatus(u"Warte bis andere Prozesse beendet sind..."_s + appinfo::LineMarker + reason);
        while (!lock.Lock(ZQLockFile::Mode::Exclusive)) {
            if (ZQMain_Beenden())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ZQMain_RefreshGUI();
        }
        // A "*" clears the status line again once the lock is won.
        ZQMain_SetStatus(u"*"_s);
        return true;
    }
    case 3:
        lock.Release();
        return true;
    default:
        return false;
    }
}

#include "core/processlock.h"

#include "core/appinfo.h"
#include "core/jumphistory.h"
#include "core/knownfolders.h"
#include "core/shell.h"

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
    auto& slot = (*registry)[path];
    if (!slot)
        slot = std::make_unique<ZQLockFile>(path);
    return *slot;
}

bool ZQLockFile::Lock(Mode mode)
{
    std::lock_guard lock(FMutex);
    releaseLocked();
    const QByteArray path = QFile::encodeName(FPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int rc;
    do
        rc = ::flock(fd, mode == Mode::Shared ? LOCK_SH : LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        FError = errno == EWOULDBLOCK ? u"Die Datei wird von einem anderen Prozess verwendet."_s
                                      : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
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
    if (work.isEmpty())
        return false;
    ZQLockFile& lock = ZQLockFile::For(work + u"appprocess.lock"_s);
    switch (mode) {
    case 1:
        return lock.Lock(ZQLockFile::Mode::Shared);
    case 2: {
        if (lock.Lock(ZQLockFile::Mode::Exclusive) || !wait)
            return lock.Held();
        ZQMain_SetStatus(u"Warte bis andere Prozesse beendet sind..."_s + appinfo::LineMarker + reason);
        while (!lock.Lock(ZQLockFile::Mode::Exclusive)) {
            if (ZQMain_Beenden())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ZQMain_RefreshGUI();
        }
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

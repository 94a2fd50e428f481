#include "core/mainthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {

struct PendingHandoff {
    std::function<void()> body;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

std::mutex slotMutex;
std::shared_ptr<PendingHandoff> slot;

std::shared_mutex syncBusyLock;
bool syncBusy = false;

}  // namespace

bool ZQTask_ServeSyncHandoff()
{
    std::shared_ptr<PendingHandoff> pending;
    {
        std::lock_guard lock(slotMutex);
        pending.swap(slot);
    }
    if (!pending)
        return false;
    // The body runs inside the error envelope of its hand-off; nothing escapes here.
    pending->body();
    {
        std::lock_guard lock(pending->mutex);
        pending->done = true;
    }
    pending->cv.notify_all();
    return true;
}

bool ZQTask_ServeSyncHandoffs(int maxMillis)
{
    QElapsedTimer timer;
    timer.start();
    bool served = false;
    while (ZQTask_ServeSyncHandoff()) {
        served = true;
        if (timer.elapsed() >= maxMillis)
            break;
    }
    return served;
}

namespace {

// Jobs for the main thread are kept here under a lock of their own; the main loop is
// only woken through an eventfd. No object crosses threads inside Qt, so every hand-over
// of a job's data goes through a lock that thread checkers can see.
std::mutex queueMutex;
std::deque<std::function<void()>> mainQueue;
std::atomic<int> wakeFd{-1};

void drainMainQueue()
{
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard lock(queueMutex);
        jobs.swap(mainQueue);
    }
    for (auto& job : jobs)
        job();
}

// Runs inside the application object's constructor, on the main thread.
void installMainThreadWakeup()
{
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return;
    wakeFd.store(fd);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        eventfd_t ignored = 0;
        ::eventfd_read(wakeFd.load(), &ignored);
        drainMainQueue();
    });
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
        ::close(wakeFd.exchange(-1));
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installMainThreadWakeup)

void ZQTask_PostToMain(std::function<void()> body)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;  // no main loop (program ending): nothing could ever run it
    bool wake = false;
    {
        std::lock_guard lock(queueMutex);
        wake = mainQueue.empty();
        mainQueue.push_back(std::move(body));
    }
    if (!wake)
        return;
    if (const int fd = wakeFd.load(); fd >= 0)
        ::eventfd_write(fd, 1);
    else
        QMetaObject::invokeMethod(app, &drainMainQueue, Qt::QueuedConnection);
}

void ZQTask_RunInSyncSlot(std::function<void()> body)
{
    auto pending = std::make_shared<PendingHandoff>();
    pending->body = std::move(body);
    {
        std::lock_guard lock(slotMutex);
        slot = pending;
    }
    ZQTask_PostToMain([] { ZQTask_ServeSyncHandoff(); });
    std::unique_lock lock(pending->mutex);
    pending->cv.wait(lock, [&] { return pending->done; });
}

bool ZQTask_TryTakeSyncBusy()
{
    std::unique_lock lock(syncBusyLock);
    if (syncBusy)
        return false;
    syncBusy = true;
    return true;
}

void ZQTask_ReleaseSyncBusy()
{
    std::unique_lock lock(syncBusyLock);
    syncBusy = false;
}

bool ZQTask_SyncBusy()
{
    std::shared_lock lock(syncBusyLock);
    return syncBusy;
}

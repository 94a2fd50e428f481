#include "core/threading/mainthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct PendingHandoff {
    std::function<void()> body;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

// Never destroyed: pool threads may still hand work over while the process exits.
struct MainThreadState {
    std::mutex slotMutex;
    std::shared_ptr<PendingHandoff> slot;

    std::mutex syncBusyLock;
    bool syncBusy = false;

    // Jobs for the main thread are kept here under a lock of their own; the main loop is
    // only woken through an eventfd. No object crosses threads inside Qt, so every
    // hand-over of a job's data goes through a lock that thread checkers can see.
    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;
    std::atomic<int> wakeFd{-1};
};

MainThreadState& state()
{
    static MainThreadState* s = new MainThreadState;
    return *s;
}

void wakeMainLoop()
{
    MainThreadState& s = state();
    if (const int fd = s.wakeFd.load(); fd >= 0)
        ::eventfd_write(fd, 1);
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { ZQTask_RunQueuedJobs(); }, Qt::QueuedConnection);
}

// Runs inside the application object's constructor, on the main thread.
void installMainThreadWakeup()
{
    MainThreadState& s = state();
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        eventfd_t ignored = 0;
        ::eventfd_read(fd, &ignored);
        ZQTask_RunQueuedJobs();
    });
    s.wakeFd.store(fd);
    // The descriptor stays open after the application object is gone: a late poster
    // must never write into a descriptor number that was reused for something else.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { state().wakeFd.store(-1); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installMainThreadWakeup)

void ZQTask_RunQueuedJobs()
{
    MainThreadState& s = state();
    for (;;) {
        std::function<void()> job;
        bool more = false;
        {
            std::lock_guard lock(s.queueMutex);
            if (s.queue.empty())
                return;
            job = std::move(s.queue.front());
            s.queue.pop_front();
            more = !s.queue.empty();
        }
        // A job may run a nested event loop (a dialog, a screen refresh): keep the loop
        // awake so that the jobs behind it still run, one at a time and in order.
        if (more)
            wakeMainLoop();
        try {
            job();
        } catch (...) {
            // Jobs run inside their error envelope; nothing else may stop the queue.
        }
    }
}

bool ZQTask_ServeSyncHandoff()
{
    MainThreadState& s = state();
    std::shared_ptr<PendingHandoff> pending;
    {
        std::lock_guard lock(s.slotMutex);
        pending.swap(s.slot);
    }
    if (!pending)
        return false;
    try {
        pending->body();
    } catch (...) {
        // The body runs inside the error envelope of its hand-off; the waiting thread
        // must be released whatever happened.
    }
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

void ZQTask_ServeMainThreadWork(int maxMillis, bool withEvents)
{
    QElapsedTimer timer;
    timer.start();
    do {
        const bool served = ZQTask_ServeSyncHandoff();
        if (withEvents && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (timer.elapsed() < maxMillis);
}

bool ZQTask_PostToMain(std::function<void()> body)
{
    MainThreadState& s = state();
    if (!QCoreApplication::instance())
        return false; // no main loop: nothing could ever run it
    bool wake = false;
    {
        std::lock_guard lock(s.queueMutex);
        wake = s.queue.empty();
        s.queue.push_back(std::move(body));
    }
    if (wake)
        wakeMainLoop();
    return true;
}

bool ZQTask_RunInSyncSlot(std::function<void()> body)
{
    MainThreadState& s = state();
    auto pending = std::make_shared<PendingHandoff>();
    pending->body = std::move(body);
    {
        std::lock_guard lock(s.slotMutex);
        s.slot = pending;
    }
    if (!ZQTask_PostToMain([] { ZQTask_ServeSyncHandoff(); })) {
        std::lock_guard lock(s.slotMutex);
        if (s.slot == pending) {
            s.slot.reset();
            return false;
        }
        // The main thread took it meanwhile (served from inside a wait): wait for it.
    }
    std::unique_lock lock(pending->mutex);
    pending->cv.wait(lock, [&] { return pending->done; });
    return true;
}

bool ZQTask_TryTakeSyncBusy()
{
    MainThreadState& s = state();
    std::lock_guard lock(s.syncBusyLock);
    if (s.syncBusy)
        return false;
    s.syncBusy = true;
    return true;
}

void ZQTask_ReleaseSyncBusy()
{
    MainThreadState& s = state();
    std::lock_guard lock(s.syncBusyLock);
    s.syncBusy = false;
}

bool ZQTask_SyncBusy()
{
    MainThreadState& s = state();
    std::lock_guard lock(s.syncBusyLock);
    return s.syncBusy;
}

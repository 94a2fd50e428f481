/*
 * Implements the program clock twice: a steady system clock whose timers are single-shot Qt
 * timers, and a manual test clock whose time moves only in Advance. ZQClock returns the installed
 * clock, else the system one, which is built at static initialisation so its start marks program
 * start. The manual clock keeps its time, sleep deadlines and pending timers under one mutex and
 * one condition variable, shared by SleepUnless, Wake and Advance.
 */
#include "core/threading/clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// A steady clock, so that a change of the wall clock cannot make waits end early or
// never. Its start is taken when the program initialises.
class SystemClock final : public IZQClock {
public:
    qint64 NowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count();
    }
    bool SleepUnless(int ms, const std::function<bool()>& stop) override
    {
        // A zero or negative wait returns true at once, without asking stop.
        if (ms <= 0)
            return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        if (!stop) {
            std::this_thread::sleep_until(until);
            return true;
        }
        std::unique_lock lock(FMutex);
        // The predicate's last value is returned, so false means stop held, even when the time had
        // run out too.
        return !FWoken.wait_until(lock, until, stop);
    }

    void Wake() override
    {
        // Taking the lock orders the caller's flag before the sleepers' next question.
        {
            // Taking and dropping the lock means a sleeper caught between asking stop and blocking
            // cannot miss the notification.
            std::lock_guard lock(FMutex);
        }
        FWoken.notify_all();
    }

    std::unique_ptr<IZQTimerHandle> StartTimer(int ms, std::function<void()> fire) override
    {
        return std::make_unique<QtTimer>(ms, std::move(fire));
    }

private:
    // A single-shot timer of the main thread's event loop.
    class QtTimer final : public IZQTimerHandle {
    public:
        QtTimer(int ms, std::function<void()> fire) : FTimer(new QTimer)
        {
            FTimer->setSingleShot(true);
            FTimer->setTimerType(Qt::PreciseTimer);
            QObject::connect(FTimer, &QTimer::timeout, FTimer, std::move(fire));
            FTimer->start(std::max(ms, 0));
        }
        ~QtTimer() override
        {
            // The handle may go from inside its own timeout: the timer leaves later.
            FTimer->stop();
            // Stopping and disconnecting keep fire from running once the handle is gone, while the
            // QTimer still awaits deletion.
            FTimer->disconnect();
            FTimer->deleteLater();
        }
        QtTimer(const QtTimer&) = delete;
        QtTimer& operator=(const QtTimer&) = delete;

    private:
        QTimer* FTimer;
    };

    const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    std::mutex FMutex;
    std::condition_variable FWoken;
};

SystemClock& systemClock()
{
    // Never freed, so threads still waiting during process exit never meet a destroyed clock.
    static SystemClock* clock = new SystemClock;
    return *clock;
}

// Started with the program, not at the first question for the time.
[[maybe_unused]] const IZQClock& startedWithTheProgram = systemClock();

// Null means the system clock; release and acquire make an installed clock fully built before
// another thread uses it.
std::atomic<IZQClock*> installed{nullptr};

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

IZQClock& ZQClock()
{
    IZQClock* clock = installed.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void ZQClock_Install(IZQClock* clock)
{
    installed.store(clock, std::memory_order_release);
}

void ZQClock_Sleep(int ms)
{
    ZQClock().Sleep(ms);
}

double ZQUtils_Laufzeit()
{
    return static_cast<double>(ZQClock().NowMs()) / 1000.0;
}

qint64 CZQManualClock::NowMs() const
{
    std::lock_guard lock(FMutex);
    return FNow;
}

bool CZQManualClock::SleepUnless(int ms, const std::function<bool()>& stop)
{
    std::unique_lock lock(FMutex);
    // Negative waits count as zero: at FNow 100, ms 50 waits until Advance reaches 150.
    const qint64 until = FNow + std::max(ms, 0);
    // Deadlines are recorded for Sleepers(); a multiset because threads may share a deadline, and
    // the iterator erases only this one.
    const auto entry = FUntil.insert(until);
    FChanged.wait(lock, [&] { return FNow >= until || (stop && stop()); });
    FUntil.erase(entry);
    return !(stop && stop());
}

void CZQManualClock::Wake()
{
    {
        std::lock_guard lock(FMutex);
    }
    FChanged.notify_all();
}

class CZQManualClock::Handle final : public IZQTimerHandle {
public:
    Handle(CZQManualClock& clock, quint64 id, std::shared_ptr<std::atomic<bool>> live)
        : FClock(clock), FId(id), FLive(std::move(live))
    {
    }
    ~Handle() override
    {
        // Clearing live drops a fire already queued to the main thread; erasing the id drops a
        // timer not yet due.
        FLive->store(false);
        std::lock_guard lock(FClock.FMutex);
        FClock.FTimers.erase(FId);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

private:
    CZQManualClock& FClock;
    quint64 FId;
    std::shared_ptr<std::atomic<bool>> FLive;
};

std::unique_ptr<IZQTimerHandle> CZQManualClock::StartTimer(int ms, std::function<void()> fire)
{
    std::lock_guard lock(FMutex);
    const quint64 id = ++FNextTimer;
    auto live = std::make_shared<std::atomic<bool>>(true);
    FTimers.emplace(id, Timer{FNow + std::max(ms, 0), std::move(fire), live});
    return std::make_unique<Handle>(*this, id, std::move(live));
}

void CZQManualClock::Advance(int ms)
{
    qint64 target = 0;
    {
        std::lock_guard lock(FMutex);
        // The target is fixed first: a timer started by a fire fires in this step only if it is
        // due by then.
        target = FNow + std::max(ms, 0);
    }
    // Timers fire at their own time, one after the other: what one of them starts or
    // cancels counts for the rest of the step.
    for (;;) {
        std::function<void()> fire;
        std::shared_ptr<std::atomic<bool>> live;
        {
            std::lock_guard lock(FMutex);
            auto next = FTimers.end();
            // Earliest due time not past target; strict < keeps the lower id on ties, so two
            // timers due at 30 fire in start order.
            for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
                if (it->second.due <= target && (next == FTimers.end() || it->second.due < next->second.due))
                    next = it;
            if (next == FTimers.end()) {
                FNow = target;
                break;
            }
            FNow = std::max(FNow, next->second.due);
            fire = std::move(next->second.fire);
            live = std::move(next->second.live);
            // Removed and unlocked before firing, so fire may start or cancel timers on this
            // clock.
            FTimers.erase(next);
        }
        FChanged.notify_all();
        QCoreApplication* app = QCoreApplication::instance();
        // Off the main thread the call is queued there, and live drops it if its handle went
        // meanwhile.
        if (!app || QThread::currentThread() == app->thread())
            fire();
        else
            QMetaObject::invokeMethod(
                app,
                [fire = std::move(fire), live] {
                    if (live->load())
                        fire();
                },
                Qt::QueuedConnection);
    }
    FChanged.notify_all();
}

int CZQManualClock::Timers() const
{
    std::lock_guard lock(FMutex);
    return static_cast<int>(FTimers.size());
}

int CZQManualClock::Sleepers() const
{
    std::lock_guard lock(FMutex);
    // Only deadlines after now count; a sleeper whose time came stays in FUntil until it leaves
    // its wait.
    return static_cast<int>(std::distance(FUntil.upper_bound(FNow), FUntil.end()));
}

QString DurationText(qint64 seconds, bool shortForm)
{
    if (seconds < 0)
        return {};
    const QString ss = twoDigits(seconds % 60);
    const qint64 m = (seconds / 60) % 60;
    const qint64 h = (seconds / 3600) % 60;
    if (shortForm) {
        if (h > 0)
            return u">"_s + QString::number(h) + u"h"_s;
        if (m >= 3)
            return u">"_s + QString::number(m) + u"m"_s;
        // 125 seconds gives "2m05s", 185 gives ">3m", 3700 gives ">1h".
        return (m > 0 ? QString::number(m) + u"m"_s : QString()) + ss + u"s"_s;
    }
    QString text;
    // The long form pads parts to two digits and drops zero hours and minutes: 3909 gives
    // "01h05m09s", 9 gives "09s".
    if (h > 0)
        text += twoDigits(h) + u"h"_s;
    if (m > 0)
        text += twoDigits(m) + u"m"_s;
    return text + ss + u"s"_s;
}

#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// A call the clock will make on the main thread; destroying the handle cancels it.
class IZQTimerHandle {
public:
    virtual ~IZQTimerHandle() = default;
};

// The program's clock: the time every wait and time-out measures with, the one way a
// thread waits for time to pass, and the timers of the main thread. The system clock
// serves the program; a test installs a manual clock and drives time instead of
// sleeping. Any thread unless noted.
class IZQClock {
public:
    virtual ~IZQClock() = default;
    // Milliseconds since the clock started; never goes back.
    virtual qint64 NowMs() const = 0;
    // Blocks the calling thread until ms of this clock's time have passed.
    void Sleep(int ms) { SleepUnless(ms, {}); }
    // Like Sleep, but ends early when stop() holds after a Wake. stop is asked under the
    // clock's lock, so a flag set before Wake is never missed; it must be cheap and must
    // not use the clock. False when stop ended the sleep or held at its end.
    virtual bool SleepUnless(int ms, const std::function<bool()>& stop) = 0;
    // Lets every sleeper ask its stop condition again (a task told to end).
    virtual void Wake() = 0;
    // Main thread: fire runs on the main thread once ms of this clock's time have passed,
    // unless the handle was destroyed before.
    virtual std::unique_ptr<IZQTimerHandle> StartTimer(int ms, std::function<void()> fire) = 0;
};

// The installed clock (the system's steady clock unless a test installed another).
IZQClock& ZQClock();
// Installs clock for the whole process; nullptr restores the system clock. The clock
// must outlive every thread that may still wait on it. Tests only.
void ZQClock_Install(IZQClock* clock);
// Waits ms on the installed clock.
void ZQClock_Sleep(int ms);

// Seconds since program start, millisecond resolution, on the installed clock.
double ZQUtils_Laufzeit();

// A clock that stands still until it is advanced: every Sleep returns once Advance has
// moved the time far enough, and every timer whose time came fires. Sleepers() and
// Timers() tell what waits, so a test can step time exactly when the code under test is
// waiting. Any thread.
class CZQManualClock final : public IZQClock {
public:
    qint64 NowMs() const override;
    bool SleepUnless(int ms, const std::function<bool()>& stop) override;
    void Wake() override;
    std::unique_ptr<IZQTimerHandle> StartTimer(int ms, std::function<void()> fire) override;
    // Moves the time on, wakes the sleepers whose time has come and fires the timers that
    // are due, in the order of their times (at once when called on the main thread, else
    // queued to it).
    void Advance(int ms);
    // Threads waiting for a time still to come. A thread woken by Advance no longer counts;
    // one woken by its stop condition counts until it has left the wait.
    int Sleepers() const;
    // Timers not yet fired nor cancelled.
    int Timers() const;

private:
    struct Timer {
        qint64 due;
        std::function<void()> fire;
        // Cleared when the handle goes: a call already queued to the main thread is
        // then dropped.
        std::shared_ptr<std::atomic<bool>> live;
    };
    class Handle;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    qint64 FNow = 0;
    std::multiset<qint64> FUntil;
    quint64 FNextTimer = 0;
    // By start order, so timers due at the same time fire in the order they were started.
    std::map<quint64, Timer> FTimers;
};

// Whole seconds as a countdown text: short form ("2m05s", ">5m", ">1h") or long form
// ("01h05m09s"). Empty for negative seconds. Any thread.
QString DurationText(qint64 seconds, bool shortForm);

#pragma once

#include "core/threading/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Drives the program clock for one test. The clock itself is never freed: a task the
// test told to end, but did not wait for, may still be reading it when the test is over
// (the program's own clock lives as long as the process, so only tests meet this).
class DrivenClock {
public:
    DrivenClock() : FClock(new CZQManualClock) { ZQClock_Install(FClock); }
    ~DrivenClock() { ZQClock_Install(nullptr); }
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;
    CZQManualClock& operator*() { return *FClock; }
    CZQManualClock* operator->() { return FClock; }

    // Runs the event loop, and the clock whenever a worker sleeps on it or a timer waits
    // (in steps of 100 ms), until pred holds; false after maxMillis of real time.
    bool DriveUntil(const std::function<bool()>& pred, int maxMillis = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!pred()) {
            if (timer.elapsed() > maxMillis)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (FClock->Sleepers() > 0 || FClock->Timers() > 0)
                FClock->Advance(100);
        }
        return true;
    }

private:
    CZQManualClock* FClock;
};

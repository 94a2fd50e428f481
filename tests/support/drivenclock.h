#pragma once

#include "core/threading/clock.h"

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

private:
    CZQManualClock* FClock;
};

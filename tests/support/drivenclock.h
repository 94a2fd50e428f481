#pragma once

#include "core/threading/clock.h"

// Drives the program clock for one test.
class DrivenClock {
public:
    DrivenClock() { ZQClock_Install(&FClock); }
    ~DrivenClock() { ZQClock_Install(nullptr); }
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;
    CZQManualClock& operator*() { return FClock; }
    CZQManualClock* operator->() { return &FClock; }

private:
    CZQManualClock FClock;
};

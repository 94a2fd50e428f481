#pragma once

#include "core/threading/clock.h"

#include <QString>

#include <functional>
#include <memory>

// A delayed call on the main thread, a plain member of the object it serves: starting it
// again replaces the pending call, and it is cancelled when its owner goes. It runs on
// the program clock (a test advances time to fire it), inside a jump-history level
// "*QT*" + origin (a call queued to the main thread), and an exception in it is reported as in any task. Main thread.
class CZQTimer {
public:
    CZQTimer() = default;
    CZQTimer(const CZQTimer&) = delete;
    CZQTimer& operator=(const CZQTimer&) = delete;

    // onError gets the error text when fn failed (after the report).
    void CallOnce(const QString& origin, int ms, std::function<void()> fn,
                  std::function<void(const QString&)> onError = {});
    void Cancel();
    // A call is pending.
    bool IsActive() const { return FHandle != nullptr; }

private:
    std::unique_ptr<IZQTimerHandle> FHandle;
};

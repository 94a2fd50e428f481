#include "core/tasks/timer.h"

#include "core/diagnostics/jumphistory.h"
#include "core/tasks/tasks.h"

using namespace Qt::Literals::StringLiterals;

void CZQTimer::CallOnce(const QString& origin, int ms, std::function<void()> fn,
                        std::function<void(const QString&)> onError)
{
    // The handle, and with it this call, goes with the timer: the timer is alive here.
    FHandle = ZQClock().StartTimer(
        ms, [this, marked = QString(u"*QT*"_s + origin), fn = std::move(fn), onError = std::move(onError)] {
            // The timer counts as idle from here (the call may start it again, or free its
            // owner); the handle, and with it this closure, lives until the call returned.
            const std::unique_ptr<IZQTimerHandle> fired = std::move(FHandle);
            ZQJumpScope scope(marked);
            ZQTask_Envelope(marked, fn, onError, false);
        });
}

void CZQTimer::Cancel()
{
    FHandle.reset();
}

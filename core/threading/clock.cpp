#include "core/threading/clock.h"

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
        if (ms <= 0)
            return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        if (!stop) {
            std::this_thread::sleep_until(until);
            return true;
        }
        std::unique_lock lock(FMutex);
        return !FWoken.wait_until(lock, until, stop);
    }

    void Wake() override
    {
        // Taking the lock orders the caller's flag before the sleepers' next question.
        {
            std::lock_guard lock(FMutex);
        }
        FWoken.notify_all();
    }

private:
    const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    std::mutex FMutex;
    std::condition_variable FWoken;
};

SystemClock& systemClock()
{
    static SystemClock* clock = new SystemClock;
    return *clock;
}

// Started with the program, not at the first question for the time.
[[maybe_unused]] const IZQClock& startedWithTheProgram = systemClock();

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
    const qint64 until = FNow + std::max(ms, 0);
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

void CZQManualClock::Advance(int ms)
{
    {
        std::lock_guard lock(FMutex);
        FNow += std::max(ms, 0);
    }
    FChanged.notify_all();
}

int CZQManualClock::Sleepers() const
{
    std::lock_guard lock(FMutex);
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
        return (m > 0 ? QString::number(m) + u"m"_s : QString()) + ss + u"s"_s;
    }
    QString text;
    if (h > 0)
        text += twoDigits(h) + u"h"_s;
    if (m > 0)
        text += twoDigits(m) + u"m"_s;
    return text + ss + u"s"_s;
}

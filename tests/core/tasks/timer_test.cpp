/*
 * Checks CZQTimer, a one-shot timer whose call runs on the main thread under its name: CallOnce
 * arms it, arming again replaces the pending call, and Cancel or destruction drops it. The
 * fixture's DrivenClock carries the timers, so Advance fires each due call in time order and
 * Timers() counts the armed ones; advanced from another thread, the clock queues the calls to the
 * main thread instead. Failures go to the reports and the optional error callback, and a last test
 * uses the program's own clock and the Qt event loop.
 */
#include "core/tasks/timer.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/jumphistory.h"
#include "core/tasks/tasks.h"
#include "core/threading/threads.h"
#include "tests/support/drivenclock.h"
#include "tests/support/shellfixture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class TimerTest : public ShellFixture {
protected:
    // While this clock exists armed timers run on it, so they fire only through Advance.
    DrivenClock FClock;
    QStringList FCalls;
};

TEST_F(TimerTest, FiresOnceItsTimeCameOnTheMainThreadUnderItsName)
{
    CZQTimer timer;
    QString dump;
    bool onMain = false;
    timer.CallOnce(u"Test.Later"_s, 50, [&] {
        onMain = ZQTask_IsMainThread();
        dump = ZQJumpH_DumpThread(ZQTask_ThreadIDText(ZQTask_ThreadID()), true, false);
        FCalls << u"fired"_s;
    });
    EXPECT_TRUE(timer.IsActive());
    EXPECT_EQ(FClock->Timers(), 1);
    FClock->Advance(49);
    EXPECT_TRUE(FCalls.isEmpty());
    // 49 ms was one short of the 50 ms delay; the last millisecond fires the call inside Advance,
    // on the calling main thread.
    FClock->Advance(1);
    EXPECT_EQ(FCalls, QStringList{u"fired"_s});
    EXPECT_TRUE(onMain);
    // *QT* marks a timer call in the jump history, as *T* marks a task body.
    EXPECT_TRUE(dump.contains(u": *QT*Test.Later\r\n"_s)) << dump.toStdString();
    EXPECT_FALSE(timer.IsActive());
    EXPECT_EQ(FClock->Timers(), 0);
    // A one-shot timer does not fire again.
    FClock->Advance(1000);
    EXPECT_EQ(FCalls.size(), 1);
}

TEST_F(TimerTest, StartingAgainReplacesThePendingCall)
{
    CZQTimer timer;
    for (int i = 0; i < 5; ++i) {
        // Each arming, 60 ms into a 100 ms delay, replaces the pending call: at 300 ms nothing has
        // fired, and the last call, armed at 240, fires at 340.
        timer.CallOnce(u"Test.Debounce"_s, 100, [this, i] { FCalls << QString::number(i); });
        FClock->Advance(60);
    }
    EXPECT_TRUE(FCalls.isEmpty());
    FClock->Advance(40);
    EXPECT_EQ(FCalls, QStringList{u"4"_s});
}

TEST_F(TimerTest, CancelledOrDestroyedTimersNeverFire)
{
    CZQTimer cancelled;
    cancelled.CallOnce(u"Test.Cancelled"_s, 10, [this] { FCalls << u"cancelled"_s; });
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.IsActive());
    {
        // Destroying an armed timer cancels it, so Timers() drops to 0.
        CZQTimer gone;
        gone.CallOnce(u"Test.Gone"_s, 10, [this] { FCalls << u"gone"_s; });
    }
    EXPECT_EQ(FClock->Timers(), 0);
    FClock->Advance(100);
    EXPECT_TRUE(FCalls.isEmpty());
}

TEST_F(TimerTest, TimersFireInTheOrderOfTheirTimesAndACallMayStartItsTimerAgain)
{
    CZQTimer late;
    CZQTimer early;
    CZQTimer again;
    late.CallOnce(u"Test.Late"_s, 30, [this] { FCalls << u"late"_s; });
    // early@10: during the call the clock stands at its firing time, not at the end of the
    // Advance.
    early.CallOnce(u"Test.Early"_s, 10, [this] { FCalls << u"early@"_s + QString::number(FClock->NowMs()); });
    int rounds = 0;
    std::function<void()> tick = [&] {
        FCalls << u"again"_s;
        if (++rounds < 3)
            again.CallOnce(u"Test.Again"_s, 15, tick);
    };
    // again fires at 15, 30 and 45; at 30 late, armed first, fires before the re-armed call.
    again.CallOnce(u"Test.Again"_s, 15, tick);
    FClock->Advance(100);
    EXPECT_EQ(FCalls, (QStringList{u"early@10"_s, u"again"_s, u"late"_s, u"again"_s, u"again"_s}));
    // The clock ends at the full 100 though the last call fired at 45.
    EXPECT_EQ(FClock->NowMs(), 100);
}

TEST_F(TimerTest, AFailingCallIsReportedAndTold)
{
    CZQTimer timer;
    QString told;
    timer.CallOnce(
        u"Test.Fails"_s, 0, [] { throw EZQException(u"Kaputt"_s); }, [&](const QString& text) { told = text; });
    // Advance(0) fires a call with zero delay.
    FClock->Advance(0);
    EXPECT_TRUE(told.contains(u"Kaputt"_s)) << told.toStdString();
    EXPECT_EQ(reports().size(), 1);
    EXPECT_FALSE(timer.IsActive());
}

TEST_F(TimerTest, AdvancedFromAnotherThreadTheCallStillRunsOnTheMainThread)
{
    CZQTimer timer;
    CZQTimer cancelledLater;
    bool onMain = false;
    timer.CallOnce(u"Test.Queued"_s, 10, [&] {
        onMain = ZQTask_IsMainThread();
        FCalls << u"queued"_s;
    });
    cancelledLater.CallOnce(u"Test.CancelledLater"_s, 10, [this] { FCalls << u"cancelled"_s; });
    // Advanced from another thread, both due calls are queued to the main thread rather than run
    // there.
    std::thread driver([this] { FClock->Advance(10); });
    driver.join();
    // Queued to the main thread: a cancel before it runs still counts.
    cancelledLater.Cancel();
    EXPECT_TRUE(FCalls.isEmpty());
    ASSERT_TRUE(pumpUntil([this] { return !FCalls.isEmpty(); }));
    // Pumps 50 ms more so a cancelled call that still ran would show up.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(FCalls, QStringList{u"queued"_s});
    EXPECT_TRUE(onMain);
}

TEST(SystemClockTimerTest, TheEventLoopFiresItAndACancelledOneStaysQuiet)
{
    CZQTimer timer;
    CZQTimer cancelled;
    bool fired = false;
    bool wrong = false;
    timer.CallOnce(u"Test.Real"_s, 5, [&] { fired = true; });
    cancelled.CallOnce(u"Test.RealCancelled"_s, 1, [&] { wrong = true; });
    cancelled.Cancel();
    QElapsedTimer waited;
    waited.start();
    // Pumps the real event loop for up to 10 seconds; the 1 ms timer would fire before the 5 ms
    // one had it not been cancelled.
    while (!fired && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(wrong);
}

} // namespace

/*
 * Exercises the task layer through its public calls: ZQTask_NeuerTask runs a body on a pool thread
 * after a wait time, ZQTask_WarteErneut restarts that wait, ZQTask_SetEnde and ZQTask_Beenden set
 * the end flag, ZQTask_Warten waits, and SyncToMain, QueueToMain and RunDelayed hand work to the
 * main thread. Each test drives the main thread itself through the fixture's pumpUntil and
 * pumpFor, since hand-offs to the main thread run only while it serves events or waits for a task.
 * Error tests read the fixture's reports() and crashFiles(), and timing tests use a DrivenClock so
 * waits move only with Advance. A last group checks the per-thread count of held project locks.
 */
#include "core/base/exceptions.h"
#include "core/diagnostics/jumphistory.h"
#include "core/tasks/tasks.h"
#include "core/threading/clock.h"
#include "core/threading/mainthread.h"
#include "core/threading/projectlock.h"
#include "core/threading/threads.h"
#include "tests/support/drivenclock.h"
#include "tests/support/shellfixture.h"

#include <QThread>

#include <optional>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

using TasksTest = ShellFixture;

TEST_F(TasksTest, WaitTimeZeroRunsTheBodyOnAPoolThread)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> onMain{true};
    std::atomic<bool> currentSet{false};
    // Arguments as used throughout: origin name, body, error callback, a flag (true in the
    // quiet-error test keeps a failure out of reports and crash files) and the wait time in ms
    // before the body runs.
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Zero"_s,
        [&] {
            onMain = ZQTask_IsMainThread();
            currentSet = TZQTask::CurrentTask() != nullptr;
            ran = true;
        },
        {}, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(onMain);
    EXPECT_TRUE(currentSet);
    // CurrentTask is per thread: the body saw its own task, while on the main thread, which ran no
    // body, it stays null.
    EXPECT_EQ(TZQTask::CurrentTask(), nullptr);
    EXPECT_EQ(task->GetOrigin(), u"Test.Zero"_s);
}

TEST_F(TasksTest, DebounceRunsOnceAfterTheLastRestart)
{
    // While this DrivenClock exists the task's wait counts its time, so the 250 ms pass only
    // through Advance; clock-> reaches the clock itself.
    DrivenClock clock;
    std::atomic<int> runs{0};
    std::atomic<qint64> ranAt{-1};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Debounce"_s,
        [&] {
            ranAt = clock->NowMs();
            ++runs;
        },
        {}, false, 250);
    // Sleepers() == 1 means the task is blocked in its wait; every step waits for that so an
    // Advance is not spent before the task sleeps again.
    const auto waiting = [&] { return clock->Sleepers() == 1; };
    ASSERT_TRUE(pumpUntil(waiting));
    // Restarted every 100 ms: it never runs while the restarts come.
    for (int i = 0; i < 5; ++i) {
        // Each restart begins the 250 ms wait anew from the current clock time, so five restarts
        // 100 ms apart (500 ms in all) keep the body from running.
        EXPECT_TRUE(ZQTask_WarteErneut(task));
        clock->Advance(100);
        ASSERT_TRUE(pumpUntil(waiting));
    }
    const qint64 lastRestart = clock->NowMs();
    // 249 ms after the last restart is one short of the wait time, so the body must not have run
    // yet.
    clock->Advance(249);
    ASSERT_TRUE(pumpUntil(waiting));
    EXPECT_EQ(runs.load(), 0);
    clock->Advance(1);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    EXPECT_EQ(runs.load(), 1);
    // Measured from the last restart, not the first start: lastRestart is start plus 500, so ranAt
    // must be start plus 750.
    EXPECT_EQ(ranAt.load() - lastRestart, 250);
}

TEST_F(TasksTest, SleepInATaskEndsWhenTheTaskIsEnded)
{
    // Both clocks: the program's own, and a driven one that would never move on here.
    for (const bool driven : {false, true}) {
        SCOPED_TRACE(driven ? "driven clock" : "system clock");
        // The optional holds a DrivenClock only in the driven round; in the other round the task
        // sleeps on the program's own clock.
        std::optional<DrivenClock> clock;
        if (driven)
            clock.emplace();
        std::atomic<bool> started{false};
        std::atomic<int> slept{-1};
        ZQTaskRef task = ZQTask_NeuerTask(
            u"Test.Sleep"_s,
            [&] {
                started = true;
                // The one-hour sleep can end early only through the end request; ZQTask_Sleep
                // returns false then, so slept becomes 0.
                slept = ZQTask_Sleep(60 * 60 * 1000) ? 1 : 0;
            },
            {}, false, 0);
        // A task ended before its body starts skips the body; the sleep is what counts.
        ASSERT_TRUE(pumpUntil([&] { return started.load(); }));
        if (driven) {
            // Waiting until the task counts as a sleeper makes the end request arrive during the
            // sleep, not before it.
            ASSERT_TRUE(pumpUntil([&] { return (*clock)->Sleepers() == 1; }));
        }
        // One request to end, not the repeated one of ZQTask_Beenden: a lost wake-up
        // would leave the task asleep.
        ZQTask_SetEnde(task);
        // 5000 ms bounds the wait; true means the task finished within it.
        EXPECT_TRUE(ZQTask_Warten(task, 5000)) << "the task did not end";
        EXPECT_EQ(slept.load(), 0);
    }
}

TEST_F(TasksTest, RestartDuringTheBodyRunsItOnceMore)
{
    std::atomic<int> runs{0};
    ZQTaskRef task;
    std::atomic<bool> restarted{false};
    task = ZQTask_NeuerTask(
        u"Test.Again"_s,
        [&] {
            // Only the first run blocks, and only until the main thread has restarted the task;
            // the second run returns at once.
            if (++runs == 1) {
                while (!restarted)
                    QThread::msleep(1);
            }
        },
        {}, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return runs.load() == 1; }));
    EXPECT_TRUE(ZQTask_WarteErneut(task));
    restarted = true;
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    // The restart made while the body ran is kept and honoured after it: two runs in all.
    EXPECT_EQ(runs.load(), 2);
}

TEST_F(TasksTest, WarteErneutOnAFinishedTaskOrNoneIsFalse)
{
    ZQTaskRef none;
    // An empty reference is refused rather than started.
    EXPECT_FALSE(ZQTask_WarteErneut(none));
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Done"_s, [] {}, {}, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    // A finished task cannot be restarted; the caller has to create a new one.
    EXPECT_FALSE(ZQTask_WarteErneut(task));
}

TEST_F(TasksTest, EndFlagBeforeTheWaitEndsSkipsTheBody)
{
    std::atomic<bool> ran{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Skip"_s, [&] { ran = true; }, {}, false, 5000);
    // The 5000 ms wait has not passed, so the body has not started. A limit of 0 waits without
    // limit (30 times out, -1 does not wait); the reference is cleared and the body never ran.
    ZQTask_Beenden(task, 0);
    EXPECT_EQ(task, nullptr);
    EXPECT_FALSE(ran);
}

TEST_F(TasksTest, FailingBodyCallsTheErrorCallbackAndReports)
{
    QString callbackText;
    std::atomic<bool> called{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Fails"_s, [] { throw EZQException(u"Kaputt"_s); },
        [&](const QString& text) {
            callbackText = text;
            called = true;
        },
        false, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    EXPECT_TRUE(called);
    // The callback gets the exception's class and message followed by one trailing character.
    EXPECT_EQ(callbackText, u"Exception(Class:EZQException):Kaputt"_s + QChar(0x008A));
    // The task counts as finished: the envelope swallowed the error.
    EXPECT_TRUE(task->IsFinished());
    const auto r = reports();
    ASSERT_EQ(r.size(), 1);
    // A task error is reported as non-critical.
    EXPECT_FALSE(r.first().critical);
    ASSERT_EQ(crashFiles().size(), 1);
    QFile file(FErrorDir.path() + u'/' + crashFiles().first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // Skips the file's first two bytes and reads the rest as UTF-16 code units; an odd trailing
    // byte is dropped by the division.
    const QString content =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    // The crash file names the origin with the *T* mark a task body carries in the jump history.
    EXPECT_TRUE(content.contains(u"Aufruf/Funktion: *T*Test.Fails\r\n"_s));
}

TEST_F(TasksTest, IgnoredErrorIsLoggedButNotReported)
{
    std::atomic<bool> called{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Quiet"_s, [] { throw std::runtime_error("quiet"); }, [&](const QString&) { called = true; }, true, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    EXPECT_TRUE(called);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(crashFiles().isEmpty());
}

TEST_F(TasksTest, ErrorsWhileTheProgramEndsStaySilent)
{
    // With the fixture's FEnding set, task errors produce neither report nor crash file.
    FEnding = true;
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Ending"_s, [] { throw EZQException(u"late"_s); }, {}, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(crashFiles().isEmpty());
}

TEST_F(TasksTest, BlockingHandoffsFromTwoThreadsRunOneAfterTheOther)
{
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<int> done{0};
    std::atomic<bool> allOnMain{true};
    auto body = [&] {
        // Counts bodies running at once; maxInside above 1 would mean two hand-offs overlapped.
        const int now = ++inside;
        maxInside = std::max(maxInside.load(), now);
        if (!ZQTask_IsMainThread())
            allOnMain = false;
        // The 30 ms sleep widens the window in which a second hand-off would overlap if they were
        // not run one at a time.
        QThread::msleep(30);
        --inside;
        ++done;
    };
    std::thread a([&] { ZQTask_SyncToMain(u"Test.SyncA"_s, body); });
    std::thread b([&] { ZQTask_SyncToMain(u"Test.SyncB"_s, body); });
    ASSERT_TRUE(pumpUntil([&] { return done.load() == 2; }));
    a.join();
    b.join();
    EXPECT_EQ(maxInside.load(), 1);
    EXPECT_TRUE(allOnMain);
    // After both hand-offs the busy slot is free again.
    EXPECT_FALSE(ZQTask_SyncBusy());
}

TEST_F(TasksTest, SyncToMainOnTheMainThreadRunsAtOnceEvenWhileBusy)
{
    // Takes the hand-off slot on the main thread itself, as a running hand-off would hold it.
    ASSERT_TRUE(ZQTask_TryTakeSyncBusy());
    bool ran = false;
    // On the main thread SyncToMain runs the body directly, so the slot taken above does not block
    // it.
    ZQTask_SyncToMain(u"Test.Direct"_s, [&] { ran = true; });
    EXPECT_TRUE(ran);
    ZQTask_ReleaseSyncBusy();
}

TEST_F(TasksTest, FailingBlockingHandoffReleasesTheSlotAndReports)
{
    std::thread caller([] { ZQTask_SyncToMain(u"Test.SyncFails"_s, [] { throw EZQException(u"im Main"_s); }); });
    // The exception thrown on the main thread is reported there; the calling thread returns
    // normally, as an uncaught throw on it would end the program.
    ASSERT_TRUE(pumpUntil([&] { return reports().size() == 1; }));
    caller.join();
    // The failure did not leave the slot taken.
    EXPECT_FALSE(ZQTask_SyncBusy());
    // The next hand-off gets through.
    std::atomic<bool> ran{false};
    std::thread next([&] { ZQTask_SyncToMain(u"Test.After"_s, [&] { ran = true; }); });
    ASSERT_TRUE(pumpUntil([&] { return ran.load(); }));
    next.join();
}

TEST_F(TasksTest, TaskThatIsEndedWhileWaitingForTheSlotDropsItsHandoff)
{
    // Holding the slot here makes the task's hand-off wait for it.
    ASSERT_TRUE(ZQTask_TryTakeSyncBusy());
    std::atomic<bool> ran{false};
    std::atomic<bool> started{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Dropped"_s,
        [&] {
            started = true;
            ZQTask_SyncToMain(u"Test.DroppedSync"_s, [&] { ran = true; });
        },
        {}, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return started.load(); }));
    // Ends the task while its hand-off waits for the slot; with limit 0 Beenden returns only once
    // the task is done, so the hand-off gave up.
    ZQTask_Beenden(task, 0);
    ZQTask_ReleaseSyncBusy();
    // 50 ms of event serving give a hand-off that was kept after all a chance to run.
    pumpFor(50);
    EXPECT_FALSE(ran);
}

TEST_F(TasksTest, QueueToMainOnTheMainThreadRunsBeforeReturning)
{
    bool ran = false;
    // From the main thread the queued body runs before the call returns, not later from the event
    // loop.
    ZQTask_QueueToMain(u"Test.QueueDirect"_s, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(TasksTest, QueueToMainFromAThreadReturnsAtOnceAndRunsOnMain)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> onMain{false};
    std::thread caller([&] {
        ZQTask_QueueToMain(u"Test.Queued"_s, [&] {
            onMain = ZQTask_IsMainThread();
            ran = true;
        });
        // The main thread is not serving events right now: the body cannot have run.
        EXPECT_FALSE(ran);
    });
    caller.join();
    ASSERT_TRUE(pumpUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onMain);
}

TEST_F(TasksTest, RunDelayedRunsOnTheMainThread)
{
    std::atomic<int> fromMain{0};
    std::atomic<int> fromThread{0};
    ZQTask_RunDelayed(
        u"Test.DelayedMain"_s, [&] { fromMain = ZQTask_IsMainThread() ? 1 : -1; }, 0);
    EXPECT_EQ(fromMain.load(), 0);
    std::thread caller([&] {
        ZQTask_RunDelayed(
            u"Test.DelayedThread"_s, [&] { fromThread = ZQTask_IsMainThread() ? 1 : -1; }, 0);
    });
    caller.join(); // returns without the main thread's help: it did not wait
    ASSERT_TRUE(pumpUntil([&] { return fromMain.load() != 0 && fromThread.load() != 0; }));
    EXPECT_EQ(fromMain.load(), 1);
    EXPECT_EQ(fromThread.load(), 1);
}

TEST_F(TasksTest, BeendenWithoutWaitingReleasesTheReference)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.NoWait"_s,
        [&] {
            running = true;
            while (!stop)
                QThread::msleep(1);
        },
        {}, false, 0);
    // The raw pointer and the second reference keep the task reachable after Beenden clears task.
    IZQTask* raw = task.get();
    ZQTaskRef keep = task;
    ASSERT_TRUE(pumpUntil([&] { return running.load(); }));
    // -1 sets the end flag and clears the reference without waiting; the body, which never checks
    // the flag, keeps running.
    ZQTask_Beenden(task, -1);
    EXPECT_EQ(task, nullptr);
    EXPECT_TRUE(raw->GetEndFlag());
    EXPECT_TRUE(ZQTask_Aktiv(keep));
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(keep); }));
}

TEST_F(TasksTest, BeendenThatTimesOutKeepsTheReference)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Stuck"_s,
        [&] {
            running = true;
            while (!stop)
                QThread::msleep(1);
        },
        {}, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return running.load(); }));
    // Opens a jump-history entry on the waiting thread, where the timeout gets recorded.
    ZQJumpH_Enter(u"Test.Waiter"_s);
    // The body ignores its end flag, so the 30 ms limit runs out; the reference is kept so the
    // caller can try again.
    ZQTask_Beenden(task, 30);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(ZQJumpH_DumpThread(ZQTask_ThreadIDText(ZQTask_ThreadID()), true, false).contains(u"Task-timed-out="_s));
    ZQJumpH_Leave(u"Test.Waiter"_s);
    stop = true;
    // Once the body may finish, a wait without limit ends it and clears the reference.
    ZQTask_Beenden(task, 0);
    EXPECT_EQ(task, nullptr);
}

TEST_F(TasksTest, WaitingForATaskLetsItsBodyRunToTheEnd)
{
    // Unlike ending, waiting never skips a body whose wait time has not passed yet, and
    // a body that needs the main thread is served by the waiting main thread.
    std::atomic<bool> ran{false};
    std::atomic<bool> handedOver{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Wait"_s,
        [&] {
            // The body blocks on a hand-off to the main thread, which at that point is inside
            // ZQTask_Warten.
            ZQTask_SyncToMain(u"Test.WaitSync"_s, [&] { handedOver = ZQTask_IsMainThread(); });
            ran = true;
        },
        {}, false, 200);
    // Limit 0 waits without limit through the 200 ms wait time and serves the hand-off meanwhile.
    EXPECT_TRUE(ZQTask_Warten(task, 0));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(handedOver);
    // Waiting leaves the end flag unset.
    EXPECT_FALSE(task->GetEndFlag());
    // Waiting on an empty reference returns true at once.
    EXPECT_TRUE(ZQTask_Warten(ZQTaskRef(), 0));
}

TEST_F(TasksTest, WaitingWithALimitGivesUpWithoutEndingTheTask)
{
    std::atomic<bool> stop{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Long"_s,
        [&] {
            while (!stop.load())
                QThread::msleep(5);
        },
        {}, false, 0);
    // Gives up after 50 ms with false; the task keeps running and is not told to end.
    EXPECT_FALSE(ZQTask_Warten(task, 50));
    EXPECT_TRUE(ZQTask_Aktiv(task));
    EXPECT_FALSE(task->GetEndFlag());
    stop = true;
    EXPECT_TRUE(ZQTask_Warten(task, 0));
}

TEST_F(TasksTest, MainThreadWaitingForATaskServesItsBlockingHandoff)
{
    std::atomic<bool> bodyRan{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.NeedsMain"_s,
        [&] { ZQTask_SyncToMain(u"Test.NeedsMainSync"_s, [&] { bodyRan = ZQTask_IsMainThread(); }); }, {}, false, 0);
    // No event loop runs here: only the wait itself can serve the hand-off. Waiting
    // until the task holds the slot keeps the end flag from stopping it earlier.
    while (!ZQTask_SyncBusy())
        QThread::msleep(1);
    ZQTask_Beenden(task, 0);
    EXPECT_EQ(task, nullptr);
    // The hand-off ran on the main thread during Beenden itself.
    EXPECT_TRUE(bodyRan);
}

TEST_F(TasksTest, ManyWaitingTasksRunAtOnce)
{
    // Far more waiting tasks than cores: a fixed small pool would starve here.
    constexpr int count = 64;
    std::atomic<int> arrived{0};
    std::atomic<bool> release{false};
    std::vector<ZQTaskRef> tasks;
    for (int i = 0; i < count; ++i)
        tasks.push_back(ZQTask_NeuerTask(
            u"Test.Many"_s,
            [&] {
                ++arrived;
                while (!release)
                    QThread::msleep(1);
            },
            {}, false, 0));
    // All 64 bodies must be running at the same time; the 20000 ms limit allows for starting that
    // many threads.
    EXPECT_TRUE(pumpUntil([&] { return arrived.load() == count; }, 20000));
    release = true;
    // Every body returns once release is set, so each Beenden with limit 0 returns.
    for (ZQTaskRef& task : tasks)
        ZQTask_Beenden(task, 0);
}

TEST_F(TasksTest, AbortEndsSilentlyButStillTellsTheCallback)
{
    std::atomic<bool> called{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Abort"_s, [] { throw EZQAbort(); }, [&](const QString&) { called = true; }, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    EXPECT_TRUE(called);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(crashFiles().isEmpty());
}

TEST_F(TasksTest, QueuedHandoffsKeepTheirOrderAcrossNestedEventLoops)
{
    QStringList order;
    std::thread poster([&] {
        // One thread queues A and then B; while A runs, another thread queues C and A then runs a
        // nested event loop.
        ZQTask_QueueToMain(u"Test.A"_s, [&] {
            order << u"A"_s;
            std::thread late([&] { ZQTask_QueueToMain(u"Test.C"_s, [&] { order << u"C"_s; }); });
            late.join();
            // A nested event loop, as a screen refresh or a dialog runs one.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        });
        ZQTask_QueueToMain(u"Test.B"_s, [&] { order << u"B"_s; });
    });
    poster.join();
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 3; }));
    // Whatever the nested loop serves, B, queued before C, runs before it.
    EXPECT_EQ(order, QStringList({u"A"_s, u"B"_s, u"C"_s}));
}

TEST_F(TasksTest, RestartRacingTheEndOfTheBodyIsNeverLost)
{
    // Either the restart is accepted and the body runs again, or it is refused and the
    // caller knows to start a new task: never accepted and dropped.
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> runs{0};
        ZQTaskRef task = ZQTask_NeuerTask(
            u"Test.Race"_s, [&] { ++runs; }, {}, false, 0);
        // The restart is tried right after the first run began, so it races the end of that short
        // body.
        while (runs.load() == 0)
            std::this_thread::yield();
        const bool accepted = ZQTask_WarteErneut(task);
        while (ZQTask_Aktiv(task))
            std::this_thread::yield();
        // An accepted restart must give a second run; a refused one must leave the single run.
        if (accepted)
            EXPECT_EQ(runs.load(), 2) << "round " << round;
        else
            EXPECT_EQ(runs.load(), 1) << "round " << round;
    }
}

TEST_F(TasksTest, InfoNamesTheTaskAndItsOrigin)
{
    // An empty reference gives handle 0 with the fixed text shown.
    EXPECT_EQ(ZQTask_Info(ZQTaskRef()), u"Pt:0-UnknownOrigin"_s);
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Info"_s, [] {}, {}, false, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    // The info text joins the task's Handle and its origin.
    EXPECT_EQ(ZQTask_Info(task), u"Pt:"_s + QString::number(task->Handle()) + u"-Test.Info"_s);
}

TEST_F(TasksTest, BodyRunsUnderItsMarkedNameInTheJumpHistory)
{
    QString dump;
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Marked"_s, [&] { dump = ZQJumpH_DumpThread(ZQTask_ThreadIDText(ZQTask_ThreadID()), true, false); }, {},
        false, 0);
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    // The body's own thread dump lists the origin with the *T* mark of a task body.
    EXPECT_TRUE(dump.contains(u": *T*Test.Marked\r\n"_s)) << dump.toStdString();
}

} // namespace

namespace {

// Project locks count themselves per thread while held: the recursive mutex taken twice counts
// twice, the shared lock once.
TEST(ProjectLockTest, HeldLocksAreCountedPerThreadAndReleased)
{
    ZQMutex plain;
    ZQRecursiveMutex recursive;
    ZQSharedMutex shared;
    // Compared against the count on entry rather than 0.
    const int before = zqlock::HeldByThisThread();
    {
        std::lock_guard a(plain);
        std::lock_guard b(recursive);
        std::lock_guard c(recursive);
        std::shared_lock d(shared);
#ifdef PELMORA_LOCK_CHECKS
        // The exact count is checked only when lock checks are compiled in.
        EXPECT_EQ(zqlock::HeldByThisThread(), before + 4);
#endif
        // Another thread holds none of them.
        int other = -1;
        std::thread([&] { other = zqlock::HeldByThisThread(); }).join();
        EXPECT_EQ(other, 0);
    }
    // Leaving the scope releases all four, restoring the count on entry.
    EXPECT_EQ(zqlock::HeldByThisThread(), before);
}

#ifdef PELMORA_LOCK_CHECKS
TEST(ProjectLockDeathTest, BlockingHandoffUnderAProjectLockStopsTheProgram)
{
    // The threadsafe style re-runs the test binary for the death test, which matters because the
    // statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread([] {
                ZQMutex mutex;
                std::lock_guard lock(mutex);
                // A blocking hand-off while one project lock is held must stop the program with
                // the message below.
                ZQTask_SyncToMain(u"Test.UnderLock"_s, [] {});
            }).join();
        },
        "blocking hand-off to the main thread while holding 1 project lock");
}
#endif

} // namespace

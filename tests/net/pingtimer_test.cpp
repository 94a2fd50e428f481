/*
 * Tests CTCP_vantor_PingTimer, which decides when to send a poll through the sendPoll service: for
 * idle seconds, a passed idle time-out, an asked-for ping or a pending resize announcement. Every
 * outside fact it needs comes through ZQPingTimerServices, which the fixture fills with lambdas
 * over atomic switches and recorders. Its time comes from the fixture's clock, which starts at
 * 1000 s, so the default 600 s time-out ends at 1600. Most tests call CheckPingPoll or RunCheck
 * directly; the last ones Start the timer's own task on a DrivenClock and step it with runFor.
 */
#include "net/pingtimer.h"

#include "core/tasks/shell.h"
#include "tests/support/drivenclock.h"
#include "tests/support/shellfixture.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stx stands on both sides of a poll payload; see PollText.
const QChar Stx{0x0002};
// Line ends each entry of the layout text; the fixture's default layout is one such entry.
const QChar Line{0x008A};

// The timer's collaborators as switches and recorders; the clock stands still until a
// test moves it.
class PingTimerTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The push service mode is state outside the fixture, so it is cleared both before and
        // after each test; one test setting it cannot keep another's timer from starting.
        shellvalues::SetPushServiceMode(false);
    }

    void TearDown() override
    {
        shellvalues::SetPushServiceMode(false);
        ShellFixture::TearDown();
    }

    // fakeClock false leaves now unset, so the timer falls back to the program clock; the tests
    // that run the timer's task pass false and drive time with a DrivenClock.
    ZQPingTimerServices services(bool fakeClock = true)
    {
        ZQPingTimerServices s;
        if (fakeClock)
            s.now = [this] { return clock.load(); };
        s.sendPoll = [this](const QString& payload) {
            std::lock_guard lock(mutex);
            polls.append(payload);
            // Records for each poll whether it was sent on the application's main thread, so a
            // test can tell which thread did the sending.
            pollOnMain.append(QThread::currentThread() == QCoreApplication::instance()->thread());
        };
        s.connectedForPing = [this] { return connected.load(); };
        s.commandExecuting = [this] { return executing.load(); };
        s.layoutText = [this] {
            std::lock_guard lock(mutex);
            return layout;
        };
        s.objectControllerExists = [this] { return controller.load(); };
        s.objectsPerRow = [this] { return perRow.load(); };
        s.userTyping = [this] {
            // Notes whether the typing question was asked on the main thread; only the last call
            // is kept.
            typingAskedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            return typing.load();
        };
        s.updateLogoutDisplay = [this] { ++displayUpdates; };
        s.boxOpen = [this] { return box.load(); };
        return s;
    }

    // Swapping under the lock empties the recorder in one step, so each check sees only the polls
    // since the previous takePolls.
    QStringList takePolls()
    {
        std::lock_guard lock(mutex);
        QStringList out;
        out.swap(polls);
        return out;
    }

    qsizetype pollCount()
    {
        std::lock_guard lock(mutex);
        return polls.size();
    }

    // Moves the driven clock on in the timer task's own steps, each time waiting (and
    // serving the main thread) until the task sleeps again.
    static bool runFor(CZQManualClock& clock, int ms)
    {
        const auto sleeping = [&] { return clock.Sleepers() == 1; };
        // With steps of WakeMillis, runFor(clock, 1000) advances ceil(1000 / WakeMillis) times.
        // Before each step it waits until exactly one sleeper, the timer task, waits, so no step
        // is lost while the task is still busy.
        for (int t = 0; t < ms; t += CTCP_vantor_PingTimer::WakeMillis) {
            if (!pumpUntil(sleeping))
                return false;
            clock.Advance(CTCP_vantor_PingTimer::WakeMillis);
        }
        // Returns only after the task has gone back to sleep, so the work of the last step is done
        // when runFor gives true.
        return pumpUntil(sleeping);
    }

    void setLayout(const QString& text)
    {
        std::lock_guard lock(mutex);
        layout = text;
    }

    // The fake now in seconds. A timer takes its idle start from it when constructed, so tests set
    // clock before creating a timer when they want another start.
    std::atomic<double> clock{1000.0};
    std::atomic<bool> connected{true};
    std::atomic<bool> executing{false};
    std::atomic<bool> box{false};
    std::atomic<bool> typing{false};
    std::atomic<bool> typingAskedOnMain{false};
    std::atomic<bool> controller{false};
    std::atomic<int> perRow{4};
    std::atomic<int> displayUpdates{0};
    std::mutex mutex;
    QString layout = u"ClientSize=800x600"_s + Line;
    QStringList polls;
    QList<bool> pollOnMain;
};

TEST_F(PingTimerTest, PollTextFramesThePayload)
{
    // Only the payload varies: an asterisk, then the payload between two Stx characters.
    EXPECT_EQ(CTCP_vantor_PingTimer::PollText(u"7"_s), u"*"_s + Stx + u"7"_s + Stx);
    EXPECT_EQ(CTCP_vantor_PingTimer::PollText(u"RESIZE_3"_s), u"*"_s + Stx + u"RESIZE_3"_s + Stx);
}

TEST_F(PingTimerTest, EveryCheckWithIdleSecondsSendsThem)
{
    CTCP_vantor_PingTimer timer(services());
    const struct {
        int idle;
        QStringList expected;
    } cases[] = {
        {0, {}}, {-1, {}}, {1, {u"1"_s}}, {2, {u"2"_s}}, {59, {u"59"_s}}, {600, {u"600"_s}},
    };
    // With no other reason due, zero and negative idle seconds send nothing, and any positive
    // count is sent as its decimal text.
    for (const auto& c : cases) {
        timer.CheckPingPoll(c.idle);
        EXPECT_EQ(takePolls(), c.expected) << "idle " << c.idle;
    }
}

TEST_F(PingTimerTest, ZeitBisTimeoutRoundsHalfToEven)
{
    CTCP_vantor_PingTimer timer(services());
    const struct {
        double elapsed;
        int expected;
    } cases[] = {
        {0.0, 600}, {0.5, 600}, {1.5, 598}, {2.5, 598},  {0.4, 600},  {0.6, 599},
        {599.5, 0}, {600.4, 0}, {600.5, 0}, {600.6, -1}, {601.0, -1}, {601.5, -2},
    };
    // The time left is 600 minus the elapsed seconds rounded half to even: 0.5 rounds to 0 giving
    // 600, both 1.5 and 2.5 round to 2 giving 598, 600.5 rounds to 600 giving 0, and 600.6 rounds
    // to 601 giving -1.
    for (const auto& c : cases) {
        clock = 1000.0 + c.elapsed;
        EXPECT_EQ(timer.ZeitBisTimeout(), c.expected) << "elapsed " << c.elapsed;
    }
}

TEST_F(PingTimerTest, RunCheckMeasuresIdleFromTheIdlePeriodStart)
{
    CTCP_vantor_PingTimer timer(services());
    const struct {
        double at;
        QStringList expected;
    } cases[] = {
        {1000.4, {}},       {1000.5, {}}, // 0.5 rounds to 0
        {1001.5, {u"2"_s}}, {1002.5, {u"2"_s}}, {1003.5, {u"4"_s}}, {1010.0, {u"10"_s}},
    };
    // Idle seconds are the check time minus the idle start at 1000, rounded half to even: 1001.5
    // gives 2, 1002.5 also 2, 1003.5 gives 4; 0.4 and 0.5 round to 0 and send nothing.
    for (const auto& c : cases) {
        timer.RunCheck(c.at);
        EXPECT_EQ(takePolls(), c.expected) << "check at " << c.at;
    }
}

TEST_F(PingTimerTest, ResetTimerStartsANewIdlePeriod)
{
    CTCP_vantor_PingTimer timer(services());
    clock = 1100.0;
    EXPECT_EQ(timer.ZeitBisTimeout(), 500);
    // At 1100 the idle period begun at 1000 leaves 500 s; ResetTimer restarts it at the current
    // now, which gives the full 600 again.
    timer.ResetTimer();
    EXPECT_EQ(timer.ZeitBisTimeout(), 600);
    timer.RunCheck(1100.4);
    EXPECT_TRUE(takePolls().isEmpty());
    // Idle is now measured from 1100: 1100.4 rounds to 0 and sends nothing, while 1103.0 gives 3.
    timer.RunCheck(1103.0);
    EXPECT_EQ(takePolls(), QStringList{u"3"_s});
}

TEST_F(PingTimerTest, PassedIdleTimeoutSendsEvenWithoutIdleSeconds)
{
    CTCP_vantor_PingTimer timer(services());
    clock = 1600.0; // exactly at the time-out: not passed yet
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
    // One second past the time-out the time left is -1, and that alone makes CheckPingPoll send
    // idle 0; explicit idle seconds are still sent as given.
    clock = 1601.0;
    ASSERT_EQ(timer.ZeitBisTimeout(), -1);
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"0"_s});
    timer.CheckPingPoll(601);
    EXPECT_EQ(takePolls(), QStringList{u"601"_s});
}

TEST_F(PingTimerTest, ZeroTimeoutSendsAtOnce)
{
    // A session time-out the server sent as non-number arrives here as 0.
    CTCP_vantor_PingTimer timer(services());
    // With time-out 0, at 1000.6 the elapsed 0.6 rounds to 1, leaving -1, which counts as passed
    // and sends 0.
    timer.SetTimeout(0);
    EXPECT_LE(timer.ZeitBisTimeout(), 0);
    clock = 1000.6;
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"0"_s});
}

TEST_F(PingTimerTest, SetTimeoutMovesTheDeadline)
{
    CTCP_vantor_PingTimer timer(services());
    clock = 1010.0;
    const struct {
        int timeout;
        int expected;
    } cases[] = {{600, 590}, {30, 20}, {10, 0}, {5, -5}, {3600, 3590}};
    for (const auto& c : cases) {
        // The deadline is the idle start plus the time-out, so at 1010 each value gives the
        // time-out minus 10: 600 gives 590, 5 gives -5. A lowered time-out can be raised again.
        timer.SetTimeout(c.timeout);
        EXPECT_EQ(timer.ZeitBisTimeout(), c.expected) << "timeout " << c.timeout;
    }
}

TEST_F(PingTimerTest, ResizeAnnouncedThenRepeatedAfterTheGap)
{
    CTCP_vantor_PingTimer timer(services());
    // SendResize(true) makes the next allowed check announce RESIZE_1. The same number is repeated
    // only after a gap: at 1002.9 it waits, and at 1003.0, three seconds after 1000, it goes out
    // again.
    timer.SendResize(true);
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"RESIZE_1"_s});
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
    clock = 1002.9;
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
    // Idle seconds still make a poll, but the announcement waits for its gap.
    timer.CheckPingPoll(2);
    EXPECT_EQ(takePolls(), QStringList{u"2"_s});
    clock = 1003.0;
    timer.CheckPingPoll(3);
    EXPECT_EQ(takePolls(), QStringList{u"RESIZE_1"_s});
}

TEST_F(PingTimerTest, ResizeNowReturnsTheSequenceOnlyOncePerGap)
{
    CTCP_vantor_PingTimer timer(services());
    // send_resize_now gives the sequence number to announce, or 0. It gives 0 before any
    // SendResize, and a given number only once until the three-second gap ends.
    EXPECT_EQ(timer.send_resize_now(), 0);
    timer.SendResize(true);
    EXPECT_EQ(timer.send_resize_now(), 1);
    EXPECT_EQ(timer.send_resize_now(), 0);
    clock = 1003.0;
    EXPECT_EQ(timer.send_resize_now(), 1);
}

TEST_F(PingTimerTest, UnchangedLayoutIsNoNews)
{
    CTCP_vantor_PingTimer timer(services());
    timer.SendResize(true);
    EXPECT_EQ(timer.send_resize_now(), 1);
    timer.SendResize(false);
    clock = 1010.0;
    timer.SendResize(true); // same layout text as before
    EXPECT_EQ(timer.send_resize_now(), 0);
    // A new layout text is a real change and numbers on from 1 to 2.
    setLayout(u"ClientSize=1024x768"_s + Line);
    timer.SendResize(true);
    EXPECT_EQ(timer.send_resize_now(), 2);
}

TEST_F(PingTimerTest, EmptyLayoutWithoutSessionClientIsNoChange)
{
    ZQPingTimerServices s = services();
    // Without a layoutText service SendResize(true) finds nothing to announce.
    s.layoutText = nullptr;
    CTCP_vantor_PingTimer timer(std::move(s));
    timer.SendResize(true);
    EXPECT_EQ(timer.send_resize_now(), 0);
}

TEST_F(PingTimerTest, FetchedResizeStopsAnnouncingAndNumbersOn)
{
    CTCP_vantor_PingTimer timer(services());
    timer.SendResize(true);
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"RESIZE_1"_s});
    // SendResize(false) marks the resize as fetched, so even after the gap, at 1010, nothing is
    // repeated.
    timer.SendResize(false);
    clock = 1010.0;
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
    setLayout(u"ClientSize=640x480"_s + Line);
    timer.SendResize(true);
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"RESIZE_2"_s});
}

TEST_F(PingTimerTest, ResizeAgainAnnouncesAtTheNextCheckNumberedOn)
{
    CTCP_vantor_PingTimer timer(services());
    // Nothing pending: no effect on the numbering.
    timer.SendResizeAgain();
    timer.SendResize(true);
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"RESIZE_1"_s});
    // After an announcement, SendResizeAgain makes the very next check announce again under the
    // next number, without waiting for the gap.
    timer.SendResizeAgain();
    timer.CheckPingPoll(0); // no gap needed
    EXPECT_EQ(takePolls(), QStringList{u"RESIZE_2"_s});
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
}

TEST_F(PingTimerTest, NoResizeWhileCommandRunsOrBoxIsOpen)
{
    const struct {
        const char* name;
        bool executing;
        bool box;
    } cases[] = {{"command", true, false}, {"box", false, true}, {"both", true, true}};
    // Each case builds a new timer at clock 1000. The blocked check sends nothing and leaves the
    // resize pending for the check half a second later.
    for (const auto& c : cases) {
        clock = 1000.0;
        executing = c.executing;
        box = c.box;
        CTCP_vantor_PingTimer timer(services());
        timer.SendResize(true);
        timer.CheckPingPoll(0);
        EXPECT_TRUE(takePolls().isEmpty()) << c.name;
        executing = false;
        box = false;
        clock = 1000.5;
        timer.CheckPingPoll(0);
        EXPECT_EQ(takePolls(), QStringList{u"RESIZE_1"_s}) << c.name;
    }
}

TEST_F(PingTimerTest, WithObjectControllerOnlyObjectsPerRowCount)
{
    // With an object controller the layout text is ignored; only a change of objectsPerRow, from 4
    // to 6, counts as a new layout.
    controller = true;
    CTCP_vantor_PingTimer timer(services());
    timer.SendResize(true);
    EXPECT_EQ(timer.send_resize_now(), 1);
    timer.SendResize(false);
    clock = 1010.0;
    setLayout(u"ClientSize=1920x1080"_s + Line);
    timer.SendResize(true);
    EXPECT_EQ(timer.send_resize_now(), 0);
    perRow = 6;
    timer.SendResize(true);
    EXPECT_EQ(timer.send_resize_now(), 2);
}

TEST_F(PingTimerTest, ServerWaitTimeoutDoesNotMakeIdleZeroAPoll)
{
    CTCP_vantor_PingTimer timer(services());
    // With a server wait time-out set, idle 0 still makes no poll, while idle seconds are sent as
    // usual.
    timer.SetServerTimeout(5);
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
    timer.CheckPingPoll(5);
    EXPECT_EQ(takePolls(), QStringList{u"5"_s});
}

TEST_F(PingTimerTest, ServerWaitTimeoutYieldsToTyping)
{
    // Typing is only asked when a controller exists; here it suppresses a poll even with 10 idle
    // seconds.
    controller = true;
    typing = true;
    CTCP_vantor_PingTimer timer(services());
    timer.SetServerTimeout(5);
    timer.CheckPingPoll(10);
    EXPECT_TRUE(takePolls().isEmpty());
}

TEST_F(PingTimerTest, TypingSuppressesAndKeepsAPendingPingNow)
{
    controller = true;
    typing = true;
    CTCP_vantor_PingTimer timer(services());
    // The ping asked for survives the suppressed check, so the first check after typing ends sends
    // it with idle 0.
    timer.SendPingNow();
    timer.CheckPingPoll(3);
    EXPECT_TRUE(takePolls().isEmpty());
    typing = false;
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"0"_s});
}

TEST_F(PingTimerTest, TypingIsOnlyAskedOfAnExistingController)
{
    typing = true;
    controller = false;
    CTCP_vantor_PingTimer timer(services());
    timer.CheckPingPoll(3);
    // Without a controller typing is not asked at all, so the 3 idle seconds are sent.
    EXPECT_EQ(takePolls(), QStringList{u"3"_s});
}

TEST_F(PingTimerTest, NotConnectedSuppresses)
{
    connected = false;
    CTCP_vantor_PingTimer timer(services());
    timer.SendPingNow();
    timer.CheckPingPoll(3);
    EXPECT_TRUE(takePolls().isEmpty());

    ZQPingTimerServices s = services();
    // A missing connectedForPing service counts as not connected.
    s.connectedForPing = nullptr;
    connected = true;
    CTCP_vantor_PingTimer noClient(std::move(s));
    noClient.CheckPingPoll(3);
    EXPECT_TRUE(takePolls().isEmpty());
}

TEST_F(PingTimerTest, SendPingNowSendsOnce)
{
    CTCP_vantor_PingTimer timer(services());
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
    timer.SendPingNow();
    timer.CheckPingPoll(0);
    EXPECT_EQ(takePolls(), QStringList{u"0"_s});
    timer.CheckPingPoll(0);
    EXPECT_TRUE(takePolls().isEmpty());
}

TEST_F(PingTimerTest, NothingWhileTheProgramEnds)
{
    CTCP_vantor_PingTimer timer(services());
    // FEnding suppresses every poll but does not clear the ping asked for; it is set back before
    // the test ends.
    FEnding = true;
    timer.SendPingNow();
    timer.CheckPingPoll(5);
    EXPECT_TRUE(takePolls().isEmpty());
    FEnding = false;
    timer.CheckPingPoll(0); // the ping asked for is still due
    EXPECT_EQ(takePolls(), QStringList{u"0"_s});
}

TEST_F(PingTimerTest, LogoutDisplayUpdatedOnlyWithController)
{
    CTCP_vantor_PingTimer timer(services());
    // RunCheck calls updateLogoutDisplay once per check, and only while an object controller
    // exists.
    timer.RunCheck(1001.0);
    EXPECT_EQ(displayUpdates.load(), 0);
    controller = true;
    timer.RunCheck(1002.0);
    EXPECT_EQ(displayUpdates.load(), 1);
}

TEST_F(PingTimerTest, DecisionsOnMainThreadSendOnTheCallingThread)
{
    controller = true;
    CTCP_vantor_PingTimer timer(services());
    std::atomic<bool> done{false};
    // CheckPingPoll runs on a worker while the main thread pumps events. The test expects the
    // typing question to run on the main thread and the poll to go out on the worker, the calling
    // thread.
    std::thread worker([&] {
        timer.CheckPingPoll(4);
        done = true;
    });
    const bool finished = pumpUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(typingAskedOnMain.load());
    std::lock_guard lock(mutex);
    ASSERT_EQ(polls, QStringList{u"4"_s});
    EXPECT_EQ(pollOnMain, QList<bool>{false});
}

TEST_F(PingTimerTest, TimeLeftOnlyWhileRunning)
{
    CTCP_vantor_PingTimer timer(services());
    // The sentinel shows that GetTimeLeft leaves its argument alone while no task runs.
    int seconds = -12345;
    EXPECT_FALSE(timer.GetTimeLeft(seconds));
    EXPECT_EQ(seconds, -12345);
    clock = 1050.0;
    // Start at 1050 begins a new idle period, so at 1100 550 of 600 s are left; SetTimeout(60)
    // then leaves 60 - 50 = 10.
    timer.Start(); // the idle period starts now
    clock = 1100.0;
    ASSERT_TRUE(timer.GetTimeLeft(seconds));
    EXPECT_EQ(seconds, 550);
    timer.SetTimeout(60);
    ASSERT_TRUE(timer.GetTimeLeft(seconds));
    EXPECT_EQ(seconds, 10);
    // A second Start keeps the running task and its idle period.
    timer.Start();
    ASSERT_TRUE(timer.GetTimeLeft(seconds));
    EXPECT_EQ(seconds, 10);
    timer.Stop();
    EXPECT_FALSE(timer.GetTimeLeft(seconds));
}

TEST_F(PingTimerTest, RunningTaskPollsAndStops)
{
    DrivenClock clock;
    controller = true;
    CTCP_vantor_PingTimer timer(services(false));
    timer.Start();
    // With the controller set, one second of driven time gives one check with 1 idle second; the
    // display update is waited for with pumpUntil rather than checked at once.
    ASSERT_TRUE(runFor(*clock, 1000));
    // One check per second, measured on the program clock.
    EXPECT_EQ(takePolls(), QStringList{u"1"_s});
    EXPECT_TRUE(pumpUntil([&] { return displayUpdates.load() > 0; }));

    timer.Stop();
    int seconds = 0;
    EXPECT_FALSE(timer.GetTimeLeft(seconds));
    // Stopping does not wait for the task's next wake-up: nobody sleeps any more.
    EXPECT_EQ(clock->Sleepers(), 0);
    // After Stop, 1.5 s of clock time and 50 ms of event pumping bring no poll.
    clock->Advance(1500);
    pumpFor(50);
    EXPECT_TRUE(takePolls().isEmpty());

    // Start again after a Stop.
    timer.Start();
    ASSERT_TRUE(runFor(*clock, 1000));
    EXPECT_GT(pollCount(), 0);
    timer.Stop();
}

TEST_F(PingTimerTest, NotificationServiceDoesNotStart)
{
    DrivenClock clock;
    shellvalues::SetPushServiceMode(true);
    // In push service mode Start does nothing: no task sleeps on the clock and no poll is ever
    // sent.
    CTCP_vantor_PingTimer timer(services(false));
    timer.Start();
    int seconds = 0;
    EXPECT_FALSE(timer.GetTimeLeft(seconds));
    pumpFor(50);
    EXPECT_EQ(clock->Sleepers(), 0);
    clock->Advance(1500);
    pumpFor(50);
    EXPECT_EQ(pollCount(), 0);
}

TEST_F(PingTimerTest, DestroyingARunningTimerEndsItsTask)
{
    DrivenClock clock;
    auto timer = std::make_unique<CTCP_vantor_PingTimer>(services(false));
    timer->Start();
    ASSERT_TRUE(runFor(*clock, 1000));
    ASSERT_GT(pollCount(), 0);
    // Destroying a running timer must end its task: the sleeper count falls to zero, no more polls
    // come and nothing is reported.
    timer.reset();
    EXPECT_TRUE(pumpUntil([&] { return clock->Sleepers() == 0; }));
    takePolls();
    clock->Advance(1500);
    pumpFor(50);
    EXPECT_TRUE(takePolls().isEmpty());
    EXPECT_TRUE(reports().isEmpty());
}

} // namespace

/*
 * Checks the clock layer in three parts: DurationText's short and long countdown forms from a
 * table, the program clock ZQUtils_Laufzeit in seconds, and CZQManualClock. Once installed with
 * ZQClock_Install, the manual clock stands still until Advance moves it on in milliseconds.
 * Sleeping threads are counted by Sleepers, so each test yields until the expected number sleep
 * before it moves the clock; otherwise an Advance could come before a thread starts waiting.
 * Installing nullptr returns to the system clock.
 */
#include "core/threading/clock.h"

#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

struct DurationCase {
    qint64 seconds;
    QString shortForm;
    QString longForm;
};

class DurationTextTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, ShortAndLongForms)
{
    const DurationCase& c = GetParam();
    EXPECT_EQ(DurationText(c.seconds, true), c.shortForm) << c.seconds;
    EXPECT_EQ(DurationText(c.seconds, false), c.longForm) << c.seconds;
}

// A negative count gives an empty text in both forms; below three minutes the two forms differ
// only in the leading zero of the minutes.
INSTANTIATE_TEST_SUITE_P(
    Table, DurationTextTest,
    ::testing::Values(DurationCase{-1, QString(), QString()}, DurationCase{0, u"00s"_s, u"00s"_s},
                      DurationCase{7, u"07s"_s, u"07s"_s}, DurationCase{45, u"45s"_s, u"45s"_s},
                      DurationCase{60, u"1m00s"_s, u"01m00s"_s}, DurationCase{125, u"2m05s"_s, u"02m05s"_s},
                      DurationCase{179, u"2m59s"_s, u"02m59s"_s},
                      // From three minutes on the short form only
                      // tells the order of magnitude.
                      DurationCase{180, u">3m"_s, u"03m00s"_s}, DurationCase{300, u">5m"_s, u"05m00s"_s},
                      DurationCase{3600, u">1h"_s, u"01h00s"_s}, DurationCase{3909, u">1h"_s, u"01h05m09s"_s},
                      // Hours wrap at 60 as the countdown texts always did.
                      DurationCase{61 * 3600 + 5, u">1h"_s, u"01h05s"_s}));

TEST(ProgramClock, AdvancesWithMillisecondResolution)
{
    const double before = ZQUtils_Laufzeit();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double after = ZQUtils_Laufzeit();
    // 0.019 rather than 0.020 leaves a millisecond for the clock's resolution, since sleep_for
    // waits at least 20 ms.
    EXPECT_GE(after - before, 0.019);
    EXPECT_GE(before, 0.0);
}

TEST(ManualClock, SleepersWakeExactlyWhenTheirTimeHasCome)
{
    CZQManualClock clock;
    ZQClock_Install(&clock);
    std::atomic<int> woken{0};
    std::thread short_([&] {
        ZQClock_Sleep(30);
        woken += 1;
    });
    std::thread long_([&] {
        ZQClock_Sleep(100);
        woken += 10;
    });
    // Moving the clock before both threads wait would let a sleeper start its wait after the time
    // already passed.
    while (clock.Sleepers() != 2)
        std::this_thread::yield();
    EXPECT_EQ(ZQUtils_Laufzeit(), 0.0);
    // The 30 ms sleeper is due at 30, so after 29 ms nobody wakes.
    clock.Advance(29);
    // Nobody is due yet: both still wait for a time to come.
    EXPECT_EQ(clock.Sleepers(), 2);
    clock.Advance(1);
    while (woken.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(clock.Sleepers(), 1);
    // 500 more ms makes 530, well past the 100 ms sleeper.
    clock.Advance(500);
    short_.join();
    long_.join();
    EXPECT_EQ(woken.load(), 11);
    EXPECT_EQ(clock.Sleepers(), 0);
    // The manual time is 29 + 1 + 500 = 530 ms, read as 0.53 seconds.
    EXPECT_EQ(ZQUtils_Laufzeit(), 0.53);
    ZQClock_Install(nullptr);
    // Back on the system clock, which never stands still for long.
    const double before = ZQUtils_Laufzeit();
    ZQClock_Sleep(5);
    EXPECT_GT(ZQUtils_Laufzeit(), before);
}

TEST(ManualClock, StopConditionEndsASleepOnlyAfterAWake)
{
    CZQManualClock clock;
    std::atomic<bool> stop{false};
    std::atomic<int> result{-1};
    // SleepUnless gives true when the whole time passed and false when the condition ended it; the
    // thread stores these as 1 and 0.
    std::thread sleeper([&] { result = clock.SleepUnless(1000, [&] { return stop.load(); }) ? 1 : 0; });
    while (clock.Sleepers() != 1)
        std::this_thread::yield();
    // At 999 of 1000 ms the time is not up and nobody has woken the sleeper to check the
    // condition, so it still waits.
    clock.Advance(999);
    EXPECT_EQ(clock.Sleepers(), 1);
    stop = true;
    // Wake makes the sleeper check the condition, which now holds, so it returns false before its
    // time is up.
    clock.Wake();
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(clock.Sleepers(), 0);

    // A condition that holds from the start does not wait at all; one that never holds
    // waits the whole time.
    EXPECT_FALSE(clock.SleepUnless(1000, [] { return true; }));
    std::thread full([&] { result = clock.SleepUnless(10, [] { return false; }) ? 1 : 0; });
    while (clock.Sleepers() != 1)
        std::this_thread::yield();
    // A Wake with a condition that stays false does not end the sleep; only Advance(10) does,
    // giving true.
    clock.Wake();
    clock.Advance(10);
    full.join();
    EXPECT_EQ(result.load(), 1);
}

TEST(ProgramClock, StopConditionEndsASleepOnTheSystemClock)
{
    std::atomic<bool> stop{false};
    std::atomic<int> result{-1};
    // Either order ends the hour-long sleep: if stop is set before the thread starts, the
    // condition holds from the start; if after, the Wake makes it check.
    std::thread sleeper([&] { result = ZQClock().SleepUnless(60 * 60 * 1000, [&] { return stop.load(); }) ? 1 : 0; });
    stop = true;
    ZQClock().Wake();
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
    // A one-millisecond sleep with a condition that never holds runs out and returns true.
    EXPECT_TRUE(ZQClock().SleepUnless(1, [] { return false; }));
}

} // namespace

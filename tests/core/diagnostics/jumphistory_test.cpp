/*
 * Tests the per-thread jump history. ZQJumpH_Enter pushes an operation name onto the calling
 * thread's stack and writes a numbered line, and ZQJumpH_Leave pops back to a named level.
 * ZQJumpH_DumpThread and ZQJumpH_DumpAll render the stack levels and the thread and global
 * histories as CR LF text. Most tests run their body on a newly started std::thread, so the stack
 * begins at level 0 and no leftover level reaches another test. The helpers read only the calling
 * thread's history, keyed by its id text.
 */
#include "core/diagnostics/jumphistory.h"
#include "core/threading/threads.h"

#include <QRegularExpression>
#include <QStringList>

#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Id text of the calling thread, the key the dump functions take; history lines show it after
// "T*".
QString ownId()
{
    return ZQTask_ThreadIDText(ZQTask_ThreadID());
}

QStringList ownHistory()
{
    // With the flags false, true only the history lines come back; skipping empty pieces keeps the
    // final CR LF from adding a line.
    QStringList lines = ZQJumpH_DumpThread(ownId(), false, true).split(u"\r\n"_s, Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // title line
    return lines;
}

QString lastLine()
{
    const QStringList lines = ownHistory();
    return lines.isEmpty() ? QString() : lines.last();
}

// Every test runs on a fresh thread, so that its stack starts at level 0.
template <typename F> void onFreshThread(F body)
{
    // Joined before returning, so every check inside body finishes within the test, and body may
    // capture locals by reference.
    std::thread thread(body);
    thread.join();
}

// An enter line reads "caller >> callee" and a leave line "caller << callee", with "**" standing
// for level 0; the "-L" field shows the level after the call, 1 in both checked lines.
TEST(JumpHistory, EnterAndLeaveWriteNumberedLines)
{
    onFreshThread([] {
        ZQJumpH_Enter(u"A.Outer"_s);
        const QString enter = lastLine();
        EXPECT_TRUE(enter.endsWith(u" : ** >> A.Outer"_s)) << enter.toStdString();
        EXPECT_TRUE(QRegularExpression(u"^J[ \\d]{3}-L 1-T\\*[0-9A-F]{4,} : "_s).match(enter).hasMatch())
            << enter.toStdString();
        ZQJumpH_Enter(u"A.Inner"_s);
        EXPECT_TRUE(lastLine().endsWith(u" : A.Outer >> A.Inner"_s));
        ZQJumpH_Leave(u"A.Inner"_s);
        EXPECT_TRUE(lastLine().endsWith(u"-L 1-T*"_s + ownId() + u" : A.Outer << A.Inner"_s))
            << lastLine().toStdString();
        ZQJumpH_Leave(u"A.Outer"_s);
        EXPECT_EQ(ZQJumpH_Level(), 0);
    });
}

// title becomes the test name, entered is pushed in order, leaveName goes to one Leave call, and
// lineEnd is the expected end of the line that call writes.
struct LeaveCase {
    const char* title;
    QStringList entered;
    QString leaveName;
    int levelAfter;
    QString lineEnd;
};

class JumpLeaveTest : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(JumpLeaveTest, PopsUntilTheNamedOperation)
{
    const LeaveCase c = GetParam();
    onFreshThread([&] {
        for (const QString& name : c.entered)
            ZQJumpH_Enter(name);
        ZQJumpH_Leave(c.leaveName);
        EXPECT_EQ(ZQJumpH_Level(), c.levelAfter);
        EXPECT_TRUE(lastLine().endsWith(c.lineEnd)) << lastLine().toStdString();
    });
}

// Leave pops down to the named level, listing each extra popped level after "!!". For example,
// X.A, X.B, X.C left with "X.B" ends at level 1. A name found nowhere pops all and the line starts
// with "!!!", an empty name pops one, and a prefix matches "X.B|Step".
INSTANTIATE_TEST_SUITE_P(
    Cases, JumpLeaveTest,
    ::testing::Values(
        LeaveCase{
            "unknown name pops everything", {u"X.A"_s, u"X.B"_s}, u"Nowhere"_s, 0, u" : !!! ** << X.A !! X.A << X.B"_s},
        LeaveCase{"name two levels down pops both",
                  {u"X.A"_s, u"X.B"_s, u"X.C"_s},
                  u"X.B"_s,
                  1,
                  u" : X.A << X.B !! X.B << X.C"_s},
        LeaveCase{"empty name pops exactly one", {u"X.A"_s, u"X.B"_s}, QString(), 1, u" : X.A << X.B"_s},
        LeaveCase{"name prefix matches", {u"X.A"_s, u"X.B|Step"_s}, u"X.B"_s, 1, u" : X.A << X.B|Step"_s},
        LeaveCase{"leave at level 0", {}, u"X.A"_s, 0, u" : !!! "_s}),
    [](const auto& info) {
        // Test names may hold only letters, digits and '_', so "leave at level 0" becomes
        // "leave_at_level_0".
        std::string name = info.param.title;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(JumpHistory, DeepNestingCountsButRecordsOnlyNinetyNineLevels)
{
    onFreshThread([] {
        for (int i = 1; i <= 120; ++i)
            ZQJumpH_Enter(u"L"_s + QString::number(i));
        EXPECT_EQ(ZQJumpH_Level(), 120);
        // Flags true, false give the stack levels as "Level NN: name" lines; level 99 is listed
        // but empty, and no name past L98 is kept.
        const QString dump = ZQJumpH_DumpThread(ownId(), true, false);
        EXPECT_TRUE(dump.contains(u"Level  0: **\r\n"_s));
        EXPECT_TRUE(dump.contains(u"Level 98: L98\r\n"_s));
        EXPECT_TRUE(dump.contains(u"Level 99: \r\n"_s));
        EXPECT_FALSE(dump.contains(u"Level 100"_s));
        EXPECT_FALSE(dump.contains(u"L99"_s));
        for (int i = 0; i < 120; ++i)
            ZQJumpH_Leave(QString());
        EXPECT_EQ(ZQJumpH_Level(), 0);
        // Levels past the recorded ones leave no text; the first recorded one does.
        EXPECT_TRUE(lastLine().endsWith(u" : ** << L1"_s)) << lastLine().toStdString();
    });
}

TEST(JumpHistory, CounterWrapsAfter999)
{
    onFreshThread([] {
        QStringList seen;
        for (int i = 0; i < 1001; ++i) {
            ZQJumpH_Enter(u"W"_s);
            // The first four characters are the counter field, "J" plus three right-aligned
            // digits, such as "J  1".
            seen << lastLine().left(4);
            ZQJumpH_Leave(u"W"_s);
            seen << lastLine().left(4);
        }
        // 2002 numbered lines in a row: 999 is followed by 1, never by 0 or 1000.
        const qsizetype at = seen.indexOf(u"J999"_s);
        // The counter is not assumed to start at 1 on this thread; 2002 lines span more than two
        // full cycles, so a J999 must occur.
        ASSERT_GE(at, 0);
        if (at + 1 < seen.size()) {
            EXPECT_EQ(seen.at(at + 1), u"J  1"_s);
        }
        for (const QString& s : seen)
            EXPECT_NE(s, u"J000"_s);
    });
}

TEST(JumpHistory, HistoriesAreBounded)
{
    onFreshThread([] {
        ZQJumpH_Enter(u"Bound"_s);
        for (int i = 0; i < 50; ++i) {
            ZQJumpH_Enter(u"B"_s + QString::number(i));
            ZQJumpH_Leave(u"B"_s + QString::number(i));
        }
        // 101 lines were written here, one enter plus 50 enter and leave pairs, yet only the
        // latest 21 are kept.
        EXPECT_EQ(ownHistory().size(), 21);
        QStringList global = ZQJumpH_DumpThread(u"GLOBAL"_s, true, true).split(u"\r\n"_s, Qt::SkipEmptyParts);
        EXPECT_EQ(global.takeFirst(), u"*** Jump-Historie (GLOBAL) ***"_s);
        // The global history is capped too: 41 lines after its title.
        EXPECT_EQ(global.size(), 41);
        ZQJumpH_Leave(u"Bound"_s);
    });
}

TEST(JumpHistory, PoolThreadHistoryStartsAfreshAtLevelZero)
{
    onFreshThread([] {
        ZQJumpH_Enter(u"First"_s);
        ZQJumpH_Enter(u"Nested"_s);
        ZQJumpH_Leave(u"Nested"_s);
        EXPECT_EQ(ownHistory().size(), 3);
        // Back at level 0: the line that says so replaces what the finished job left.
        ZQJumpH_Leave(u"First"_s);
        const QStringList lines = ownHistory();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().endsWith(u"** << First"_s));
    });
}

TEST(JumpHistory, InfoGoesToTheLevelAndTheThreadHistoryOnly)
{
    onFreshThread([] {
        ZQJumpH_Enter(u"Info.Op"_s);
        ZQJumpH_Info(u"key=value"_s);
        // Info text is added to the last line after "   ***   " and to the level's text after " |
        // ".
        EXPECT_TRUE(lastLine().endsWith(u"** >> Info.Op   ***   key=value"_s)) << lastLine().toStdString();
        EXPECT_TRUE(ZQJumpH_DumpThread(ownId(), true, false).contains(u"Level  1: Info.Op | key=value\r\n"_s));
        EXPECT_FALSE(ZQJumpH_DumpThread(u"GLOBAL"_s, false, true).contains(u"key=value"_s));
        ZQJumpH_Leave(u"Info.Op"_s);
    });
}

TEST(JumpHistory, NoHistoryKeepsTheStackButWritesNoLine)
{
    onFreshThread([] {
        ZQJumpH_Enter(u"Visible"_s);
        ZQJumpH_Enter(u"Quiet"_s, true);
        EXPECT_EQ(ZQJumpH_Level(), 2);
        EXPECT_TRUE(lastLine().endsWith(u"** >> Visible"_s));
        // The flag must match on Leave as well; only Enter's suppression is checked.
        ZQJumpH_Leave(u"Quiet"_s, true);
        ZQJumpH_Leave(u"Visible"_s);
    });
}

TEST(JumpHistory, DumpAllListsThreadsInsideAnOperation)
{
    // Runs on the test's own thread, which DumpAll reports as the main thread, so the Leave at the
    // end is needed to return it to level 0.
    ZQJumpH_Enter(u"Main.Op"_s);
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    QString workerId;
    std::thread worker([&] {
        workerId = ownId();
        ZQJumpH_Enter(u"Worker.Busy"_s);
        entered = true;
        while (!release)
            std::this_thread::yield();
        ZQJumpH_Leave(u"Worker.Busy"_s);
    });
    // Spin until the worker is inside Worker.Busy; release comes only after the dump, so its stack
    // still holds that level.
    while (!entered)
        std::this_thread::yield();
    const QString dump = ZQJumpH_DumpAll();
    release = true;
    worker.join();
    EXPECT_TRUE(dump.startsWith(u"****** DUMP ALL ******\r\n -> MainThread-ID: "_s + ownId() + u"\r\n\r\n"_s));
    EXPECT_TRUE(dump.contains(u"*** Stack-Liste ("_s + workerId + u") ***"_s));
    EXPECT_TRUE(dump.contains(u"Worker.Busy"_s));
    // Lines of the main thread carry "M*" where other threads carry "T*".
    EXPECT_TRUE(dump.contains(u"M*"_s + ownId() + u" : "_s));
    ZQJumpH_Leave(u"Main.Op"_s);
}

TEST(JumpHistory, DumpWithoutFlagsIsEmpty)
{
    EXPECT_TRUE(ZQJumpH_DumpThread(u"GLOBAL"_s, false, false).isEmpty());
}

} // namespace

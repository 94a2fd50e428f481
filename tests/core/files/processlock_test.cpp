#include "core/base/appinfo.h"
#include "core/diagnostics/knownfolders.h"
#include "core/files/processlock.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "tests/support/lockholder.h"
#include "tests/support/shellfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts the events that reach it and touches nothing of them: the event is made on
// another thread and handed over inside Qt, where ThreadSanitizer cannot see the lock.
class EventSink : public QObject {
public:
    std::atomic<bool> ran{false};
    bool event(QEvent*) override
    {
        ran = true;
        return true;
    }
};

// Whether another process could take the lock right now.
bool otherCouldLock(const QString& path, int operation)
{
    LockHolder probe(path, operation | LOCK_NB);
    return probe.locked();
}

// Polls from a helper thread. The limit only keeps a broken wait from hanging the
// test run; whether the condition came is what the test checks.
bool eventually(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

const QString kReason = u"Für die Bereinigung beenden Sie bitte alle anderen vantor-Anwendungen."_s;
const QString kWaitStatus = u"Warte bis andere Prozesse beendet sind..."_s + appinfo::LineMarker + kReason;

enum class WaitEnd { OtherReleases, ProgramEnds };

struct WaitCase {
    const char* title;
    int mode;
    int otherHolds; // the flock of the other client
    WaitEnd end;
    bool locked;
};

class ProcessLockTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FWork.isValid());
        knownfolders::setWorkFolder(FWork.path() + u'/');
    }

    void TearDown() override
    {
        ZQFile_ProzessSperre(3, QString(), false);
        knownfolders::setWorkFolder(QString());
        ShellFixture::TearDown();
    }

    void customiseHooks(ZQShellHooks& hooks) override
    {
        hooks.OnSetStatus = [this](const QString& text, const QString&, const ZQStatusBanner&) { FShown.append(text); };
    }

    QString lockFile() const { return FWork.path() + u"/appprocess.lock"_s; }

    QTemporaryDir FWork;
    QStringList FShown; // main thread
};

class ProcessLockWait : public ProcessLockTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ProcessLockWait, KeepsTheWindowAliveAndEndsWithTheOtherClientOrTheProgram)
{
    const WaitCase& c = GetParam();
    LockHolder other(lockFile(), c.otherHolds);
    ASSERT_TRUE(other.locked());

    // Set by the helper: what happened while the call was still waiting (it cannot end
    // before the helper ends it).
    std::atomic<bool> waitShown{false};
    std::atomic<bool> handoffServed{false};
    std::atomic<bool> eventServed{false};
    std::atomic<bool> handoffRan{false};
    EventSink sink;
    std::atomic<bool> handoffDone{false};
    std::atomic<bool> returned{false};
    std::thread handoff;
    std::thread helper([&] {
        waitShown = eventually([] { return ZQMain_GetStatus().text == kWaitStatus; });
        // A task that needs the main thread while it waits for the lock.
        handoff = std::thread([&] {
            ZQTask_SyncToMain(u"ProcessLockTest"_s, [&] { handoffRan = true; });
            handoffDone = true;
        });
        handoffServed = eventually([&] { return handoffRan.load(); });
        // An ordinary event of the window: painting, input, a queued job.
        QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
        eventServed = eventually([&] { return sink.ran.load(); });
        if (c.end == WaitEnd::OtherReleases) {
            other.stop();
        } else {
            FEnding = true;
            // A wait that ignored the end would go on for ever; free the lock instead,
            // so that it returns and shows that it did not stop.
            if (!eventually([&] { return returned.load(); }))
                other.stop();
        }
    });

    const bool locked = ZQFile_ProzessSperre(c.mode, kReason, true);
    returned = true;
    // Should the wait not have served them, serve them now so that the threads can end.
    pumpUntil([&] { return handoffDone.load(); }, 15000);
    helper.join();
    handoff.join();

    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(FShown.contains(kWaitStatus)) << FShown.join(u" | "_s).toStdString();
    EXPECT_TRUE(handoffServed);
    EXPECT_TRUE(eventServed);
    EXPECT_EQ(locked, c.locked);
    EXPECT_EQ(ZQLockFile::For(lockFile()).Held(), c.locked);
    // The status line no longer says that the client waits.
    EXPECT_TRUE(ZQMain_GetStatus().text.isEmpty());
    if (locked) {
        other.stop();
        EXPECT_EQ(otherCouldLock(lockFile(), LOCK_SH), c.mode == 1);
        EXPECT_FALSE(otherCouldLock(lockFile(), LOCK_EX));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ProcessLockWait,
    ::testing::Values(WaitCase{"exclusive_until_the_other_client_ends", 2, LOCK_SH, WaitEnd::OtherReleases, true},
                      WaitCase{"exclusive_until_the_program_ends", 2, LOCK_SH, WaitEnd::ProgramEnds, false},
                      WaitCase{"shared_until_the_other_maintenance_ends", 1, LOCK_EX, WaitEnd::OtherReleases, true},
                      WaitCase{"shared_until_the_program_ends", 1, LOCK_EX, WaitEnd::ProgramEnds, false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(ProcessLockTest, WithoutWaitTheExclusiveLockIsRefusedAtOnce)
{
    LockHolder other(lockFile(), LOCK_SH);
    ASSERT_TRUE(other.locked());
    EXPECT_FALSE(ZQFile_ProzessSperre(2, kReason, false));
    EXPECT_FALSE(ZQLockFile::For(lockFile()).Held());
    EXPECT_TRUE(FShown.isEmpty()) << FShown.join(u" | "_s).toStdString();
}

TEST_F(ProcessLockTest, AnEndingProgramDoesNotStartToWait)
{
    LockHolder other(lockFile(), LOCK_EX);
    ASSERT_TRUE(other.locked());
    FEnding = true;
    EXPECT_FALSE(ZQFile_ProzessSperre(1, QString(), false));
    EXPECT_FALSE(ZQFile_ProzessSperre(2, kReason, true));
    // Free to take: no wait needed, ending or not.
    other.stop();
    EXPECT_TRUE(ZQFile_ProzessSperre(2, kReason, true));
}

} // namespace

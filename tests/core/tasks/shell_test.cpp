#include "core/base/appinfo.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/threading/threads.h"
#include "tests/support/shellfixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class StatusTest : public ShellFixture {
protected:
    struct Shown {
        QString text;
        QString action;
        bool onMain;
        ZQStatusBanner banner;
    };

    void customiseHooks(ZQShellHooks& hooks) override
    {
        hooks.OnSetStatus = [this](const QString& stxt, const QString& atxt, const ZQStatusBanner& banner) {
            FShown.append({stxt, atxt, ZQTask_IsMainThread(), banner});
        };
        hooks.OnStatusZusatzCleared = [this] { ++FLineGone; };
        hooks.OnUmgebungChanged = [this] {
            FUmgebungSeen = shellvalues::TestUmgebung();
            ++FUmgebungCalls;
        };
    }

    void SetUp() override
    {
        ShellFixture::SetUp();
        // Leave an empty record behind whatever an earlier test did.
        ZQMain_SetStatus(u"*"_s);
        ZQMain_SetStatusZusatz(QString());
        FShown.clear();
        FLineGone = 0;
    }

    QList<Shown> FShown;
    // How often the window was told that a second line showing alone went away.
    int FLineGone = 0;
    QString FUmgebungSeen;
    int FUmgebungCalls = 0;
};

TEST_F(StatusTest, ClearingAnEmptyRecordDoesNotReachTheWindow)
{
    ZQMain_SetStatus(u"*"_s);
    EXPECT_TRUE(FShown.isEmpty());
}

TEST_F(StatusTest, EmptyTextAlwaysReachesTheWindow)
{
    ZQMain_SetStatus(QString());
    ZQMain_SetStatus(QString());
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_TRUE(FShown.at(0).text.isEmpty());
}

TEST_F(StatusTest, ClearingAFilledRecordReachesTheWindowOnce)
{
    ZQMain_SetStatus(u"Lade"_s, u"Abbruch"_s, [] {});
    ZQMain_SetStatus(u"*"_s);
    ZQMain_SetStatus(u"*"_s);
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_EQ(FShown.at(0).text, u"Lade"_s);
    EXPECT_EQ(FShown.at(0).action, u"Abbruch"_s);
    EXPECT_TRUE(FShown.at(1).text.isEmpty());
    EXPECT_FALSE(ZQMain_HasStatusAction());
}

TEST_F(StatusTest, ABannerShowsAsSuchUntilAnotherStatusOrALineThatHoldsTheUserReplacesIt)
{
    ZQMain_SetStatusBanner(u"Wiederherstellen"_s);
    // The connection's own progress joins the banner.
    ZQMain_SetStatusZusatz(u"Verbinde"_s);
    // Events piling up ask the user to wait: that line takes the input.
    ZQMain_SetStatusZusatz(u"Verarbeite"_s, true);
    ZQMain_SetStatusZusatz(u"*"_s);
    ZQMain_SetStatus(u"Vom Server"_s);
    ASSERT_EQ(FShown.size(), 5);
    const bool banners[] = {true, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FShown.at(i).banner.shown, banners[i]);
    }
    EXPECT_EQ(FShown.at(1).text, u"Wiederherstellen"_s + appinfo::LineMarker + u"Verbinde"_s);
    EXPECT_TRUE(FShown.at(0).action.isEmpty());
    EXPECT_FALSE(ZQMain_GetStatus().banner.shown);
}

TEST_F(StatusTest, ABannerClearsOnlyWhileItIsStillTheStatusThatShows)
{
    ZQMain_SetStatusBanner(u"Wieder da"_s, 2000);
    ASSERT_EQ(FShown.size(), 1);
    const ZQStatusBanner first = FShown.at(0).banner;
    EXPECT_EQ(first.clearAfterMs, 2000);
    ZQMain_ClearStatusBanner(first.serial);
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_TRUE(FShown.at(1).text.isEmpty());
    EXPECT_FALSE(FShown.at(1).banner.shown);

    // Replaced in the meantime, by the same text too: the newer status stays.
    for (const bool sameText : {false, true}) {
        SCOPED_TRACE(sameText);
        ZQMain_SetStatusBanner(u"Wieder da"_s, 2000);
        const quint64 serial = FShown.last().banner.serial;
        sameText ? ZQMain_SetStatusBanner(u"Wieder da"_s, 2000) : ZQMain_SetStatus(u"Vom Server"_s);
        const qsizetype shown = FShown.size();
        ZQMain_ClearStatusBanner(serial);
        EXPECT_EQ(FShown.size(), shown);
        EXPECT_FALSE(ZQMain_GetStatus().text.isEmpty());
    }
}

TEST_F(StatusTest, SecondLineFollowsTheTextAfterALineMarker)
{
    ZQMain_SetStatus(u"Upload"_s);
    ZQMain_SetStatusZusatz(u"datei.pdf 40%"_s);
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_EQ(FShown.last().text, u"Upload"_s + appinfo::LineMarker + u"datei.pdf 40%"_s);
    // The same second line again is no change.
    ZQMain_SetStatusZusatz(u"datei.pdf 40%"_s);
    EXPECT_EQ(FShown.size(), 2);
    // A new status text drops the second line.
    ZQMain_SetStatus(u"Fertig"_s);
    EXPECT_EQ(FShown.last().text, u"Fertig"_s);
    EXPECT_TRUE(ZQMain_GetStatus().zusatz.isEmpty());
}

TEST_F(StatusTest, SecondLineWithoutTextHasNoMarker)
{
    ZQMain_SetStatusZusatz(u"50%"_s);
    ASSERT_EQ(FShown.size(), 1);
    EXPECT_EQ(FShown.last().text, u"50%"_s);
    // "*" on a record without text is no status change, but the window is told that the
    // line it shows went away; once more, nothing shows and nothing is told.
    ZQMain_SetStatusZusatz(u"*"_s);
    EXPECT_EQ(FShown.size(), 1);
    EXPECT_EQ(FLineGone, 1);
    ZQMain_SetStatusZusatz(u"*"_s);
    EXPECT_EQ(FLineGone, 1);
    // A record holding only a second line is cleared by a status "*" as well.
    ZQMain_SetStatusZusatz(u"60%"_s);
    ZQMain_SetStatus(u"*"_s);
    EXPECT_TRUE(FShown.last().text.isEmpty());
    EXPECT_EQ(FLineGone, 1);
    // Under a status text the second line's going is a plain change.
    ZQMain_SetStatus(u"Upload"_s);
    ZQMain_SetStatusZusatz(u"70%"_s);
    ZQMain_SetStatusZusatz(u"*"_s);
    EXPECT_EQ(FShown.last().text, u"Upload"_s);
    EXPECT_EQ(FLineGone, 1);
}

TEST_F(StatusTest, StatusActionClearsFirstThenRunsTheAction)
{
    QString statusDuringAction = u"untouched"_s;
    int runs = 0;
    ZQMain_SetStatus(u"Verbinde"_s, u"Abbruch"_s, [&] {
        statusDuringAction = ZQMain_GetStatus().text;
        ++runs;
    });
    EXPECT_TRUE(ZQMain_HasStatusAction());
    ZQMain_StatusAction();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(statusDuringAction.isEmpty());
    EXPECT_FALSE(ZQMain_HasStatusAction());
    // The action is gone: a second press does nothing.
    ZQMain_StatusAction();
    EXPECT_EQ(runs, 1);
}

TEST_F(StatusTest, StatusFromAThreadIsShownOnTheMainThreadBeforeItReturns)
{
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ZQMain_SetStatus(u"Aus dem Task"_s);
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    ASSERT_EQ(FShown.size(), 1);
    EXPECT_EQ(FShown.first().text, u"Aus dem Task"_s);
    EXPECT_TRUE(FShown.first().onMain);
}

TEST_F(StatusTest, EnvironmentSettersStoreBeforeNotifying)
{
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ZQMain_SetTestUmgebung(u"QS"_s);
        // Stored before the call returned.
        EXPECT_EQ(shellvalues::TestUmgebung(), u"QS"_s);
        ZQMain_SetVertProg(u"Lade Datei-Steuerung"_s);
        EXPECT_EQ(shellvalues::VertProg(), u"Lade Datei-Steuerung"_s);
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load() && FUmgebungCalls == 1; }));
    worker.join();
    EXPECT_EQ(FUmgebungCalls, 1);
    EXPECT_EQ(FUmgebungSeen, u"QS"_s);
    ZQMain_SetTestMandant(u"M1"_s);
    ZQMain_SetUmgebungsinfo(u"Info"_s);
    EXPECT_EQ(FUmgebungCalls, 3);
    shellvalues::ClearUmgebung(false);
    EXPECT_TRUE(shellvalues::TestUmgebung().isEmpty());
    EXPECT_TRUE(shellvalues::Umgebungsinfo().isEmpty());
    EXPECT_EQ(shellvalues::TestMandant(), u"M1"_s);
    shellvalues::ClearUmgebung(true);
    EXPECT_TRUE(shellvalues::TestMandant().isEmpty());
}

TEST_F(StatusTest, ValueSetFromATaskBeingEndedIsStillStored)
{
    // A task told to end drops its blocking hand-offs; the value the server was told
    // "OK" for must be there all the same.
    std::atomic<bool> started{false};
    std::atomic<bool> go{false};
    ZQTaskRef task = ZQTask_NeuerTask(
        u"Test.Ending"_s,
        [&] {
            started = true;
            while (!go.load())
                QThread::msleep(1);
            ZQMain_SetTestMandant(u"M-Ende"_s);
        },
        {}, true, 0);
    ASSERT_TRUE(pumpUntil([&] { return started.load(); }));
    task->SetEndFlag(true);
    go = true;
    ASSERT_TRUE(pumpUntil([&] { return !ZQTask_Aktiv(task); }));
    EXPECT_EQ(shellvalues::TestMandant(), u"M-Ende"_s);
    shellvalues::ClearUmgebung(true);
}

TEST(ShellWithoutWindow, CountsAsEndingAndRecordsStatusSilently)
{
    ZQMain_SetHooks(nullptr);
    EXPECT_TRUE(ZQMain_Beenden());
    ZQMain_SetStatus(u"ohne Fenster"_s);
    EXPECT_EQ(ZQMain_GetStatus().text, u"ohne Fenster"_s);
    ZQMain_SetCaption(u"nobody listens"_s);
    ZQMain_Beende_Session(u"t"_s, u"x"_s, false);
    ZQMain_SetStatus(u"*"_s);
}

} // namespace

#include "ui/widgets/objctrl.h"

#include "core/tasks/shell.h"
#include "protocol/wire.h"
#include "tests/support/builtinstyles.h"
#include "tests/support/drivenclock.h"
#include "tests/support/qtprint.h"
#include "ui/widgets/auswahlbox.h"
#include "ui/widgets/button.h"
#include "ui/widgets/switch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

QString fields(const QStringList& items)
{
    return wire::JoinFields(items, u'|');
}

// The server's side of the exchanges: records every event message; while held, an
// exchange does not end (the server is still working on it).
class FakeServer {
public:
    bool Send(const QString& message)
    {
        std::unique_lock lock(FMutex);
        FSent.append(message);
        FCondition.notify_all();
        FCondition.wait(lock, [this] { return !FHeld; });
        return true;
    }
    void Hold(bool held)
    {
        std::lock_guard lock(FMutex);
        FHeld = held;
        FCondition.notify_all();
    }
    QStringList Sent() const
    {
        std::lock_guard lock(FMutex);
        return FSent;
    }

private:
    mutable std::mutex FMutex;
    std::condition_variable FCondition;
    bool FHeld = false;
    QStringList FSent;
};

QString oc(const QString& daten)
{
    return u"OC"_s + wire::FieldSep + daten + wire::FieldSep;
}

const QString sep = QString(wire::FieldSep);

class OCEventsTest : public StyledShellFixture {
protected:
    void SetUp() override
    {
        StyledShellFixture::SetUp();
        FHost.resize(1024, 700);
        FHost.show();
        ZQObjCtrlServices services;
        services.host = &FHost;
        services.clientRect = [this] { return QRect(0, 0, FHost.width(), FHost.height()); };
        services.sendEvent = [this](const QString& message) { return FServer.Send(message); };
        FCtrl = std::make_unique<CZQObjCtrl>(services);
        for (const QString& w : {u"W1"_s, u"W2"_s}) {
            ASSERT_EQ(FCtrl->TCPFunctions(u"FENSTER_ERSTELLEN"_s, {w, u"T"_s, QString()}), u"OK"_s);
            ASSERT_EQ(FCtrl->TCPFunctions(u"FENSTER_OBJEKTE_ERSTELLEN"_s,
                                          {fields({w, u"BUTTON"_s, u"b1"_s, QString(), u"Knopf"_s, u"TAB"_s}),
                                           fields({w, u"SWITCH"_s, u"s1"_s, u"An"_s, {}, {}, {}, {}, u"J"_s})}),
                      u"OK"_s);
        }
        ASSERT_EQ(FCtrl->TCPFunctions(u"FENSTER_ANZEIGEN"_s, {u"W1"_s}), u"OK"_s);
    }
    void TearDown() override
    {
        FServer.Hold(false);
        // Every event task ends before the controller goes.
        drive([this] { return FCtrl->OC_Queue().Count() == 0; });
        FCtrl.reset();
        ZQMain_SetStatusZusatz(u"*"_s);
        StyledShellFixture::TearDown();
    }

    void customiseHooks(ZQShellHooks& hooks) override
    {
        hooks.OnSetStatus = [this](const QString& stxt, const QString&, const ZQStatusBanner&) {
            FShownStatus.append(stxt);
        };
        hooks.OnStatusZusatzCleared = [this] { FShownStatus.append(u"<line gone>"_s); };
    }

    bool drive(const std::function<bool()>& pred, int maxMillis = 10000) { return FClock.DriveUntil(pred, maxMillis); }
    // Lets the tasks run a while without expecting anything.
    void settle()
    {
        drive([] { return false; }, 300);
    }

    CZQButton* button(const QString& window)
    {
        return dynamic_cast<CZQButton*>(CZQObjCtrl::GetObjektByName(window + u"_b1"_s, windowNamed(window)));
    }
    ZQ_Switch* switchIn(const QString& window)
    {
        return dynamic_cast<ZQ_Switch*>(CZQObjCtrl::GetObjektByName(window + u"_s1"_s, windowNamed(window)));
    }
    QWidget* windowNamed(const QString& name) const { return FCtrl->Window(FCtrl->Fenster_Index(name)); }
    void click(const QString& window)
    {
        CZQButton* b = button(window);
        ASSERT_NE(b, nullptr);
        b->OnButtonClick(b);
    }

    DrivenClock FClock;
    QWidget FHost;
    FakeServer FServer;
    std::unique_ptr<CZQObjCtrl> FCtrl;
    // What the status line showed, as the window was told (main thread).
    QStringList FShownStatus;
};

TEST_F(OCEventsTest, EverySourceSendsItsText)
{
    click(u"W1"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 1; }));
    switchIn(u"W1"_s)->Toggle()->OnSwitched(false);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 2; }));
    // The window's own events name it.
    FCtrl->Ctrl_SendOnChangeEvent(windowNamed(u"W1"_s), u"*FTASTE:F5@"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 3; }));
    // A control of a window that is not the active one sends nothing.
    click(u"W2"_s);
    settle();
    const QStringList expected{oc(u"W1_b1"_s + sep), oc(u"W1_s1"_s + sep + u"0"_s + sep),
                               oc(u"FENSTER:W1:*FTASTE:F5@"_s)};
    EXPECT_EQ(FServer.Sent(), expected);
    EXPECT_EQ(FCtrl->OC_Queue().Count(), 0);
}

TEST_F(OCEventsTest, QuickClicksWaitInOrderAndTheSixthIsIgnored)
{
    FServer.Hold(true);
    for (int i = 0; i < 6; ++i)
        click(u"W1"_s);
    // Only the first is on the line; the rest wait their turn.
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 1; }));
    settle();
    EXPECT_EQ(FServer.Sent().size(), 1);
    EXPECT_EQ(FCtrl->OC_Queue().Count(), 5);
    // From the fourth event on, the user is told that the window lags behind.
    EXPECT_EQ(ZQMain_GetStatus().zusatz, u"Verarbeite Daten..."_s);
    // What an "Ign" idle reply asks before it would clear the addition.
    EXPECT_TRUE(FCtrl->OC_ProcessingHintShown());
    FServer.Hold(false);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 5 && FCtrl->OC_Queue().Count() == 0; }));
    settle();
    EXPECT_EQ(FServer.Sent().size(), 5);
    // The hint is gone, from the status and from the window.
    EXPECT_EQ(ZQMain_GetStatus().zusatz, u"*"_s);
    ASSERT_FALSE(FShownStatus.isEmpty());
    EXPECT_EQ(FShownStatus.last(), u"<line gone>"_s) << FShownStatus.join(u'|').toStdString();
    EXPECT_EQ(FCtrl->OC_GetLastOC().Kennung, u"1_5"_s);
    EXPECT_FALSE(FCtrl->OC_ProcessingHintShown());
}

TEST_F(OCEventsTest, AResetDropsTheWaitingEventsAndRefusesUntilTheyEnded)
{
    FServer.Hold(true);
    for (int i = 0; i < 3; ++i)
        click(u"W1"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 1; }));
    // The server shows another window while the first event is on the line.
    ASSERT_EQ(FCtrl->TCPFunctions(u"FENSTER_ANZEIGEN"_s, {u"W2"_s}), u"OK"_s);
    click(u"W2"_s);
    EXPECT_EQ(FCtrl->OC_Queue().Count(), 3);
    FServer.Hold(false);
    ASSERT_TRUE(drive([this] { return FCtrl->OC_Queue().Count() == 0; }));
    settle();
    // The waiting two were never sent, nor the click refused meanwhile.
    EXPECT_EQ(FServer.Sent(), QStringList{oc(u"W1_b1"_s + sep)});
    click(u"W2"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 2 && FCtrl->OC_Queue().Count() == 0; }));
    EXPECT_EQ(FServer.Sent().last(), oc(u"W2_b1"_s + sep));
    EXPECT_EQ(FCtrl->OC_GetLastOC().Kennung, u"2_1"_s);
}

TEST_F(OCEventsTest, AnEventWhoseControlWentIsDropped)
{
    FServer.Hold(true);
    click(u"W1"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 1; }));
    switchIn(u"W1"_s)->Toggle()->OnSwitched(true);
    delete switchIn(u"W1"_s);
    FServer.Hold(false);
    ASSERT_TRUE(drive([this] { return FCtrl->OC_Queue().Count() == 0; }));
    settle();
    EXPECT_EQ(FServer.Sent(), QStringList{oc(u"W1_b1"_s + sep)});
}

TEST_F(OCEventsTest, ASelectionSendsItsChoiceAndItsSearchesAlsoFromItsPopupUnderTheMark)
{
    const QString fruit = u"a\u009CApfel\u009Bb\u009CBanane\u009B"_s;
    ASSERT_EQ(FCtrl->TCPFunctions(u"FENSTER_OBJEKTE_ERSTELLEN"_s, {fields({u"W1"_s, u"AUSWAHL"_s, u"a1"_s, QString(),
                                                                           fruit, u"ART=LISTE;SEARCHLIST;"_s})}),
              u"OK"_s);
    auto* auswahl = dynamic_cast<CZQAuswahl*>(CZQObjCtrl::GetObjektByName(u"W1_a1"_s, windowNamed(u"W1"_s)));
    ASSERT_NE(auswahl, nullptr);
    auswahl->Waehle(u"b"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 1; }));
    // A search text loses what would break the event.
    auswahl->SucheAnServer(u"Ba"_s + QChar(1) + u"n"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 2; }));
    // From the popup it comes under the mark, and the name is the control's again after.
    ZQBox_SetHost(&FHost, [this] { return FHost.rect(); });
    CZQAuswahlBox box(u"Obst"_s, fruit, QString(), QString(), QString());
    box.SetSnapToCtrl(auswahl);
    ASSERT_EQ(box.AuswSnap(), auswahl);
    box.ShowBox();
    ASSERT_NE(box.AuswahlListe(), nullptr);
    box.AuswahlListe()->SucheAnServer(u"Kir"_s);
    ASSERT_TRUE(drive([this] { return FServer.Sent().size() == 3; }));
    EXPECT_EQ(auswahl->objectName(), u"W1_a1"_s);
    const QChar e(wire::ErrorSep);
    EXPECT_EQ(FServer.Sent(), (QStringList{oc(u"W1_a1"_s + sep + u"b"_s + sep),
                                           oc(u"**ACSEARCH**"_s + sep + u"W1_a1"_s + e + u"Ban"_s + sep),
                                           oc(u"**ACSEARCH**"_s + sep + u"AUSWBOX_W1_a1"_s + e + u"Kir"_s + sep)}));
    box.DeleteBox();

    // The server's AUSWAHL attaches its box to a control of the active window it names.
    for (const QString& snap : {u"W1_a1"_s, u"W2_a1"_s, u"a1"_s}) {
        SCOPED_TRACE(snap.toStdString());
        std::atomic<bool> done{false};
        std::thread asker([&] {
            ZQBox_Auswahl(u"Obst"_s, fruit, QString(), QString(), u"SNAP_CTRL="_s + snap);
            done = true;
        });
        ASSERT_TRUE(drive([] { return ZQBox_GetActive() != nullptr; }));
        auto* asked = dynamic_cast<CZQAuswahlBox*>(ZQBox_GetActive());
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->AuswSnap(), snap == u"W1_a1"_s ? auswahl : nullptr);
        asked->SetBoxAntwort(u"CANCEL"_s);
        EXPECT_TRUE(drive([&done] { return done.load(); }));
        asker.join();
    }
    ZQBox_SetHost(nullptr, {});
}

} // namespace

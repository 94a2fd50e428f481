// The real pelmora program on a virtual X server against vantor-demo with a script: what
// the user does reaches the server as events, in order, and leaving the session asks.

#include "tests/app/clientonx.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace clientonx;

class EventsEndToEndTest : public ClientOnXTest {
protected:
    // Escape opens the end question, key answers it.
    void answerEndQuestion(const QString& key)
    {
        keys(window, {u"Escape"_s});
        QThread::msleep(800);
        keys(window, {key});
    }

    // Shows the window, finds the button the server focused by its focus fill in the
    // built-in style and clicks it; its place on screen, or none when it never showed.
    std::optional<QRect> clickTheFocusedButton(int times)
    {
        if (!showFocusedWindow(1500))
            return {};
        const QImage shot = screenshot(u"root"_s);
        shot.save(QDir::tempPath() + u"/events_e2e_last.png"_s);
        const std::optional<QRect> button = boxOf(shot, QColor(201, 245, 241), 4);
        if (button)
            clickAt(button->center(), times);
        return button;
    }
    void clickAt(const QPoint& at, int times)
    {
        run(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, QString::number(at.x()), QString::number(at.y())},
            FDisplay);
        run(u"xdotool"_s, {u"click"_s, u"--repeat"_s, QString::number(times), u"--delay"_s, u"200"_s, u"1"_s},
            FDisplay);
    }
};

TEST_F(EventsEndToEndTest, ClicksKeysAndBackReachTheServerAndLeavingAsks)
{
    start(focusedButtonSession() +
          // Return on the focused button: its event; the server changes the window.
          u"expect OC{02}W1_b1{02}{02}\n"
          "send FUNK{02}OBJEKT_AENDERN{02}W1{03}t1{03}INHALT{05}nachher{06}{03}{02}\n"
          "expect FUNK{02}OBJEKT_AENDERN{02}OK{02}\n"
          // Space on a focused switch: nothing takes its press, its release turns it.
          "send FUNK{02}OBJEKT_SET_FOKUS{02}W1{03}s1{03}{02}\n"
          "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
          "send *{02}0{02}\n"
          "expect OC{02}W1_s1{02}1{02}{02}\n"
          "send FUNK{02}OBJEKT_SET_FOKUS{02}W1{03}e1{03}{02}\n"
          "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
          "send *{02}0{02}\n"
          // F5 in the focused input names it; F4 is the back key.
          "expect OC{02}FENSTER:W1:*FTASTE:F5@W1_e1{02}\n"
          "send *{02}0{02}\n"
          "expect OC{02}FENSTER:W1:*NAVI:BACK{02}\n"
          "send *{02}0{02}\n"
          // The end question: "Nein" keeps the session, "Ja" releases it.
          "expect RELEASE\n"
          "send *{02}0{02}\n"_s);
    ASSERT_TRUE(showFocusedWindow()) << noWindow();
    keys(window, {u"Return"_s});
    ASSERT_TRUE(waitFor(u"OC{02}W1_b1{02}{02}"_s, 1)) << transcript();
    ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 2)) << transcript();
    QThread::msleep(500);
    keys(window, {u"space"_s});
    ASSERT_TRUE(waitFor(u"OC{02}W1_s1{02}1{02}{02}"_s, 1)) << transcript();
    ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 3)) << transcript();
    QThread::msleep(500);
    keys(window, {u"F5"_s});
    ASSERT_TRUE(waitFor(u"*FTASTE:F5@W1_e1"_s, 1)) << transcript();
    keys(window, {u"F4"_s});
    ASSERT_TRUE(waitFor(u"*NAVI:BACK"_s, 1)) << transcript();

    keys(window, {u"Escape"_s});
    QThread::msleep(800);
    // While the question is open, a function key changes nothing below it.
    keys(window, {u"F6"_s});
    keys(window, {u"n"_s});
    const qsizetype before = polls();
    QElapsedTimer timer;
    timer.start();
    while (polls() < before + 2 && timer.elapsed() < 10000)
        QThread::msleep(100);
    EXPECT_GE(polls(), before + 2) << "the session goes on after \"Nein\"";
    EXPECT_TRUE(received(u"*FTASTE:F6"_s).isEmpty()) << transcript();
    EXPECT_TRUE(received(u"RELEASE"_s).isEmpty());

    answerEndQuestion(u"j"_s);
    ASSERT_TRUE(waitFor(u"RELEASE"_s, 1)) << transcript();
    ASSERT_TRUE(FClient.waitForFinished(20000)) << noWindow();
    EXPECT_EQ(FClient.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FClient.exitCode(), 0);
}

TEST_F(EventsEndToEndTest, TheServersBoxClosesTheEndQuestionAndItsReleaseEndsWithItsMessage)
{
    start(focusedButtonSession() +
          // Meanwhile the user opens the end question.
          idle(3) +
          u"expect-prefix *{02}\n"
          "send FUNK{02}MELDUNG{02}Server{03}Eine Nachricht vom Server{03}OK{03}0{03}{02}\n"
          "expect FUNK{02}MELDUNG{02}OK{02}\n"
          "send FUNK{02}RELEASE{02}Ende{03}Die Sitzung ist beendet.{03}{02}\n"_s);
    ASSERT_TRUE(showFocusedWindow(300)) << noWindow();
    keys(window, {u"Escape"_s});
    // The server's box takes the question's place: it shows and its OK answers it.
    ASSERT_TRUE(waitForSent(u"send FUNK{02}MELDUNG{02}"_s, 1)) << transcript();
    QThread::msleep(1000);
    keys(window, {u"Return"_s});
    ASSERT_TRUE(waitFor(u"FUNK{02}MELDUNG{02}OK"_s, 1)) << transcript();
    // The server ends the session: its message, then OK ends the program without an
    // answer and without a release of its own.
    ASSERT_TRUE(waitForSent(u"send FUNK{02}RELEASE{02}"_s, 1)) << transcript();
    QThread::msleep(1500);
    EXPECT_EQ(FClient.state(), QProcess::Running) << "the end message waits for OK";
    keys(window, {u"Return"_s});
    ASSERT_TRUE(FClient.waitForFinished(20000)) << noWindow();
    EXPECT_EQ(FClient.exitCode(), 0);
    EXPECT_TRUE(received(u"FUNK{02}RELEASE"_s).isEmpty()) << transcript();
    EXPECT_TRUE(received(u"RELEASE"_s).isEmpty()) << transcript();
}

TEST_F(EventsEndToEndTest, QuickClicksQueueInOrderUntilTheProcessingHintStopsThem)
{
    QString rest;
    // The first exchange is held while the user goes on clicking; the next three follow
    // one after another.
    rest += u"expect OC{02}W1_b1{02}{02}\n"
            "wait 3000\n"
            "send *{02}0{02}\n"_s;
    for (int i = 0; i < 3; ++i)
        rest += u"expect OC{02}W1_b1{02}{02}\nsend *{02}0{02}\n"_s;
    start(focusedButtonSession() + rest + idle(6));
    const std::optional<QRect> button = clickTheFocusedButton(6);
    ASSERT_TRUE(button) << noWindow();
    // The fourth event brought "Verarbeite Daten..." in the status box, which dims the
    // window and takes the clicks that follow: the window lags behind, the user waits.
    const QPoint empty(500, 500);
    EXPECT_NE(QColor(screenshot(u"root"_s).pixel(empty)), QColor(Qt::white)) << "no status box over the window";
    ASSERT_TRUE(waitFor(u"OC{02}W1_b1{02}{02}"_s, 4, 30000)) << transcript();
    EXPECT_EQ(settledCount(u"OC{02}"_s), 4) << transcript();
    // The hint went with the burst.
    EXPECT_EQ(QColor(screenshot(u"root"_s).pixel(empty)), QColor(Qt::white));
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(EventsEndToEndTest, AnIgnoredPollInTheMiddleOfABurstKeepsTheProcessingHint)
{
    // The server answers polls and events with "Ign"; the first exchange is held while
    // the user clicks on, though not long enough for the client to show the wait.
    QString rest = u"idle-reply Ign{02}0{02}\n"_s;
    for (int i = 0; i < 4; ++i)
        rest += u"expect OC{02}W1_b1{02}{02}\n"_s + (i == 0 ? u"wait 2500\n"_s : QString()) + u"send Ign{02}0{02}\n"_s;
    start(focusedButtonSession() + rest + idle(6));
    const std::optional<QRect> button = clickTheFocusedButton(5);
    ASSERT_TRUE(button) << noWindow();
    // A held mouse button keeps the waiting events back, so the line falls idle and the
    // client polls while three events still wait: the "Ign" answers leave the hint over
    // the window.
    const QPoint empty(500, 500);
    run(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"400"_s, u"400"_s}, FDisplay);
    run(u"xdotool"_s, {u"mousedown"_s, u"1"_s}, FDisplay);
    ASSERT_TRUE(waitFor(u"OC{02}W1_b1{02}{02}"_s, 1, 20000)) << transcript();
    const qsizetype before = polls();
    const bool polled = waitFor(u"*{02}"_s, static_cast<int>(before) + 2, 20000);
    QThread::msleep(800);
    const QColor held(screenshot(u"root"_s).pixel(empty));
    run(u"xdotool"_s, {u"mouseup"_s, u"1"_s}, FDisplay);
    ASSERT_TRUE(polled) << transcript();
    EXPECT_EQ(received(u"OC{02}"_s).size(), 1) << "the events did not wait for the mouse button";
    EXPECT_NE(held, QColor(Qt::white)) << "an Ign poll took the hint away while events waited";
    ASSERT_TRUE(waitFor(u"OC{02}W1_b1{02}{02}"_s, 4, 30000)) << transcript();
    EXPECT_EQ(settledCount(u"OC{02}"_s), 4) << transcript();
    // The last "Ign" found no event waiting and took the hint away.
    EXPECT_EQ(QColor(screenshot(u"root"_s).pixel(empty)), QColor(Qt::white));
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(EventsEndToEndTest, ShowingAWindowDropsTheWaitingEvents)
{
    start(focusedButtonSession() +
          // While the first click's exchange runs, the server shows the window anew: the
          // clicks waiting behind it are dropped.
          u"expect OC{02}W1_b1{02}{02}\n"
          "wait 1500\n"
          "send FUNK{02}FENSTER_ANZEIGEN{02}W1{03}{02}\n"
          "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
          "send *{02}0{02}\n"
          // The polls pass until the next click.
          "expect OC{02}W1_b1{02}{02}\n"
          "send *{02}0{02}\n"_s +
          idle(4));
    const std::optional<QRect> button = clickTheFocusedButton(3);
    ASSERT_TRUE(button) << noWindow();
    ASSERT_TRUE(waitFor(u"FENSTER_ANZEIGEN{02}OK"_s, 2)) << transcript();
    EXPECT_EQ(settledCount(u"OC{02}"_s), 1) << transcript();
    // Once they ended, a click is taken again.
    clickAt(button->center(), 1);
    ASSERT_TRUE(waitFor(u"OC{02}W1_b1{02}{02}"_s, 2, 20000)) << transcript();
    EXPECT_EQ(settledCount(u"OC{02}"_s), 2) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(EventsEndToEndTest, ResizesAreAnnouncedOnceAfterTheySettle)
{
    start(focusedButtonSession() +
          // The idle polls pass while the test drags the window's size back and forth.
          u"expect-prefix *{02}RESIZE_\n"
          "send FUNK{02}GET_SETTINGS{02}RESIZE_INFOS{03}{02}\n"
          "expect-prefix FUNK{02}GET_SETTINGS{02}\n"
          "send *{02}0{02}\n"_s +
          idle(2));
    ASSERT_TRUE(showFocusedWindow(1500)) << noWindow();
    const qsizetype before = received(u"*{02}RESIZE_"_s).size();
    // Across the 1080-pixel boundary and back, 50 ms apart, ending wide.
    for (const int w : {1100, 1000, 1200, 1050, 1250, 1010, 1300}) {
        run(u"xdotool"_s, {u"windowsize"_s, window, QString::number(w), u"768"_s}, FDisplay);
        QThread::msleep(50);
    }
    ASSERT_TRUE(FServer.WaitForEvent(u"scenario-done"_s, 60000)) << transcript();
    EXPECT_EQ(received(u"*{02}RESIZE_"_s).size(), before + 1) << transcript();
    const QStringList infos = received(u"Obj_Pro_Zeile="_s);
    ASSERT_FALSE(infos.isEmpty()) << transcript();
    EXPECT_TRUE(infos.last().contains(u"Obj_Pro_Zeile=3{8A}"_s)) << transcript();
    EXPECT_TRUE(infos.last().contains(u"1300"_s)) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(EventsEndToEndTest, AFailedObjectCreationEndsTheSessionWithAPromptRelease)
{
    // A group box's end without its group box fails the creation: the error report ends
    // the session inside the creation's hand-off, the exchange gives up the line, and the
    // resumable session is released on the server at once.
    start(u"expect INIT{02}pelmora{02}\nsettings\n"
          "send FUNK{02}FENSTER_ERSTELLEN{02}W1{03}Erstes{03}{03}{02}\n"
          "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"
          "W1{04}TEXT{04}t1{04}vorher{04}{03}"
          "W1{04}GRUPPEBOX_ENDE{04}ge{04}{03}{02}\n"
          "expect RELEASE\n"_s);
    ASSERT_TRUE(waitForSent(u"send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"_s, 1)) << noWindow();
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    ASSERT_TRUE(waitFor(u"RELEASE"_s, 1, 20000)) << transcript();
    EXPECT_LT(sinceFailure.elapsed(), 4000) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(EventsEndToEndTest, WithoutResumptionLeavingSendsNoRelease)
{
    // The session's settings without a secure id: nothing to release on the server.
    start(focusedButtonSession(u"send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-OHNE{03}{02}\n"
                               "expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                               "send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_TIMEOUT{03}600{03}{02}\n"
                               "expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                               "send FUNK{02}SET_SETTINGS{02}LOGIN{03}demo{03}{02}\n"
                               "expect FUNK{02}SET_SETTINGS{02}OK{02}\n"_s) +
          idle(20));
    ASSERT_TRUE(showFocusedWindow()) << noWindow();
    answerEndQuestion(u"j"_s);
    ASSERT_TRUE(FClient.waitForFinished(20000)) << noWindow();
    EXPECT_EQ(FClient.exitCode(), 0);
    EXPECT_TRUE(received(u"RELEASE"_s).isEmpty()) << transcript();
}

} // namespace

// The real pelmora program on a virtual X server against vantor-demo with a script: what
// the user does reaches the server as events, in order, and leaving the session asks.

#include "tests/app/clientonx.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace clientonx;

const QString kWindow = u"send FUNK{02}FENSTER_ERSTELLEN{02}W1{03}Erstes{03}{03}{02}\n"
                        "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
                        "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"
                        "W1{04}BUTTON{04}b1{04}{04}Knopf{04}TAB{04}{03}"
                        "W1{04}EINGABE{04}e1{04}alt{04}{04}0{04}{03}"
                        "W1{04}TEXT{04}t1{04}vorher{04}{03}"
                        "W1{04}SWITCH{04}s1{04}Licht{04}{04}{04}{04}{04}N{04}{03}{02}\n"
                        "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}OK{02}\n"
                        "send *{02}0{02}\n"_s;

class EventsEndToEndTest : public ClientOnXTest {
protected:
    QString window;

    void showWindow()
    {
        window = placeWindow();
        ASSERT_FALSE(window.isEmpty()) << noWindow();
    }
    // The session up to window W1 shown with its button focused.
    static QString upToTheFocusedButton()
    {
        return u"expect INIT{02}pelmora{02}\n"
               "settings\n"_s +
               kWindow + idle(3) +
               u"expect-prefix *{02}\n"
               "send FUNK{02}FENSTER_ANZEIGEN{02}W1{03}{02}\n"
               "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
               "send FUNK{02}OBJEKT_SET_FOKUS{02}W1{03}b1{03}{02}\n"
               "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
               "send *{02}0{02}\n"_s;
    }
    qsizetype polls() const { return received(u"*{02}"_s).size(); }
};

TEST_F(EventsEndToEndTest, ClicksKeysAndBackReachTheServerAndLeavingAsks)
{
    start(upToTheFocusedButton() +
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
    showWindow();
    ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 1)) << transcript();
    QThread::msleep(500);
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

    keys(window, {u"Escape"_s});
    QThread::msleep(800);
    keys(window, {u"j"_s});
    ASSERT_TRUE(waitFor(u"RELEASE"_s, 1)) << transcript();
    ASSERT_TRUE(FClient.waitForFinished(20000)) << noWindow();
    EXPECT_EQ(FClient.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FClient.exitCode(), 0);
}

TEST_F(EventsEndToEndTest, TheServersBoxClosesTheEndQuestionAndItsReleaseEndsWithItsMessage)
{
    start(upToTheFocusedButton() +
          // Meanwhile the user opens the end question.
          idle(3) +
          u"expect-prefix *{02}\n"
          "send FUNK{02}MELDUNG{02}Server{03}Eine Nachricht vom Server{03}OK{03}0{03}{02}\n"
          "expect FUNK{02}MELDUNG{02}OK{02}\n"
          "send FUNK{02}RELEASE{02}Ende{03}Die Sitzung ist beendet.{03}{02}\n"_s);
    showWindow();
    ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 1)) << transcript();
    QThread::msleep(300);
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

} // namespace

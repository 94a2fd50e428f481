// The real pelmora program on a virtual X server against vantor-demo with a script: the
// server asks questions in boxes and reads inputs; the test answers with the keyboard
// and the script checks the exact answers.

#include "tests/app/clientonx.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace clientonx;

class BoxesEndToEndTest : public ClientOnXTest {};

TEST_F(BoxesEndToEndTest, TheServerAsksAndReadsWhatTheUserTyped)
{
    const QString meldung = u"send FUNK{02}MELDUNG{02}"_s;
    const QString eingabe = u"send FUNK{02}EINGABE{02}"_s;
    start(u"expect INIT{02}pelmora{02}\n"
          "settings\n"
          "send FUNK{02}FENSTER_ERSTELLEN{02}F{03}Formular{03}{03}{02}\n"
          "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"
          "F{04}EINGABE{04}kunde{04}Meier{04}{04}0{04}{03}"
          "F{04}EINGABE{04}betrag{04}1234.5{04}#,##0.00{04}0{04}{03}{02}\n"
          "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}OK{02}\n"
          "send *{02}0{02}\n"_s +
          // Time for the test to give the window the keyboard: the field the server
          // focuses shows its focus only in the active window.
          idle(3) +
          u"expect-prefix *{02}\n"
          "send FUNK{02}STATUS{02}{03}{02}\n"
          "send FUNK{02}FENSTER_ANZEIGEN{02}F{03}{02}\n"
          "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
          "send FUNK{02}OBJEKT_SET_FOKUS{02}F{03}kunde{03}{02}\n"
          "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
          "send *{02}0{02}\n"_s +
          // The user types a name into the field and confirms it: the value comes as
          // an event, and the server reads both fields in its answer.
          u"expect OC{02}F_kunde{02}Schulz{02}{02}\n"
          "send FUNK{02}OBJEKT_GET_INHALT{02}F{03}kunde{03}{02}\n"
          "expect FUNK{02}OBJEKT_GET_INHALT{02}Schulz{02}\n"
          "send FUNK{02}OBJEKT_GET_INHALT{02}F{03}betrag{03}{02}\n"
          "expect FUNK{02}OBJEKT_GET_INHALT{02}1234.5{02}\n"
          // Escape answers nothing in a YES/NO box; "n" answers.
          "send FUNK{02}MELDUNG{02}Frage{03}Weiter?{03}YESNO{03}2{03}{02}\n"
          "expect FUNK{02}MELDUNG{02}NO{02}\n"
          // Return presses the focused default.
          "send FUNK{02}MELDUNG{02}Frage{03}Speichern?{03}CANCEL{03}1{03}I{03}{02}\n"
          "expect FUNK{02}MELDUNG{02}OK{02}\n"
          "send FUNK{02}MELDUNG{02}Eigene{03}Was tun?{03}CUSTOM:BTN1=Speichern;BTN3=Verwerfen;{03}0{03}{02}\n"
          "expect FUNK{02}MELDUNG{02}BTN1{02}\n"
          "send FUNK{02}MELDUNG{02}Zeit{03}Läuft ab{03}OK,TIM=5{03}0{03}{02}\n"
          "expect FUNK{02}MELDUNG{02}TIMEOUT{02}\n"
          "send FUNK{02}EINGABE{02}Name{03}Wie heißen Sie?{03}{03}{03}Name{03}{02}\n"
          "expect FUNK{02}EINGABE{02}Müller{02}\n"
          "send FUNK{02}EINGABE{02}Name{03}Leeren Sie das Feld{03}{03}Alt{03}{03}{02}\n"
          "expect FUNK{02}EINGABE{02}<leer>{02}\n"
          "send FUNK{02}EINGABE{02}Name{03}Abbrechen{03}{03}{03}{03}{02}\n"
          "expect FUNK{02}EINGABE{02}CANCEL{02}\n"
          // A status with no answer: the status box.
          "send FUNK{02}STATUS{02}Bitte warten{03}{02}\n"
          "send *{02}0{02}\n"_s +
          idle(4) +
          u"expect-prefix *{02}\n"
          "send FUNK{02}STATUS{02}{03}{02}\n"
          "send *{02}0{02}\n"_s +
          idle(4));

    const QString window = placeWindow();
    ASSERT_FALSE(window.isEmpty()) << noWindow();

    ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 1)) << transcript();
    QThread::msleep(800);
    // The server focused the field; the user replaces its text.
    keys(window, {u"ctrl+a"_s});
    type(window, u"Schulz"_s);
    keys(window, {u"Return"_s});

    ASSERT_TRUE(waitForSent(meldung, 1)) << transcript();
    QThread::msleep(800);
    const QImage boxShot = screenshot(window);
    boxShot.save(QDir::tempPath() + u"/boxes_e2e_meldung.png"_s);
    // The window below is dimmed by the box's overlay: no pure white is left outside
    // the frame.
    EXPECT_NE(boxShot.pixelColor(5, 700), QColor(255, 255, 255));
    keys(window, {u"Escape"_s});
    QThread::msleep(800);
    EXPECT_TRUE(received(u"FUNK{02}MELDUNG{02}"_s).isEmpty()) << transcript();
    keys(window, {u"n"_s});

    ASSERT_TRUE(waitForSent(meldung, 2)) << transcript();
    QThread::msleep(800);
    keys(window, {u"Return"_s});

    ASSERT_TRUE(waitForSent(meldung, 3)) << transcript();
    QThread::msleep(800);
    keys(window, {u"1"_s});

    ASSERT_TRUE(waitForSent(meldung, 4)) << transcript();
    QElapsedTimer countdown;
    countdown.start();
    ASSERT_TRUE(waitFor(u"FUNK{02}MELDUNG{02}TIMEOUT{02}"_s, 1, 20000)) << transcript();
    EXPECT_GT(countdown.elapsed(), 3500);
    EXPECT_LT(countdown.elapsed(), 9000);

    ASSERT_TRUE(waitForSent(eingabe, 1)) << transcript();
    QThread::msleep(800);
    type(window, u"Müller"_s);
    keys(window, {u"Return"_s});

    ASSERT_TRUE(waitForSent(eingabe, 2)) << transcript();
    QThread::msleep(800);
    keys(window, {u"ctrl+a"_s, u"BackSpace"_s, u"Return"_s});

    ASSERT_TRUE(waitForSent(eingabe, 3)) << transcript();
    QThread::msleep(800);
    keys(window, {u"Escape"_s});

    // The status box over the window while the status lasts.
    ASSERT_TRUE(waitForSent(u"STATUS{02}Bitte warten"_s, 1)) << transcript();
    QThread::msleep(1000);
    const QImage statusShot = screenshot(window);
    statusShot.save(QDir::tempPath() + u"/boxes_e2e_status.png"_s);
    // The box's frame runs from its fill to the style's gradient end.
    EXPECT_TRUE(boxOf(statusShot, QColor(250, 250, 250), 3)) << transcript();
    EXPECT_NE(statusShot.pixelColor(5, 700), QColor(255, 255, 255));

    // The status gone, the field that had the focus has it again: the style's focus fill.
    ASSERT_TRUE(waitForSent(u"STATUS{02}{03}"_s, 2)) << transcript();
    QThread::msleep(1000);
    const QImage after = screenshot(window);
    after.save(QDir::tempPath() + u"/boxes_e2e_after.png"_s);
    EXPECT_TRUE(boxOf(after, QColor(201, 245, 241), 3));

    ASSERT_TRUE(FServer.WaitForEvent(u"scenario-done"_s, 60000)) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

} // namespace

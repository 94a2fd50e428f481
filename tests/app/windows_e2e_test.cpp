// The real pelmora program on a virtual X server against vantor-demo with a script: the
// server builds, shows, changes and deletes windows; the replies are checked by the
// script, what the user sees by screenshot pixels against the style colours.

#include "tests/app/clientonx.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace clientonx;

class WindowsEndToEndTest : public ClientOnXTest {};

TEST_F(WindowsEndToEndTest, TheServerBuildsShowsChangesAndDeletesWindows)
{
    // Descriptions are field lists with {04} as their separator, property lists {06}.
    const QString batch = u"W1{04}TITEL{04}t{04}Fenster-Test{04}{03}"
                          "W1{04}TEXT{04}a{04}Links{04}{03}"
                          "W1{04}BUTTON{04}b{04}IP_32_HELP{04}Rechts{04}BADGE=3{04}{03}"
                          "W1{04}BILD{04}c{04}IP_32_LIST{04}{04}{03}"
                          "W1{04}SWITCH{04}s{04}Schalter{04}{04}{04}{04}{04}J{04}{03}"
                          "W1{04}GRUPPE{04}g{04}{03}"
                          "W1{04}TEXT_FELD{04}f{04}Feld{04}{03}"_s;
    start(u"expect INIT{02}pelmora{02}\n"
          "settings\n"
          "send FUNK{02}FENSTER_ERSTELLEN{02}W1{03}Test{03}{03}{02}\n"
          "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_ERSTELLEN{02}W1{03}Nochmal{03}{03}{02}\n"
          "expect FUNK{02}FENSTER_ERSTELLEN{02}FEHLER:Fenster'W1' existiert bereits!{02}\n"
          "send FUNK{02}FENSTER_ANZEIGEN{02}W9{03}{02}\n"
          "expect FUNK{02}FENSTER_ANZEIGEN{02}FEHLER:Fenster 'W9' existiert nicht!{02}\n"
          "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"_s +
          batch +
          u"{02}\n"
          "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}X{04}TEXT{04}a{04}{03}{02}\n"
          "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}Beim Erstellen folgender Objekte traten Fehler "
          "auf:{8A}FEHLER:Fenster 'X' nicht vorhanden!{8A}{02}\n"
          "send FUNK{02}STATUS{02}{03}{02}\n"
          "send FUNK{02}FENSTER_ANZEIGEN{02}W1{03}{02}\n"
          "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
          "send FUNK{02}OBJEKT_AENDERN{02}W1{03}b{03}BACKFARBE{05}200 0 0{06}BADGE{05}12{06}{03}{02}\n"
          "expect FUNK{02}OBJEKT_AENDERN{02}OK{02}\n"
          "send FUNK{02}OBJEKT_AENDERN{02}W1{03}a{03}INHALT{05}Geändert{06}TEXTFARBE{05}0 0 255{06}{03}{02}\n"
          "expect FUNK{02}OBJEKT_AENDERN{02}OK{02}\n"
          "send FUNK{02}OBJEKT_GET_INHALT{02}W1{03}zz{03}{02}\n"
          "expect FUNK{02}OBJEKT_GET_INHALT{02}!FEHLER!{03}Objekt zz nicht vorhanden!{02}\n"
          "send FUNK{02}OBJEKT_GET_INHALT{02}W1{03}b{03}{02}\n"
          "expect FUNK{02}OBJEKT_GET_INHALT{02}!FEHLER!{03}'Objekt_Get_Inhalt' für die Klasse 'ZQ_Button' nicht "
          "definiert o. fehlgeschlagen!{02}\n"
          "send FUNK{02}FENSTER_ERSTELLEN{02}W2{03}Zwei{03}{03}{02}\n"
          "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_LOESCHEN{02}W2{03}{02}\n"
          "expect FUNK{02}FENSTER_LOESCHEN{02}OK{02}\n"
          "send FUNK{02}GET_SETTINGS{02}RESIZE_INFOS{03}{02}\n"
          "expect-prefix FUNK{02}GET_SETTINGS{02}\n"
          "send *{02}0{02}\n"
          // Time for the test to make the window wider.
          "wait 4000\n"
          "expect-prefix *{02}\n"
          "send FUNK{02}GET_SETTINGS{02}RESIZE_INFOS{03}{02}\n"
          "expect-prefix FUNK{02}GET_SETTINGS{02}\n"
          "send *{02}0{02}\n"_s);

    const QString window = placeWindow(false);
    ASSERT_FALSE(window.isEmpty()) << noWindow();

    // The first size announcement: two objects per row at 1024.
    QElapsedTimer timer;
    timer.start();
    while (received(u"Obj_Pro_Zeile="_s).isEmpty() && timer.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_FALSE(received(u"Obj_Pro_Zeile=2{8A}"_s).isEmpty()) << transcript();
    // Let the changes reach the screen before looking.
    QThread::msleep(1500);
    const QImage shot = screenshot(window);
    ASSERT_FALSE(shot.isNull());
    // Kept for a look when something below fails.
    shot.save(QDir::tempPath() + u"/windows_e2e_last.png"_s);

    // The changed button: its own fill at the top of the style's gradient, 350 wide less
    // its border, in the right half of a centred pair.
    const std::optional<QRect> red = boxOf(shot, QColor(200, 0, 0), 8);
    ASSERT_TRUE(red) << transcript();
    // The pair is 705 wide in 1024: from 159.5, the right one from 514.5 to 864.5 (its
    // left end lies under the badge and the picture).
    EXPECT_NEAR(red->right(), 863, 3);
    EXPECT_GT(red->left(), 512);
    EXPECT_GT(red->width(), 280);
    // Its badge: the style's red with "9+".
    EXPECT_TRUE(boxOf(shot, QColor(220, 20, 20)));
    // The title row in the style's grey, nearly the whole width.
    const std::optional<QRect> grey = boxOf(shot, QColor(100, 100, 100));
    ASSERT_TRUE(grey);
    EXPECT_GT(grey->width(), 900);
    // The changed text in blue.
    EXPECT_TRUE(boxOf(shot, QColor(0, 0, 255)));

    // Wider than 1080: three objects per row, announced again.
    run(u"xdotool"_s, {u"windowsize"_s, u"--sync"_s, window, u"1300"_s, u"768"_s}, FDisplay);
    ASSERT_TRUE(FServer.WaitForEvent(u"scenario-done"_s, 60000)) << transcript();
    EXPECT_FALSE(received(u"Obj_Pro_Zeile=3{8A}"_s).isEmpty()) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(WindowsEndToEndTest, SwitchingWindowsKeepsScrollPositionAndFocus)
{
    // A long window A with a button the server focuses, and a short window B.
    QString longBatch;
    for (int i = 0; i < 40; ++i) {
        longBatch += u"A{04}TEXT{04}t"_s + QString::number(i) + u"{04}Zeile "_s + QString::number(i) +
                     u"{04}{04}{04}{04}{04}TEXT_BREIT{04}{03}"_s;
        if (i == 12)
            longBatch += u"A{04}BUTTON{04}k{04}{04}Weiter{04}TAB{04}{03}"_s;
    }
    start(u"expect INIT{02}pelmora{02}\n"
          "settings\n"
          "send FUNK{02}FENSTER_ERSTELLEN{02}A{03}Lang{03}{03}{02}\n"
          "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_ERSTELLEN{02}B{03}Kurz{03}{03}{02}\n"
          "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"_s +
          longBatch +
          u"{02}\n"
          "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}OK{02}\n"
          "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}B{04}TITEL{04}t{04}Zweites Fenster{04}{03}{02}\n"
          "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}OK{02}\n"
          // The start screen gives way once the status is cleared.
          "send FUNK{02}STATUS{02}{03}{02}\n"
          "send FUNK{02}FENSTER_ANZEIGEN{02}A{03}{02}\n"
          "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
          "send FUNK{02}OBJEKT_SET_FOKUS{02}A{03}k{03}{02}\n"
          "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
          "send *{02}0{02}\n"_s +
          // Time for the test to scroll window A.
          idle(8) +
          u"expect-prefix *{02}\n"
          "send FUNK{02}FENSTER_ANZEIGEN{02}B{03}{02}\n"
          "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
          "send *{02}0{02}\n"_s +
          idle(3) +
          u"expect-prefix *{02}\n"
          "send FUNK{02}FENSTER_ANZEIGEN{02}A{03}{02}\n"
          "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
          "send *{02}0{02}\n"_s +
          // The session stays while the test looks.
          idle(4));

    const QString window = placeWindow();
    ASSERT_FALSE(window.isEmpty()) << noWindow();
    // The focused button's fill in the built-in style.
    const QColor focused(201, 245, 241);

    ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 1)) << transcript();
    QThread::msleep(1000);
    const QImage beforeShot = screenshot(window);
    beforeShot.save(QDir::tempPath() + u"/windows_e2e_switch_before.png"_s);
    const std::optional<QRect> before = boxOf(beforeShot, focused, 4);
    ASSERT_TRUE(before) << transcript();

    // The wheel over the window scrolls it; the button moves up and stays in view.
    run(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"500"_s, u"500"_s}, FDisplay);
    for (int i = 0; i < 2; ++i)
        run(u"xdotool"_s, {u"click"_s, u"5"_s}, FDisplay);
    QThread::msleep(1000);
    const QImage scrolledShot = screenshot(window);
    scrolledShot.save(QDir::tempPath() + u"/windows_e2e_switch_scrolled.png"_s);
    const std::optional<QRect> scrolled = boxOf(scrolledShot, focused, 4);
    ASSERT_TRUE(scrolled);
    EXPECT_LT(scrolled->top(), before->top() - 20);

    // Window B shows no focused button.
    ASSERT_TRUE(waitFor(u"FENSTER_ANZEIGEN{02}OK"_s, 2)) << transcript();
    QThread::msleep(1000);
    EXPECT_FALSE(boxOf(screenshot(window), focused, 4));

    // Back to A: the same scroll position, the button focused again.
    ASSERT_TRUE(waitFor(u"FENSTER_ANZEIGEN{02}OK"_s, 3)) << transcript();
    QThread::msleep(1000);
    const QImage backShot = screenshot(window);
    backShot.save(QDir::tempPath() + u"/windows_e2e_switch_back.png"_s);
    const std::optional<QRect> back = boxOf(backShot, focused, 4);
    ASSERT_TRUE(back) << transcript();
    EXPECT_NEAR(back->top(), scrolled->top(), 1);
    EXPECT_NEAR(back->left(), scrolled->left(), 1);
    ASSERT_TRUE(FServer.WaitForEvent(u"scenario-done"_s, 60000)) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

} // namespace

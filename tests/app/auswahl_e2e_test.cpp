// The real pelmora program on a virtual X server against vantor-demo with a script:
// selection lists asked by the server and picked with the keyboard, a query display's
// popup, and a search the server answers.

#include "tests/app/clientonx.h"

#include <QDirIterator>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace clientonx;

const QString kObst = u"a{9C}Apfel{9B}b{9C}Banane{9B}"_s;
// The marked row's fill.
const QColor kMarked(201, 245, 241);

// Window W1: a button b1, a selection k in query display and a selection s in list
// display whose search goes to the server; shown with the object named focused.
QString windowWithSelections(const QString& focused)
{
    return windowSession(u"Auswahl"_s,
                         u"W1{04}BUTTON{04}b1{04}{04}Fragen{04}TAB{04}{03}"
                         "W1{04}AUSWAHL{04}k{04}{04}"_s +
                             kObst +
                             u"{04}QUERY_TEXT=Obst wählen;{04}{03}"
                             "W1{04}AUSWAHL{04}s{04}{04}{04}ART=LISTE;SEARCHLIST;{04}{03}"_s,
                         focused);
}

class AuswahlEndToEndTest : public ClientOnXTest {
protected:
    bool marked() { return boxOf(screenshot(u"root"_s), kMarked, 3).has_value(); }
    // The client's debug log the script started (UTF-16 with its byte order mark).
    QString debugLog(const QString& name) const
    {
        QDirIterator it(FHome.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return {};
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }
};

TEST_F(AuswahlEndToEndTest, TheServersListIsFilteredAsTypedAndAnsweredWithTheKeyboard)
{
    start(windowWithSelections(u"b1"_s) +
          // The button asks for a fruit with "Banane" marked; then for another, cancelled.
          u"expect OC{02}W1_b1{02}{02}\n"
          "send FUNK{02}AUSWAHL{02}Obst{03}"_s +
          kObst +
          u"{03}b{03}{03}{03}{02}\n"
          "expect FUNK{02}AUSWAHL{02}a{02}\n"
          "send FUNK{02}AUSWAHL{02}Noch eins{03}"_s +
          kObst +
          u"{03}{03}{03}CANCEL_TEXT=Zurück{03}{02}\n"
          "expect FUNK{02}AUSWAHL{02}CANCEL{02}\n"
          "send *{02}0{02}\n"_s +
          idle(4));
    ASSERT_TRUE(showFocusedWindow()) << noWindow();
    keys(window, {u"Return"_s});
    ASSERT_TRUE(waitForSent(u"AUSWAHL{02}Obst"_s, 1)) << transcript();
    // "Banane" is marked in the box that opened.
    QElapsedTimer timer;
    timer.start();
    while (!marked() && timer.elapsed() < 10000)
        QThread::msleep(100);
    ASSERT_TRUE(marked()) << "no marked row in the box";
    // The search field has the keys: "ap" leaves "Apfel", Return goes into the list and
    // marks it, Return again answers it.
    type(window, u"ap"_s);
    QThread::msleep(300);
    keys(window, {u"Return"_s, u"Return"_s});
    ASSERT_TRUE(waitFor(u"FUNK{02}AUSWAHL{02}a{02}"_s, 1, 20000)) << transcript();
    ASSERT_TRUE(waitForSent(u"AUSWAHL{02}Noch eins"_s, 1)) << transcript();
    QThread::msleep(800);
    keys(window, {u"Escape"_s});
    ASSERT_TRUE(waitFor(u"FUNK{02}AUSWAHL{02}CANCEL{02}"_s, 1, 20000)) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(AuswahlEndToEndTest, AQueryDisplayOpensItsPopupAndTheChoiceArrivesAsAnEvent)
{
    start(windowWithSelections(u"k"_s) +
          u"expect OC{02}W1_k{02}a{02}{02}\n"
          "send *{02}0{02}\n"_s +
          idle(4));
    ASSERT_TRUE(showFocusedWindow()) << noWindow();
    keys(window, {u"Return"_s});
    QElapsedTimer timer;
    timer.start();
    // The popup's search field has the focus; Down goes into the list, Return chooses.
    QThread::msleep(1000);
    keys(window, {u"Down"_s});
    while (!marked() && timer.elapsed() < 10000)
        QThread::msleep(100);
    keys(window, {u"Return"_s});
    ASSERT_TRUE(waitFor(u"OC{02}W1_k{02}a{02}{02}"_s, 1, 20000)) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(AuswahlEndToEndTest, TheServerSearchGoesOnceAfterTheLastKeyAndItsRowsShow)
{
    start(windowWithSelections(u"s"_s) +
          u"expect OC{02}**ACSEARCH**{02}W1_s{03}ban{02}{02}\n"
          "send FUNK{02}OBJEKT_AENDERN{02}W1{03}s{03}AC_WERTE{05}b{9C}Banane{9B}{06}{03}{02}\n"
          "expect FUNK{02}OBJEKT_AENDERN{02}OK{02}\n"
          "send *{02}0{02}\n"_s +
          idle(6));
    ASSERT_TRUE(showFocusedWindow()) << noWindow();
    const QImage before = screenshot(u"root"_s);
    type(window, u"ban"_s);
    ASSERT_TRUE(waitFor(u"**ACSEARCH**"_s, 1, 20000)) << transcript();
    ASSERT_TRUE(waitFor(u"OBJEKT_AENDERN{02}OK"_s, 1, 20000)) << transcript();
    EXPECT_EQ(settledCount(u"**ACSEARCH**"_s), 1) << transcript();
    // The row the server found shows in the list's first fill.
    const std::optional<QRect> row = boxOf(screenshot(u"root"_s), QColor(255, 255, 220), 2);
    EXPECT_TRUE(row) << "no row after the server's answer";
    EXPECT_FALSE(boxOf(before, QColor(255, 255, 220), 2)) << "rows before any search";
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

TEST_F(AuswahlEndToEndTest, ALongListShowsTheLoadingStatusBeforeItsBox)
{
    QString longList;
    for (int i = 0; i < 600; ++i)
        longList += u"k"_s + QString::number(i) + u"{9C}Eintrag "_s + QString::number(i) + u"{9B}"_s;
    start(windowWithSelections(u"b1"_s) +
          // The client writes its status lines to a debug log the test reads afterwards.
          u"expect OC{02}W1_b1{02}{02}\n"
          "send FUNK{02}DEBUG{02}START{03}status.zqlog{03}STATUS;{03}{02}\n"
          "expect-prefix FUNK{02}DEBUG{02}\n"
          "send FUNK{02}AUSWAHL{02}Lang{03}"_s +
          longList +
          u"{03}{03}{03}{03}{02}\n"
          "expect FUNK{02}AUSWAHL{02}CANCEL{02}\n"
          "send *{02}0{02}\n"_s +
          idle(4));
    ASSERT_TRUE(showFocusedWindow()) << noWindow();
    keys(window, {u"Return"_s});
    ASSERT_TRUE(waitForSent(u"AUSWAHL{02}Lang"_s, 1)) << transcript();
    QThread::msleep(1500);
    keys(window, {u"Escape"_s});
    ASSERT_TRUE(waitFor(u"FUNK{02}AUSWAHL{02}CANCEL{02}"_s, 1, 20000)) << transcript();
    const QString log = debugLog(u"status.zqlog"_s);
    ASSERT_FALSE(log.isEmpty()) << "no debug log";
    // The loading status was set, and taken away once the box showed.
    const qsizetype loading = log.indexOf(u">> (Action: |False)Auswahlliste wird geladen..."_s);
    EXPECT_GE(loading, 0) << log.toStdString();
    const QRegularExpression cleared(uR"(>> \(Action: \|False\)[ \t]*\r?\n)"_s);
    EXPECT_TRUE(cleared.match(log, std::max<qsizetype>(loading, 0)).hasMatch()) << log.toStdString();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

} // namespace

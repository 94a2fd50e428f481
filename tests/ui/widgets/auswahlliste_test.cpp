/*
 * Tests TListView_Wrapper on its own, with a QLineEdit above it standing in as its search box.
 * Callbacks record chosen keys and leave directions, and FSearchShown decides whether the list may
 * move focus into the search box. Data goes in through Quelle()->SetDaten(ZQAuswahl_Parse(...)),
 * and rows are counted through Filter(), so row numbers are those shown. Keys go straight to the
 * list and mouse events to its viewport with QApplication::sendEvent. The checks cover marking
 * over headers, choosing by Enter, Space and click, leaving the list, search filtering,
 * incremental updates, row heights and fill colours.
 */
#include "ui/widgets/auswahlliste.h"

#include "protocol/wire.h"
#include "tests/support/builtinstyles.h"
#include "tests/support/qtprint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QChar E = wire::ListEntrySep;
const QChar K = wire::ListKeySep;

class AuswahlListeTest : public BuiltInStyleTest {
protected:
    void SetUp() override
    {
        BuiltInStyleTest::SetUp();
        auto* layout = new QVBoxLayout(&FHost);
        // No margins, so the list's rows start at the host's edge.
        layout->setContentsMargins(0, 0, 0, 0);
        FSearch = new QLineEdit(&FHost);
        FList = new TListView_Wrapper(&FHost);
        layout->addWidget(FSearch);
        layout->addWidget(FList);
        FList->SearchBox = FSearch;
        // Asked on each use, so a test can switch FSearchShown between keys.
        FList->SearchBoxShown = [this] { return FSearchShown; };
        FList->FOnItemSelected = [this](const QString& key) { FChosen.append(key); };
        // forwards is true when Tab runs past the last row and false when Backtab runs past the
        // first.
        FList->OnLeave = [this](bool forwards) { FLeft.append(forwards); };
        FHost.resize(300, 400);
        FHost.show();
        // The focus checks below need the host to be the active window.
        QApplication::setActiveWindow(&FHost);
    }

    void load(const QString& data)
    {
        FList->Quelle()->SetDaten(ZQAuswahl_Parse(data));
        // Lets the list lay out its rows before visualRect or row heights are read.
        QApplication::processEvents();
    }
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(type, k, mods);
        // Sent to the list itself, whatever has the focus.
        QApplication::sendEvent(FList, &event);
    }
    // A key as the user gives it: down, then up.
    void tap(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The list acts on key releases only after their press, as the test of a lone release
        // shows, so both are sent.
        key(QEvent::KeyPress, k, mods);
        key(QEvent::KeyRelease, k, mods);
    }
    void mouse(QEvent::Type type, QPoint at)
    {
        // A release reports no button held, as Qt does; press and move report the left button
        // held.
        QMouseEvent event(type, at, FList->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FList->viewport(), &event);
    }
    // The row counts in the filter model, i.e. among the rows shown.
    QPoint centreOf(int row) const { return FList->visualRect(FList->Filter()->index(row, 0)).center(); }

    QWidget FHost;
    QLineEdit* FSearch = nullptr;
    TListView_Wrapper* FList = nullptr;
    bool FSearchShown = true;
    QStringList FChosen;
    QList<bool> FLeft;
};

// Rows: 0 header "Obst", 1 a, 2 b, 3 header "Gemüse", 4 c; the tests below use these numbers.
const QString kObst = u"*AC_HEADER*"_s + K + u"Obst"_s + E + u"a"_s + K + u"Apfel"_s + E + u"b"_s + K + u"Banane"_s +
                      E + u"*AC_HEADER*"_s + K + u"Gemüse"_s + E + u"c"_s + K + u"Karotte"_s + E;

TEST_F(AuswahlListeTest, TheMarkMovesOverHeadersWithoutChoosingAndEnterOrSpaceChooses)
{
    load(kObst);
    // Row 0 is a header, so row 1 is the first that can be chosen.
    EXPECT_EQ(FList->ErsteWaehlbare(), 1);
    FList->setFocus();
    tap(Qt::Key_Down); // nothing marked: the first row that can be chosen
    EXPECT_EQ(FList->Markiert(), 1);
    tap(Qt::Key_Down);
    tap(Qt::Key_Down); // over the header "Gemüse"
    // From 2, one Down skips header row 3 and lands on 4.
    EXPECT_EQ(FList->Markiert(), 4);
    tap(Qt::Key_Down); // the last row stays
    EXPECT_EQ(FList->Markiert(), 4);
    tap(Qt::Key_Home);
    EXPECT_EQ(FList->Markiert(), 1);
    EXPECT_TRUE(FChosen.isEmpty());
    tap(Qt::Key_Return);
    tap(Qt::Key_Space);
    // Return and Space each chose the marked row once; moving the mark chose nothing.
    EXPECT_EQ(FChosen, (QStringList{u"a"_s, u"a"_s}));
    // A header cannot be marked.
    FList->Markiere(0);
    // Marking a header clears the mark rather than keeping the old one.
    EXPECT_EQ(FList->Markiert(), -1);
}

TEST_F(AuswahlListeTest, UpAtTheFirstRowUnderAHeaderGoesIntoTheSearchFieldWhenItShows)
{
    load(kObst);
    for (const int k : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_F1}) {
        SCOPED_TRACE(k);
        FList->setFocus();
        // F1 is tried from row 4, the first row under "Gemüse"; the other keys are tried from row
        // 1.
        FList->Markiere(k == Qt::Key_F1 ? 4 : 1);
        tap(k);
        EXPECT_TRUE(FSearch->hasFocus());
        EXPECT_EQ(FList->Markiert(), -1);
    }
    // Without the search field the row stays marked.
    FSearchShown = false;
    FList->setFocus();
    FList->Markiere(1);
    tap(Qt::Key_Up);
    EXPECT_TRUE(FList->hasFocus());
    EXPECT_EQ(FList->Markiert(), 1);
}

TEST_F(AuswahlListeTest, TabWalksTheRowsAndLeavesTheListAtItsEnds)
{
    load(kObst);
    FList->setFocus();
    FList->Markiere(2);
    tap(Qt::Key_Tab);
    // Tab skips header row 3 as Down does.
    EXPECT_EQ(FList->Markiert(), 4);
    tap(Qt::Key_Tab);
    // Tab on the last row leaves forwards, without choosing.
    EXPECT_EQ(FLeft, QList<bool>{true});
    FList->Markiere(1);
    tap(Qt::Key_Backtab, Qt::ShiftModifier);
    // Backtab on the first row goes to the shown search field, not out of the list.
    EXPECT_TRUE(FSearch->hasFocus());
    FSearchShown = false;
    FList->setFocus();
    FList->Markiere(1);
    tap(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FLeft, (QList<bool>{true, false}));
    EXPECT_TRUE(FChosen.isEmpty());
}

TEST_F(AuswahlListeTest, AListOfHeadersAloneOffersNothingToChoose)
{
    load(u"*AC_HEADER*"_s + K + u"Obst"_s + E + u"*AC_HEADER*"_s + K + u"Gemüse"_s + E);
    // -1 means no row can be chosen; Down, End and Return then mark and choose nothing.
    EXPECT_EQ(FList->ErsteWaehlbare(), -1);
    FList->setFocus();
    for (const int k : {int(Qt::Key_Down), int(Qt::Key_End), int(Qt::Key_Return)})
        tap(k);
    EXPECT_EQ(FList->Markiert(), -1);
    EXPECT_TRUE(FChosen.isEmpty());
}

TEST_F(AuswahlListeTest, AKeyReleasedWithoutItsPressInTheListDoesNothing)
{
    load(kObst);
    // The Tab or Enter that brought the focus here ends in the list.
    for (const int k : {int(Qt::Key_Tab), int(Qt::Key_Backtab), int(Qt::Key_Return), int(Qt::Key_Space)}) {
        SCOPED_TRACE(k);
        FSearchShown = false;
        FList->setFocus();
        FList->Markiere(1);
        // The press went elsewhere, so the release alone must neither move, leave nor choose.
        key(QEvent::KeyRelease, k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(FList->Markiert(), 1);
        EXPECT_TRUE(FLeft.isEmpty());
        EXPECT_TRUE(FChosen.isEmpty());
    }
}

TEST_F(AuswahlListeTest, AClickChoosesTheRowPressedAndReleasedOnButADragDoesNot)
{
    load(kObst);
    mouse(QEvent::MouseButtonPress, centreOf(2));
    mouse(QEvent::MouseButtonRelease, centreOf(2));
    // Press and release on row 2 choose its key "b".
    EXPECT_EQ(FChosen, QStringList{u"b"_s});
    // Pressed on one row, let go on another: only marked.
    mouse(QEvent::MouseButtonPress, centreOf(1));
    mouse(QEvent::MouseMove, centreOf(4));
    mouse(QEvent::MouseButtonRelease, centreOf(4));
    EXPECT_EQ(FChosen, QStringList{u"b"_s});
    // A drag marks the row pressed on, 1, not the row released on.
    EXPECT_EQ(FList->Markiert(), 1);
    // A header takes no click.
    mouse(QEvent::MouseButtonPress, centreOf(0));
    mouse(QEvent::MouseButtonRelease, centreOf(0));
    EXPECT_EQ(FChosen, QStringList{u"b"_s});
}

TEST_F(AuswahlListeTest, TheSearchFiltersRowsAndUpdatesRedrawOrAddRows)
{
    load(u"Banana apple pie"_s + E + u"Apple"_s + E + u"Banana"_s + E);
    // Every word must match, case aside and in any order: only "Banana apple pie" holds both "ban"
    // and "app".
    FList->Filter()->SetSuche(u"ban app"_s);
    ASSERT_EQ(FList->Filter()->rowCount(), 1);
    EXPECT_EQ(FList->KeyOf(0), u"Banana apple pie"_s);
    FList->Filter()->SetSuche(QString());
    EXPECT_EQ(FList->Filter()->rowCount(), 3);

    load(kObst);
    // Update changes the text of the known key b in place and adds the new key d at the end: 5
    // rows + 1 = 6.
    FList->Quelle()->Update(u"b"_s + K + u"Birne"_s + E + u"d"_s + K + u"Dattel"_s + E);
    ASSERT_EQ(FList->Filter()->rowCount(), 6);
    EXPECT_EQ(FList->Quelle()->Eintrag(2).text, u"Birne"_s);
    EXPECT_EQ(FList->KeyOf(5), u"d"_s);
    FList->Filter()->SetSuche(u"birne"_s);
    EXPECT_EQ(FList->Filter()->rowCount(), 1);
}

TEST_F(AuswahlListeTest, RowsAreAsHighAsTheirWrappedTextAndPaintTheirFills)
{
    // The second text is 81 characters with a single space, so it wraps onto a second line in 300
    // pixels.
    load(u"a"_s + K + u"Kurz"_s + E + u"b"_s + K + QString(40, u'W') + u" "_s + QString(40, u'W') + E);
    const int one = FList->visualRect(FList->Filter()->index(0, 0)).height();
    const int two = FList->visualRect(FList->Filter()->index(1, 0)).height();
    const QFont font = [&] {
        QFont f = FList->font();
        f.setPixelSize(12);
        return f;
    }();
    // A one-line row is the height of a 12-pixel font plus 8.
    EXPECT_EQ(one, QFontMetrics(font).height() + 8);
    EXPECT_GT(two, one);
    // ZeilenHoehe sums the rows' heights.
    EXPECT_EQ(FList->ZeilenHoehe(), one + two);

    const ZQAuswahlFarben farben;
    FList->Markiere(1);
    QApplication::processEvents();
    const QImage shot = FList->viewport()->grab().toImage();
    // x = 1 in the middle of unmarked row 0 shows the fill; two pixels into marked row 1 shows the
    // marked colour.
    EXPECT_EQ(QColor(shot.pixel(1, one / 2)), farben.fill);
    EXPECT_EQ(QColor(shot.pixel(1, one + 2)), farben.marked);
}

} // namespace

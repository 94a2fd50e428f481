/*
 * Drives a window named W through the server's commands via call(), builds element groups, grids
 * and grid boxes from '|'-joined descriptions, and then checks the widgets that result. The checks
 * cover cell positions from column percentages, joined columns, row heights, error reports for
 * faulty descriptions, and how a GRID with fixed rows or columns splits into corner, top, left and
 * body parts that scroll together. They also cover splitters, fill colours, folding and tab order.
 * SetUp creates the window and records change events in FEvents. build sends the descriptions,
 * shows the window and calls settle, so each measurement is taken after pending changes and events
 * have run.
 */
#include "ui/widgets/gridfixed.h"

#include "protocol/wire.h"
#include "tests/support/objctrlfixture.h"
#include "ui/model/layout.h"
#include "ui/widgets/objctrl.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one description from its entries through wire::JoinFields, with '|' as the separator;
// every command and description in these tests is made this way.
QString fields(const QStringList& items)
{
    return wire::JoinFields(items, u'|');
}

// A TEXT description for window W; the test later finds the object as "W_" plus the name, e.g. "a"
// becomes "W_a".
QString text(const QString& name, const QString& value)
{
    return fields({u"W"_s, u"TEXT"_s, name, value});
}

// Tables built by the server's commands in a window of 1024 by 700.
class GridTest : public ObjCtrlFixture {
protected:
    // The callback is registered before the window exists, so FEvents also gets events from
    // building. Tests that expect none check that it stays empty.
    void SetUp() override
    {
        ObjCtrlFixture::SetUp();
        ZQ_SetChangeEventCallback([this](QObject*, const QString& data) { FEvents.append(data); });
        // ASSERT_EQ in SetUp stops the test when the window cannot be created, so no test runs
        // against a missing W.
        ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"Tabellen"_s, QString()}), u"OK"_s);
    }
    void TearDown() override
    {
        // Cleared before the fixture's own teardown, so the lambda that captures this is no longer
        // set once the fixture goes away.
        ZQ_SetChangeEventCallback({});
        ObjCtrlFixture::TearDown();
    }

    // Creates and shows; every object must be made.
    void build(const QStringList& descriptions)
    {
        // ASSERT_* in a void helper returns only from build and not from the calling test, which
        // then goes on with whatever was created.
        ASSERT_EQ(call(u"FENSTER_OBJEKTE_ERSTELLEN"_s, descriptions), u"OK"_s);
        ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
        settle();
    }
    // Applies pending changes and processes events in turn, because either step can queue work for
    // the other; three rounds run before sizes and positions are read.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            ZQ_ApplyPendingChanges();
            QApplication::processEvents();
        }
    }
    // The cell a control sits in.
    static CZQContentGridZelle* cellOf(QWidget* control) { return ZQ_GridZelleVon(control); }
    // x of a widget in the grid's coordinates.
    static int xIn(QWidget* w, QWidget* grid) { return w->mapTo(grid, QPoint(0, 0)).x(); }

    // Data of each change event in arrival order, filled by the callback set in SetUp.
    QStringList FEvents;
};

// Three columns with "50;" given for the first only: the other 50 % are split evenly, giving {50,
// 25, 25}, so b starts at half and c at three quarters of the layout width.
TEST_F(GridTest, ElementGroupPlacesItsCellsAtTheColumnPercentagesWithBorders)
{
    build({
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"eg"_s, u"3"_s, u"50;"_s, u"BORDER;MAXBREITE;"_s}),
        text(u"a"_s, u"Eins"_s),
        text(u"b"_s, u"Zwei"_s),
        text(u"c"_s, u"Drei"_s),
        fields({u"W"_s, u"GRID_ENDE"_s, u"e"_s}),
        text(u"after"_s, u"Danach"_s),
    });
    auto* group = object<ZQ_ElGruppe>(u"W_eg"_s);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->ZQ_ClassName(), u"ZQ_ElGruppe"_s);
    // The remaining 50 % shared by the two unnamed columns gives 25 each.
    EXPECT_EQ(group->SpaltenBreiten(), (QList<double>{50, 25, 25}));
    auto* a = object<CZQText>(u"W_a"_s);
    auto* b = object<CZQText>(u"W_b"_s);
    auto* c = object<CZQText>(u"W_c"_s);
    ASSERT_TRUE(a && b && c);
    const double w = group->LayoutBreite();
    // MAXBREITE stretches the group across most of the 1024-wide window, so its layout width
    // exceeds 700.
    EXPECT_GT(w, 700);
    EXPECT_NEAR(xIn(cellOf(b), group), w * 0.5, 1);
    EXPECT_NEAR(xIn(cellOf(c), group), w * 0.75, 1);
    // Cell names follow "<group>_cell_r<row>c<column>", counting from 1.
    EXPECT_EQ(cellOf(a)->objectName(), u"W_eg_cell_r1c1"_s);
    // The end closed the group: the next text is the window's again.
    EXPECT_FALSE(group->isAncestorOf(object<QWidget>(u"W_after"_s)));
    // The cells draw black borders: the first pixel column of the second cell.
    const QImage image = group->grab().toImage();
    // y is the middle of b's cell in group coordinates, so the sampled pixels lie inside the
    // cell's height and away from any top or bottom border.
    const int y = cellOf(b)->mapTo(group, QPoint(0, cellOf(b)->height() / 2)).y();
    EXPECT_EQ(QColor(image.pixel(xIn(cellOf(b), group), y)), QColor(Qt::black));
    // Three pixels further right is inside the cell, not on its border, so it must not be black.
    EXPECT_NE(QColor(image.pixel(xIn(cellOf(b), group) + 3, y)), QColor(Qt::black));
    EXPECT_TRUE(reports().isEmpty());
}

// "x;Join;Join;y;" makes columns 1 to 3 of row 1 one cell, so four columns take only two controls
// and the next two go to a new row.
TEST_F(GridTest, JoinedColumnsMakeOneCellAndRowsGrowWithTheirTallestCell)
{
    build({
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"eg"_s, u"4"_s, QString(), u"MAXBREITE;"_s}),
        fields({u"W"_s, u"GRID_ZEILE_DEF"_s, u"d"_s, u"x;Join;Join;y;"_s, u"1"_s}),
        text(u"wide"_s, u"Über drei Spalten"_s),
        text(u"right"_s, u"Rechts"_s),
        fields({u"W"_s, u"ELEMENTGRUPPE_NEUE_ZEILE"_s, u"n"_s, u"a;b;c;d;"_s}),
        fields({u"W"_s, u"TEXT"_s, u"tall"_s, u"eins\u008Azwei\u008Adrei\u008Avier"_s}),
        text(u"short"_s, u"kurz"_s),
    });
    auto* group = object<ZQ_ElGruppe>(u"W_eg"_s);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->AnzRows(), 2);
    auto* wide = object<CZQText>(u"W_wide"_s);
    auto* right = object<CZQText>(u"W_right"_s);
    auto* tall = object<CZQText>(u"W_tall"_s);
    auto* small = object<CZQText>(u"W_short"_s);
    ASSERT_TRUE(wide && right && tall && small);
    // A joined position still answers ZQ_GetZelle with the spanning cell, while ZQ_GetZellenItem
    // gives null there because no cell of its own starts at (1, 3).
    EXPECT_EQ(group->ZQ_GetZelle(1, 3), cellOf(wide));
    EXPECT_EQ(group->ZQ_GetZellenItem(1, 3), nullptr);
    EXPECT_EQ(cellOf(right)->Column(), 4);
    // Four equal columns of 25 % each: three of them joined make 75 % of the layout width.
    EXPECT_NEAR(cellOf(wide)->width(), group->LayoutBreite() * 0.75, 1);
    EXPECT_EQ(cellOf(tall)->Row(), 2);
    EXPECT_EQ(cellOf(small)->Column(), 2);
    // The row is as high as its tallest cell; every cell of it takes that height.
    const std::vector<double>& heights = group->ZeilenHoehen();
    ASSERT_EQ(heights.size(), 2u);
    // The tall text has several lines, so its row must be more than twice as high as the one-line
    // row 1.
    EXPECT_GT(heights[1], heights[0] * 2);
    EXPECT_EQ(cellOf(small)->height(), cellOf(tall)->height());
    EXPECT_NEAR(group->height(), heights[0] + heights[1], 1);
    EXPECT_TRUE(reports().isEmpty());
}

// Every description in this list is malformed except a, b and the GRID g. The test checks that
// each faulty one leaves behind a report and no object, and that it does not move the fill
// position.
TEST_F(GridTest, FaultyDescriptionsFailWithoutPlacingAnything)
{
    build({
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"eg"_s, u"4"_s, QString(), QString()}),
        text(u"a"_s, u"A"_s),
        // Three entries for four columns.
        fields({u"W"_s, u"GRID_ZEILE_DEF"_s, u"d"_s, u"x;y;z;"_s, u"1"_s}),
        fields({u"W"_s, u"GRID_ZEILE_DEF"_s, u"d"_s, u"x;y;z;w;"_s, u"kein"_s}),
        text(u"b"_s, u"B"_s),
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"neg"_s, u"-2"_s, QString(), QString()}),
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"abc"_s, u"abc"_s, QString(), QString()}),
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"huge"_s, u"5000"_s, QString(), QString()}),
        fields({u"W"_s, u"GRID"_s, u"g"_s, QString(), u"ROWS=3;COLUMNS=2;"_s}),
        fields({u"W"_s, u"ELEMENTGRUPPE_NEUE_ZEILE"_s, u"n"_s, u"a;b;"_s}),
    });
    // The format message names layout, row and columns; the faulty definition left the
    // next position alone, so b took the next cell instead of replacing a.
    ASSERT_GE(reports().size(), 5);
    // The first report must come from the row format with three entries for the four columns.
    EXPECT_TRUE(reports().at(0).text.contains(u"CZQContentGrid.ZQ_AddZeile: Übergebenes Spaltenformat 'x;y;z;' für "
                                              "Zeile '1' entspricht nicht aktuelles Grid (#Spalten:4)!"_s))
        << reports().at(0).text.toStdString();
    auto* group = object<ZQ_ElGruppe>(u"W_eg"_s);
    ASSERT_TRUE(group);
    EXPECT_EQ(cellOf(object<QWidget>(u"W_a"_s))->Column(), 1);
    // b lands at (1, 2), right after a, because neither faulty definition moved the position.
    EXPECT_EQ(cellOf(object<QWidget>(u"W_b"_s)), group->ZQ_GetZelle(1, 2));
    // Negative, unreadable and huge column counts make no group.
    EXPECT_EQ(object<QWidget>(u"W_neg"_s), nullptr);
    EXPECT_EQ(object<QWidget>(u"W_abc"_s), nullptr);
    EXPECT_EQ(object<QWidget>(u"W_huge"_s), nullptr);
    // A new row while a grid of fixed parts is open is refused.
    auto* grid = object<ZQ_Grid>(u"W_g"_s);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->AnzRows(), 3);
    // The last description, a new row inside the open GRID g, must be the one reported last.
    EXPECT_TRUE(reports().last().text.contains(u"ELEMENTGRUPPE_NEUE_ZEILE"_s));
}

// The cell around a control forwards mouse clicks to it: a right click on the cell's free area
// raises the control's RKLICK event, and a left click raises nothing.
TEST_F(GridTest, ARightClickBesideTheControlReachesItThroughItsCell)
{
    build({
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"eg"_s, u"2"_s, u"50;"_s, u"BORDER;"_s}),
        fields({u"W"_s, u"TEXT"_s, u"a"_s, u"Eins"_s, QString(), QString(), QString(), QString(), u"RKLICK;"_s}),
        text(u"b"_s, u"eins\nzwei\ndrei\nvier"_s),
        fields({u"W"_s, u"GRID_ENDE"_s, u"e"_s}),
    });
    auto* group = object<ZQ_ElGruppe>(u"W_eg"_s);
    auto* a = object<QWidget>(u"W_a"_s);
    ASSERT_TRUE(group && a);
    CZQContentGridZelle* cell = cellOf(a);
    ASSERT_TRUE(cell);
    // Low in the tall row, below the one-line text: the cell's own area.
    const QPoint at = cell->mapTo(group, QPoint(4, cell->height() - 3));
    QWidget* hit = group->childAt(at);
    ASSERT_TRUE(hit);
    // The hit widget must be neither a nor inside a; otherwise the click would reach a directly
    // and the test would not show forwarding.
    ASSERT_FALSE(hit == a || a->isAncestorOf(hit));
    // Sends a press and a release at the same point with the given button, in the hit widget's own
    // and global coordinates.
    const auto click = [&](Qt::MouseButton button) {
        const QPointF local = hit->mapFrom(group, at);
        QMouseEvent press(QEvent::MouseButtonPress, local, hit->mapToGlobal(local), button, button, Qt::NoModifier);
        QApplication::sendEvent(hit, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, hit->mapToGlobal(local), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(hit, &release);
    };
    click(Qt::LeftButton);
    EXPECT_TRUE(FEvents.isEmpty()) << FEvents.join(u' ').toStdString();
    click(Qt::RightButton);
    // The one event names the RKLICK kind and the object W_a, in the exact format of the expected
    // string.
    EXPECT_EQ(FEvents, QStringList{u"*RKLICK*\u0002W_a\u0002"_s});
}

// Four groups of two columns: with MAXBREITE, OBJBREITE=2, both, or neither. OBJBREITE must win
// even together with MAXBREITE, capped at the full width.
TEST_F(GridTest, AGroupsWidthInObjectsHoldsAlsoAtFullWidth)
{
    struct Case {
        const char16_t* name;
        const char16_t* options;
        bool full;
        bool objects;
    };
    const Case cases[] = {{u"full", u"MAXBREITE;", true, false},
                          {u"two", u"OBJBREITE=2;", false, true},
                          {u"both", u"MAXBREITE;OBJBREITE=2;", true, true},
                          {u"plain", u"", false, false}};
    QStringList d;
    for (const Case& c : cases) {
        d.append(fields({u"W"_s, u"ELEMENTGRUPPE"_s, QString::fromUtf16(c.name), u"2"_s, QString(),
                         QString::fromUtf16(c.options)}));
        d.append(text(QString::fromUtf16(c.name) + u"_a"_s, u"A"_s));
        d.append(text(QString::fromUtf16(c.name) + u"_b"_s, u"B"_s));
        d.append(fields({u"W"_s, u"GRID_ENDE"_s, u"e"_s}));
    }
    build(d);
    const RZQ_Layout& layout = ZQ_Layout();
    // n is capped by the layout's objects per row; with ObjProZeile 1, n is 1 and objects is one
    // ObjDefBreite with no gap.
    const int n = std::min(2, layout.ObjProZeile);
    // Width of n objects with n - 1 gaps between them, e.g. two objects of 100 with a gap of 10
    // give 210.
    const double objects = n * layout.ObjDefBreite + (n - 1) * ObjAbstand;
    auto* full = object<ZQ_ElGruppe>(u"W_full"_s);
    ASSERT_TRUE(full);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        auto* group = object<ZQ_ElGruppe>(u"W_"_s + QString::fromUtf16(c.name));
        ASSERT_TRUE(group);
        if (c.objects)
            EXPECT_NEAR(group->ZQ_Width(), std::min(objects, full->ZQ_Width()), 1);
        else if (c.full)
            EXPECT_GT(group->ZQ_Width(), objects);
        else
            EXPECT_LT(group->ZQ_Width(), full->ZQ_Width());
    }
}

// A group of one column is full after a; extra must stay a hidden child of the group and not
// become a window of its own.
TEST_F(GridTest, AFullGridKeepsFurtherControlsHidden)
{
    build({
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"eg"_s, u"1"_s, QString(), QString()}),
        text(u"a"_s, u"A"_s),
        text(u"extra"_s, u"Kein Platz"_s),
    });
    auto* group = object<ZQ_ElGruppe>(u"W_eg"_s);
    auto* extra = object<QWidget>(u"W_extra"_s);
    ASSERT_TRUE(group && extra);
    EXPECT_EQ(extra->parentWidget(), group);
    EXPECT_TRUE(extra->isHidden());
    // A parentless widget that is shown becomes a top-level window, so this checks that extra was
    // not left without a parent.
    EXPECT_FALSE(extra->isWindow());
}

// Least heights: a grid with no rows is 10 high, and each empty row is 5.
TEST_F(GridTest, EmptyGridsAndRowsHaveTheirLeastHeights)
{
    CZQContentGrid empty;
    // A height of -1 lets the grid take its own height at width 300.
    empty.ZQ_Resize(300, -1);
    EXPECT_EQ(empty.height(), 10);
    CZQContentGrid rows;
    rows.ZQ_SetDimension(2, 3);
    rows.ZQ_SetColumnsWidth(QString());
    rows.ZQ_Resize(300, -1);
    // Two rows of 5 each also give a total height of 10.
    EXPECT_EQ(rows.ZeilenHoehen(), (std::vector<double>{5, 5}));
    EXPECT_EQ(rows.height(), 10);
}

// ROWS=40;COLUMNS=8 with one fixed row and one fixed column: the corner gets 1 row, the top 7
// columns, and the left part and the body 39 rows each.
TEST_F(GridTest, FixedRowsAndColumnsSplitTheTableIntoItsParts)
{
    QStringList d{
        fields({u"W"_s, u"GRID"_s, u"g"_s, QString(), u"ROWS=40;COLUMNS=8;FIXROWS=1;FIXCOLUMNS=1;OBJBREITE=5;"_s})};
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 8; ++c)
            d.append(text(u"t"_s + QString::number(r) + u"_"_s + QString::number(c),
                          r == 3 && c == 5 ? u"hoch\u008Ahoch\u008Ahoch"_s : u"Z"_s + QString::number(r)));
    d.append(fields({u"W"_s, u"GRID_ENDE"_s, u"e"_s}));
    build(d);
    auto* grid = object<ZQ_Grid>(u"W_g"_s);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->ZQ_ClassName(), u"ZQ_Grid"_s);
    EXPECT_EQ(grid->GridCorner()->Grid()->AnzRows(), 1);
    EXPECT_EQ(grid->GridTop()->Grid()->AnzColumns(), 7);
    EXPECT_EQ(grid->GridLeft()->Grid()->AnzRows(), 39);
    EXPECT_EQ(grid->GridInhalt()->Grid()->AnzRows(), 39);
    EXPECT_EQ(grid->GridInhalt()->objectName(), u"W_g_sI"_s);
    EXPECT_EQ(grid->GridInhalt()->Grid()->objectName(), u"W_g_gI"_s);
    // Controls fill the logical table row by row and land in their parts.
    EXPECT_TRUE(grid->GridCorner()->isAncestorOf(object<QWidget>(u"W_t1_1"_s)));
    EXPECT_TRUE(grid->GridTop()->isAncestorOf(object<QWidget>(u"W_t1_2"_s)));
    EXPECT_TRUE(grid->GridLeft()->isAncestorOf(object<QWidget>(u"W_t2_1"_s)));
    EXPECT_TRUE(grid->GridInhalt()->isAncestorOf(object<QWidget>(u"W_t2_2"_s)));
    // ZQ_GetZelle takes logical table coordinates and finds the cell in whichever part holds it,
    // here the body.
    EXPECT_EQ(grid->ZQ_GetZelle(3, 5), cellOf(object<QWidget>(u"W_t3_5"_s)));
    // The left part's row 2 is as high as the body's tall cell beside it.
    const auto& left = grid->GridLeft()->Grid()->ZeilenHoehen();
    const auto& body = grid->GridInhalt()->Grid()->ZeilenHoehen();
    ASSERT_EQ(left.size(), body.size());
    EXPECT_EQ(left, body);
    // Index 1 is logical row 3, where the tall cell of column 5 sits.
    EXPECT_GT(left[1], left[0] * 2);
    // Wider than a row of objects: the body scrolls sideways and down, the headers follow.
    EXPECT_TRUE(grid->GridInhalt()->NeedsHorizontalBar());
    EXPECT_TRUE(grid->GridInhalt()->NeedsVerticalBar());
    // After scrolling the body, the top part must share its x offset and the left part its y
    // offset.
    grid->GridInhalt()->ScrollToPoint(200, 150);
    EXPECT_EQ(grid->GridTop()->ViewportPosition().x(), grid->GridInhalt()->ViewportPosition().x());
    EXPECT_EQ(grid->GridLeft()->ViewportPosition().y(), grid->GridInhalt()->ViewportPosition().y());
    EXPECT_GT(grid->GridInhalt()->ViewportPosition().x(), 0);
    // The first column ends where the body's rows end, above its scroll bar, and reaches
    // the body's last row together with it.
    EXPECT_EQ(grid->GridLeft()->height(), grid->GridInhalt()->height() - ZQScrollBox_Presented::ScrollbarSize);
    // A y far beyond the content scrolls to the end, where the left part must show the same offset
    // and have the same maximum.
    grid->GridInhalt()->ScrollToY(1e6);
    EXPECT_GT(grid->GridInhalt()->ViewportPosition().y(), 0);
    EXPECT_EQ(grid->GridLeft()->ViewportPosition().y(), grid->GridInhalt()->ViewportPosition().y());
    EXPECT_EQ(grid->GridLeft()->Scrollbox()->MaxPosition().y(), grid->GridInhalt()->Scrollbox()->MaxPosition().y());
    // A short text of the tall row brings its whole cell into view, from the cell's top.
    auto* shortText = object<CZQCtrl_Base>(u"W_t3_4"_s);
    ASSERT_TRUE(shortText);
    // A widget's y in the body's content: its position in the scroll box plus the current scroll
    // offset, so the value does not change with scrolling.
    const auto contentY = [&](QWidget* w) {
        return w->mapTo(grid->GridInhalt()->Scrollbox(), QPoint()).y() + grid->GridInhalt()->ViewportPosition().y();
    };
    const double cellTop = contentY(cellOf(shortText));
    // The short text sits below its cell's top within the tall row; scrolling to the text alone
    // would hide the cell's upper part.
    EXPECT_GT(contentY(shortText), cellTop);
    shortText->ZQ_CheckIfChildIsInView(nullptr);
    EXPECT_EQ(grid->GridInhalt()->ViewportPosition().y(), cellTop);
    EXPECT_EQ(grid->GridLeft()->ViewportPosition().y(), cellTop);
    // The corner never scrolls.
    EXPECT_EQ(grid->GridCorner()->ViewportPosition(), QPointF(0, 0));
    EXPECT_TRUE(reports().isEmpty());
}

// FIXROWS=5 equals ROWS=5, so it is not below the total and counts as 0; FIXCOLUMNS=2 is below 3
// and stays.
TEST_F(GridTest, FixedCountsNotBelowTheTotalAreNoneAndSharesAreCapped)
{
    build({
        fields({u"W"_s, u"GRID"_s, u"g"_s, u"30;30;40;"_s, u"ROWS=5;COLUMNS=3;FIXROWS=5;FIXCOLUMNS=2;"_s}),
        fields({u"W"_s, u"GRID_ENDE"_s, u"e"_s}),
        fields({u"W"_s, u"GRID"_s, u"h"_s, QString(), u"ROWS=3;COLUMNS=3;FIXROWS=1;RESIZABLE;"_s}),
        fields({u"W"_s, u"GRID_ENDE"_s, u"e"_s}),
        fields({u"W"_s, u"GRID"_s, u"n"_s, QString(), u"ROWS=3;COLUMNS=3;RESIZABLE;OHNE_RAND;"_s}),
        fields({u"W"_s, u"GRID_ENDE"_s, u"e"_s}),
        fields({u"W"_s, u"GRID"_s, u"k"_s, QString(), u"ROWS=3;COLUMNS=3;FIXCOLUMNS=1;RESIZABLE;"_s}),
        fields({u"W"_s, u"GRID_ZEILE_DEF"_s, u"d"_s, u"a;b;c;"_s, u"1"_s}),
    });
    auto* g = object<ZQ_Grid>(u"W_g"_s);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->AnzFixZeilen(), 0);
    EXPECT_EQ(g->AnzFixSpalten(), 2);
    EXPECT_TRUE(g->GridCorner()->isHidden());
    EXPECT_TRUE(g->GridTop()->isHidden());
    // 30 + 30 fixed: the fixed part gets 40 % of the table, split evenly.
    EXPECT_EQ(g->GridLeft()->Grid()->SpaltenBreiten(), (QList<double>{50, 50}));
    EXPECT_EQ(g->GridInhalt()->Grid()->SpaltenBreiten(), (QList<double>{100}));
    // With a grid width of 500, the left part plus 2 must be about 200, i.e. within 3 of 40 % of
    // the width.
    EXPECT_NEAR(g->GridLeft()->width() + 2, g->width() * 0.4, 3);

    // FIXCOLUMNS absent: no corner, no left part; the header row has splitters.
    auto* h = object<ZQ_Grid>(u"W_h"_s);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->GridCorner()->isHidden());
    EXPECT_TRUE(h->GridLeft()->isHidden());
    // With a fixed row and RESIZABLE, the header cells carry splitters on both sides while the
    // body's cells carry none.
    EXPECT_EQ(h->GridTop()->Grid()->ZQ_GetZellenItem(1, 2)->Splitter(), TZQContentGridSplitter::tzqcgs_both);
    EXPECT_EQ(h->GridInhalt()->Grid()->ZQ_GetZellenItem(1, 2)->Splitter(), TZQContentGridSplitter::tzqcgs_none);
    // Without fixed rows there are no splitters; without borders the cells draw none.
    auto* n = object<ZQ_Grid>(u"W_n"_s);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->GridInhalt()->Grid()->ZQ_GetZellenItem(1, 1)->Splitter(), TZQContentGridSplitter::tzqcgs_none);
    EXPECT_EQ(n->GridInhalt()->Grid()->GetZellenRand(), u"NONE"_s);
    // Without OHNE_RAND the body's cells report the border string "000 000 000"; with it they
    // report "NONE".
    EXPECT_EQ(h->GridInhalt()->Grid()->GetZellenRand(), u"000 000 000"_s);
    // Fixed columns without fixed rows: no splitter anywhere, not even between the parts.
    auto* k = object<ZQ_Grid>(u"W_k"_s);
    ASSERT_TRUE(k);
    // Both the cell holding each part and the first cell inside the part must be free of
    // splitters.
    for (CZQGridScroll* part : {k->GridLeft(), k->GridInhalt()}) {
        CZQContentGridZelle* own = ZQ_GridZelleVon(part);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->Splitter(), TZQContentGridSplitter::tzqcgs_none);
        EXPECT_EQ(part->Grid()->ZQ_GetZellenItem(1, 1)->Splitter(), TZQContentGridSplitter::tzqcgs_none);
    }
}

// Changing the group's fill colour reaches cells without a colour of their own, while b's cell
// keeps the colour given in b's description.
TEST_F(GridTest, CellsFollowTheGridsDefaultColoursButKeepTheirControlsOwn)
{
    build({
        fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"eg"_s, u"2"_s, QString(), QString()}),
        text(u"a"_s, u"A"_s),
        fields({u"W"_s, u"TEXT"_s, u"b"_s, u"B"_s, QString(), QString(), u"000 000 255"_s}),
    });
    auto* group = object<ZQ_ElGruppe>(u"W_eg"_s);
    ASSERT_TRUE(group);
    CZQContentGridZelle* plain = group->ZQ_GetZellenItem(1, 1);
    CZQContentGridZelle* own = group->ZQ_GetZellenItem(1, 2);
    for (const QColor colour : {QColor(255, 0, 0), QColor(0, 128, 0)}) {
        group->ZQ_Frame().SetFuellFarbe(
            QString::asprintf("%03d %03d %03d", colour.red(), colour.green(), colour.blue()));
        settle();
        EXPECT_EQ(plain->FrameLook().fill, colour);
        EXPECT_EQ(own->FrameLook().fill, QColor(0, 0, 255));
    }
}

TEST_F(GridTest, TheBodyFillsTheRestAfterAHeaderColumnChangedUnderTheCappedShare)
{
    build({
        fields({u"W"_s, u"GRID"_s, u"g"_s, u"30;30;20;20;"_s, u"ROWS=3;COLUMNS=4;FIXROWS=1;FIXCOLUMNS=2;RESIZABLE;"_s}),
    });
    auto* g = object<ZQ_Grid>(u"W_g"_s);
    ASSERT_TRUE(g);
    // Changes the first fixed column in the corner part. The body must then still end at the
    // grid's right edge, and the left part must copy the corner's columns.
    ASSERT_TRUE(g->GridCorner()->Grid()->ResizeColumnByPercent(1, 0.8));
    // Applies the new widths at once; settle then lets the parts lay out again before they are
    // measured.
    g->ZQ_ResizeNow(false);
    settle();
    // The fixed columns now add up to 40 and the others to 40: the body still reaches the
    // grid's right edge.
    const int right = g->GridInhalt()->mapTo(g, QPoint(g->GridInhalt()->width(), 0)).x();
    EXPECT_NEAR(right, g->width(), 3);
    EXPECT_EQ(g->GridLeft()->Grid()->SpaltenBreiten(), g->GridCorner()->Grid()->SpaltenBreiten());
}

// Presses at a splitter, moves by dx and lets go.
void drag(QWidget* splitter, int dx)
{
    // 4 pixels into the splitter, so the press falls inside it.
    const QPointF local(4, 4);
    const QPointF global = splitter->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &press);
    // During the move the left button is held (buttons) but is not the button that caused the
    // event (button is NoButton).
    QMouseEvent move(QEvent::MouseMove, local + QPointF(dx, 0), global + QPointF(dx, 0), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(dx, 0), global + QPointF(dx, 0), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &release);
}

// Runs once with RESIZE_LIVE and once without; the window is deleted and made again each round so
// W_eg is new.
TEST_F(GridTest, ASplitterMovesTheColumnEdgeFromTenPixels)
{
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "on release");
        call(u"FENSTER_LOESCHEN"_s, {u"W"_s});
        call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"Tabellen"_s, QString()});
        build({
            fields({u"W"_s, u"ELEMENTGRUPPE"_s, u"eg"_s, u"2"_s, QString(),
                    live ? u"MAXBREITE;RESIZABLE;RESIZE_LIVE;"_s : u"MAXBREITE;RESIZABLE;"_s}),
            text(u"a"_s, u"A"_s),
            text(u"b"_s, u"B"_s),
        });
        auto* group = object<ZQ_ElGruppe>(u"W_eg"_s);
        ASSERT_TRUE(group);
        CZQContentGridZelle* first = group->ZQ_GetZellenItem(1, 1);
        // In a resizable group of two columns the first cell has a splitter on its right and the
        // second one on its left.
        ASSERT_EQ(first->Splitter(), TZQContentGridSplitter::tzqcgs_right);
        ASSERT_TRUE(first->SplitterR());
        EXPECT_EQ(group->ZQ_GetZellenItem(1, 2)->Splitter(), TZQContentGridSplitter::tzqcgs_left);
        const double w = group->LayoutBreite();
        // A drag of 9 pixels must leave the widths at {50, 50}; only from 10 pixels does the edge
        // move.
        drag(first->SplitterR(), 9);
        settle();
        EXPECT_EQ(group->SpaltenBreiten(), (QList<double>{50, 50}));
        drag(group->ZQ_GetZellenItem(1, 1)->SplitterR(), 10);
        settle();
        // 10 pixels as a share of the layout width: with w = 1000 the first column becomes 51 %.
        EXPECT_NEAR(group->SpaltenBreiten().at(0), 50 + 10 / w * 100, 0.01);
        EXPECT_NEAR(group->ZQ_GetZellenItem(1, 2)->mapTo(group, QPoint()).x(), w / 2 + 10, 1);
    }
}

// A GRIDBOX with a value of "1" and a header row: KlappClick folds it, sets the value to "0" and
// makes it lower without sending a change event.
TEST_F(GridTest, AGridBoxFoldsWithoutTellingTheServer)
{
    build({
        fields({u"W"_s, u"GRIDBOX"_s, u"gb"_s, u"1"_s, u"Kunden"_s, QString(),
                u"ROWS=2;COLUMNS=2;FIXROWS=1;OHNE_RAND;"_s}),
        text(u"h1"_s, u"Name"_s),
        text(u"h2"_s, u"Ort"_s),
        text(u"v1"_s, u"Weber"_s),
        text(u"v2"_s, u"Kiel"_s),
    });
    auto* box = object<ZQ_GridBox>(u"W_gb"_s);
    ASSERT_TRUE(box);
    // The box's spacing of 2 goes round its content.
    EXPECT_EQ(box->Grid()->x() - box->contentsRect().left(), 2);
    EXPECT_EQ(box->Grid()->GetZellenRand(), u"NONE"_s);
    EXPECT_TRUE(box->Grid()->GridTop()->isAncestorOf(object<QWidget>(u"W_h2"_s)));
    EXPECT_TRUE(box->Grid()->GridInhalt()->isAncestorOf(object<QWidget>(u"W_v1"_s)));
    const int open = box->height();
    box->KlappClick();
    settle();
    EXPECT_EQ(box->GetZQ_Value(), u"0"_s);
    EXPECT_LT(box->height(), open);
    EXPECT_TRUE(FEvents.isEmpty()) << FEvents.join(u' ').toStdString();
}

// With TABDOWN the focus goes e11, e21, e12, e22, down each column; without it, it goes along the
// rows in creation order.
TEST_F(GridTest, WithTabDownTheFocusRunsDownTheColumns)
{
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "TABDOWN" : "row by row");
        call(u"FENSTER_LOESCHEN"_s, {u"W"_s});
        call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"Tabellen"_s, QString()});
        QStringList d{fields(
            {u"W"_s, u"GRID"_s, u"g"_s, QString(), down ? u"ROWS=2;COLUMNS=2;TABDOWN;"_s : u"ROWS=2;COLUMNS=2;"_s})};
        // Created row by row, as every server does.
        for (const QString& name : {u"e11"_s, u"e12"_s, u"e21"_s, u"e22"_s})
            d.append(fields({u"W"_s, u"EINGABE"_s, name, name, QString(), u"0"_s}));
        build(d);
        QList<QWidget*> inputs;
        // Listed in column order, which is the order expected with TABDOWN.
        for (const QString& name : {u"W_e11"_s, u"W_e21"_s, u"W_e12"_s, u"W_e22"_s}) {
            auto* input = object<QWidget>(name);
            ASSERT_TRUE(input);
            // Where an input has a focus proxy, the proxy is what sits in the focus chain, so that
            // is what is compared.
            inputs.append(input->focusProxy() ? input->focusProxy() : input);
        }
        // The order the focus chain reaches them in, starting at the first.
        QList<QWidget*> reached{inputs.first()};
        // Follows the chain from the first input until it comes back round or has found all four,
        // keeping the first time each input is reached.
        for (QWidget* w = inputs.first()->nextInFocusChain(); w != inputs.first() && reached.size() < 4;
             w = w->nextInFocusChain())
            if (inputs.contains(w) && !reached.contains(w))
                reached.append(w);
        if (down)
            EXPECT_EQ(reached, inputs);
        else
            EXPECT_EQ(reached, (QList<QWidget*>{inputs[0], inputs[2], inputs[1], inputs[3]}));
    }
}

} // namespace

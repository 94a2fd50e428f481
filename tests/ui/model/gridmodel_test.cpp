/*
 * Tests the grid model's pure helpers. They cover width lists parsed from semicolon-separated
 * percentages, row layouts in which "Join" entries widen a cell, and the occupancy table
 * ZQGridBelegung. They also cover dragging column edges with a minimum width, mapping positions
 * into fixed parts, and size limits. The occupancy tests follow a fixed order: columns and rows
 * are added, Fill makes the missing cells, and span or removal calls hand back positions that a
 * later Fill makes again. Positions are QPoint with x as the 1-based column and y as the 1-based
 * row.
 */
#include "core/base/exceptions.h"
#include "ui/model/gridmodel.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// One width case: the semicolon list, the column count and the expected percentage of each column.
struct WidthCase {
    const char* name;
    QString text;
    int columns;
    QList<double> expected;
};

class ColumnWidthsTest : public ::testing::TestWithParam<WidthCase> {};

// Traces: "50;" over 3 columns leaves 50 for the two unset columns, 25 each; "20;20;" sums to only
// 40 with no unset column, so the given columns are raised to 50 each; "60;60;" keeps the first 60
// and cuts the second to the 40 left.
TEST_P(ColumnWidthsTest, SharesOutTheHundredPercent)
{
    // Shares come from divisions, so each is compared within 1e-9 rather than exactly.
    const QList<double> widths = ZQGrid_SpaltenBreiten(GetParam().text, GetParam().columns);
    ASSERT_EQ(widths.size(), GetParam().expected.size());
    for (int i = 0; i < widths.size(); ++i)
        EXPECT_NEAR(widths.at(i), GetParam().expected.at(i), 1e-9) << "column " << i + 1;
}

// "-10;50;" reads the first column as 0, so the lone non-zero column takes all 100; "1,5.5;" drops
// the comma and reads 15.5, leaving 84.5.
INSTANTIATE_TEST_SUITE_P(Lists, ColumnWidthsTest,
                         ::testing::Values(WidthCase{"OneGivenRestShared", u"50;"_s, 3, {50, 25, 25}},
                                           WidthCase{"TooLittleGoesToTheGiven", u"20;20;"_s, 2, {50, 50}},
                                           WidthCase{"TooMuchIsCut", u"60;60;"_s, 2, {60, 40}},
                                           WidthCase{"ZeroStaysWithoutWidth", u"0;50;50;"_s, 3, {0, 50, 50}},
                                           WidthCase{"NothingGivenEqualParts", QString(), 4, {25, 25, 25, 25}},
                                           WidthCase{"NegativeCountsAsZero", u"-10;50;"_s, 2, {0, 100}},
                                           WidthCase{"UnreadableCountsAsZero", u"abc;"_s, 2, {0, 100}},
                                           WidthCase{"CommaIgnored", u"1,5.5;"_s, 2, {15.5, 84.5}},
                                           WidthCase{"NoColumns", u"50;"_s, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each expected pair is start column and span; the second argument is the row name that error
// messages quote.
TEST(RowLayoutTest, JoinsWidenTheCellBefore)
{
    const QList<ZQGridZellDef> expected{{1, 3}, {4, 1}};
    EXPECT_EQ(ZQGrid_ZeilenLayout(u"x;Join;Join;y;"_s, u"2"_s, 4), expected);
    // Only exactly "Join" joins; a first entry always starts a cell.
    const QList<ZQGridZellDef> plain{{1, 1}, {2, 1}, {3, 2}};
    // The leading Join has no cell before it and starts one at column 1; lowercase "join" is an
    // ordinary cell at 2, and "a" at 3 takes the last Join for a span of 2.
    EXPECT_EQ(ZQGrid_ZeilenLayout(u"Join;join;a;Join;"_s, u"1"_s, 4), plain);
}

TEST(RowLayoutTest, AWrongNumberOfEntriesNamesLayoutRowAndColumns)
{
    try {
        // Three entries for four columns must throw; FAIL below is reached only when nothing was
        // thrown.
        ZQGrid_ZeilenLayout(u"a;b;c;"_s, u"7"_s, 4);
        FAIL() << "no error";
    } catch (const EZQException& e) {
        EXPECT_EQ(e.message(), u"CZQContentGrid.ZQ_AddZeile: Übergebenes Spaltenformat 'a;b;c;' für Zeile '7' "
                               "entspricht nicht aktuelles Grid (#Spalten:4)!"_s);
    }
}

// A 3 x 2 table with its cells made.
ZQGridBelegung filled(int rows, int columns)
{
    // Columns are added before rows and Fill is called once, so every position holds a cell and a
    // further Fill returns nothing.
    ZQGridBelegung b;
    for (int c = 0; c < columns; ++c)
        b.AddColumn();
    for (int r = 0; r < rows; ++r)
        b.AddRow();
    b.Fill();
    return b;
}

TEST(OccupancyTest, FillMakesTheMissingCellsRowByRowOfChangedRowsOnly)
{
    ZQGridBelegung b;
    b.AddColumn();
    b.AddColumn();
    b.AddRow();
    b.AddRow();
    // Fill reports each new cell once, left to right within a row and rows top to bottom.
    EXPECT_EQ(b.Fill(), (QList<QPoint>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    b.AddRow();
    // Only the new row is visited.
    EXPECT_EQ(b.Fill(), (QList<QPoint>{{1, 3}, {2, 3}}));
    EXPECT_TRUE(b.Fill().isEmpty());
}

TEST(OccupancyTest, SpansCoverAndGiveBackPositions)
{
    ZQGridBelegung b = filled(2, 4);
    // Widening removes the cells that start inside the new span.
    EXPECT_EQ(b.SetSpan(1, 1, 3), (QList<QPoint>{{2, 1}, {3, 1}}));
    // Column 3 of row 1 lies inside the span from column 1, so its start is 1.
    EXPECT_EQ(b.StartOf(1, 3), 1);
    EXPECT_EQ(b.StartOf(1, 4), 4);
    EXPECT_FALSE(b.StartsAt(1, 2));
    EXPECT_EQ(b.SpanAt(1, 1), 3);
    EXPECT_TRUE(b.Fill().isEmpty());
    // Narrowing frees positions; the fill makes cells there.
    EXPECT_TRUE(b.SetSpan(1, 1, 1).isEmpty());
    // A freed position has no start, and reports 0, until Fill makes a cell there.
    EXPECT_EQ(b.StartOf(1, 2), 0);
    EXPECT_EQ(b.Fill(), (QList<QPoint>{{2, 1}, {3, 1}}));
    // A removed cell that reached beyond the new span gives its rest back.
    b.SetSpan(1, 2, 3);
    // Widening column 1 to two removes the cell at 2, and the columns 3 and 4 it covered become
    // free.
    EXPECT_EQ(b.SetSpan(1, 1, 2), (QList<QPoint>{{2, 1}}));
    EXPECT_EQ(b.StartOf(1, 3), 0);
    EXPECT_EQ(b.Fill(), (QList<QPoint>{{3, 1}, {4, 1}}));
    // Spans stay within the row; no cell starting there changes nothing.
    b.SetSpan(2, 3, 9);
    EXPECT_EQ(b.SpanAt(2, 3), 2);
    // Column 4 is covered by the cell at 3, so no cell starts there.
    EXPECT_TRUE(b.SetSpan(2, 4, 2).isEmpty());
    EXPECT_EQ(b.StartOf(2, 4), 3);
    // Rows outside 1 to Rows() give 0.
    EXPECT_EQ(b.StartOf(0, 1), 0);
    EXPECT_EQ(b.StartOf(3, 1), 0);
}

TEST(OccupancyTest, RemovingTheLastRowOrColumnReturnsItsCells)
{
    // Two rows by three columns; the span below covers row 1's columns 2 and 3 and removes the
    // cell at (3,1).
    ZQGridBelegung b = filled(2, 3);
    b.SetSpan(1, 2, 2);
    // Only row 2 had a cell starting in column 3, so a single position comes back.
    EXPECT_EQ(b.RemoveLastColumn(), (QList<QPoint>{{3, 2}}));
    // The span that reached into the removed column lost it.
    EXPECT_EQ(b.SpanAt(1, 2), 1);
    EXPECT_EQ(b.Columns(), 2);
    // Both remaining cells of row 2 come back.
    EXPECT_EQ(b.RemoveLastRow(), (QList<QPoint>{{1, 2}, {2, 2}}));
    EXPECT_EQ(b.Rows(), 1);
    // Removed positions are not queued for Fill.
    EXPECT_TRUE(b.Fill().isEmpty());
}

// One drag case: percentage widths, the 1-based column k, its requested percentage neu and the
// grid width in pixels.
struct ResizeCase {
    const char* name;
    QList<double> widths;
    int k;
    double neu;
    double gridBreite;
    QList<double> expected;
};

class ResizeColumnTest : public ::testing::TestWithParam<ResizeCase> {};

// Traces: dragging column 2 from 25 to 35 takes 10 from column 3; a target of 5 is raised to 10,
// so column 3 gets 20 and column 1 gives 5; dragging column 1 to 90 stops columns 2 to 4 at 10
// each, so column 1 only reaches 70.
TEST_P(ResizeColumnTest, NoColumnBelowTheMinimum)
{
    // An empty callback is passed, so no log lines are written.
    const QList<double> result =
        ZQGrid_ResizeColumn(GetParam().widths, GetParam().k, GetParam().neu, GetParam().gridBreite, {});
    ASSERT_EQ(result.size(), GetParam().expected.size());
    for (int i = 0; i < result.size(); ++i)
        EXPECT_NEAR(result.at(i), GetParam().expected.at(i), 1e-9) << "column " << i + 1;
}

// 480 wide: the least column is 10 %.
INSTANTIATE_TEST_SUITE_P(
    Drags, ResizeColumnTest,
    ::testing::Values(ResizeCase{"GrowTakesFromTheRight", {25, 25, 25, 25}, 2, 35, 480, {25, 35, 15, 25}},
                      ResizeCase{"ShrinkGivesToTheRight", {25, 25, 25, 25}, 2, 20, 480, {25, 20, 30, 25}},
                      ResizeCase{"BelowTheMinimumPushesLeft", {25, 25, 25, 25}, 2, 5, 480, {20, 10, 45, 25}},
                      ResizeCase{"LeftColumnsStopAtTheMinimumToo", {15, 15, 35, 35}, 2, 0, 480, {10, 10, 45, 35}},
                      ResizeCase{"RightColumnsStopAtTheMinimum", {25, 25, 25, 25}, 1, 90, 480, {70, 10, 10, 10}},
                      ResizeCase{"LastColumnGivesToNone", {50, 50}, 2, 30, 480, {50, 50}},
                      ResizeCase{"NoWidthYetChangesNothing", {50, 50}, 1, 30, 0, {50, 50}},
                      ResizeCase{"ColumnOutsideChangesNothing", {50, 50}, 3, 30, 480, {50, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResizeColumnLogTest, EachStageLogsTheFiguresAndEveryColumn)
{
    QStringList lines;
    ZQGrid_ResizeColumn({25, 25, 25, 25}, 2, 5, 480,
                        [&](const QString& stage, const QString& line) { lines.append(stage + u"|"_s + line); });
    // Three stages (PRE, AFTER_L, AFTER) each log one figures line and one line per column;
    // AFTER_L adds one warning because its sum is 95, giving 5 + 6 + 5 = 16.
    ASSERT_EQ(lines.size(), 16);
    // proz_abg_l -5 is the part pushed onto the left columns, proz_abg_r 20 the part the right
    // neighbour gains.
    EXPECT_EQ(lines.at(0), u"PRE|proz_min: 10 - proz_neu: 10 - proz_abg_l: -5 - proz_abg_r: 20"_s);
    EXPECT_EQ(lines.at(1), u"PRE|Column: 1 - 25"_s);
    EXPECT_EQ(lines.at(5), u"AFTER_L|proz_min: 10 - proz_neu: 10 - proz_abg_l: 0 - proz_abg_r: 20"_s);
    EXPECT_EQ(lines.at(6), u"AFTER_L|Column: 1 - 20"_s);
    // Halfway the columns do not add up to 100, which the stage says.
    EXPECT_EQ(lines.at(10), u"AFTER_L| !!!! >> 95"_s);
    EXPECT_EQ(lines.at(11), u"AFTER|proz_min: 10 - proz_neu: 10 - proz_abg_l: 0 - proz_abg_r: 0"_s);
    EXPECT_EQ(lines.at(15), u"AFTER|Column: 4 - 25"_s);
    lines.clear();
    ZQGrid_ResizeColumn({20, 20}, 1, 30, 480,
                        [&](const QString& stage, const QString& line) { lines.append(stage + u"|"_s + line); });
    // The input sums to 40, so the warning already appears before any change.
    EXPECT_TRUE(lines.contains(u"PRE| !!!! >> 40"_s));
}

TEST(ResizeColumnLogTest, HalfwaysRoundToTheEvenNeighbour)
{
    // Halves round to the even thousandth: 0.0625 gives 0.062, 0.1875 gives 0.188, and negatives
    // mirror positives.
    const std::pair<double, double> cases[] = {
        {0.0625, 0.062}, {0.1875, 0.188}, {2.0625, 2.062}, {-0.0625, -0.062}, {1.2344, 1.234}};
    for (const auto& [value, rounded] : cases)
        EXPECT_DOUBLE_EQ(ZQGrid_Tausendstel(value), rounded) << value;
    // 100.5 rounds to 100: the columns count as adding up.
    QStringList lines;
    ZQGrid_ResizeColumn({50, 50.5}, 1, 50, 480,
                        [&](const QString& stage, const QString& line) { lines.append(stage + u"|"_s + line); });
    // Asserting that lines were logged keeps the missing warning below from passing on an empty
    // log.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_FALSE(lines.contains(u"PRE| !!!! >> 100.5"_s)) << lines.join(u'\n').toStdString();
}

TEST(ColumnDragTest, TheEdgeMovesByPixelsAlsoFromZeroPercent)
{
    // 50 % of 480 is 240 pixels; moving by 48 gives 288, which is 60 %; from 0 %, 48 pixels give
    // 10 %; a zero grid width keeps 50 and column 0 gives 0.
    EXPECT_DOUBLE_EQ(ZQGrid_BreiteNachVerschiebung({50, 50}, 1, 48, 480), 60);
    EXPECT_DOUBLE_EQ(ZQGrid_BreiteNachVerschiebung({0, 100}, 1, 48, 480), 10);
    EXPECT_DOUBLE_EQ(ZQGrid_BreiteNachVerschiebung({50, 50}, 1, 48, 0), 50);
    EXPECT_DOUBLE_EQ(ZQGrid_BreiteNachVerschiebung({50, 50}, 0, 48, 480), 0);
}

// Grid position r, c with fr fixed rows and fc fixed columns, and the expected part with the
// position inside it.
struct MapCase {
    int r;
    int c;
    int fr;
    int fc;
    ZQGridPosition expected;
};

TEST(FixedPartsTest, PositionsMapToTheirPart)
{
    // With one fixed row and column, (2,1) lies in the Left part at (1,1) and (1,3) in the Top
    // part at (1,2); with no fixed parts, Body keeps the position as it is.
    const MapCase cases[] = {
        {1, 1, 1, 1, {ZQGridTeil::Corner, 1, 1}}, {2, 1, 1, 1, {ZQGridTeil::Left, 1, 1}},
        {1, 3, 1, 1, {ZQGridTeil::Top, 1, 2}},    {5, 4, 2, 1, {ZQGridTeil::Body, 3, 3}},
        {3, 3, 0, 0, {ZQGridTeil::Body, 3, 3}},   {2, 2, 2, 2, {ZQGridTeil::Corner, 2, 2}},
    };
    for (const MapCase& m : cases)
        EXPECT_EQ(ZQGrid_Abbildung(m.r, m.c, m.fr, m.fc), m.expected)
            << m.r << "," << m.c << " / " << m.fr << "," << m.fc;
}

TEST(FixedPartsTest, CountsAreNormalised)
{
    // A fixed count as large as the total it is checked against drops to 0 (5 of 5, 4 of 4), one
    // below stays, and negatives become 0.
    EXPECT_EQ(ZQGrid_Normalisiert(5, 3, 1, 5), (ZQGridDimension{5, 3, 1, 0}));
    EXPECT_EQ(ZQGrid_Normalisiert(10, 4, 4, 1), (ZQGridDimension{10, 4, 0, 1}));
    EXPECT_EQ(ZQGrid_Normalisiert(-1, -2, -3, -4), (ZQGridDimension{0, 0, 0, 0}));
    EXPECT_EQ(ZQGrid_Normalisiert(40, 8, 1, 1), (ZQGridDimension{40, 8, 1, 1}));
}

TEST(FixedPartsTest, HugeTablesAreRefused)
{
    // Accepted cases stay within 1000 for the second count, 200000 for the first and 200000 for
    // their product; each refused case exceeds one of these.
    EXPECT_NO_THROW(ZQGrid_PruefeGroesse(200, 1000));
    EXPECT_NO_THROW(ZQGrid_PruefeGroesse(200000, 1));
    EXPECT_NO_THROW(ZQGrid_PruefeGroesse(200000, 0));
    EXPECT_THROW(ZQGrid_PruefeGroesse(1, 1001), EZQException);
    EXPECT_THROW(ZQGrid_PruefeGroesse(201, 1000), EZQException);
    // A short command for a million cells: about two million objects before.
    EXPECT_THROW(ZQGrid_PruefeGroesse(1000, 1000), EZQException);
    EXPECT_THROW(ZQGrid_PruefeGroesse(200001, 0), EZQException);
}

TEST(FixedPartsTest, SharesCapTheFixedColumnsAndGiveTheirParts)
{
    // The first two columns sum to 60; fix is capped to 40 here and andere is the remaining 60.
    const ZQGridAnteile capped = ZQGrid_Anteile({30, 30, 40}, 2);
    EXPECT_DOUBLE_EQ(capped.fix, 40);
    EXPECT_DOUBLE_EQ(capped.andere, 60);
    const ZQGridAnteile plain = ZQGrid_Anteile({10, 90}, 1);
    EXPECT_DOUBLE_EQ(plain.fix, 10);
    EXPECT_DOUBLE_EQ(plain.andere, 90);
    EXPECT_DOUBLE_EQ(ZQGrid_Anteile({10, 90}, 0).andere, 100);

    // Columns 1 and 2 of 30 % each are divided by the part's 40 %, giving 75 each within the part.
    EXPECT_EQ(ZQGrid_TeilBreiten({30, 30, 40}, 1, 2, 40), u"75;75;"_s);
    // The general floating format: 15 significant digits.
    EXPECT_EQ(ZQGrid_TeilBreiten({10, 20, 70}, 2, 3, 90), u"22.2222222222222;77.7777777777778;"_s);
    // A share of 0 gives no list: the part's columns share its width.
    EXPECT_TRUE(ZQGrid_TeilBreiten({0, 0, 100}, 1, 2, 0).isEmpty());
}

} // namespace

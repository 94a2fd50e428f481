/*
 * Tests how semicolon-separated option strings are read into flags, values, rounded integers and
 * clamped sizes, and how frame keys are copied into frame properties. It also covers how a text
 * size is chosen from a factor or a point value, how coordinate numbers are parsed, and the width
 * arithmetic of flow layouts. Most tests are tables of input and expected result, each case traced
 * by its input.
 */
#include "ui/model/objoptions.h"

#include "tests/support/qtprint.h"
#include "ui/model/ctrlprops.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ObjOptions, FlagsValuesAndNumbers)
{
    struct Case {
        const char* options;
        const char* key;
        bool flag;
        const char* value;
        int number;
    };
    // A key is followed by "=" or ":". A value in double quotes may contain ";", and the quotes
    // are removed. The integer is the value rounded: 2.6 gives 3 and 2.5 gives 2. A value that is
    // not a number gives 0, and so does a missing key.
    const Case cases[] = {
        {"SINGLE_LINE;TAB", "SINGLE_LINE", true, "", 0},
        {"SINGLE_LINE;TAB", "TAB", true, "", 0},
        // Exact case, whole names only.
        {"single_line;", "SINGLE_LINE", false, "", 0},
        {"SINGLE_LINE_X;", "SINGLE_LINE", false, "", 0},
        {"BADGE=3;RKLICK", "BADGE", false, "3", 3},
        {";BADGE:12;", "BADGE", false, "12", 12},
        // "=" wins over ":", the first occurrence counts.
        {"X:1;X=2;X=3", "X", false, "2", 2},
        {"QUERY=\"a;b\";TAB", "QUERY", false, "a;b", 0},
        {"MAXZEILEN=2.6", "MAXZEILEN", false, "2.6", 3},
        {"MAXZEILEN=2.5", "MAXZEILEN", false, "2.5", 2},
        {"MAXZEILEN=abc", "MAXZEILEN", false, "abc", 0},
        {"", "X", false, "", 0},
        // A key inside another key's name is not that key.
        {"OBJBREITE=4", "BREITE", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const QString options = QString::fromLatin1(c.options);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(ZQOpt_Flag(options, key), c.flag);
        EXPECT_EQ(ZQOpt_Value(options, key), QString::fromLatin1(c.value));
        EXPECT_EQ(ZQOpt_Int(options, key), c.number);
    }
}

TEST(ObjOptions, SizesFromTheServerStayInRange)
{
    struct Case {
        const char* options;
        int size;
    };
    // Negative, NaN, infinite and non-numeric values give 0. Values beyond ZQ_MaxServerSize,
    // including 1e300, are cut to it.
    const Case cases[] = {
        {"FIXBREITE=300", 300},
        {"FIXBREITE=-5", 0},
        {"FIXBREITE=2000000000", ZQ_MaxServerSize},
        {"FIXBREITE=1e300", ZQ_MaxServerSize},
        {"FIXBREITE=nan", 0},
        {"FIXBREITE=inf", 0},
        {"FIXBREITE=x", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZQOpt_Size(QString::fromLatin1(c.options), u"FIXBREITE"_s), c.size) << c.options;

    // A gap the server sets in any way is clamped where it is stored.
    CZQCtrl_Frame_Props frame;
    // A frame gap set from options is clamped in the same way as one set directly with
    // SetRandAbstand.
    ZQOpt_FrameKeys(u"RANDABSTAND=2000000000"_s, frame);
    EXPECT_EQ(frame.GetRandAbstand(), ZQ_MaxServerSize);
    frame.SetRandAbstand(std::numeric_limits<int>::max());
    EXPECT_EQ(frame.GetRandAbstand(), ZQ_MaxServerSize);
}

TEST(TextSize, FactorAbsoluteOrStandardWithinTheirRanges)
{
    struct Case {
        const char* text;
        double size;
    };
    // Positive input is a factor on the standard size 12, and a comma works as the decimal mark:
    // 1.5 and 1,5 give 18. A negative input is an absolute size in points: -9 gives 9. Empty,
    // zero, non-numeric and non-finite input keep the standard size. Factors are held between
    // ZQ_TextFactorMin and ZQ_TextFactorMax, and points between ZQ_TextPointsMin and
    // ZQ_TextPointsMax.
    const Case cases[] = {
        {"1.5", 18},
        {"1,5", 18},
        {"-9", 9},
        {"", 12},
        {"0", 12},
        {"x", 12},
        {"0.9", 10.8},
        // Non-finite values are not set; factors and points stay within their ranges.
        {"nan", 12},
        {"inf", 12},
        {"-inf", 12},
        {"1e308", 12 * ZQ_TextFactorMax},
        {"0.001", 12 * ZQ_TextFactorMin},
        {"-100000", ZQ_TextPointsMax},
        {"-0.01", ZQ_TextPointsMin},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZQ_TextGroesse(QString::fromLatin1(c.text), 12), c.size) << c.text;
}

TEST(ObjOptions, FrameKeysAreAssignedWhenPresent)
{
    CZQCtrl_Frame_Props frame;
    frame.SetRandFarbe(u"1 1 1"_s);
    // Only keys present in the string are written: the border colour set before stays, and the
    // gradient fill stays empty.
    ZQOpt_FrameKeys(u"HINTERGRUNDFARBE=10 20 30;RANDDICKE=2;RANDABSTAND=4"_s, frame);
    EXPECT_EQ(frame.GetRandFarbe(), u"1 1 1"_s);
    EXPECT_EQ(frame.GetFuellFarbe(), u"10 20 30"_s);
    EXPECT_EQ(frame.RandDicke, u"2"_s);
    EXPECT_EQ(frame.GetRandAbstand(), 4);
    EXPECT_EQ(frame.GetFuellFarbeVerlauf(), QString());
}

TEST(ObjOptions, GroupBoxWidthBySearch)
{
    struct Case {
        const char* options;
        int objBreite;
    };
    // Non-numeric and negative widths give 0, and a missing trailing ";" still parses.
    const Case cases[] = {
        {"OBJBREITE=2;", 2}, {"NO_SPACE;OBJBREITE=5;", 5}, {"OBJBREITE=x;", 0}, {"OBJBREITE=-2;", 0}, {"", 0},
        {"OBJBREITE=3", 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ZQOpt_GroupObjBreite(QString::fromLatin1(c.options)), c.objBreite) << c.options;
}

TEST(ObjTypes, KoordNumbers)
{
    struct Case {
        const char* text;
        double value;
    };
    // Unlike the text size, a comma here reads as grouping: "1,200" is 1200. The expected results
    // for non-numbers and negatives differ ("abc" gives 1, "-5" gives 0).
    const Case cases[] = {{"12.5", 12.5}, {"1,200", 1200}, {"", 0}, {"abc", 1}, {"-5", 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZQ_KoordZahl(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(FlowWidths, ItemAndGroupWidths)
{
    struct Case {
        double inner;
        int count;
        double width;
    };
    // Inner width 700 with three per row: (700 - 10) / 3 truncated; never above 350.
    const Case cases[] = {{700, 3, 230}, {1060, 3, 350}, {2000, 3, 350}, {100, 0, 100}, {3, 3, 1}};
    // With a gap of 5, 1060 across three gives (1060 - 10) / 3 = 350. A count of 0 gives the whole
    // inner width, and a tiny width gives at least 1.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZQ_FlowItemBreite(c.inner, c.count, 5, 350), c.width) << c.inner;

    // The count given is used when it lies between 1 and the row's count; 0 and 5 become 3, and
    // even a row count of 0 yields 1.
    EXPECT_EQ(ZQ_FlowAnzahl(0, 3), 3);
    EXPECT_EQ(ZQ_FlowAnzahl(2, 3), 2);
    EXPECT_EQ(ZQ_FlowAnzahl(5, 3), 3);
    EXPECT_EQ(ZQ_FlowAnzahl(-1, 0), 1);

    // OBJBREITE=2 in a row of three: two objects and one gap; 5: the whole row.
    EXPECT_DOUBLE_EQ(ZQ_GruppeBreite(2, 1060, 3, 350, 5), 705);
    EXPECT_DOUBLE_EQ(ZQ_GruppeBreite(5, 1060, 3, 350, 5), 1060);
    EXPECT_DOUBLE_EQ(ZQ_GruppeBreite(0, 1060, 3, 350, 5), 1060);
}

} // namespace

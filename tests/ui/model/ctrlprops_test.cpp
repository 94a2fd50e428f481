/*
 * Tests the property groups that controls keep for text, tooltip and frame: how server text
 * becomes display text, when a group counts as changed and tells its owner, the normal forms frame
 * values are stored in, and how quick format letters set the text style. The fixture tests then
 * merge a frame's own values with a built-in style state through ZQ_FrameLook and check the
 * colours, padding, opacity, border width and visible sides it returns.
 */
#include "ui/model/ctrlprops.h"

#include "tests/support/builtinstyles.h"
#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(DisplayText, ServerCharactersAndOuterLineBreaks)
{
    struct Case {
        QString in;
        QString out;
    };
    // The server's line break; each one becomes "\r\n", and breaks at either end are dropped.
    const QChar lb(0x008A);
    // Other server characters are shown as their display characters, as the euro and the '›' rows
    // show; plain "\r\n" at the ends goes too.
    const Case cases[] = {
        {u"a"_s + lb + lb + u"b"_s, u"a\r\n\r\nb"_s},
        {QString(lb) + lb, QString()},
        {lb + u"a"_s + lb, u"a"_s},
        {u"5 "_s + QChar(0x0080), u"5 €"_s},
        {u"weiter "_s + QChar(0x009B), u"weiter ›"_s},
        {u"\r\nx\n"_s, u"x"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        CZQCtrl_Text_Props text;
        text.SetText(c.in);
        EXPECT_EQ(text.GetText(), c.out);
        // Tooltip text and hint are converted the same way as the text group.
        CZQCtrl_Tooltip_Props tooltip;
        tooltip.SetText(c.in);
        tooltip.SetHinweis(c.in);
        EXPECT_EQ(tooltip.GetText(), c.out);
        EXPECT_EQ(tooltip.GetHinweis(), c.out);
    }
}

// Counts ZQ_NeedApplyChanges calls, so the test sees how often the group tells its control.
struct CountingOwner : IZQPropsOwner {
    void ZQ_NeedApplyChanges() override { ++calls; }
    int calls = 0;
};

TEST(PropertyGroups, OnlyRealChangesMarkTheGroupAndTellTheControlOnce)
{
    CountingOwner owner;
    CZQCtrl_Frame_Props frame(&owner);
    // A new group is changed already, so the first paint applies it.
    EXPECT_TRUE(frame.GetChanged());
    frame.SetChanged(false);
    // These set the values a new group already holds, so the group stays unchanged and the owner
    // is not called.
    frame.SetFuellFarbe(QString());
    frame.SetTransparenz(0);
    frame.SetCurrentStyle(QString());
    EXPECT_FALSE(frame.GetChanged());
    EXPECT_EQ(owner.calls, 0);
    // Two changes in a row call the owner once; it is called again only after SetChanged(false)
    // and a further change.
    frame.SetFuellFarbe(u"1 2 3"_s);
    frame.SetRandFarbe(u"4 5 6"_s);
    EXPECT_TRUE(frame.GetChanged());
    EXPECT_EQ(owner.calls, 1);
    frame.SetChanged(false);
    frame.SetCurrentStyle(u"f."_s);
    EXPECT_TRUE(frame.GetChanged());
    EXPECT_EQ(owner.calls, 2);
}

TEST(PropertyGroups, FrameValuesAreStoredInTheirNormalForm)
{
    CZQCtrl_Frame_Props frame;
    // "TRANSP" is stored as "NONE".
    frame.SetFuellFarbe(u"TRANSP"_s);
    EXPECT_EQ(frame.GetFuellFarbe(), u"NONE"_s);
    // Any negative spacing is stored as -1.
    for (const int spacing : {-1, -5, -100}) {
        frame.SetRandAbstand(spacing);
        EXPECT_EQ(frame.GetRandAbstand(), -1);
    }
    frame.SetRandAbstand(3);
    EXPECT_EQ(frame.GetRandAbstand(), 3);
    // Hide sets the border, fill and gradient colours to "NONE" and the spacing to 0.
    frame.Hide();
    EXPECT_EQ(frame.GetRandFarbe(), u"NONE"_s);
    EXPECT_EQ(frame.GetRandAbstand(), 0);
    EXPECT_EQ(frame.GetFuellFarbe(), u"NONE"_s);
    EXPECT_EQ(frame.GetFuellFarbeVerlauf(), u"NONE"_s);
    CZQCtrl_Frame_Props copy;
    copy.RandSichtbar = u"OU"_s;
    frame.RandDicke = u"2"_s;
    // Assign copies every value, so the copy's own RandSichtbar is replaced by the frame's empty
    // one.
    copy.Assign(frame);
    EXPECT_EQ(copy.RandDicke, u"2"_s);
    EXPECT_EQ(copy.RandSichtbar, QString());
    EXPECT_EQ(copy.GetFuellFarbe(), u"NONE"_s);
}

TEST(PropertyGroups, QuickFormatSwitchesOnOnly)
{
    struct Case {
        const char* format;
        QString ausrichtung;
        QString vert;
        bool fett, kursiv, unterstrichen;
    };
    const Case cases[] = {
        {"L", u"L"_s, QString(), false, false, false},
        // Of L, C and R the last in that order wins, whatever the order in the text.
        {"RL", u"R"_s, QString(), false, false, false},
        {"CL", u"C"_s, QString(), false, false, false},
        {"TMH", QString(), u"T"_s, false, false, false},
        {"MH", QString(), u"M"_s, false, false, false},
        {"BKU", QString(), QString(), true, true, true},
        {"", QString(), QString(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CZQCtrl_Text_Props text;
        text.SchnellFormat(QString::fromLatin1(c.format));
        EXPECT_EQ(text.GetAusrichtung(), c.ausrichtung);
        EXPECT_EQ(text.GetVertAusrichtung(), c.vert);
        EXPECT_EQ(text.GetFett(), c.fett);
        EXPECT_EQ(text.GetKursiv(), c.kursiv);
        EXPECT_EQ(text.GetUnterstrichen(), c.unterstrichen);
    }
    // The quick format only switches on: "K" adds italic and keeps the bold and alignment set
    // before it.
    CZQCtrl_Text_Props bold;
    bold.SetFett(true);
    bold.SetAusrichtung(u"C"_s);
    bold.SchnellFormat(u"K"_s);
    EXPECT_TRUE(bold.GetFett());
    EXPECT_EQ(bold.GetAusrichtung(), u"C"_s);
}

TEST(PropertyGroups, TextExportFollowsTheDefaultOfItsTime)
{
    // The export flag is read from the default when a group is built, so later changes leave
    // existing groups alone; the default ends set to false.
    ZQ_SetTextRKExportDefault(false);
    CZQCtrl_Text_Props before;
    ZQ_SetTextRKExportDefault(true);
    CZQCtrl_Text_Props after;
    EXPECT_FALSE(before.RK_Export);
    EXPECT_TRUE(after.RK_Export);
    ZQ_SetTextRKExportDefault(false);
}

using FrameLookTest = BuiltInStyleTest;

TEST_F(FrameLookTest, ServerValuesAreKeptInRange)
{
    struct Case {
        int transparency;
        const char* thickness;
        double opacity;
        double width;
    };
    // Transparency is a percentage: 50 gives opacity 0.5, 100 or more gives 0, below 0 gives 1. A
    // thickness that cannot be read gives 1, a negative one 0, and a large one MaxRandDicke.
    const Case cases[] = {
        {50, "2", 0.5, 2},
        {150, "x", 0, 1},
        {-20, "-3", 1, 0},
        {100, "500", 0, MaxRandDicke},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thickness);
        CZQCtrl_Frame_Props own;
        own.SetFuellFarbe(u"1 2 3"_s);
        own.SetRandFarbe(u"4 5 6"_s);
        own.SetTransparenz(c.transparency);
        own.RandDicke = QString::fromLatin1(c.thickness);
        TZQStyleState state;
        state.StyleName = u"Text"_s;
        const TZQFrameLook look = ZQ_FrameLook(own, state, false, false);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(look.borderWidth, c.width);
    }
}

TEST_F(FrameLookTest, OwnValuesMergeWithTheStyle)
{
    struct Case {
        const char* title;
        const char* cls;
        bool focused, hovered;
        const char* fill; // own values, nullptr: not set
        const char* border;
        int spacing;
        const char* thickness;
        QColor expectFill, expectGradient, expectBorder;
        int padding;
        double opacity;
        double width;
    };
    // An invalid QColor marks "no colour" in the expected values.
    const QColor none;
    // Padding is 0 with no border and no fill, 2 for the other rows, and RandAbstand replaces it,
    // as 5 does in the spacing row.
    const Case cases[] = {
        {"unstyled_plain", "Text", false, false, nullptr, nullptr, -1, nullptr, none, none, none, 0, 1, 1},
        {"unstyled_with_border", "Text", false, false, nullptr, "1 1 1", -1, nullptr, none, none, QColor(1, 1, 1), 2, 1,
         1},
        {"button_base", "Button", false, false, nullptr, nullptr, -1, nullptr, QColor(255, 255, 255),
         QColor(200, 200, 200), QColor(150, 150, 150), 2, 1, 1},
        // The server's colour stays while hovering: the hover row has no fill colour.
        {"own_fill_hovered", "Button", false, true, "1 2 3", nullptr, -1, nullptr, QColor(1, 2, 3),
         QColor(34, 187, 170), QColor(150, 150, 150), 2, 1, 1},
        // The focus row's fill colour shows even over the server's.
        {"own_fill_focused", "Button", true, false, "1 2 3", nullptr, -1, nullptr, QColor(201, 245, 241), none,
         QColor(34, 187, 170), 2, 1, 1},
        {"overlay", "Box_Overlayed", false, false, nullptr, nullptr, -1, nullptr, QColor(0, 0, 0), none,
         QColor(0, 0, 0), 2, 0.3, 1},
        // Without a fill there is no transparency.
        {"overlay_transparent", "Box_Overlayed", false, false, "TRANSP", nullptr, -1, nullptr, none, none,
         QColor(0, 0, 0), 2, 1, 1},
        {"own_spacing_and_thickness", "Button", false, false, nullptr, nullptr, 5, "2.5", QColor(255, 255, 255),
         QColor(200, 200, 200), QColor(150, 150, 150), 5, 1, 2.5},
        // An empty border colour in the style counts as missing: no border.
        {"empty_style_border", "VertGruppeBox_Button", false, false, nullptr, nullptr, -1, nullptr,
         QColor(120, 120, 120), none, none, 2, 1, 1},
        {"none_everywhere", "Button", false, false, "NONE", "NONE", -1, nullptr, none, none, none, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CZQCtrl_Frame_Props own;
        if (c.fill)
            own.SetFuellFarbe(QString::fromLatin1(c.fill));
        if (c.border)
            own.SetRandFarbe(QString::fromLatin1(c.border));
        own.SetRandAbstand(c.spacing);
        if (c.thickness)
            own.RandDicke = QString::fromLatin1(c.thickness);
        TZQStyleState state;
        state.StyleName = QString::fromLatin1(c.cls);
        // The state is updated for focus and hover before ZQ_FrameLook, which is given the same
        // flags.
        ZQ_StyleUpdateState(state, c.focused, c.hovered);
        const TZQFrameLook look = ZQ_FrameLook(own, state, c.focused, c.hovered);
        EXPECT_EQ(look.fill, c.expectFill);
        EXPECT_EQ(look.gradient, c.expectGradient);
        EXPECT_EQ(look.border, c.expectBorder);
        EXPECT_EQ(look.padding, c.padding);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        // The border width is compared only when a border is drawn.
        if (look.border.isValid()) {
            EXPECT_DOUBLE_EQ(look.borderWidth, c.width);
        }
    }
}

TEST_F(FrameLookTest, VisibleSidesFromOwnLettersOrTheStyle)
{
    // Loads the modern style, whose Titel class names the sides it shows.
    ASSERT_TRUE(Style_Laden(u"modern"_s));
    struct Case {
        const char* cls;
        const char* own;
        bool top, left, bottom, right;
    };
    const Case cases[] = {
        {"Titel", nullptr, true, false, true, false}, // the modern title: top and bottom
        {"Button", nullptr, true, true, true, true},  // no letters in the style: all four
        {"Button", "LR", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        CZQCtrl_Frame_Props own;
        if (c.own)
            own.RandSichtbar = QString::fromLatin1(c.own);
        TZQStyleState state;
        state.StyleName = QString::fromLatin1(c.cls);
        const TZQFrameLook look = ZQ_FrameLook(own, state, false, false);
        EXPECT_EQ(look.top, c.top);
        EXPECT_EQ(look.left, c.left);
        EXPECT_EQ(look.bottom, c.bottom);
        EXPECT_EQ(look.right, c.right);
    }
}

} // namespace

/*
 * Tests the debug panel's state, built up by strings of button actions, and the view computed from
 * that state for a given window height. It also tests the check that decides whether an on-screen
 * keyboard rectangle counts, and the log text for each application event number. The table tests
 * run each case under SCOPED_TRACE, so a failure names its case.
 */
#include "ui/model/mainmodel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Applies a sequence of panel actions: + more, - less, o options, t toggle.
ZQDebugPanelZustand drive(const std::string& actions)
{
    // A fresh state has size -1 and no options list; the case with no actions expects exactly
    // this.
    ZQDebugPanelZustand z;
    for (char a : actions) {
        switch (a) {
        case '+':
            ZQDebugPanel_More(z);
            break;
        case '-':
            ZQDebugPanel_Less(z);
            break;
        case 'o':
            ZQDebugPanel_Options(z);
            break;
        case 't':
            ZQDebugPanel_Umschalten(z);
            break;
        default:
            // An unknown action character records a failure but does not stop the loop, so the
            // remaining actions still apply.
            ADD_FAILURE() << a;
        }
    }
    return z;
}

TEST(DebugPanel, SizeStepsStayBetweenZeroAndFiveAndTheOptionsListRestoresTheSize)
{
    struct Case {
        const char* actions;
        int size;
        bool options;
    };
    // A toggle from no panel gives size 0, and "+" stops at 5. Opening the list sets size 8, and
    // closing it brings back the size it had before: "t++oo" ends at 2. A toggle while the panel
    // is shown removes it (-1). Toggling it back starts again at 0, not at the earlier size
    // ("t++ott").
    const Case cases[] = {
        {"", -1, false},
        // Without a panel the buttons do nothing.
        {"+-o", -1, false},
        {"t", 0, false},
        {"t+++", 3, false},
        {"t+++++++", 5, false},
        {"t++----", 0, false},
        {"t++o", 8, true},
        // While the list is open "+++" and "---" are hidden and do nothing.
        {"t++o++-", 8, true},
        {"t++oo", 2, false},
        {"t++o+o", 2, false},
        {"t+++t", -1, false},
        {"t++ot", -1, false},
        {"t++ott", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        const ZQDebugPanelZustand z = drive(c.actions);
        EXPECT_EQ(z.FDebugAnzeigeSize, c.size);
        EXPECT_EQ(z.FDebugOptionsSichtbar, c.options);
    }
}

TEST(DebugPanel, WhatItShowsAndHowHighItIs)
{
    struct Case {
        const char* name;
        const char* actions;
        bool debug;
        int available;
        ZQDebugPanelAnsicht want;
    };
    // Passed as the fourth argument of ZQDebugPanel_Ansicht; the expected heights never go below
    // it unless the window itself is smaller.
    const int headFooter = 40;
    // The expected heights are the size in tenths of the available height. Size 5 of 700 gives
    // 350, size 1 gives 70, and the options list at size 8 gives 560. In a 200 window, size 1
    // would give 20, which rises to the 40 of head and footer. In a 30 window, the 40 is cut to
    // 30.
    const Case cases[] = {
        {"no panel", "", true, 700, {false, false, false, false, false, false, u"Optionen"_s, 0}},
        {"not in debug mode", "t++", false, 700, {false, false, false, false, false, false, u"Optionen"_s, 0}},
        {"head and footer only", "t", true, 700, {true, false, false, false, false, true, u"Optionen"_s, 40}},
        {"size 5 takes half", "t+++++", true, 700, {true, true, false, true, true, true, u"Optionen"_s, 350}},
        {"size 1", "t+", true, 700, {true, true, false, true, true, true, u"Optionen"_s, 70}},
        {"options list", "t++o", true, 700, {true, false, true, true, false, false, u"Fertig"_s, 560}},
        // A tenth of a small window is less than head and footer: the footer stays whole.
        {"never below head and footer", "t+", true, 200, {true, true, false, true, true, true, u"Optionen"_s, 40}},
        {"never beyond the window", "t", true, 30, {true, false, false, false, false, true, u"Optionen"_s, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // drive() returns a fresh state, so each case starts with no panel.
        const ZQDebugPanelAnsicht a = ZQDebugPanel_Ansicht(drive(c.actions), c.debug, c.available, headFooter);
        EXPECT_EQ(a.Sichtbar, c.want.Sichtbar);
        EXPECT_EQ(a.Memo, c.want.Memo);
        EXPECT_EQ(a.Liste, c.want.Liste);
        EXPECT_EQ(a.Optionen, c.want.Optionen);
        EXPECT_EQ(a.Reset, c.want.Reset);
        EXPECT_EQ(a.MehrWeniger, c.want.MehrWeniger);
        EXPECT_EQ(a.OptionenText, c.want.OptionenText);
        EXPECT_EQ(a.Hoehe, c.want.Hoehe);
    }
}

// The expected results split at a height of exactly 100: 99.5 is refused and 100 is accepted.
TEST(MainModel, KeyboardRectanglesLowerThanHundredAreIgnored)
{
    EXPECT_FALSE(ZQ_VKB_GueltigeHoehe(QRectF(0, 700, 1024, 80)));
    EXPECT_FALSE(ZQ_VKB_GueltigeHoehe(QRectF(0, 700, 1024, 99.5)));
    EXPECT_TRUE(ZQ_VKB_GueltigeHoehe(QRectF(0, 500, 1024, 100)));
    EXPECT_TRUE(ZQ_VKB_GueltigeHoehe(QRectF(0, 400, 1024, 300)));
}

TEST(MainModel, ApplicationEventTexts)
{
    // Numbers 0 to 8 each have their own text; 9 and -1 both give the text for an unknown event.
    const std::vector<std::pair<int, QString>> cases = {
        {0, u"#### Finished Launching"_s}, {1, u"#### Became Active"_s},      {2, u"#### Will Become Background"_s},
        {3, u"#### Entered Background"_s}, {4, u"#### Will Become Active"_s}, {5, u"#### Will Terminate"_s},
        {6, u"#### Low Memory"_s},         {7, u"#### Time Change"_s},        {8, u"#### Open URL"_s},
        {9, u"#### Uknown AppEvent()"_s},  {-1, u"#### Uknown AppEvent()"_s},
    };
    for (const auto& [event, text] : cases)
        EXPECT_EQ(ZQ_AppEventText(event), text) << event;
}

} // namespace

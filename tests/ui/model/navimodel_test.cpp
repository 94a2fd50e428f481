/*
 * Checks the layout arithmetic of the navigation bar: button width, gap and title width for an
 * inner width, and the bar height. It also checks where a tooltip panel is placed next to its
 * control inside the client area, and the tooltip's width.
 */
#include "ui/model/navimodel.h"

#include <gtest/gtest.h>

namespace {

TEST(NaviModel, ButtonsAndTitleShareTheBar)
{
    struct Case {
        double inner;
        double button;
        double btBreite;
        double titel;
    };
    // The button width is three times the button size. The title gets the inner width minus three
    // button widths and 50. For 1000 and 40: 120, and 1000 - 360 - 50 = 590. Any result below one
    // pixel becomes 1.
    const Case cases[] = {
        {1000, 40, 120, 1000 - 360 - 50},
        {1024, 30, 90, 1024 - 270 - 50},
        // A window 200 wide leaves no room for the title: it keeps one pixel.
        {190, 40, 120, 1},
        {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        const RZQNaviLayout l = ZQNavi_Layout(c.inner, c.button);
        EXPECT_EQ(l.btBreite, c.btBreite);
        EXPECT_EQ(l.abstand, 10);
        EXPECT_EQ(l.titelBreite, c.titel);
    }
    // In both cases the expected height is the first argument plus the larger of the other two: 10
    // + 40 and 10 + 64.
    EXPECT_EQ(ZQNavi_Hoehe(10, 40, 25), 50);
    EXPECT_EQ(ZQNavi_Hoehe(10, 40, 64), 74);
}

TEST(NaviModel, TooltipStaysBesideItsControlInsideTheWindow)
{
    struct Case {
        const char* name;
        QRectF ctrl;
        QSizeF panel;
        QPointF at;
    };
    const QSizeF client(1000, 700);
    // The panel goes 2 below the control, at the control's left edge: 100 + 30 + 2 = 132. If that
    // would overflow to the right, it ends 2 before the edge: 1000 - 300 - 2 = 698. If it would
    // overflow the bottom, it moves 2 above the control: 650 - 2 - 50 = 598.
    const Case cases[] = {
        {"below, left edges aligned", {100, 100, 200, 30}, {300, 50}, {100, 132}},
        {"near the right edge: ends 2 before it", {900, 100, 80, 30}, {300, 50}, {698, 132}},
        {"near the bottom: above, 2 apart", {100, 650, 200, 30}, {300, 50}, {100, 598}},
        {"both", {950, 660, 40, 30}, {300, 50}, {698, 608}},
        // A panel larger than a tiny window stays inside it at the top left.
        {"tiny window", {10, 10, 20, 20}, {1200, 800}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZQTooltip_Position(c.ctrl, c.panel, client), c.at);
    }
    // A requested width below 300 is raised to 300; a larger one is kept.
    EXPECT_EQ(ZQTooltip_Breite(120), 300);
    EXPECT_EQ(ZQTooltip_Breite(450), 450);
}

} // namespace

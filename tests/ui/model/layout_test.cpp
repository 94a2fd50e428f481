#include "ui/model/layout.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutMetrics, ObjectsPerRowAndTheSpaceOfAWindow)
{
    struct Case {
        double width, height, navi, status;
        int perRow;
        double defWidth, clientHoehe, naviOffset;
    };
    const Case cases[] = {
        // 1080 available: three objects of 350 with two gaps of 5 make 1060.
        {1100, 800, -1, -1, 3, 350, 796, 0},
        // 280 available: one object, as wide as the space.
        {300, 600, -1, -1, 1, 280, 596, 0},
        // Never less than 200 available.
        {100, 600, -1, -1, 1, 200, 596, 0},
        // 1060 available: three fit exactly.
        {1080, 600, -1, -1, 3, 350, 596, 0},
        // 1045 available: round(2.99) = 3 needs 1060, one fewer fits.
        {1065, 600, -1, -1, 2, 350, 596, 0},
        // Navigation bar and status line take their height; the rest is truncated.
        {1100, 800.7, 40, 30.2, 3, 350, 726, 43},
        {1100, 800, 0, -1, 3, 350, 796, 3},
        // 875 / 350 = 2.5 rounds to even: 2.
        {895, 600, -1, -1, 2, 350, 596, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const RZQ_Layout layout = Ctrl_CalcDimensions(c.width, c.height, c.navi, c.status);
        EXPECT_EQ(layout.ObjProZeile, c.perRow);
        EXPECT_DOUBLE_EQ(layout.ObjDefBreite, c.defWidth);
        EXPECT_DOUBLE_EQ(layout.ClientHoehe, c.clientHoehe);
        EXPECT_DOUBLE_EQ(layout.NaviOffset, c.naviOffset);
        EXPECT_DOUBLE_EQ(layout.ClientBreite, c.width);
    }
}

TEST(Wheel, PassesOnOnlyWhereTheControlCannotScrollFurther)
{
    struct Case {
        int bounds;
        int delta;
        bool shift;
        bool passesOn;
    };
    const Case cases[] = {
        {ZQAtTop, 120, false, true},                                  // up at the top: the enclosing window scrolls
        {ZQAtTop, -120, false, false},                                // down from the top: the list scrolls
        {ZQAtBottom, -120, false, true},                              // down at the bottom
        {ZQAtBottom, 120, false, false}, {ZQAtTop, 120, true, false}, // with Shift the sides count, not top and bottom
        {ZQAtLeft, 120, true, true},     {ZQAtRight, -120, true, true}, {0, 120, false, false}, {0, 0, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZQ_WheelPassesOn(c.bounds, c.delta, c.shift), c.passesOn)
            << c.bounds << " " << c.delta << " " << c.shift;
}

TEST(ChangeEvents, GoThroughTheCallbackOnlyWhenOneIsSet)
{
    ZQ_SetChangeEventCallback({});
    EXPECT_FALSE(ZQ_SendChangeEvent(nullptr, QStringLiteral("x")));
    QString seen;
    ZQ_SetChangeEventCallback([&](QObject*, const QString& data) { seen = data; });
    EXPECT_TRUE(ZQ_SendChangeEvent(nullptr, QStringLiteral("*RKLICK*")));
    EXPECT_EQ(seen, QStringLiteral("*RKLICK*"));
    ZQ_SetChangeEventCallback({});
}

} // namespace

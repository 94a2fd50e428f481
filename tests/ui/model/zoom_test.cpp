#include "ui/model/zoom.h"

#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Zoom, TargetsAreRoundedClampedAndOnlyWhenSomethingChanges)
{
    struct Case {
        bool enabled;
        bool resetToMin;
        double scale;        // current
        double contentScale; // what the content shows
        double requested;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {true, false, 1, 1, 1.05, 1.05},
        {true, false, 1, 1, 1.054, 1.05},
        {true, false, 1, 1, 1.056, 1.06},
        {true, false, 1.05, 1.05, 1.05, std::nullopt},
        // Never beyond the limits (at a limit, a step beyond lands on it again).
        {true, false, 2, 2, 2.05, 2},
        {true, false, 1.95, 1.95, 2.05, 2},
        {true, false, 0.5, 0.5, 0.45, 0.5},
        {true, false, 0.6, 0.6, 0.2, 0.5},
        // Reset: to 1, or to the smallest scale.
        {true, false, 1.5, 1, -1, 1},
        {true, true, 1.5, 1, -1, 0.5},
        // A reset at 1 still goes through (it centres a narrow content again).
        {true, false, 1, 1, -1, 1},
        // Disabled: nothing, unless the content still shows another scale.
        {false, false, 1, 1, 1.5, std::nullopt},
        {false, false, 1, 1.5, 1.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        RZQCtrl_Zoom zoom;
        zoom.Enabled = c.enabled;
        zoom.ResetToMinScale = c.resetToMin;
        zoom.Scale = c.scale;
        EXPECT_EQ(ZQ_ZoomTarget(zoom, c.requested, c.contentScale), c.expected);
    }
}

TEST(Zoom, SmallestScaleAndText)
{
    EXPECT_DOUBLE_EQ(ZQ_MinScale(400, 800), 0.5);
    EXPECT_DOUBLE_EQ(ZQ_MinScale(1000, 800), 1);
    // No content width: no division by zero.
    EXPECT_DOUBLE_EQ(ZQ_MinScale(400, 0), 1);
    EXPECT_EQ(ZQ_ZoomText(1.05), u"Zoom: 105%"_s);
    EXPECT_EQ(ZQ_ZoomText(0.5), u"Zoom: 50%"_s);
    EXPECT_EQ(ZQ_ZoomText(1.004), u"Zoom: 100%"_s);
}

} // namespace

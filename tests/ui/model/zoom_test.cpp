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

TEST(Zoom, KeysWithShiftOrCtrlStepTheWindowZoom)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<double> request;
    };
    const Case cases[] = {
        {Qt::Key_Up, Qt::ControlModifier, ZoomStepLarger},
        {Qt::Key_Plus, Qt::ShiftModifier, ZoomStepLarger},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, ZoomStepLarger},
        {Qt::Key_Down, Qt::ShiftModifier, ZoomStepSmaller},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, ZoomStepSmaller},
        {Qt::Key_0, Qt::ControlModifier, 1.0},
        {Qt::Key_0, Qt::ShiftModifier | Qt::KeypadModifier, 1.0},
        // Without Shift or Ctrl the keys are the controls' own.
        {Qt::Key_Up, Qt::NoModifier, std::nullopt},
        {Qt::Key_Plus, Qt::KeypadModifier, std::nullopt},
        {Qt::Key_0, Qt::AltModifier, std::nullopt},
        {Qt::Key_1, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Left, Qt::ControlModifier, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZQ_ZoomKey(c.key, c.modifiers), c.request) << c.key << " " << c.modifiers.toInt();
}

} // namespace

/*
 * Checks ZQ_VirtualKey, which turns a Qt key code with its modifiers into a key number, and
 * ZQ_FTaste, which turns that number into a function-key index or 0.
 */
#include "ui/model/keys.h"

#include <gtest/gtest.h>

namespace {

TEST(Keys, ToolkitKeysBecomeTheRulesKeyNumbers)
{
    // Return and keypad Enter both give 13; the keypad modifier moves digit 0 from 48 to 96; keys
    // without a number give 0.
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
        int fTaste;
    };
    const Case cases[] = {
        {Qt::Key_Escape, {}, 27, 0},
        {Qt::Key_Return, {}, 13, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, 13, 0},
        {Qt::Key_Up, Qt::ControlModifier, 38, 0},
        {Qt::Key_Down, {}, 40, 0},
        {Qt::Key_0, {}, 48, 0},
        {Qt::Key_0, Qt::KeypadModifier, 96, 0},
        {Qt::Key_Plus, Qt::KeypadModifier, 107, 0},
        {Qt::Key_Minus, {}, 109, 0},
        {Qt::Key_F1, {}, 112, 1},
        {Qt::Key_F3, {}, 114, 3},
        // F4 is the back key: never a function-key event.
        {Qt::Key_F4, {}, 115, 0},
        {Qt::Key_F5, {}, 116, 5},
        {Qt::Key_F12, {}, 123, 12},
        // Beyond the twelve keys the rules know.
        {Qt::Key_F13, {}, 0, 0},
        {Qt::Key_Back, {}, 137, 0},
        {Qt::Key_Cancel, {}, 3, 0},
        {Qt::Key_A, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(ZQ_VirtualKey(c.qtKey, c.modifiers), c.virtualKey);
        // ZQ_FTaste gets the expected number rather than the result above, so each function is
        // checked on its own; 112 to 123 map to 1 to 12, except 115.
        EXPECT_EQ(ZQ_FTaste(c.virtualKey), c.fTaste);
    }
}

} // namespace

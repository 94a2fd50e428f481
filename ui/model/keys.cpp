/*
 * Translates toolkit key codes into the program's virtual key numbers, and turns such a number
 * into a function key count. The two functions do not call each other and share only the zqvk
 * constants.
 */
#include "ui/model/keys.h"

int ZQ_VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // F1 to F12 run without gaps in both numberings, so the offset carries over: Qt's F5 is F1
    // plus 4, giving 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return zqvk::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return zqvk::Return;
    case Qt::Key_Escape:
        return zqvk::Escape;
    case Qt::Key_Space:
        return zqvk::Space;
    case Qt::Key_Left:
        return zqvk::Left;
    case Qt::Key_Up:
        return zqvk::Up;
    case Qt::Key_Right:
        return zqvk::Right;
    case Qt::Key_Down:
        return zqvk::Down;
    case Qt::Key_0:
        return modifiers.testFlag(Qt::KeypadModifier) ? zqvk::Numpad0 : zqvk::Key0;
    case Qt::Key_Plus:
        return zqvk::Add;
    case Qt::Key_Minus:
        return zqvk::Subtract;
    case Qt::Key_Back:
        return zqvk::HardwareBack;
    case Qt::Key_Cancel:
        return zqvk::Cancel;
    default:
        return 0;
    }
}

int ZQ_FTaste(int virtualKey)
{
    // Example: 116 (F5) gives 116 - 112 + 1 = 5, while 115 (F4) and anything outside 112..123 give
    // 0.
    if (virtualKey < zqvk::F1 || virtualKey > zqvk::F12 || virtualKey == zqvk::F4)
        return 0;
    return virtualKey - zqvk::F1 + 1;
}

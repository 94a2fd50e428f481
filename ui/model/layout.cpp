/*
 * Computes the shared layout metrics and keeps them, with the on-screen keyboard state, in
 * process-wide statics. Decides whether a wheel turn goes on to the enclosing control. Relays
 * change events through one replaceable callback, so controls can send them without knowing the
 * receiver.
 */
#include "ui/model/layout.h"

#include <cmath>

RZQ_Layout& ZQ_Layout()
{
    static RZQ_Layout layout;
    return layout;
}

RZQ_Layout Ctrl_CalcDimensions(double clientWidth, double clientHeight, double naviHeight, double statusHeight,
                               double stdWidth)
{
    RZQ_Layout layout;
    layout.ClientBreite = clientWidth;
    double height = clientHeight;
    if (naviHeight >= 0) {
        height -= naviHeight;
        layout.NaviOffset = naviHeight + 3;
    }
    if (statusHeight >= 0)
        height -= statusHeight;
    layout.ClientHoehe = std::trunc(height - 4);

    // The floor of 200 keeps a very narrow window at a sensible width for one object.
    const double avail = std::max(clientWidth - 20, 200.0);
    // Half rounds to even, as everywhere in the program.
    int n = static_cast<int>(std::nearbyint(avail / stdWidth));
    // Example: client width 1000 gives avail 980. 980 / 350 = 2.8 rounds to 3, but 3 * 350 + 2 * 5
    // = 1060 exceeds 980, so n drops to 2 (710 fits).
    while (n > 0 && n * stdWidth + (n - 1) * ObjAbstand > avail)
        --n;
    if (n == 0)
        n = 1;
    layout.ObjProZeile = n;
    // Only a lone object in a row narrower than the standard width shrinks to the space there is.
    layout.ObjDefBreite = n == 1 && avail < stdWidth ? avail : stdWidth;
    return layout;
}

bool ZQ_WheelPassesOn(int scrollBounds, int delta, bool shift)
{
    if (delta > 0)
        return (scrollBounds & (shift ? ZQAtLeft : ZQAtTop)) != 0;
    if (delta < 0)
        return (scrollBounds & (shift ? ZQAtRight : ZQAtBottom)) != 0;
    // A zero delta always passes on.
    return true;
}

RZQ_VKB& ZQ_VKB()
{
    static RZQ_VKB vkb;
    return vkb;
}

namespace {

ZQChangeEventCallback& changeEventCallback()
{
    static ZQChangeEventCallback callback;
    return callback;
}

} // namespace

void ZQ_SetChangeEventCallback(ZQChangeEventCallback callback)
{
    changeEventCallback() = std::move(callback);
}

bool ZQ_SendChangeEvent(QObject* control, const QString& data)
{
    const ZQChangeEventCallback& callback = changeEventCallback();
    if (!callback)
        return false;
    // The callback runs synchronously, before this returns true.
    callback(control, data);
    return true;
}

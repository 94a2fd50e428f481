#pragma once

#include <QString>

#include <functional>

class QObject;

// The layout metrics every container and control reads: the space a window has and how
// many objects of the standard width fit in a row. Recomputed by the object controller
// when the main window changes size or the navigation bar comes or goes. Main thread.
struct RZQ_Layout {
    double ClientBreite = 0;
    // The height a window has: the main window's client height less navigation bar and
    // status line, less 4, truncated.
    double ClientHoehe = 0;
    // Navigation bar height plus 3; 0 without a navigation bar.
    double NaviOffset = 0;
    int ObjProZeile = 1;
    double ObjDefBreite = 350;
};

// The gap between two objects of a row.
inline constexpr double ObjAbstand = 5.0;
// The standard object width.
inline constexpr double Obj_Std_Width = 350.0;

// The width of n objects of the standard width side by side, the gaps between them
// included.
inline double ZQ_ObjekteBreite(const RZQ_Layout& layout, int n)
{
    return n * layout.ObjDefBreite + (n - 1) * ObjAbstand;
}

// The process-wide metrics.
RZQ_Layout& ZQ_Layout();

// The metrics for a main window's client area. naviHeight and statusHeight are negative
// when there is no navigation bar or status line.
RZQ_Layout Ctrl_CalcDimensions(double clientWidth, double clientHeight, double naviHeight, double statusHeight,
                               double stdWidth = Obj_Std_Width);

// Where a scrolling control stands: bit 0 at the top, bit 1 at the left, bit 2 at the
// bottom, bit 3 at the right.
enum ZQScrollBound : int { ZQAtTop = 1, ZQAtLeft = 2, ZQAtBottom = 4, ZQAtRight = 8 };
// A wheel turn on a scrolling control goes on to the enclosing one when the control
// cannot scroll further that way: up (positive delta) at the top, or at the left with
// Shift; down at the bottom, or at the right with Shift.
bool ZQ_WheelPassesOn(int scrollBounds, int delta, bool shift);

// The on-screen keyboard as the scroll boxes see it.
struct RZQ_VKB {
    bool VKB_Sichtbar = false;
    double VKB_Hoehe = 0;
};
RZQ_VKB& ZQ_VKB();

// How a control sends a change event to the server without knowing the object
// controller. Empty until the event queue exists.
using ZQChangeEventCallback = std::function<void(QObject* control, const QString& data)>;
void ZQ_SetChangeEventCallback(ZQChangeEventCallback callback);
// Sends through the callback; true when one was set.
bool ZQ_SendChangeEvent(QObject* control, const QString& data);

/*
 * Computes the navigation bar's geometry and the tooltip panel's width and position from the sizes
 * passed in; plain functions without state.
 */
#include "ui/model/navimodel.h"

#include <algorithm>

RZQNaviLayout ZQNavi_Layout(double innerWidth, double buttonHeight)
{
    RZQNaviLayout l;
    l.btHoehe = buttonHeight;
    l.btBreite = 3 * buttonHeight;
    l.abstand = 10;
    // Example: inner width 600, button height 30: buttons 90 wide, title 600 - 270 - 50 = 280.
    l.titelBreite = std::max(1.0, innerWidth - 3 * l.btBreite - 5 * l.abstand);
    return l;
}

double ZQNavi_Hoehe(double frameRand, double buttonHeight, double titleHeight)
{
    return frameRand + std::max(buttonHeight, titleHeight);
}

double ZQTooltip_Breite(double controlWidth)
{
    return std::max(300.0, controlWidth);
}

QPointF ZQTooltip_Position(const QRectF& ctrl, const QSizeF& panel, const QSizeF& client)
{
    double x = ctrl.left();
    double y = ctrl.bottom() + 2;
    // Each axis is checked on its own; the final max keeps a panel larger than the client area at
    // 0 rather than negative.
    if (x + panel.width() > client.width())
        x = client.width() - 2 - panel.width();
    if (y + panel.height() > client.height())
        y = ctrl.top() - 2 - panel.height();
    return {std::max(0.0, x), std::max(0.0, y)};
}

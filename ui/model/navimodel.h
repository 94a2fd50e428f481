#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The navigation bar's arithmetic: from the back button's height at width 300, the
// buttons' width, the gaps and the title's width.
struct RZQNaviLayout {
    double btHoehe = 0;
    double btBreite = 0;
    double abstand = 0;
    // At least 1: a narrow window never gives the title a negative width.
    double titelBreite = 1;
};
RZQNaviLayout ZQNavi_Layout(double innerWidth, double buttonHeight);
// The bar's height: its frame spacing and the higher of buttons and title.
double ZQNavi_Hoehe(double frameRand, double buttonHeight, double titleHeight);

// The tooltip panel's width for a control of controlWidth: at least 300.
double ZQTooltip_Breite(double controlWidth);
// Where the panel goes for a control at ctrl (in the main window's client area): below
// it, 2 apart, left edges aligned; moved left to end 2 before the right edge when it
// would stick out, above the control when it would stick out at the bottom; never left
// of or above the client area.
QPointF ZQTooltip_Position(const QRectF& ctrl, const QSizeF& panel, const QSizeF& client);

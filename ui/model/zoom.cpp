/*
 * Helpers for a scroll box's zoom that keep no state: they turn a request into a bounded target
 * scale, find the scale at which content fits, format the percentage and map zoom keys to
 * requests.
 */
#include "ui/model/zoom.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

std::optional<double> ZQ_ZoomTarget(const RZQCtrl_Zoom& zoom, double requested, double contentScale)
{
    // The request is rounded to hundredths before the comparison, so a request of 1.054 becomes
    // 1.05 and gives nothing when the scale is already 1.05.
    double x = std::nearbyint(requested * 100) / 100;
    if (x == zoom.Scale)
        return std::nullopt;
    if (!zoom.Enabled) {
        if (contentScale == 1)
            return std::nullopt;
        x = 1;
    }
    if (x == -1)
        x = zoom.ResetToMinScale ? zoom.MinScale : 1;
    // The upper bound is raised to MinScale when MaxScale is smaller, so the lower bound never
    // exceeds the upper one; for example, min 0.8 and max 0.5 give 0.8 for any request.
    return std::clamp(x, zoom.MinScale, std::max(zoom.MinScale, zoom.MaxScale));
}

double ZQ_MinScale(double requestedWidth, double contentWidth)
{
    if (contentWidth <= 0 || requestedWidth <= 0)
        return 1;
    return std::min(1.0, requestedWidth / contentWidth);
}

QString ZQ_ZoomText(double scale)
{
    return u"Zoom: "_s + QString::number(static_cast<long long>(std::nearbyint(scale * 100))) + u"%"_s;
}

std::optional<double> ZQ_ZoomKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        return std::nullopt;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Plus:
        return ZoomStepLarger;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        return ZoomStepSmaller;
    case Qt::Key_0:
        return 1.0;
    default:
        return std::nullopt;
    }
}

// Geometry of the kit's controls: layout values scaled by the zoom to widget pixels, and
// the inner and available widths the resize cycle works with.

#include "ui/widgets/ctrlbase.h"

#include <cmath>

void CZQCtrl_Base::ZQ_SetScale(double scale)
{
    if (scale <= 0 || scale == FScale)
        return;
    QList<CZQCtrl_Base*> controls = findChildren<CZQCtrl_Base*>();
    for (CZQCtrl_Base* control : controls) {
        // Positions inside keep their layout value; containers place their children
        // anew anyway, this keeps the ones placed by hand.
        const double ratio = scale / control->FScale;
        control->move(static_cast<int>(std::lround(control->x() * ratio)),
                      static_cast<int>(std::lround(control->y() * ratio)));
    }
    controls.prepend(this);
    for (CZQCtrl_Base* control : controls) {
        control->FScale = scale;
        // Padding and geometry are mapped anew: a new layout, whatever the width.
        control->FZQFrame.SetChanged(true);
        control->FZQBase.ResizeLastCalcBreite = 0;
        control->setState(TZQBaseState::tzqbs_needResize, true);
        control->update();
    }
}

void CZQCtrl_Base::ZQ_Move(double x, double y)
{
    move(static_cast<int>(std::lround(x * FScale)), static_cast<int>(std::lround(y * FScale)));
}

void CZQCtrl_Base::ZQ_SetSize(double w, double h)
{
    const QSize size(static_cast<int>(std::lround(w * FScale)), static_cast<int>(std::lround(h * FScale)));
    if (size != this->size())
        resize(size);
}

QMarginsF CZQCtrl_Base::ZQ_Padding() const
{
    const QMargins m = contentsMargins();
    return {m.left() / FScale, m.top() / FScale, m.right() / FScale, m.bottom() / FScale};
}

double ZQ_ScaleOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* control = dynamic_cast<const CZQCtrl_Base*>(w))
            return control->ZQ_Scale();
    return 1;
}

QRectF ZQ_LayoutRect(const QWidget* widget)
{
    const double scale = ZQ_ScaleOf(widget);
    const QRect g = widget->geometry();
    return {g.x() / scale, g.y() / scale, g.width() / scale, g.height() / scale};
}

CZQCtrl_Base* ZQ_EnclosingCtrl(const QWidget* widget)
{
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(up))
            return control;
    return nullptr;
}

double EU_Ctrl_InnerWidth(const QWidget* c, double w)
{
    const double scale = ZQ_ScaleOf(c);
    const QMargins m = c->contentsMargins();
    return std::max(1.0, (w == 0 ? c->width() / scale : w) - (m.left() + m.right()) / scale);
}

double EU_Ctrl_InnerHeight(const QWidget* c, double h)
{
    const double scale = ZQ_ScaleOf(c);
    const QMargins m = c->contentsMargins();
    // -1, "keep what was asked before", counts as no height given.
    return std::max(1.0, (h == 0 || h == -1 ? c->height() / scale : h) - (m.top() + m.bottom()) / scale);
}

double EU_Ctrl_AvailWidth(const QWidget* c, double w)
{
    if (w != 0)
        return w;
    const QWidget* parent = c->parentWidget();
    if (!parent)
        return w;
    const double scale = ZQ_ScaleOf(parent);
    double base = parent->width() / scale;
    if (!dynamic_cast<const CZQCtrl_Base*>(parent) && parent->parentWidget())
        base = EU_Ctrl_InnerWidth(parent->parentWidget(), 0);
    if (base == 0)
        return w;
    const QMargins padding = parent->contentsMargins();
    // Widgets have no outer margins of their own; only the parent's padding counts.
    return base - (padding.left() + padding.right()) / scale;
}

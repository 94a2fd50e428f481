/*
 * Keeps one tooltip panel for the whole process, made on first need by ZQ_Tooltip_Set on the main
 * window host and held in a QPointer. ZQ_SetTooltip links a control, watches it for deletion,
 * fills the two text parts and asks for a resize. ZQ_PreResize picks the width, ZQ_DoResize stacks
 * the visible parts, and ZQ_AfterResize places the panel beside the control and shows it, repeated
 * every 300 ms while linked.
 */
#include "ui/widgets/tooltip.h"

#include "core/base/textforms.h"
#include "ui/model/navimodel.h"
#include "ui/widgets/box.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<CZQTooltip>& instance()
{
    // The QPointer turns null once the panel is deleted, so the next ZQ_Tooltip_Set makes a new
    // one.
    static QPointer<CZQTooltip> tooltip;
    return tooltip;
}

} // namespace

CZQTooltip::CZQTooltip(QWidget* host) : CZQCtrl_Base(host), FObjText(new CZQText(this)), FObjHinweis(new CZQText(this))
{
    setObjectName(u"ZQ_Tooltip"_s);
    FObjText->setObjectName(objectName() + u"_Text"_s);
    FObjHinweis->setObjectName(objectName() + u"_Hinweis"_s);
    setFocusPolicy(Qt::NoFocus);
    // The panel only shows; the mouse goes on to what lies below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FObjText->ZQ_Frame().Hide();
    FObjHinweis->ZQ_Frame().Hide();
    ZQ_SetStyleName(u"Tooltip"_s);
    FObjText->ZQ_SetStyleName(u"Tooltip_Text"_s);
    FObjHinweis->ZQ_SetStyleName(u"Tooltip_Hinweis"_s);
    FTimer.setInterval(300);
    // Keeps the panel beside a control that moves (scrolling, layout) while it shows.
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { ZQ_AfterResize(); });
    hide();
}

void CZQTooltip::unlink()
{
    QObject::disconnect(FLinkedGone);
    FLinkedCtrl = nullptr;
}

void CZQTooltip::ZQ_SetTooltip(QWidget* control, const QString& text, const QString& hinweis)
{
    // The panel's own widgets, or two empty texts, count as no control, which unlinks and hides
    // the panel.
    if (control == this || control == FObjText || control == FObjHinweis || (text.isEmpty() && hinweis.isEmpty()))
        control = nullptr;
    // Only a change of control reconnects the destroyed signal; setting the same control again
    // just updates the texts.
    if (control != FLinkedCtrl) {
        unlink();
        if (control) {
            FLinkedCtrl = control;
            // A control that goes takes its tooltip with it.
            FLinkedGone = QObject::connect(control, &QObject::destroyed, this, [this] {
                unlink();
                hide();
                FTimer.stop();
            });
        }
    }
    if (!FLinkedCtrl) {
        hide();
        FTimer.stop();
        return;
    }
    FObjText->ZQ_Text().SetText(text);
    // A part whose display form is empty is hidden, so ZQ_DoResize skips it and it adds no height.
    FObjText->setVisible(!ZQ_DisplayText(text).isEmpty());
    FObjHinweis->ZQ_Text().SetText(hinweis);
    FObjHinweis->setVisible(!ZQ_DisplayText(hinweis).isEmpty());
    ZQ_Resize(-1, -1);
}

void CZQTooltip::ZQ_PreResize()
{
    // A width of 300 holds only while nothing is linked; a linked control's width goes through
    // ZQTooltip_Breite instead.
    FZQBase.ResizeBreite = 300;
    FZQBase.ResizeHoehe = 300;
    if (FLinkedCtrl)
        FZQBase.ResizeBreite = ZQTooltip_Breite(FLinkedCtrl->width());
}

double CZQTooltip::ZQ_DoResize()
{
    const double w = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    const QMarginsF pad = ZQ_Padding();
    // For visible parts of 20 and 30 with a top padding of 4, they go to y 4 and 24, and h is the
    // frame border plus 50.
    double h = ZQ_Frame_Rand();
    double y = pad.top();
    for (CZQText* part : {FObjText, FObjHinweis}) {
        if (part->isHidden())
            continue;
        const double partHeight = part->ZQ_Resize(w, -1);
        part->ZQ_Move(pad.left(), y);
        y += partHeight;
        h += partHeight;
    }
    return h;
}

void CZQTooltip::ZQ_AfterResize()
{
    QWidget* host = parentWidget();
    // While the control is hidden or outside the host, the panel neither moves nor shows.
    if (!FLinkedCtrl || !FLinkedCtrl->isVisible() || !host || !host->isAncestorOf(FLinkedCtrl))
        return;
    const QRect client = ZQBox_HostClientRect();
    // The control's rectangle is taken relative to the host's client area, which
    // ZQTooltip_Position works in; the result is shifted back by the client origin.
    const QRectF ctrl(FLinkedCtrl->mapTo(host, QPoint(0, 0)) - client.topLeft(), QSizeF(FLinkedCtrl->size()));
    const QPointF at = ZQTooltip_Position(ctrl, QSizeF(size()), QSizeF(client.size()));
    move(client.topLeft() + at.toPoint());
    show();
    // Starting the timer only when it is idle keeps each placement from restarting the 300 ms
    // interval.
    if (!FTimer.isActive())
        FTimer.start();
    raise();
}

void ZQ_Tooltip_Set(QWidget* control, const QString& text, const QString& hinweis)
{
    QPointer<CZQTooltip>& tooltip = instance();
    if (!tooltip) {
        QWidget* host = ZQBox_Host();
        // Nothing to hide before there is a panel, and no panel without the main window.
        if (!host || !control || (text.isEmpty() && hinweis.isEmpty()))
            return;
        tooltip = new CZQTooltip(host);
    }
    tooltip->ZQ_SetTooltip(control, text, hinweis);
}

CZQTooltip* ZQ_Tooltip_Instance()
{
    return instance();
}

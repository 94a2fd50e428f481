/*
 * Shows its text directly while it fits under a height limit and moves that same CZQText into a
 * scroll box once it does not. The field keeps its own text properties and copies them to the
 * inner text without a line limit; the limit decides the field's height instead. That height is
 * the one the layout gave, else the height of the group's line limit (or five lines) of sample
 * text. ZQ_PreResize runs ahead of ZQ_DoResize in a cycle, so FGivenHoehe holds only a height the
 * layout really set.
 */
#include "ui/widgets/textfeld.h"

#include <QFontMetricsF>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

ZQTextScroll::ZQTextScroll(QWidget* parent) : CZQScrollbox(parent)
{
    ZQ_SetStyleName(u"TextFeld"_s);
    // The scroll box has no border and no fill of its own; the field hands it its fill in
    // ZQ_ApplyChanges.
    FZQFrame.SetRandAbstand(0);
    FZQFrame.SetRandFarbe(u"NONE"_s);
    FZQFrame.SetFuellFarbe(u"NONE"_s);
}

CZQTextFeld::CZQTextFeld(QWidget* parent)
    : CZQContent(parent), FECText(this), FObjText(new CZQText(this)), FObjScroll(new ZQTextScroll(this))
{
    ZQ_SetStyleName(u"Text"_s);
    FObjText->move(0, 0);
    // The text starts as a direct child, with the scroll box hidden until the text outgrows the
    // limit.
    FObjScroll->hide();
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        FObjText->setObjectName(name + u"_txt"_s);
        FObjScroll->setObjectName(name + u"_scroll"_s);
    });
}

void CZQTextFeld::ZQ_ApplyChanges()
{
    CZQContent::ZQ_ApplyChanges();
    // The field's fill shows through both of its parts, whichever holds the text.
    QString fill = FZQFrame.GetFuellFarbe();
    if (fill.isEmpty())
        fill = ZQ_StyleGet(u"Frame_FuellFarbe"_s, u"NONE"_s, false);
    FObjScroll->ZQ_Frame().SetFuellFarbe(fill);
    FObjText->ZQ_Frame().SetFuellFarbe(fill);
    // The inner text gets the right-click setting because it is the part the mouse hits.
    FObjText->SetSendRKlickToServer(FZQBase.SendRKlickToServer);
}

void CZQTextFeld::ZQ_Text_ApplyChanges()
{
    FECText.SetCurrentStyle(FZQBase.Style.StyleZusatz);
    if (!FECText.GetChanged())
        return;
    FECText.SetChanged(false);
    // The limit is the field's; the text inside runs on without one.
    FObjText->ZQ_Text().Assign(FECText);
    // -1 resolves to no limit in the inner text instead of the style's; marking it changed makes
    // the text resolve again.
    FObjText->ZQ_Text().SetZeilenBegrenzung(-1);
    FObjText->ZQ_Text().SetChanged(true);
    ZQ_NeedResize();
}

double CZQTextFeld::HeightLimit()
{
    // A group limit of 0 or less falls back to 5 lines.
    const int lines = FECText.GetZeilenBegrenzung() > 0 ? FECText.GetZeilenBegrenzung() : 5;
    QStringList sample;
    sample.reserve(lines);
    for (int i = 1; i <= lines; ++i)
        sample.append(u"Beispielzeile "_s + QString::number(i) + u": Ajgh"_s);
    // The inner text resolves its properties first, so TextFont is the current font.
    FObjText->ZQ_ApplyChanges();
    const QFontMetricsF metrics(FObjText->TextFont());
    const QRectF measured = metrics.boundingRect(QRectF(0, 0, 1000, 1e6), Qt::TextWordWrap, sample.join(u"\r\n"_s));
    return std::ceil(measured.height());
}

void CZQTextFeld::ZQ_PreResize()
{
    // Before the cycle fills in a default: only a height the layout really gave counts.
    FGivenHoehe = std::max(FZQBase.ResizeHoehe, 0.0);
}

double CZQTextFeld::ZQ_DoResize()
{
    const QMarginsF m = ZQ_Padding();
    const double border = m.top() + m.bottom();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    const double limit = FGivenHoehe > 0 ? FGivenHoehe : HeightLimit();
    // Measured where it sits now; only the height matters here.
    FObjText->SetLineLimitOverride(0);
    const double textHeight = FObjText->LayoutFor(inner).height;
    // The text fits only when padding plus text stays strictly below the limit; equal already
    // scrolls.
    if (border + textHeight < limit) {
        // The text is moved back only when it sits in the scroll box; it is shown again after the
        // move.
        if (FObjText->parentWidget() != this) {
            FObjText->setParent(this);
            FObjText->show();
        }
        FObjScroll->hide();
        FObjText->ZQ_Resize(inner, -1);
        FObjText->ZQ_Move(m.left(), m.top());
        return border + FObjText->ZQ_Height();
    }
    if (FObjText->parentWidget() != FObjScroll->ScrollContent()) {
        FObjText->setParent(FObjScroll->ScrollContent());
        FObjText->move(0, 0);
        FObjText->show();
    }
    FObjScroll->show();
    // Marked for a new layout, so the box lays out again even at an unchanged size.
    FObjScroll->ZQ_NeedResize();
    // With a limit of 120 and padding of 4 above and below, the box is 112 high, and the field
    // returns the limit itself.
    FObjScroll->ZQ_Resize(inner, limit - border);
    FObjScroll->ZQ_Move(m.left(), m.top());
    FObjScroll->ZQ_SetSize(inner, limit - border);
    return limit;
}

/*
 * Builds a one-row grid group from an object description and installs it as the window flow's
 * content grid. The constructor first detaches the flow's current grid and validates the column
 * count. It then registers the group with the window, sizes it and reads the options in item 5.
 * Only after that does it reattach itself to the flow. ZQ_PreResize narrows the width before the
 * grid lays out.
 */
#include "ui/widgets/grid.h"

#include "core/base/exceptions.h"
#include "ui/model/layout.h"
#include "ui/model/objoptions.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The returned flow is null when the window has no flow, and each later use is guarded for that.
CZQContentFlow* ZQ_TabelleOeffnen(CZQCtrl_Base* table, ZQ_Fenster* window, const QString& name,
                                  const QString& className)
{
    table->setObjectName(window->objectName() + u'_' + name);
    table->SetZQ_ClassName(className);
    CZQContentFlow* flow = window->Flow();
    if (flow)
        flow->SetContentGrid(nullptr);
    return flow;
}

ZQ_ElGruppe::ZQ_ElGruppe(ZQ_Fenster* window, const QStringList& d)
{
    const QString options = u";"_s + ZQ_Item(d, 5);
    CZQContentFlow* flow = ZQ_TabelleOeffnen(this, window, ZQ_Item(d, 2), u"ZQ_ElGruppe"_s);
    // Checked before anything is made: a faulty count makes no group at all.
    bool ok = false;
    // Surrounding spaces are trimmed first, so " 3 " is accepted. Zero columns passes the check
    // and only negatives are rejected.
    const int columns = ZQ_Item(d, 3).trimmed().toInt(&ok);
    if (!ok || columns < 0)
        throw EZQException(u"'"_s + ZQ_Item(d, 3) + u"' ist kein gültiger Integerwert"_s);
    ZQGrid_PruefeGroesse(1, columns);
    SetFenster(window);
    window->ZQ_AddChild(this);
    ZQ_SetDimension(1, columns);
    ZQ_SetColumnsWidth(ZQ_Item(d, 4));
    FMaxBreite = ZQOpt_Flag(options, u"MAXBREITE"_s);
    // The flow gives a full-width group the whole row.
    SetZQ_VolleBreite(FMaxBreite);
    if (ZQOpt_Flag(options, u"BORDER"_s))
        ZQ_Frame().SetRandFarbe(u"000 000 000"_s);
    SetResizeable(ZQOpt_Flag(options, u"RESIZABLE"_s));
    SetResizeLiveUpdate(ZQOpt_Flag(options, u"RESIZE_LIVE"_s));
    // A negative OBJBREITE becomes 0, which ZQ_PreResize treats as no width in objects.
    FObjBreite = std::max(0, ZQOpt_Int(options, u"OBJBREITE"_s));
    if (flow)
        flow->SetContentGrid(this);
}

void ZQ_ElGruppe::ZQ_PreResize()
{
    const RZQ_Layout& layout = ZQ_Layout();
    if (FMaxBreite)
        FZQBase.ResizeBreite = EU_Ctrl_AvailWidth(this, 0);
    // A width in objects holds also for a full-width group.
    if (FObjBreite != 0) {
        // For example, OBJBREITE 5 with ObjProZeile 3 asks for the width of 3 objects, capped by
        // the parent's available width.
        const int n = std::min(FObjBreite, layout.ObjProZeile);
        const double w = parentWidget() ? EU_Ctrl_AvailWidth(parentWidget(), 0) : FZQBase.ResizeBreite;
        FZQBase.ResizeBreite = std::min(w, ZQ_ObjekteBreite(layout, n));
    }
    CZQContentGrid::ZQ_PreResize();
}

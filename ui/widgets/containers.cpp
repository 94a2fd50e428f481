/*
 * Lays out server windows in three container kinds. CZQContentFlow places its direct children in
 * centred rows at the item width ZQ_PreResize computed, with CZQContentFlow_Zeile markers forcing
 * breaks, and while a window is built routes parentless controls into the innermost open
 * container. CZQContentVertical stacks children top to bottom. CZQKlappbox keeps an open or closed
 * state string: SetZQ_Value only records it, ZQ_ValueApplyChanges applies it, and ZQ_DoResize
 * places header and content.
 */
#include "ui/widgets/containers.h"

#include "ui/model/layout.h"
#include "ui/model/objoptions.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rounds half away from zero, e.g. 2.5 to 3, to turn scaled logical units into pixels.
int toInt(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

// Hidden, unfocusable and transparent to the mouse, it takes no space; only its place among the
// flow's children matters to ZQ_DoResize.
CZQContentFlow_Zeile::CZQContentFlow_Zeile(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// --- flow ----------------------------------------------------------------------------

CZQContentFlow::CZQContentFlow(QWidget* parent) : CZQContent(parent) {}

void CZQContentFlow::ZQ_AddChild(QWidget* child)
{
    CZQCtrl_Base* c = GetZQCtrlOfObject(child);
    if (!c) {
        // A foreign widget (a plain layout placed by coordinates) lies on the flow where
        // the server put it and takes no part in the rows.
        if (child && !child->parentWidget())
            child->setParent(this);
        if (child)
            child->show();
        return;
    }
    // A control that is itself the open grid, vertical group or group flow skips that one and goes
    // to the next, so no container is added into itself.
    if (!c->parentWidget()) {
        if (FContentGrid && c != FContentGrid.data())
            FContentGrid->ZQ_AddChild(c);
        else if (FContentVert && c != FContentVert.data())
            FContentVert->ZQ_AddChild(c);
        else if (FContentFlow && c != FContentFlow.data())
            FContentFlow->ZQ_AddChild(c);
    }
    // With nothing open, or no container that took it, the control lands on this flow.
    if (!c->parentWidget())
        c->setParent(this);
    // A child added to a shown flow shows with it; one hidden on purpose stays so.
    if (c->parentWidget() == this && !c->testAttribute(Qt::WA_WState_ExplicitShowHide))
        c->show();
    CZQContent::ZQ_AddChild(c);
}

void CZQContentFlow::FlowNeueZeile()
{
    // Clearing the group flow here chains through SetContentVert and SetContentGrid, so all three
    // open containers close.
    if (FContentFlow) {
        SetContentVert(nullptr);
        FContentFlow->FlowNeueZeile();
        return;
    }
    SetContentFlow(nullptr);
    auto* zeile = new CZQContentFlow_Zeile(this);
    zeile->setObjectName(objectName() + u"_grp"_s + QString::number(++FGrpLfd));
    ZQ_NeedResize();
}

void CZQContentFlow::SetContentFlow(CZQContentFlow* flow)
{
    FContentFlow = flow;
    SetContentVert(nullptr);
}

void CZQContentFlow::SetContentVert(CZQCtrl_Base* vertical)
{
    FContentVert = vertical;
    SetContentGrid(nullptr);
}

void CZQContentFlow::SetContentGrid(CZQCtrl_Base* grid)
{
    FContentGrid = grid;
}

CZQCtrl_Base* CZQContentFlow::ActiveContent() const
{
    if (FContentGrid)
        return FContentGrid;
    if (FContentVert)
        return FContentVert;
    return FContentFlow;
}

void CZQContentFlow::SetAnzCtrlsProZeile(int count)
{
    if (count == FAnzCtrlsProZeile)
        return;
    FAnzCtrlsProZeile = std::max(count, 0);
    ZQ_NeedResize();
}

void CZQContentFlow::SetGaps(double horizontal, double vertical)
{
    FHGap = horizontal;
    FVGap = vertical;
    ZQ_NeedResize();
}

void CZQContentFlow::ZQ_PreResize()
{
    // needResize is set only when the count or width changed, so an unchanged width does not force
    // a new layout of every row.
    const int n = ZQ_FlowAnzahl(FAnzCtrlsProZeile, ZQ_Layout().ObjProZeile);
    if (n != FObjAnzahl) {
        FObjAnzahl = n;
        setState(TZQBaseState::tzqbs_needResize, true);
    }
    const double w =
        ZQ_FlowItemBreite(EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite), n, FHGap, ZQ_Layout().ObjDefBreite);
    if (w != FObjBreite) {
        FObjBreite = w;
        setState(TZQBaseState::tzqbs_needResize, true);
    }
}

double CZQContentFlow::ZQ_DoResize()
{
    const QMarginsF m = ZQ_Padding();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    // Rows of (item, its width, its height); a break or a full row ends a row.
    struct Item {
        CZQCtrl_Base* control;
        double w;
        double h;
    };
    // The first row starts empty; a break opens a new row only when the current one has items, so
    // repeated breaks give no empty rows.
    QList<QList<Item>> rows(1);
    double rowWidth = 0;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (dynamic_cast<CZQContentFlow_Zeile*>(child)) {
            if (!rows.last().isEmpty()) {
                rows.append(QList<Item>());
                rowWidth = 0;
            }
            continue;
        }
        auto* control = dynamic_cast<CZQCtrl_Base*>(child);
        if (!control || child->isHidden())
            continue;
        // Full-width controls get the whole inner width; the width the control takes after
        // resizing is what the row uses.
        double w = FObjBreite;
        if (control->ZQ_VolleBreite())
            w = inner;
        const double h = control->ZQ_Resize(w, -1);
        w = control->ZQ_Width();
        // Example: inner 300, gap 5, items 100 wide: the row grows to 100, then 205; a third would
        // need 310 > 300.5 and starts a new row at 100. The first item of a row never wraps.
        const double needed = rows.last().isEmpty() ? w : rowWidth + FHGap + w;
        if (!rows.last().isEmpty() && needed > inner + 0.5) {
            rows.append(QList<Item>());
            rowWidth = w;
        } else {
            rowWidth = needed;
        }
        rows.last().append({control, w, h});
    }
    double y = m.top();
    double bottom = 0;
    for (const QList<Item>& row : rows) {
        if (row.isEmpty())
            continue;
        double width = 0;
        double height = 0;
        for (const Item& item : row) {
            width += item.w;
            height = std::max(height, item.h);
        }
        width += FHGap * (row.size() - 1);
        // Every row centred, the last one too.
        double x = m.left() + std::max(0.0, (inner - width) / 2);
        for (const Item& item : row) {
            item.control->ZQ_Move(x, y);
            // The bottom follows the lowest item, so no vertical gap is added after the last row.
            bottom = std::max(bottom, y + item.h);
            x += item.w + FHGap;
        }
        y += height + FVGap;
    }
    if (bottom == 0)
        return 10;
    return bottom + m.bottom();
}

// --- vertical ------------------------------------------------------------------------

CZQContentVertical::CZQContentVertical(QWidget* parent) : CZQContent(parent) {}

void CZQContentVertical::ZQ_AddChild(QWidget* child)
{
    CZQContent::ZQ_AddChild(child);
    // Children stack in the order they came, which is the order of the children.
    if (child && child->parentWidget() == this && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
        child->show();
}

void CZQContentVertical::SetVerticalCap(double cap)
{
    FVerticalCap = std::max(cap, 0.0);
    ZQ_NeedResize();
}

double CZQContentVertical::ZQ_DoResize()
{
    const QMarginsF m = ZQ_Padding();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    double y = m.top();
    bool any = false;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        any = true;
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(child)) {
            const double h = control->ZQ_Resize(inner, -1);
            control->ZQ_Move(m.left(), y);
            // The gap follows every child, the last one too, so it ends up in the returned height.
            y += h + FVerticalCap;
        } else {
            // Widgets that are not controls are placed in pixels: logical values times ZQ_Scale,
            // their own height kept and converted back, e.g. y 20 at scale 1.5 is pixel 30.
            child->setGeometry(toInt(m.left() * ZQ_Scale()), toInt(y * ZQ_Scale()), toInt(inner * ZQ_Scale()),
                               child->height());
            y += child->height() / ZQ_Scale() + FVerticalCap;
        }
    }
    if (!any)
        return 10;
    return y + m.bottom();
}

// --- fold box ------------------------------------------------------------------------

CZQKlappbox::CZQKlappbox(QWidget* parent, CZQCtrl_Base* content)
    : CZQCtrl_Base(parent), FObjKlappButton(new CZQButton(this)), FObjContent(content ? content : new CZQContent)
{
    FObjKlappButton->setFocusPolicy(Qt::NoFocus);
    // The header takes its height from its caption alone, without the button's two-line and 32
    // minimums.
    FObjKlappButton->SetIgnoreMinHoehe(true);
    FObjKlappButton->OnButtonClick = [this](CZQButton*) { KlappClick(); };
    FObjContent->setParent(this);
    FObjContent->show();
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        FObjKlappButton->setObjectName(name + u"_klappbt"_s);
        FObjContent->setObjectName(name + u"_klappc"_s);
    });
    FZQFrame.SetRandAbstand(5);
    ZQ_SetStyleName(u"Klappbox"_s);
}

int CZQKlappbox::ZQ_InnerGapKept(int gap)
{
    // The box keeps none: the gap separates the header from the content and the
    // content from the box's sides.
    const double v = std::max(gap, 0);
    FHeaderGap = v;
    FContentSide = v;
    ZQ_NeedResize();
    return 0;
}

void CZQKlappbox::HideHeader()
{
    // The state set so far stays; from now on every value is "1".
    FObjKlappButton->hide();
    ZQ_NeedResize();
}

void CZQKlappbox::SetZQ_Value(const QString& value)
{
    QString v = value.isEmpty() ? u"1"_s : value;
    if (FObjKlappButton->isHidden())
        v = u"1"_s;
    // FStateChanged starts true, so the first value is always applied, even the default "1", and a
    // pending change is not dropped by a repeat.
    if (v == FKlappZustand && !FStateChanged)
        return;
    FKlappZustand = v;
    FStateChanged = true;
    // Only records the change; ZQ_ValueApplyChanges does the work when changes are applied.
    ZQ_NeedApplyChanges();
}

void CZQKlappbox::ZQ_ValueApplyChanges()
{
    if (!FStateChanged)
        return;
    FStateChanged = false;
    const bool open = FKlappZustand == u"1"_s;
    FObjKlappButton->ZQ_Bild().SetBild(FKlappZustand == u"0"_s ? u"IW_ZQ_BOX_AUF_64"_s : u"IW_ZQ_BOX_ZU_64"_s);
    // Equal values mean the content's visibility is wrong; only then does it change.
    if (FObjContent->isHidden() == open) {
        FObjContent->setVisible(open);
        ZQ_NeedResize();
    }
}

void CZQKlappbox::KlappClick()
{
    // Applied and laid out at once, so the new size is known before the box is brought into view
    // and before OnKlappChanged runs.
    SetZQ_Value(FKlappZustand == u"1"_s ? u"0"_s : u"1"_s);
    ZQ_ApplyChanges();
    ZQ_ResizeNow(false);
    if (FKlappZustand == u"1"_s)
        ZQ_CheckIfChildIsInView(this);
    if (OnKlappChanged)
        OnKlappChanged(this);
}

void CZQKlappbox::ZQ_AddChild(QWidget* child)
{
    if (!child)
        return;
    // The box's own parts are only reparented here; everything else goes into the content area.
    if (child == FObjKlappButton || child == FObjContent) {
        child->setParent(this);
        return;
    }
    FObjContent->ZQ_AddChild(child);
}

void CZQKlappbox::ZQ_ApplyChanges()
{
    // The header's border follows the box's.
    QString border = FZQFrame.GetRandFarbe();
    if (border.isEmpty())
        border = ZQ_StyleGet(u"Frame_RandFarbe"_s, QString(), true);
    FObjKlappButton->ZQ_Frame().SetRandFarbe(border);
    CZQCtrl_Base::ZQ_ApplyChanges();
}

void CZQKlappbox::ZQ_SetStyleName(const QString& name)
{
    CZQCtrl_Base::ZQ_SetStyleName(name);
    FObjKlappButton->ZQ_SetStyleName(name + u"_Button"_s);
    FObjContent->ZQ_SetStyleName(name);
}

void CZQKlappbox::ZQ_CheckIfChildIsInView(QWidget* child)
{
    QWidget* c = child ? child : this;
    // The focus moving into a closed box opens it (without telling the server).
    if (c != this && c != FObjKlappButton && FKlappZustand == u"0"_s) {
        SetZQ_Value(u"1"_s);
        ZQ_ApplyChanges();
        ZQ_ResizeNow(false);
    }
    CZQCtrl_Base::ZQ_CheckIfChildIsInView(child);
}

void CZQKlappbox::ZQ_DoFocus()
{
    // The header gets the focus inside; passing this afterwards never opens a closed box.
    FZQFocus.NextChildFocus = FObjKlappButton;
    CZQCtrl_Base::ZQ_DoFocus();
    ZQ_CheckIfChildIsInView(this);
}

double CZQKlappbox::ZQ_DoResize()
{
    const bool open = FKlappZustand == u"1"_s;
    const QMarginsF m = ZQ_Padding();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    double a = 0;
    double contentTop = m.top();
    if (!FObjKlappButton->isHidden()) {
        const double header = FObjKlappButton->ZQ_Resize(inner, -1);
        FObjKlappButton->ZQ_Move(m.left(), m.top());
        // Example: header 30 and gap 4, open: the header block counts 38 and the content starts 34
        // below the top padding, so the gap also sits below the content. Closed, the header counts
        // 30.
        a = header + (open ? 2 * FHeaderGap : 0);
        contentTop += header + FHeaderGap;
    }
    double b = 0;
    if (open) {
        // A ResizeHoehe of 0 leaves the content height free; otherwise the content gets what
        // remains after the header, at least 10, e.g. 200 − 38 = 162.
        double h = FZQBase.ResizeHoehe;
        if (h != 0)
            h = std::max(h - a, 10.0);
        const double contentWidth = std::max(1.0, inner - 2 * FContentSide);
        b = FObjContent->ZQ_Resize(contentWidth, h);
        FObjContent->ZQ_Move(m.left() + FContentSide, contentTop);
    }
    const double result = a + b;
    return result == 0 ? 10 : m.top() + result + m.bottom();
}

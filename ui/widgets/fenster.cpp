/*
 * Builds the server-described window, a scroll box whose content is a row flow or, with FIXKOORD,
 * a plain area, and the group boxes placed into it. The window's options fix the navigation
 * switches, zoom behaviour and manual content width at construction. Every created object passes
 * through ZQ_AddChild, which fills a name index that FindByName reads before falling back to a
 * tree walk. BeginUpdate and EndUpdate suppress painting and defer resizes while objects are
 * added. The group boxes detach the window's flow while they are built and attach their own
 * content to it at the end.
 */
#include "ui/widgets/fenster.h"

#include "ui/model/layout.h"
#include "ui/model/objoptions.h"
#include "ui/widgets/objctrl.h"

#include <QApplication>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

// Any index outside the list, negative ones included, yields an empty string, so short
// descriptions read as empty items instead of failing.
QString ZQ_Item(const QStringList& d, int index)
{
    return index >= 0 && index < d.size() ? d.at(index) : QString();
}

void ZQ_KlappChanged(CZQKlappbox* box)
{
    const QChar sep(0x0002);
    ZQ_SendChangeEvent(box, box->objectName() + sep + box->GetZQ_Value() + sep);
}

namespace {

// This runs in the constructor's initializer list, so the content type is fixed for the window's
// lifetime and Flow() stays null for a plain area.
CZQCtrl_Base* windowContent(const QString& options)
{
    if (ZQOpt_Flag(options, u"FIXKOORD"_s))
        return new CZQContent;
    return new CZQContentFlow;
}

} // namespace

// --- window --------------------------------------------------------------------------

ZQ_Fenster::ZQ_Fenster(const QString& name, const QString& options, const QString& titel, QWidget* parent)
    : CZQScrollbox(parent, windowContent(options)), FTitel(titel)
{
    setObjectName(name);
    // Each NO… flag turns its switch off, and an absent flag leaves the switch on.
    F_NaviBack = !ZQOpt_Flag(options, u"NOCLOSE"_s);
    F_NaviLogout = !ZQOpt_Flag(options, u"NOLOGOUT"_s);
    F_NaviMenu = !ZQOpt_Flag(options, u"NOMENU"_s);
    F_NaviSettings = !ZQOpt_Flag(options, u"NOSETTINGS"_s);
    SetShowTopBT(!ZQOpt_Flag(options, u"NOTOP"_s));
    // Only "J" or "N" change zoom; any other value, or none, keeps the scroll box's default.
    const QString zoom = ZQOpt_Value(options, u"ZOOM"_s);
    if (zoom == u"J"_s)
        SetZoomActive(true);
    else if (zoom == u"N"_s)
        SetZoomActive(false);
    // The sense is inverted: ZOOM_STARTORIG=J means start at the original scale, so the view is
    // not reset to the minimum scale.
    const QString startOrig = ZQOpt_Value(options, u"ZOOM_STARTORIG"_s);
    if (startOrig == u"J"_s)
        SetResetToMinScale(false);
    else if (startOrig == u"N"_s)
        SetResetToMinScale(true);
    FFix_Koord = ZQOpt_Flag(options, u"FIXKOORD"_s);
    // A negative width from the server is none, a huge one the largest size.
    SetManuelleContentBreite(ZQOpt_Size(options, u"FIXBREITE"_s));
    SetVKBContentAdd(true);
    ZQ_SetAlign(TZQAlign::Client);
    ZQ_SetStyleName(u"Fenster"_s);
    ZQ_Frame().SetFuellFarbe(QString());
    hide();
}

ZQ_Fenster::~ZQ_Fenster()
{
    FLastCtrlFocus = nullptr;
}

CZQContentFlow* ZQ_Fenster::Flow() const
{
    return dynamic_cast<CZQContentFlow*>(ScrollContent());
}

void ZQ_Fenster::ZQ_PreResize()
{
    // Zero means unset and falls back to the layout's client size. Both values are then floored at
    // 100, so a width of 40 becomes 100.
    if (FZQBase.ResizeBreite == 0)
        FZQBase.ResizeBreite = ZQ_Layout().ClientBreite;
    if (FZQBase.ResizeHoehe == 0)
        FZQBase.ResizeHoehe = ZQ_Layout().ClientHoehe;
    FZQBase.ResizeBreite = std::max(FZQBase.ResizeBreite, 100.0);
    FZQBase.ResizeHoehe = std::max(FZQBase.ResizeHoehe, 100.0);
}

void ZQ_Fenster::Fenster_Save()
{
    FLastViewPos = ViewportPosition().y();
    QWidget* focused = QApplication::focusWidget();
    // Focus outside this window is not remembered. The QPointer goes null if the control is
    // deleted before Fenster_Restore.
    FLastCtrlFocus = focused && isAncestorOf(focused) ? focused : nullptr;
}

void ZQ_Fenster::Fenster_Restore()
{
    // The position is applied before the resize and again after it, because the relayout can
    // change the content's extent and move the view.
    ScrollToPoint(FLastViewPos, 0);
    ZQ_Resize(-1, -1);
    ScrollToPoint(FLastViewPos, 0);
    if (FLastCtrlFocus) {
        try {
            EU_Ctrl_Focus(u"|Fenster_Restore"_s, FLastCtrlFocus);
            CZQObjCtrl::Ctrl_Check_View_Pos(FLastCtrlFocus);
        } catch (const std::exception&) {
            // A control that cannot take the focus any more leaves it where it is.
        }
    }
}

void ZQ_Fenster::BeginUpdate()
{
    // Calls do not nest: a second BeginUpdate is ignored, and the first EndUpdate ends the update.
    if (FInUpdate)
        return;
    FInUpdate = true;
    setUpdatesEnabled(false);
}

void ZQ_Fenster::EndUpdate()
{
    if (!FInUpdate)
        return;
    FInUpdate = false;
    setUpdatesEnabled(true);
    // FInUpdate is already cleared here, so this request reaches the scroll box instead of only
    // being noted.
    ZQ_NeedResize();
}

void ZQ_Fenster::ZQ_NeedResize()
{
    // While objects are added, only noted: one layout when the window is shown.
    if (FInUpdate) {
        setState(TZQBaseState::tzqbs_needResize, true);
        return;
    }
    CZQScrollbox::ZQ_NeedResize();
}

QWidget* ZQ_FindChildByName(const QString& name, QWidget* parent)
{
    // An empty name never matches, so unnamed widgets are never returned.
    if (name.isEmpty() || !parent)
        return nullptr;
    // Depth first: each child is compared before its own descendants are searched, and non-widget
    // QObjects are skipped.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (widget->objectName() == name)
            return widget;
        if (QWidget* found = ZQ_FindChildByName(name, widget))
            return found;
    }
    return nullptr;
}

void ZQ_Fenster::ZQ_AddChild(QWidget* child)
{
    // The scroll content itself is not indexed. The first live widget with a name is kept, and a
    // second, different widget with that name marks the name as given twice. A dead QPointer entry
    // is simply overwritten.
    if (child && child != ScrollContent()) {
        const auto note = [this](QWidget* w) {
            const QString name = w->objectName();
            if (name.isEmpty())
                return;
            QPointer<QWidget>& known = FNames[name];
            if (known && known != w)
                FNamesTwice.insert(name);
            else
                known = w;
        };
        note(child);
        // findChildren is recursive, so controls already built inside the child are indexed too.
        for (QWidget* inner : child->findChildren<QWidget*>())
            note(inner);
    }
    CZQScrollbox::ZQ_AddChild(child);
}

QWidget* ZQ_Fenster::FindByName(const QString& name) const
{
    if (!FNamesTwice.contains(name)) {
        const auto it = FNames.constFind(name);
        // An entry whose widget has been deleted falls through to the walk, just like an unknown
        // or doubled name.
        if (it != FNames.cend() && *it)
            return *it;
    }
    return ZQ_FindChildByName(name, const_cast<ZQ_Fenster*>(this));
}

// --- group boxes ---------------------------------------------------------------------

namespace {

// The header of a group box from its description (3 options, 4 caption, 5 fold state);
// returns the objects per row the options ask for.
int groupHeader(CZQKlappbox* box, const QString& style, const QStringList& d)
{
    box->ZQ_SetStyleName(style);
    const QString caption = ZQ_Item(d, 4);
    box->ZQ_Text().SetText(caption);
    box->SetZQ_Value(ZQ_Item(d, 5));
    const QString options = ZQ_Item(d, 3);
    // Both markers hide the header, and only **CONTAINER** also hides the frame. NO_HEADERSPACE is
    // therefore honoured only for a visible frame.
    if (caption == u"**CONTAINER**"_s || caption == u"**NO_BUTTON**"_s)
        box->HideHeader();
    if (caption == u"**CONTAINER**"_s)
        box->ZQ_Frame().Hide();
    else if (options.contains(u"NO_HEADERSPACE;"_s))
        box->SetHeaderGap(0);
    box->OnKlappChanged = ZQ_KlappChanged;
    return ZQOpt_GroupObjBreite(options);
}

} // namespace

ZQ_GruppeBox::ZQ_GruppeBox(ZQ_Fenster* window, const QStringList& d) : CZQKlappbox(nullptr, new CZQContentFlow)
{
    setObjectName(window->objectName() + u'_' + ZQ_Item(d, 2));
    SetFenster(window);
    CZQContentFlow* flow = window->Flow();
    if (flow) {
        // The flow is detached while the box is built and reattached to the box's own flow at the
        // end. FlowNeueZeile starts a new row before the box is added.
        flow->SetContentFlow(nullptr);
        flow->FlowNeueZeile();
    }
    window->ZQ_AddChild(this);
    FObjBreite = groupHeader(this, u"GruppeBox"_s, d);
    if (ZQ_Item(d, 3).contains(u"NO_SPACE;"_s))
        ContentFlow()->SetGaps(0, 0);
    if (flow)
        flow->SetContentFlow(ContentFlow());
}

CZQContentFlow* ZQ_GruppeBox::ContentFlow() const
{
    return static_cast<CZQContentFlow*>(KlappContent());
}

void ZQ_GruppeBox::ZQ_PreResize()
{
    const RZQ_Layout& layout = ZQ_Layout();
    // The width comes from ZQ_GruppeBreite, using the object width, the space available and the
    // layout's per-row values.
    FZQBase.ResizeBreite =
        ZQ_GruppeBreite(FObjBreite, EU_Ctrl_AvailWidth(this, 0), layout.ObjProZeile, layout.ObjDefBreite, ObjAbstand);
    // A non-positive object width passes 0. Otherwise the count is clamped to the row, so 4 with
    // ObjProZeile 3 gives 3.
    ContentFlow()->SetAnzCtrlsProZeile(FObjBreite > 0 ? std::min(FObjBreite, layout.ObjProZeile) : 0);
}

ZQ_VertGruppeBox::ZQ_VertGruppeBox(ZQ_Fenster* window, const QStringList& d)
    : CZQKlappbox(nullptr, new CZQContentVertical)
{
    setObjectName(window->objectName() + u'_' + ZQ_Item(d, 2));
    SetFenster(window);
    CZQContentFlow* flow = window->Flow();
    if (flow)
        flow->SetContentVert(nullptr);
    window->ZQ_AddChild(this);
    FObjBreite = groupHeader(this, u"VertGruppeBox"_s, d);
    if (ZQ_Item(d, 3).contains(u"NO_SPACE;"_s))
        ContentVertical()->SetVerticalCap(0);
    if (flow)
        flow->SetContentVert(ContentVertical());
}

CZQContentVertical* ZQ_VertGruppeBox::ContentVertical() const
{
    return static_cast<CZQContentVertical*>(KlappContent());
}

void ZQ_VertGruppeBox::ZQ_PreResize()
{
    // Without a positive object width, this method leaves the width untouched.
    if (FObjBreite <= 0)
        return;
    const RZQ_Layout& layout = ZQ_Layout();
    const int n = std::min(FObjBreite, layout.ObjProZeile);
    const double w = parentWidget() ? EU_Ctrl_AvailWidth(parentWidget(), 0) : FZQBase.ResizeBreite;
    FZQBase.ResizeBreite = std::min(w, ZQ_ObjekteBreite(layout, n));
}

ZQ_VertGruppe::ZQ_VertGruppe(ZQ_Fenster* window, const QStringList& d)
{
    setObjectName(window->objectName() + u'_' + ZQ_Item(d, 2));
    SetFenster(window);
    if (ZQ_Item(d, 3).contains(u"NO_SPACE;"_s))
        SetVerticalCap(0);
    // Only the width is set, to 100; the current height is kept.
    resize(100, height());
    CZQContentFlow* flow = window->Flow();
    if (flow)
        flow->SetContentVert(this);
    window->ZQ_AddChild(this);
}

ZQ_KoordLayout::ZQ_KoordLayout(ZQ_Fenster* window, const QStringList& d)
{
    setObjectName(window->objectName() + u'_' + ZQ_Item(d, 2));
    // Held as a QPointer, so Fenster() returns null once the window is deleted.
    FFenster = window;
    // Far beyond any screen, and still a widget coordinate.
    static constexpr double limit = 1'000'000;
    const auto pixels = [](const QString& text) {
        // Items 3 to 6 give x, y, width and height. Each is capped above at the limit and rounded
        // to whole pixels, so 12.6 becomes 13.
        return static_cast<int>(std::lround(std::min(ZQ_KoordZahl(text), limit)));
    };
    setGeometry(pixels(ZQ_Item(d, 3)), pixels(ZQ_Item(d, 4)), pixels(ZQ_Item(d, 5)), pixels(ZQ_Item(d, 6)));
    window->ZQ_AddChild(this);
}

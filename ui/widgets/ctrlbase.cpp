/*
 * Lets the server's controls apply changed property groups lazily, lay themselves out from a given
 * width, and handle hover, right clicks, the wheel and drags. Marking a control sets a bit in
 * FZQBase.State and puts it into one process-wide PendingWork list. An application-wide event
 * filter empties that list when a window receives its UpdateRequest, before that window paints.
 * Taking up the work first runs ZQ_ApplyChanges (frame, value, text and picture hooks, then
 * descendants), then ZQ_Resize from the outermost control that needs a layout. ZQ_Resize hands an
 * inner width to each child, collects their heights, and parents re-place aligned children in
 * ZQ_Realign.
 */
#include "ui/widgets/ctrlbase.h"

#include "ui/widgets/tooltip.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

using namespace Qt::Literals::StringLiterals;

// A new control starts both marked and queued, so the first frame of its window applies its groups
// and lays it out. An unnamed child of a parent named "Main" becomes "Main_child".
CZQCtrl_Base::CZQCtrl_Base(QWidget* parent) : QWidget(parent), FZQFrame(this)
{
    // Controls take the focus through their inner parts, never themselves.
    setFocusPolicy(Qt::NoFocus);
    if (objectName().isEmpty() && parent && !parent->objectName().isEmpty())
        setObjectName(parent->objectName() + u"_child"_s);
    // State is assigned outright rather than OR-ed, because a new control has no other bits yet.
    FZQBase.State = unsigned(TZQBaseState::tzqbs_NeedApplyChanges) | unsigned(TZQBaseState::tzqbs_needResize);
    queueWork();
}

CZQCtrl_Base::~CZQCtrl_Base()
{
    // Delayed work holds the control weakly and finds it gone; it is only told to end,
    // never waited for (a window of a thousand controls is deleted at once).
}

// Only flips the bit. Callers that need the change taken up call queueWork or update themselves.
void CZQCtrl_Base::setState(TZQBaseState s, bool on)
{
    if (on)
        FZQBase.State |= unsigned(s);
    else
        FZQBase.State &= ~unsigned(s);
}

CZQCtrl_Base* CZQCtrl_Base::enclosingControl() const
{
    return ZQ_EnclosingCtrl(this);
}

// --- lazy application ----------------------------------------------------------------

// --- pending work at the window's next update request ---------------------------------

namespace {

// Controls with changes to apply or a layout to do, taken up when Qt asks their window
// for its next frame: before anything is painted, so that applying may move and resize
// controls, and once for all the changes of one round of events.
class PendingWork : public QObject {
public:
    // Created on first use. Nothing in this file deletes it, so the event filter stays installed
    // for the rest of the process.
    static PendingWork& instance()
    {
        static auto* self = new PendingWork;
        return *self;
    }

    // The filter is installed on the first add that finds an application; adds made before one
    // exists retry on later calls. Duplicates are kept out by the caller's FWorkQueued, not here.
    void add(CZQCtrl_Base* control)
    {
        if (!FFilterInstalled && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(this);
            FFilterInstalled = true;
        }
        FControls.emplace_back(control);
    }

    // Takes up the work of the controls shown in window (all of them for null).
    void run(const QWidget* window)
    {
        // A nested run, for example ZQ_ApplyPendingChanges called from inside a control's work,
        // returns at once. Anything it would have done stays queued in FControls.
        if (FRunning)
            return;
        FRunning = true;
        std::vector<QPointer<CZQCtrl_Base>> work;
        // Swapping empties FControls, so controls queued by the work below land in a fresh list
        // and not in the one being iterated.
        work.swap(FControls);
        std::vector<QPointer<CZQCtrl_Base>> later;
        for (const QPointer<CZQCtrl_Base>& control : work) {
            // QPointer turns null for a deleted control, which is dropped here. A control switched
            // to working through its enclosing control is dropped too.
            if (!control || control->ZQ_WorkByEnclosing())
                continue;
            // A hidden control waits until it is shown: its window asks for a frame then.
            if (window && (control->window() != window || !control->isVisible())) {
                // Kept with its place in the queue; its own window's UpdateRequest takes it up
                // later.
                later.push_back(control);
                continue;
            }
            // Clears the control's FWorkQueued, so anything it marks again is queued anew.
            control->ZQ_TakeUpPendingWork();
        }
        // Work queued while this ran stays queued behind what waits.
        later.insert(later.end(), FControls.begin(), FControls.end());
        // Example: with work [A hidden, B shown], and C queued while B ran, FControls becomes [A,
        // C].
        FControls.swap(later);
        FRunning = false;
    }

protected:
    // Sees every event of every object in the application, so it returns early unless there is
    // pending work. The watched widget is matched against each control's window(). Returning false
    // lets the UpdateRequest go on to paint the changes just applied.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && !FControls.empty() && watched->isWidgetType())
            run(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::vector<QPointer<CZQCtrl_Base>> FControls;
    bool FFilterInstalled = false;
    bool FRunning = false;
};

} // namespace

void ZQ_ApplyPendingChanges()
{
    // A null window turns off the window and visibility check, so hidden controls are taken up as
    // well.
    PendingWork::instance().run(nullptr);
}

void CZQCtrl_Base::queueWork()
{
    // The enclosing control is marked only if it is neither applying now nor already marked. This
    // control is never queued itself, and with no enclosing control nothing is queued.
    if (FWorkByEnclosing) {
        CZQCtrl_Base* enclosing = enclosingControl();
        if (enclosing && !enclosing->HasState(TZQBaseState::tzqbs_ApplyChanges) &&
            !enclosing->HasState(TZQBaseState::tzqbs_NeedApplyChanges))
            enclosing->ZQ_NeedApplyChanges();
        return;
    }
    // FWorkQueued keeps each control in the list at most once until ZQ_TakeUpPendingWork clears
    // it.
    if (FWorkQueued)
        return;
    FWorkQueued = true;
    PendingWork::instance().add(this);
}

void CZQCtrl_Base::ZQ_TakeUpPendingWork()
{
    // Cleared before anything else, so marks made during this work queue the control again.
    FWorkQueued = false;
    // A control that is already inside an apply or a resize further up the stack is left to that
    // call.
    if (HasState(TZQBaseState::tzqbs_ApplyChanges) || HasState(TZQBaseState::tzqbs_Resizing))
        return;
    if (HasState(TZQBaseState::tzqbs_NeedApplyChanges))
        ZQ_ApplyChanges();
    if (!HasState(TZQBaseState::tzqbs_needResize))
        return;
    // A layout starts at the outermost control; the ones inside it come along.
    const CZQCtrl_Base* parent = enclosingControl();
    // When the enclosing control also needs a layout, its ZQ_DoResize resizes this one through
    // ZQ_Resize; only the outermost marked control starts one. The delayed path collapses requests
    // that arrive within ResizeDelayMs.
    if (!parent || !parent->HasState(TZQBaseState::tzqbs_needResize))
        ZQ_ResizeNow(true);
}

void CZQCtrl_Base::ZQ_NeedApplyChanges()
{
    setState(TZQBaseState::tzqbs_NeedApplyChanges, true);
    queueWork();
    // Scheduling a repaint makes Qt send the window the UpdateRequest that the PendingWork filter
    // waits for.
    update();
}

void CZQCtrl_Base::updateStyleState()
{
    // Recomputes the style's state from the current focus and hover bits before the style is read.
    ZQ_StyleUpdateState(FZQBase.Style, focused(), hovered());
}

void CZQCtrl_Base::ZQ_ApplyChanges()
{
    // Only when this frame changed and the other control is not already applying.
    if (FFrameTo && FZQFrame.GetChanged() && !FFrameTo->HasState(TZQBaseState::tzqbs_ApplyChanges)) {
        // The other control applies this one as part of its own.
        FFrameTo->ZQ_ApplyChanges();
        // If the other control applied this one along with its own, NeedApplyChanges is now clear
        // and nothing is left to do.
        if (!HasState(TZQBaseState::tzqbs_NeedApplyChanges))
            return;
    }
    // Nested calls, either the extra round below or a call reached through another control's
    // FFrameTo, skip the children and leave the applying bit to the outermost call.
    const bool outer = !HasState(TZQBaseState::tzqbs_ApplyChanges);
    setState(TZQBaseState::tzqbs_ApplyChanges, true);
    // Cleared before the hooks run, so a hook that marks the control again shows up in the check
    // further down.
    setState(TZQBaseState::tzqbs_NeedApplyChanges, false);

    updateStyleState();
    FZQFrame.SetCurrentStyle(FZQBase.Style.StyleZusatz);
    if (FZQFrame.GetChanged())
        ZQ_Frame_ApplyChanges();
    // Cleared even when nothing changed, so the next apply merges the frame again only after a new
    // change.
    FZQFrame.SetChanged(false);
    ZQ_ValueApplyChanges();
    ZQ_Text_ApplyChanges();
    ZQ_Bild_ApplyChanges();
    // Groups can be changed while they are applied; one more round takes those along.
    if (HasState(TZQBaseState::tzqbs_NeedApplyChanges) && !HasState(TZQBaseState::tzqbs_ApplyChangesAgain)) {
        // Only one extra round. A mark made during it keeps NeedApplyChanges set, and
        // ZQ_NeedApplyChanges has already queued the control for it.
        setState(TZQBaseState::tzqbs_ApplyChangesAgain, true);
        ZQ_ApplyChanges();
        setState(TZQBaseState::tzqbs_ApplyChangesAgain, false);
    }
    if (!outer)
        return;
    // Children apply only after this control's own groups, so they see the parent's new padding
    // and style.
    ZQ_ApplyChildChanges();
    setState(TZQBaseState::tzqbs_ApplyChanges, false);
}

void CZQCtrl_Base::ZQ_ApplyChildChanges()
{
    // Descendants of the kit apply theirs; foreign widgets are looked through.
    QList<QWidget*> pending = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    while (!pending.isEmpty()) {
        // Breadth first. A kit control stops the descent because its own ZQ_ApplyChanges walks its
        // subtree. For this > QFrame > X, the QFrame is looked through and X is applied.
        QWidget* child = pending.takeFirst();
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(child)) {
            control->ZQ_ApplyChanges();
            continue;
        }
        // Only non-kit widgets are descended into here.
        pending += child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
}

void CZQCtrl_Base::ZQ_Frame_ApplyChanges()
{
    // Focus and hover choose which style variant is merged into the look.
    FLook = ZQ_FrameLook(FZQFrame, FZQBase.Style, focused(), hovered());
    // Transparency dims the whole control, its children included; the effect costs a
    // picture of the control per paint, so only a transparent control has one.
    if (isWindow()) {
        // Qt applies effects inside a window only; a window has its own opacity.
        if (windowOpacity() != FLook.opacity)
            setWindowOpacity(FLook.opacity);
    } else if (FLook.opacity < 1) {
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(FLook.opacity);
    } else if (graphicsEffect()) {
        // An opaque look drops the effect, so no picture of the control is taken per paint.
        setGraphicsEffect(nullptr);
    }
    // Padding is kept in layout units. Example: padding 4 at scale 1.5 gives lround(6) = 6 pixels
    // on each side.
    const int p = static_cast<int>(std::lround(FLook.padding * FScale));
    const QMargins padding(p, p, p, p);
    if (contentsMargins() != padding) {
        setContentsMargins(padding);
        // Different margins change the inner width that ZQ_DoResize hands down, so a new layout is
        // asked for.
        ZQ_NeedResize();
    }
    update();
}

int CZQCtrl_Base::ZQ_Frame_Rand()
{
    if (FZQFrame.GetChanged()) {
        ZQ_Frame_ApplyChanges();
        FZQFrame.SetChanged(false);
    }
    const QMargins m = contentsMargins();
    // Back to layout units. Example: margins 6 + 6 at scale 1.5 give 12 / 1.5 = 8.
    return static_cast<int>(std::lround((m.top() + m.bottom()) / FScale));
}

// --- resize cycle --------------------------------------------------------------------

double CZQCtrl_Base::ZQ_Resize(double breite, double hoehe)
{
    // This bit makes ZQ_TakeUpPendingWork leave the control alone while it is being laid out.
    setState(TZQBaseState::tzqbs_Resizing, true);
    // Other negative sizes (from the server's arithmetic) are no sizes: the narrowest
    // width, no height.
    if (breite != -1)
        FZQBase.ResizeBreite = breite < 0 ? 1 : breite;
    // A height of -1 keeps the stored request; other negative heights become 0.
    if (hoehe != -1)
        FZQBase.ResizeHoehe = std::max(hoehe, 0.0);
    // Applying first makes padding and style current for ZQ_DoResize, which must not apply them
    // again.
    ZQ_ApplyChanges();
    ZQ_PreResize();
    // A width of 0 means "the current width", in layout units.
    if (FZQBase.ResizeBreite == 0)
        FZQBase.ResizeBreite = ZQ_Width();
    if (FZQBase.ResizeHoehe == 0) {
        // Example: a ClientHoehe of 600 gives 180. With a ClientHoehe of 0 the current height is
        // taken instead.
        FZQBase.ResizeHoehe = 0.3 * ZQ_Layout().ClientHoehe;
        if (FZQBase.ResizeHoehe == 0)
            FZQBase.ResizeHoehe = ZQ_Height();
    }
    // The same width as last time on an already sized widget skips the layout and returns the
    // cached height. A new width, or a width of 0, forces a layout.
    if (FZQBase.ResizeBreite != FZQBase.ResizeLastCalcBreite || width() == 0) {
        ZQ_SetSize(FZQBase.ResizeBreite, ZQ_Height());
        setState(TZQBaseState::tzqbs_needResize, true);
    }
    if (HasState(TZQBaseState::tzqbs_needResize)) {
        const double h = ZQ_DoResize();
        FZQBase.ResizeLastCalcBreite = FZQBase.ResizeBreite;
        // An override returning -1 keeps the height calculated before.
        if (h != -1)
            FZQBase.ResizeLastCalcHoehe = h;
        // Side and area alignments get their height from the parent's ZQ_Realign instead.
        if (!ZQ_ParentDecidesHeight())
            ZQ_SetSize(ZQ_Width(), FZQBase.ResizeLastCalcHoehe);
        // After a size change an aligned control needs its parent to place it again.
        if (FAlign != TZQAlign::None)
            if (auto* parent = dynamic_cast<CZQCtrl_Base*>(parentWidget()))
                parent->ZQ_Realign();
        update();
    }
    // The height is read before the requests are reset to 0, which the next call then treats as
    // "current size".
    const double result = FZQBase.ResizeLastCalcHoehe;
    FZQBase.ResizeBreite = 0;
    FZQBase.ResizeHoehe = 0;
    setState(TZQBaseState::tzqbs_Resizing, false);
    setState(TZQBaseState::tzqbs_needResize, false);
    // Runs after the bits are cleared, so a hook that asks for a new layout gets queued.
    ZQ_AfterResize();
    return result;
}

double CZQCtrl_Base::ZQ_DoResize()
{
    const double w = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    const QMarginsF m = ZQ_Padding();
    double bottom = 0;
    double right = 0;
    // Only visible direct children count, and a hidden child adds nothing to the extent.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        // Parts of other kinds keep their own size and are only measured.
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(child))
            control->ZQ_Resize(w, -1);
        const QRectF r = ZQ_LayoutRect(child);
        bottom = std::max(bottom, r.bottom());
        right = std::max(right, r.right());
    }
    if (bottom == 0)
        bottom = 10;
    // The children's right extent becomes this control's width.
    if (right != 0)
        ZQ_SetSize(right, ZQ_Height());
    // Example: padding 4 on top and bottom with the lowest child ending at 50 gives 58.
    return m.top() + bottom + m.bottom();
}

void CZQCtrl_Base::ZQ_NeedResize()
{
    setState(TZQBaseState::tzqbs_needResize, true);
    queueWork();
    update();
    // Recurses to the outermost control and queues every level. ZQ_TakeUpPendingWork then lays out
    // only the top one.
    if (CZQCtrl_Base* parent = enclosingControl())
        parent->ZQ_NeedResize();
}

void CZQCtrl_Base::ZQ_ResizeNow(bool delayed)
{
    if (!HasState(TZQBaseState::tzqbs_needResize))
        ZQ_NeedResize();
    if (!delayed) {
        CZQCtrl_Base* outermost = this;
        while (CZQCtrl_Base* up = outermost->enclosingControl())
            outermost = up;
        // Both arguments are -1, so the stored request is kept. After an earlier resize that
        // request is 0, so the current width is used.
        outermost->ZQ_Resize(-1, -1);
        // If the focus is inside this control, the enclosing scroll boxes are asked to keep it in
        // view after the layout.
        if (EU_Ctrl_FocusedChild(this))
            ZQ_CheckIfChildIsInView(this);
        return;
    }
    // One resize for every request within the delay.
    if (FZQBase.ResizeDelayTask.IsActive())
        return;
    FZQBase.ResizeDelayTask.CallOnce(u"CZQCtrl_Base.ZQ_ResizeNow|Delayed"_s, ResizeDelayMs, [this] {
        // An earlier immediate layout may already have cleared the bit, in which case the timer
        // does nothing.
        if (HasState(TZQBaseState::tzqbs_needResize))
            ZQ_ResizeNow(false);
    });
}

void CZQCtrl_Base::ZQ_SetAlign(TZQAlign align)
{
    if (align == FAlign)
        return;
    // A last width of 0 makes the next ZQ_Resize lay out again even at an unchanged width.
    FZQBase.ResizeLastCalcBreite = 0;
    ZQ_NeedResize();
    FAlign = align;
    // The parent re-places its children, so space taken or freed by the new alignment is passed
    // on.
    if (auto* parent = dynamic_cast<CZQCtrl_Base*>(parentWidget()))
        parent->ZQ_Realign();
}

bool CZQCtrl_Base::ZQ_ParentDecidesHeight() const
{
    switch (FAlign) {
    case TZQAlign::Left:
    case TZQAlign::MostLeft:
    case TZQAlign::Right:
    case TZQAlign::MostRight:
    case TZQAlign::Client:
    case TZQAlign::Contents:
        return true;
    default:
        return false;
    }
}

void CZQCtrl_Base::ZQ_Realign()
{
    // Geometry here is in widget pixels, not layout units. Each setGeometry triggers the child's
    // resizeEvent, and with it the child's own realign.
    const QRect all = contentsRect();
    QRect rest = all;
    QList<CZQCtrl_Base*> aligned;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(child);
            control && !control->isHidden() && control->FAlign != TZQAlign::None)
            aligned.append(control);
    if (aligned.isEmpty())
        return;
    // For each alignment in the list, every child with that alignment is placed, in child order,
    // each taking its share of rest.
    const auto place = [&](std::initializer_list<TZQAlign> which, const auto& at) {
        for (TZQAlign a : which)
            for (CZQCtrl_Base* control : aligned)
                if (control->FAlign == a)
                    control->setGeometry(at(control));
    };
    place({TZQAlign::MostTop, TZQAlign::Top}, [&](CZQCtrl_Base* c) {
        // Example: with the contents running from y 0 to 99, a top child 20 high lands at y 0, and
        // rest then starts at 20.
        const QRect r(rest.left(), rest.top(), rest.width(), c->height());
        rest.setTop(rest.top() + c->height());
        return r;
    });
    place({TZQAlign::MostBottom, TZQAlign::Bottom}, [&](CZQCtrl_Base* c) {
        rest.setBottom(rest.bottom() - c->height());
        // QRect's bottom is top + height - 1, hence the +1. Example: rest.bottom 99 minus 10 gives
        // 89, and the child lands at y 90.
        return QRect(rest.left(), rest.bottom() + 1, rest.width(), c->height());
    });
    place({TZQAlign::MostLeft, TZQAlign::Left}, [&](CZQCtrl_Base* c) {
        // Left and right children get the height left over by the top and bottom ones.
        const QRect r(rest.left(), rest.top(), c->width(), rest.height());
        rest.setLeft(rest.left() + c->width());
        return r;
    });
    place({TZQAlign::MostRight, TZQAlign::Right}, [&](CZQCtrl_Base* c) {
        rest.setRight(rest.right() - c->width());
        return QRect(rest.right() + 1, rest.top(), c->width(), rest.height());
    });
    // The client child takes whatever rest remains, which may be empty.
    place({TZQAlign::Client}, [&](CZQCtrl_Base*) { return rest; });
    place({TZQAlign::Contents}, [&](CZQCtrl_Base*) { return all; });
    place({TZQAlign::VertCenter}, [&](CZQCtrl_Base* c) {
        // Example: contents 100 high and a child 30 high give y = top + 35.
        return QRect(c->x(), all.top() + (all.height() - c->height()) / 2, c->width(), c->height());
    });
}

void CZQCtrl_Base::ZQ_SetSichtbar(bool visible)
{
    // isHidden reflects an explicit hide only, so this compares with what was last requested.
    if (visible == !isHidden())
        return;
    setVisible(visible);
    ZQ_NeedResize();
}

// --- style ---------------------------------------------------------------------------

void CZQCtrl_Base::ZQ_SetStyleName(const QString& name)
{
    FZQBase.Style.StyleName = name;
    FZQBase.Style.StyleZusatz.clear();
    FZQBase.Style.CacheGeneration = -1;
    // Nothing is queued here; the next ZQ_ApplyChanges merges the new style into the frame.
    FZQFrame.SetChanged(true);
}

QString CZQCtrl_Base::ZQ_StyleGet(const QString& property, const QString& defaultValue, bool record)
{
    // The three style lookups pass the current focus and hover state, so they answer for the
    // variant that is shown.
    return ::ZQ_StyleGet(FZQBase.Style, focused(), hovered(), property, defaultValue, record);
}

bool CZQCtrl_Base::ZQ_StyleIsOn(const QString& property, bool record)
{
    return ::ZQ_StyleIsOn(FZQBase.Style, focused(), hovered(), property, record);
}

int CZQCtrl_Base::ZQ_StyleGetInt(const QString& property, int defaultValue, bool record)
{
    return ::ZQ_StyleGetInt(FZQBase.Style, focused(), hovered(), property, defaultValue, record);
}

namespace {

// Subclasses of the kit do not all carry their own meta-object: the dynamic type names
// them.
QString dynamicTypeName(const QWidget* c)
{
    // typeid of a polymorphic object names its dynamic type. __cxa_demangle returns a malloc'd
    // buffer that unique_ptr frees with std::free.
    const char* mangled = typeid(*c).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                       std::free);
    // If demangling fails, the raw mangled name is returned instead.
    return QString::fromLatin1(status == 0 && plain ? plain.get() : mangled);
}

} // namespace

QString CZQCtrl_Base::ZQ_ClassName() const
{
    // A name set with SetZQ_ClassName wins over the dynamic type.
    return FClassName.isEmpty() ? dynamicTypeName(this) : FClassName;
}

QString EU_Ctrl_ClassName(const QWidget* c)
{
    // A null widget gives an empty name.
    if (!c)
        return QString();
    if (const auto* control = dynamic_cast<const CZQCtrl_Base*>(c))
        return control->ZQ_ClassName();
    return dynamicTypeName(c);
}

void CZQCtrl_Base::ZQ_AddChild(QWidget* child)
{
    if (!child)
        return;
    // A child that already has a parent keeps it.
    if (!child->parentWidget())
        child->setParent(this);
    if (!dynamic_cast<CZQCtrl_Base*>(child))
        child->installEventFilter(this);
    ZQ_NeedResize();
}

bool CZQCtrl_Base::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Focus changes are reported and then passed on; they are not consumed.
        ZQ_OnEnter(watched, static_cast<QFocusEvent*>(event)->reason());
    } else if (event->type() == QEvent::FocusOut) {
        ZQ_OnExit(watched, static_cast<QFocusEvent*>(event)->reason());
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && ZQ_OnRechtsKlick()) {
        // A right click on a part (an editor) is the control's: reported, not shown
        // as the part's own menu, and not passed on to the parents.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- hover and right click -----------------------------------------------------------

void CZQCtrl_Base::ZQ_DoHover()
{
    // The tooltip is shown even when the style has no hover look.
    ZQ_Tooltip_Anzeigen();
    setState(TZQBaseState::tzqbs_hovered, true);
    updateStyleState();
    // The hover look is applied only when StyleAktiv is set after the state update. Otherwise the
    // bit is taken back and hovered() stays false.
    if (FZQBase.Style.StyleAktiv)
        ZQ_ApplyChanges();
    else
        setState(TZQBaseState::tzqbs_hovered, false);
}

void CZQCtrl_Base::ZQ_Tooltip_Anzeigen()
{
    ZQ_Tooltip_Set(this, FZQTooltip.GetText(), FZQTooltip.GetHinweis());
}

void CZQCtrl_Base::ZQ_LeaveHover()
{
    // A null target hides the tooltip panel on every leave.
    ZQ_Tooltip_Set(nullptr, QString(), QString());
    // If the hover bit was never set, there is no look to undo.
    if (!hovered())
        return;
    setState(TZQBaseState::tzqbs_hovered, false);
    ZQ_ApplyChanges();
}

bool CZQCtrl_Base::ZQ_OnRechtsKlick()
{
    if (!FZQBase.SendRKlickToServer)
        return false;
    const QChar sep(0x0002);
    // The text is the marker followed by objectName, each followed by a QChar(0x0002). The result
    // is whether ZQ_SendChangeEvent reports it as sent.
    return ZQ_SendChangeEvent(this, u"*RKLICK*"_s + sep + objectName() + sep);
}

// --- events --------------------------------------------------------------------------

void CZQCtrl_Base::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the frame is painted here; child widgets paint themselves.
    paintFrame(painter);
}

void CZQCtrl_Base::paintFrame(QPainter& painter) const
{
    painter.save();
    // Scaling lets the frame be drawn in layout units. A border width of 1 at scale 2 covers 2
    // pixels.
    painter.scale(FScale, FScale);
    const QRectF area(0, 0, ZQ_Width(), ZQ_Height());
    if (FLook.fill.isValid()) {
        if (FLook.gradient.isValid()) {
            // The gradient runs from the fill colour at the top to the gradient colour at the
            // bottom.
            QLinearGradient gradient(area.topLeft(), area.bottomLeft());
            gradient.setColorAt(0, FLook.fill);
            gradient.setColorAt(1, FLook.gradient);
            painter.fillRect(area, gradient);
        } else {
            painter.fillRect(area, FLook.fill);
        }
    }
    if (FLook.border.isValid() && FLook.borderWidth > 0) {
        // Each visible side as a band inside the control, so that neighbours do not
        // paint over each other's borders.
        const double b = FLook.borderWidth;
        if (FLook.top)
            painter.fillRect(QRectF(area.left(), area.top(), area.width(), b), FLook.border);
        if (FLook.bottom)
            painter.fillRect(QRectF(area.left(), area.bottom() - b, area.width(), b), FLook.border);
        if (FLook.left)
            painter.fillRect(QRectF(area.left(), area.top(), b, area.height()), FLook.border);
        if (FLook.right)
            painter.fillRect(QRectF(area.right() - b, area.top(), b, area.height()), FLook.border);
    }
    painter.restore();
}

void CZQCtrl_Base::enterEvent(QEnterEvent* event)
{
    ZQ_DoHover();
    QWidget::enterEvent(event);
}

void CZQCtrl_Base::leaveEvent(QEvent* event)
{
    ZQ_LeaveHover();
    QWidget::leaveEvent(event);
}

void CZQCtrl_Base::wheelEvent(QWheelEvent* event)
{
    if (auto* scrolling = dynamic_cast<IZQCtrl_ScrollBounds*>(this)) {
        // Vertical turns are used first; horizontal ones count only when there is no vertical
        // part.
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
        // A scrolling control keeps the turn unless ZQ_WheelPassesOn lets it go on to the parents.
        if (!ZQ_WheelPassesOn(scrolling->GetScrollBounds(), delta, shift)) {
            scrolling->ZQ_ScrollByWheel(event);
            event->accept();
            return;
        }
    }
    // Offered to the enclosing widgets, nearest first, until one takes it; a control of
    // the kit passes it on by itself. Done here rather than left to Qt, which passes on
    // only the wheel turns that came from the system.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        // Each ancestor gets a fresh event with the position mapped into its own coordinates.
        QWheelEvent offer(up->mapFromGlobal(event->globalPosition()), event->globalPosition(), event->pixelDelta(),
                          event->angleDelta(), event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                          event->source());
        QApplication::sendEvent(up, &offer);
        // The walk stops at a kit control, since that control's own wheelEvent continues the walk.
        if (offer.isAccepted() || dynamic_cast<CZQCtrl_Base*>(up))
            break;
    }
    // Accepted in every case, so Qt does not pass the original event on a second time.
    event->accept();
}

bool CZQCtrl_Base::ZQ_CtrlGotMoved() const
{
    const QPointF now = mapToGlobal(QPointF(0, 0));
    // Measured in global pixels. A move of (6, 8) gives exactly 10, which is not moved; a move of
    // (6, 9) gives about 10.8, which is.
    return std::hypot(now.x() - FAbsPosMouseDown.x(), now.y() - FAbsPosMouseDown.y()) > 10;
}

void CZQCtrl_Base::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Aligned children follow every size change, whether it came from a layout or from Qt.
    ZQ_Realign();
}

bool CZQCtrl_Base::ZQ_DragStart(QPointF globalPos)
{
    CZQCtrl_Base* parent = enclosingControl();
    // The default hands the drag up the chain; the outermost control, having no enclosing one,
    // answers false.
    return parent && parent->ZQ_DragStart(globalPos);
}

void CZQCtrl_Base::ZQ_DragMove(QPointF globalPos)
{
    if (CZQCtrl_Base* parent = enclosingControl())
        parent->ZQ_DragMove(globalPos);
}

void CZQCtrl_Base::ZQ_DragEnd()
{
    if (CZQCtrl_Base* parent = enclosingControl())
        parent->ZQ_DragEnd();
}

void CZQCtrl_Base::mousePressEvent(QMouseEvent* event)
{
    // Recorded before anything else, so ZQ_CtrlGotMoved can compare against it at release.
    FAbsPosMouseDown = mapToGlobal(QPointF(0, 0));
    // The press stays with the control it hit (Qt sends it the moves and the release,
    // wherever the mouse goes), and an enclosing scroll box drags from here.
    if (event->button() == Qt::LeftButton && ZQ_DragStart(event->globalPosition())) {
        event->accept();
        return;
    }
    // Ignoring the press lets Qt offer it to the parent widget.
    event->ignore();
}

void CZQCtrl_Base::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons().testFlag(Qt::LeftButton))
        ZQ_DragMove(event->globalPosition());
    event->accept();
}

void CZQCtrl_Base::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ZQ_DragEnd();
    if (event->button() == Qt::RightButton && ZQ_OnRechtsKlick()) {
        event->accept();
        return;
    }
    // Not handled here: the enclosing control gets it.
    event->ignore();
}

// --- helpers -------------------------------------------------------------------------

CZQCtrl_Base* GetZQCtrlOfObject(QObject* o)
{
    // Checks the object itself first, then its QObject parents.
    for (QObject* up = o; up; up = up->parent())
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(up))
            return control;
    return nullptr;
}

QWidget* EU_Ctrl_FocusedChild(QWidget* c)
{
    if (!c)
        return nullptr;
    if (c->hasFocus())
        return c;
    QWidget* focused = QApplication::focusWidget();
    // The focus widget counts only if it lies inside c.
    return focused && c->isAncestorOf(focused) ? focused : nullptr;
}

CZQContent::CZQContent(QWidget* parent) : CZQCtrl_Base(parent)
{
    // A content area starts without a visible frame.
    FZQFrame.Hide();
}

int ZQ_VerticalScrollBounds(const QScrollBar* bar)
{
    // Left and right are always set because this bar scrolls vertically only. With an empty range
    // (minimum equal to maximum), top and bottom are both set.
    int bounds = ZQAtLeft | ZQAtRight;
    if (bar->value() <= bar->minimum())
        bounds |= ZQAtTop;
    if (bar->value() >= bar->maximum())
        bounds |= ZQAtBottom;
    return bounds;
}

void ZQ_PlaceInLayoutUnits(QWidget* widget, double scale, double x, double y, double w, double h)
{
    // Each value is rounded on its own. Example: x = 0.5 at scale 1 gives 1.
    const auto px = [scale](double v) { return static_cast<int>(std::lround(v * scale)); };
    const QRect geometry(px(x), px(y), px(w), px(h));
    // Setting only a different geometry avoids needless resize and move events.
    if (widget->geometry() != geometry)
        widget->setGeometry(geometry);
}

// The focus of the kit's controls: the program's one pending internal focus, entering
// and leaving a control, and bringing a focused child into view.

#include "ui/widgets/ctrlbase.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "ui/widgets/tooltip.h"

#include <QApplication>
#include <QFocusEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// The one pending internal focus of the program; never freed, so that it outlives the
// event loop at the program's end.
CZQTimer& focusTimer()
{
    // Built on the first call and shared by every caller, so one control's pending focus also
    // blocks requests from every other control.
    static auto* timer = new CZQTimer;
    return *timer;
}

QString senderName(QObject* sender)
{
    // A null sender gives an empty name, so the log line still reads "name <- ".
    return sender ? sender->objectName() : QString();
}

} // namespace

void EU_Ctrl_Focus(const QString& caller, QWidget* c)
{
    // The lambda holds a QPointer, not the raw pointer: a widget destroyed before the lambda runs
    // turns up as null and is skipped.
    const QPointer<QWidget> target(c);
    ZQTask_SyncToMain(u"EU_Ctrl_Focus"_s + caller, [target] {
        if (!target)
            return;
        // Controls of the kit go through ZQ_Focus_Set, so its guard and NextChildFocus apply to
        // them; any other widget takes Qt focus directly.
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(target.data()))
            control->ZQ_Focus_Set();
        else
            target->setFocus(Qt::OtherFocusReason);
    });
}

void EU_Ctrl_Focus_Task(const QString& caller, QWidget* c)
{
    // The first request wins: while one is pending, later calls are dropped, not queued, until it
    // fires or EU_Ctrl_FocusCancel clears it.
    if (EU_Ctrl_FocusPending())
        return;
    const QPointer<QWidget> target(c);
    focusTimer().CallOnce(u"EU_Ctrl_Focus_Task"_s + caller, CZQCtrl_Base::FocusDelayMs,
                          [caller, target] { EU_Ctrl_Focus(caller, target.data()); });
}

void EU_Ctrl_FocusCancel()
{
    focusTimer().Cancel();
}

bool EU_Ctrl_FocusPending()
{
    return focusTimer().IsActive();
}

QWidget* CZQCtrl_Base::ZQ_Focussed_Child()
{
    return EU_Ctrl_FocusedChild(this);
}

void CZQCtrl_Base::ZQ_OnEnter(QObject* sender, Qt::FocusReason reason)
{
    // The focused state is set before the reason is checked, so the control looks focused again
    // even when only the window came back.
    if (!focused()) {
        setState(TZQBaseState::tzqbs_focussed, true);
        ZQ_ApplyChanges();
    }
    // The focus only comes back with the window: nothing moves, nothing is chosen.
    if (reason == Qt::ActiveWindowFocusReason) {
        ZQDebug_Write(u"FOCUS"_s, u"CZQCtrl_Base.ZQ_OnEnter"_s,
                      objectName() + u" >>> NoInterFocus, da das Hauptfenster aktiviert wird !!"_s);
        return;
    }
    // ZQ_Focus_Set moves the focus itself, and that move lands here again; returning stops it from
    // scheduling yet another internal focus.
    if (FZQFocus.DoingInternFocus)
        return;
    if (FZQFocus.NoInternFocusOnEnter) {
        ZQ_CheckIfChildIsInView(this);
        return;
    }
    ZQDebug_Write(u"FOCUS"_s, u"CZQCtrl_Base.ZQ_OnEnter"_s, objectName() + u" <- "_s + senderName(sender));
    // Otherwise the focus is set once more after FocusDelayMs, through ZQ_Focus_Set and
    // ZQ_DoFocus.
    EU_Ctrl_Focus_Task(u"|ZQ_OnEnter"_s, this);
}

void CZQCtrl_Base::ZQ_Focus_Set()
{
    if (FZQFocus.DoingInternFocus) {
        ZQDebug_Write(u"FOCUS"_s, u"CZQCtrl_Base.ZQ_Focus_Set"_s, objectName() + u" !!!!Mehrfachaufruf!!!!"_s);
        return;
    }
    ZQ_CheckIfChildIsInView(this);
    // Set around ZQ_DoFocus so that the focus-in and focus-out events it causes are ignored by
    // ZQ_OnEnter and ZQ_OnExit; a std::exception is logged so that the flag is still cleared
    // below.
    FZQFocus.DoingInternFocus = true;
    try {
        ZQ_DoFocus();
    } catch (const std::exception& e) {
        ZQDebug_Write(u"EXCEPTION"_s, u"CZQCtrl_Base.ZQ_Focus_Set"_s, QString::fromLocal8Bit(e.what()));
    }
    FZQFocus.DoingInternFocus = false;
    // NextChildFocus counts for one focus only; the next call aims at the control itself unless it
    // is set again.
    FZQFocus.NextChildFocus = nullptr;
}

void CZQCtrl_Base::ZQ_DoFocus()
{
    // A control can pass its focus on to a part of itself; the part is focused through
    // EU_Ctrl_Focus, at whatever time that task runs.
    QWidget* target = FZQFocus.NextChildFocus ? FZQFocus.NextChildFocus.data() : this;
    if (target == this)
        setFocus(Qt::OtherFocusReason);
    else
        EU_Ctrl_Focus(u"|ZQ_DoFocus"_s, target);
}

void CZQCtrl_Base::ZQ_OnExit(QObject* sender, Qt::FocusReason reason)
{
    // Exits caused by the control's own internal focus leave the focused state and the tooltip as
    // they are.
    if (FZQFocus.DoingInternFocus)
        return;
    if (focused()) {
        setState(TZQBaseState::tzqbs_focussed, false);
        ZQ_ApplyChanges();
    }
    if (reason == Qt::ActiveWindowFocusReason) {
        ZQDebug_Write(u"FOCUS"_s, u"CZQCtrl_Base.ZQ_OnExit"_s,
                      objectName() + u" >>> NoExit, da das Hauptfenster deaktiviert wird !!"_s);
        return;
    }
    ZQ_Tooltip_Set(nullptr, QString(), QString());
    if (!FZQFocus.NeedExitDelay) {
        ZQ_DoExit(sender);
        return;
    }
    const QPointer<QObject> from(sender);
    FZQFocus.TaskExitFocus.CallOnce(u"CZQCtrl_Base.ZQ_OnExit|Delayed"_s, FocusDelayMs, [this, from] {
        // Focus that moved to another part of the control did not leave it.
        if (!EU_Ctrl_FocusedChild(this))
            ZQ_DoExit(from.data());
    });
}

void CZQCtrl_Base::ZQ_Focus_Next(bool next)
{
    // Works only when the focus is inside this control and no internal focus is waiting, so a Tab
    // cannot overtake a pending focus.
    if (FZQFocus.FocusNextDisabled || !EU_Ctrl_FocusedChild(this) || EU_Ctrl_FocusPending())
        return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
    // To the window, not the focused part: an editor would take the Tab as text.
    QApplication::sendEvent(focused->window(), &tab);
}

void CZQCtrl_Base::ZQ_CheckIfChildIsInView(QWidget* child)
{
    // In this base form the request only climbs: each level passes the same child on up, and it
    // ends at a control with no enclosing control.
    if (CZQCtrl_Base* parent = enclosingControl())
        parent->ZQ_CheckIfChildIsInView(child ? child : this);
}

void CZQCtrl_Base::focusInEvent(QFocusEvent* event)
{
    // Qt's own handling runs first, then the kit's enter logic with the event's reason.
    QWidget::focusInEvent(event);
    ZQ_OnEnter(this, event->reason());
}

void CZQCtrl_Base::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    ZQ_OnExit(this, event->reason());
}

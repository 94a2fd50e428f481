// The user's events to the server: numbered on the main thread, each sent by a task of
// its own when its turn comes, strictly one after the other.

#include "ui/widgets/objeventqueue.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/language.h"
#include "core/diagnostics/shellhooks.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "protocol/wire.h"
#include "ui/widgets/box.h"
#include "ui/widgets/ctrlbase.h"

#include <QApplication>
#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

QString who(const QObject* c)
{
    const auto* w = qobject_cast<const QWidget*>(c);
    const QString name = c ? c->objectName() : QString();
    const QString cls = w ? EU_Ctrl_ClassName(w) : (c ? QString::fromLatin1(c->metaObject()->className()) : QString());
    return name + u" ("_s + cls + u")"_s;
}

QString processingText()
{
    return ZQSprache_GetText(u"VERARBEITUNG"_s);
}

// A pressed mouse button: the event waits until the user lets go (a drag or a held
// button may still change what the event is about).
bool mouseHeld()
{
    return QGuiApplication::mouseButtons() != Qt::NoButton || QWidget::mouseGrabber() != nullptr;
}

} // namespace

CZQObjEventQueue::CZQObjEventQueue(ZQObjEventQueueServices services)
    : FServices(std::move(services)),
      FOCQueue([](const QString& text) { ZQDebug_Write(u"OC"_s, u"CZQObjCtrl.OC"_s, text); })
{
}

void CZQObjEventQueue::Ctrl_SendOnChangeEvent(QObject* c, const QString& data)
{
    CObj_OC_Event e;
    bool ok = false;
    const QPointer<CZQObjEventQueue> self(this);
    ZQTask_SyncToMain(u"CZQObjCtrl.Ctrl_SendOnChangeEvent"_s, [self, c, &data, &e, &ok] {
        QWidget* active = self ? self->activeWindow() : nullptr;
        if (!active)
            return;
        e.Ctrl = c;
        e.Daten = data;
        // The window's own events (function keys, back) name it.
        if (c == active)
            e.Daten = u"FENSTER:"_s + active->objectName() + u':' + data;
        ok = self->OC_GetNewOC(e);
    });
    if (ok)
        OC_DoTask(e);
}

QWidget* CZQObjEventQueue::activeWindow() const
{
    return FServices.activeWindow ? FServices.activeWindow() : nullptr;
}

bool CZQObjEventQueue::OC_CtrlValid(const QObject* c) const
{
    QWidget* active = activeWindow();
    if (!c || !active)
        return false;
    if (c == active)
        return true;
    if (FServices.isNaviButton && FServices.isNaviButton(c))
        return true;
    const auto* w = qobject_cast<const QWidget*>(c);
    return w && active->isAncestorOf(w);
}

bool CZQObjEventQueue::OC_GetNewOC(CObj_OC_Event& e)
{
    const ZQOCQueue::Eingang eingang = FOCQueue.GetNewOC(e, ZQMain_Beenden(), OC_CtrlValid(e.Ctrl), who(e.Ctrl));
    if (eingang.hinweis)
        OC_ShowHinweis();
    return eingang.accepted;
}

bool CZQObjEventQueue::OC_SetProcOC(const CObj_OC_Event& e, const CObj_OC_Event& m)
{
    return FOCQueue.SetProcOC(e, m);
}

void CZQObjEventQueue::OC_ShowHinweis()
{
    // The hint takes the input, also over a banner: events beyond the queue's limit
    // would be refused.
    ZQMain_SetStatusZusatz(processingText(), true);
    if (QWidget* focused = QApplication::focusWidget();
        focused && FServices.host && FServices.host->isAncestorOf(focused))
        focused->clearFocus();
}

void CZQObjEventQueue::OC_ResetQueue()
{
    const QPointer<CZQObjEventQueue> self(this);
    ZQTask_SyncToMain(u"CZQObjCtrl.OC_ResetQueue"_s, [self] {
        if (!self)
            return;
        self->FOCQueue.ResetQueue();
        // The question of an open box belongs to what was reset.
        ZQBox_ReleaseActive();
    });
}

bool CZQObjEventQueue::OC_ProcessingHintShown()
{
    bool shown = false;
    const QPointer<CZQObjEventQueue> self(this);
    ZQTask_SyncToMain(u"CZQObjCtrl.OC_ProcessingHintShown"_s, [self, &shown] {
        shown = self && self->FOCQueue.Count() > 0 && ZQMain_GetStatus().zusatz == processingText();
    });
    return shown;
}

void CZQObjEventQueue::OC_DoTask(const CObj_OC_Event& e)
{
    const QPointer<CZQObjEventQueue> self(this);
    // Taken now: the task may outlive the controller's services.
    const std::function<bool(const QString&)> send = FServices.sendEvent;
    ZQTask_NeuerTask(
        u"CZQObjCtrl.OC_DoTask"_s,
        [self, e, send] {
            const TZQTask* task = TZQTask::CurrentTask();
            for (;;) {
                if (ZQMain_Beenden() || (task && task->GetEndFlag()))
                    break;
                enum class Turn { Drop, Wait, Go } turn = Turn::Drop;
                ZQTask_SyncToMain(u"CZQObjCtrl.OC_DoTask|Turn"_s, [self, &e, &turn] {
                    // A reset queue, a control gone or moved out of the active window:
                    // the event is dropped.
                    if (!self || self->FOCQueue.IsReset() || !self->OC_CtrlValid(e.Ctrl))
                        return;
                    if (mouseHeld() || !self->OC_SetProcOC(e, e)) {
                        turn = Turn::Wait;
                        return;
                    }
                    turn = Turn::Go;
                });
                if (turn == Turn::Drop)
                    break;
                if (turn == Turn::Wait) {
                    ZQTask_Sleep(100);
                    continue;
                }
                // The event now active waited behind another.
                if (e.Lfd > 1) {
                    ZQTask_QueueToMain(u"CZQObjCtrl.OC_DoTask|Hinweis"_s, [self] {
                        if (self)
                            self->OC_ShowHinweis();
                    });
                }
                if (!e.Daten.isEmpty()) {
                    ZQDebug_Write(u"OC"_s, u"CZQObjCtrl.OC_DoTask"_s,
                                  u"OCQ("_s + QString::number(e.Idx) + u")SEND "_s + e.Kennung);
                    if (send)
                        send(wire::UserEventText(e.Daten));
                }
                break;
            }
            // Every numbered event counts out, also from a task being ended, or the queue
            // would refuse everything after it.
            ZQTask_SyncToMainOrQueue(u"CZQObjCtrl.OC_DoTask|Ende"_s, [self, e] {
                if (!self)
                    return;
                self->OC_SetProcOC(e, CObj_OC_Event());
                if (!ZQMain_Beenden() && self->FOCQueue.Count() == 0 && e.Lfd > 1 &&
                    ZQMain_GetStatus().zusatz == processingText())
                    ZQMain_SetStatusZusatz(u"*"_s);
            });
        },
        {}, false, 0);
}

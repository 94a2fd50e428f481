#pragma once

#include "ui/model/ocqueue.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// What the event queue needs of the controller and the shell around it.
struct ZQObjEventQueueServices {
    // Main thread: the window shown, or null.
    std::function<QWidget*()> activeWindow;
    // The navigation bar's back and menu buttons: their events belong to the active
    // window.
    std::function<bool(const QObject* control)> isNaviButton;
    // A worker thread: sends one user event message as an exchange of its own and
    // returns when the exchange ended (false when it failed).
    std::function<bool(const QString& message)> sendEvent;
    // The main window, whose focused control the processing hint takes the focus from.
    QWidget* host = nullptr;
};

// The user's events to the server: numbered on the main thread, each sent by a task of
// its own when its turn comes, strictly one after the other.
class CZQObjEventQueue : public QObject {
public:
    explicit CZQObjEventQueue(ZQObjEventQueueServices services);

    // Any thread: the entry of every producer. Numbers the event on the main thread and
    // starts its task.
    void Ctrl_SendOnChangeEvent(QObject* c, const QString& data);
    // Main thread.
    bool OC_GetNewOC(CObj_OC_Event& e);
    bool OC_SetProcOC(const CObj_OC_Event& e, const CObj_OC_Event& m);
    CObj_OC_Event OC_GetLastOC() const { return FOCQueue.GetLastOC(); }
    const ZQOCQueue& Queue() const { return FOCQueue; }
    // A live control of the active window (the window itself and the navigation buttons
    // count).
    bool OC_CtrlValid(const QObject* c) const;
    // Any thread: starts the task that sends one numbered event when its turn comes.
    void OC_DoTask(const CObj_OC_Event& e);
    // Any thread: drops every waiting event and releases an open box.
    void OC_ResetQueue();
    // Numbered events still wait and the status addition is the processing hint.
    bool OC_ProcessingHintShown();

private:
    QWidget* activeWindow() const;
    // Events pile up: the status line says so and the user stops typing ahead.
    void OC_ShowHinweis();

    ZQObjEventQueueServices FServices;
    ZQOCQueue FOCQueue;
};

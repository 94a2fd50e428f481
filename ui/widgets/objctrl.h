#pragma once

#include "commands/objectcommands.h"
#include "core/tasks/timer.h"
#include "ui/model/ocqueue.h"
#include "ui/widgets/fenster.h"
#include "ui/widgets/objcommandrouter.h"
#include "ui/widgets/objeventqueue.h"
#include "ui/widgets/windowregistry.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

// What the object controller needs from the shell around it. Every member may be left
// empty; the piece it stands for is then not there. Main thread unless noted.
struct ZQObjCtrlServices {
    // The main window: the windows' parent.
    QWidget* host = nullptr;
    // Where windows go in the host (above the status line), in pixels.
    std::function<QRect()> clientRect;
    // Height of the navigation bar, or -1 without one.
    std::function<double()> naviHeight;
    // Any thread: the session's keep-alive starts counting anew (before a window shows).
    std::function<void()> resetKeepAlive;
    // A worker thread: sends one user event message as an exchange of its own and
    // returns when the exchange ended (false when it failed).
    std::function<bool(const QString& message)> sendEvent;
    // The navigation bar's back and menu buttons: their events belong to the active
    // window.
    std::function<bool(const QObject* control)> isNaviButton;
    std::function<void(const QString& caption)> setCaption;
    // The navigation bar: shown with a title and its back switch, hidden, or only
    // given a title.
    std::function<void(const QString& title, bool back)> naviShow;
    std::function<void()> naviHide;
    std::function<void(const QString& title)> naviTitle;
    // The main menu's logout, menu and settings entries.
    std::function<void(bool logout, bool menu, bool settings)> menuSwitches;
    // Whether there is a session client, and its seconds until automatic logout
    // (nullopt when it tells none).
    std::function<bool()> sessionClientExists;
    std::function<std::optional<qint64>()> secondsToLogout;
    std::function<void(const QString& text)> logoutDisplay;
    // Brings the right layer to the front after a window was shown (an open box, the
    // status box, the start panel, else the window).
    std::function<void(QWidget* window)> raiseLayer;
    // An entry of the device information ("Obj_Pro_Zeile").
    std::function<void(const QString& key, const QString& value)> deviceInfoEntry;
    // A test environment is set (the logout countdown then reads in full).
    std::function<bool()> testEnvironment;
    bool pushService = false;
};

// Owns every window the server describes: creates, shows, hides and deletes them,
// carries out the window and object commands, keeps the layout metrics and the
// on-screen keyboard state current, and finds objects by name. One per program; the
// commands arrive on the command thread and their work runs on the main thread.
class CZQObjCtrl : public QObject, public IZQObjectCommands {
public:
    explicit CZQObjCtrl(ZQObjCtrlServices services);
    ~CZQObjCtrl() override;
    CZQObjCtrl(const CZQObjCtrl&) = delete;
    CZQObjCtrl& operator=(const CZQObjCtrl&) = delete;

    // The program's controller, or null.
    static CZQObjCtrl* Instance();

    // Any thread: carries out one command whose name starts with "FENSTER_", "OBJEKT_"
    // or "OBJEKTCTRL_" and returns its reply.
    QString TCPFunctions(const QString& command, const QStringList& data) override;

    // --- windows (main thread) ---------------------------------------------------------
    int Fenster_Index(const QString& name) const { return FRegistry.IndexOf(name); }
    QString Fenster_Erstellen(const QStringList& data);
    QString Fenster_Anzeigen(const QStringList& data);
    QString Fenster_Loeschen(const QStringList& data);
    void Fenster_Loeschen(int index);
    void Window_Show();
    void Window_Hide();
    void Window_Resize();
    // -99 one step smaller, -98 one step larger, else the scale.
    void Window_ChangeZoom(double scale);
    void Ctrl_CalcDimensions();
    void Navi_Update();
    void Navi_Logout_Update() override;
    void VKB_Set(const QRectF& bounds);
    void VKB_Reset();
    void VKB_RecalcBounds();
    void Reset();
    void SetActiveWindow(ZQ_Fenster* window);
    ZQ_Fenster* GetActiveWindow() const;
    // Its name, or "- kein aktives Fenster -".
    QString GetActiveWindowName() const;
    int Window_Anz() const { return FRegistry.Count(); }
    ZQ_Fenster* Window(int index) const { return FRegistry.At(index); }

    // --- objects -------------------------------------------------------------------------
    // Searches the active window.
    QWidget* GetObjektByName(const QString& name) const;
    // Depth first below parent: a direct child of that name, else the same search inside
    // that child, in the children's order. A window answers from its name index.
    static QWidget* GetObjektByName(const QString& name, QWidget* parent);
    static void Ctrl_Check_View_Pos(QWidget* c);
    void SetLastInputControl(QWidget* c);
    // The user gave input in the last 5 seconds.
    bool IsUserTyping() const override;
    int Obj_Pro_Zeile() const override;
    double Obj_Def_Width() const;

    // --- the object commands ---------------------------------------------------------------
    // Any thread (each hands its work to the main thread).
    QString Objekt_Erstellen(const QStringList& d);
    QString Fenster_Objekte_Erstellen(const QStringList& data);
    QString Fenster_Objekte_Aendern(const QStringList& data);
    // Main thread.
    QString Objekt_Aendern(const QStringList& d);
    QString Objekt_Set_Fokus(const QStringList& d);
    QString Objekt_Get_Inhalt(const QStringList& d);

    // --- the user's events to the server (the event queue's, here for the controls) ---
    // Any thread: the entry of every producer (also the process-wide change-event
    // callback).
    void Ctrl_SendOnChangeEvent(QObject* c, const QString& data) { FEvents->Ctrl_SendOnChangeEvent(c, data); }
    // Main thread.
    bool OC_GetNewOC(CObj_OC_Event& e) { return FEvents->OC_GetNewOC(e); }
    bool OC_SetProcOC(const CObj_OC_Event& e, const CObj_OC_Event& m) { return FEvents->OC_SetProcOC(e, m); }
    CObj_OC_Event OC_GetLastOC() const { return FEvents->OC_GetLastOC(); }
    const ZQOCQueue& OC_Queue() const { return FEvents->Queue(); }
    bool OC_CtrlValid(const QObject* c) const { return FEvents->OC_CtrlValid(c); }
    // Any thread.
    void OC_DoTask(const CObj_OC_Event& e) { FEvents->OC_DoTask(e); }
    void OC_ResetQueue() override { FEvents->OC_ResetQueue(); }
    bool OC_ProcessingHintShown() override { return FEvents->OC_ProcessingHintShown(); }

    // Seconds between two progress displays while objects are created.
    double CreateTickCheck() const { return FCreateTickCheck; }

private:
    ZQ_Fenster* windowByName(const QString& name) const { return FRegistry.ByName(name); }
    // Where windows go: the client area below the navigation bar, less the windows' margins.
    QRect windowRect() const;
    // Takes the focus from the main window's focused control and hides the keyboard.
    void dropFocusAndKeyboard();
    // The reply of one object description, with the progress display. Main thread.
    QString createOne(const QStringList& d);
    void showProgress(const QString& type);
    void windowGone(ZQ_Fenster* window);

    ZQObjCtrlServices FServices;
    std::unique_ptr<CZQObjCommandRouter> FRouter;
    CZQWindowRegistry FRegistry;
    QPointer<ZQ_Fenster> FVKBWindow;
    QRectF FVKBBounds;
    bool FVKBNeedOffsetChange = false;
    double FCreateLastTick = 0;
    double FCreateTickCheck = 0.5;
    QString FCreateLastInfo;
    QPointer<QWidget> FLastInputCtrl;
    QString FLastInputValue;
    double FLastInputTime = 0;
    // A batch of changes lays the window out once, at its end.
    bool FInChangeBatch = false;
    std::unique_ptr<CZQObjEventQueue> FEvents;
    // The repaint of the window just shown.
    CZQTimer FRepaint;
};

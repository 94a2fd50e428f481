#pragma once

#include "ui/model/ocqueue.h"
#include "ui/widgets/fenster.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

// The names of the active and the previous window ("-" for none), for crash reports.
// Any thread.
QString ZQObjCtrl_AktivesFenster();
QString ZQObjCtrl_VorherigesFenster();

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
class CZQObjCtrl : public QObject {
public:
    explicit CZQObjCtrl(ZQObjCtrlServices services);
    ~CZQObjCtrl() override;
    CZQObjCtrl(const CZQObjCtrl&) = delete;
    CZQObjCtrl& operator=(const CZQObjCtrl&) = delete;

    // The program's controller, or null.
    static CZQObjCtrl* Instance();

    // Any thread: carries out one command whose name starts with "FENSTER_", "OBJEKT_"
    // or "OBJEKTCTRL_" and returns its reply.
    QString TCPFunctions(const QString& command, const QStringList& data);

    // --- windows (main thread) ---------------------------------------------------------
    int Fenster_Index(const QString& name) const;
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
    void Navi_Logout_Update();
    void VKB_Set(const QRectF& bounds);
    void VKB_Reset();
    void VKB_RecalcBounds();
    void Reset();
    void SetActiveWindow(ZQ_Fenster* window);
    ZQ_Fenster* GetActiveWindow() const;
    // Its name, or "- kein aktives Fenster -".
    QString GetActiveWindowName() const;
    int Window_Anz() const { return static_cast<int>(FWindows.size()); }
    ZQ_Fenster* Window(int index) const;

    // --- objects -------------------------------------------------------------------------
    // Searches the active window.
    QWidget* GetObjektByName(const QString& name) const;
    // Depth first below parent: a direct child of that name, else the same search inside
    // that child, in the children's order. A window answers from its name index.
    static QWidget* GetObjektByName(const QString& name, QWidget* parent);
    static void Ctrl_Check_View_Pos(QWidget* c);
    void SetLastInputControl(QWidget* c);
    // The user gave input in the last 5 seconds.
    bool IsUserTyping() const;
    int Obj_Pro_Zeile() const;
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

    // The property setters of the change keys; failures go to the error report.
    void Ctrl_SetValue(QWidget* c, const QString& value);
    void Ctrl_SetBild(QWidget* c, const QString& value);
    void Ctrl_SetTextColor(QWidget* c, const QString& value);
    void Ctrl_SetBackColor(QWidget* c, const QString& value);
    void Ctrl_SetBadge(QWidget* c, const QString& value);

    // --- the user's events to the server ---------------------------------------------------
    // Any thread: the entry of every producer (also the process-wide change-event
    // callback). Numbers the event on the main thread and starts its task.
    void Ctrl_SendOnChangeEvent(QObject* c, const QString& data);
    // Main thread.
    bool OC_GetNewOC(CObj_OC_Event& e);
    bool OC_SetProcOC(const CObj_OC_Event& e, const CObj_OC_Event& m);
    CObj_OC_Event OC_GetLastOC() const { return FOCQueue.GetLastOC(); }
    const ZQOCQueue& OC_Queue() const { return FOCQueue; }
    // A live control of the active window (the window itself and the navigation buttons
    // count).
    bool OC_CtrlValid(const QObject* c) const;
    // Any thread: starts the task that sends one numbered event when its turn comes.
    void OC_DoTask(const CObj_OC_Event& e);
    // Any thread: drops every waiting event and releases an open box.
    void OC_ResetQueue();

    // Seconds between two progress displays while objects are created.
    double CreateTickCheck() const { return FCreateTickCheck; }

private:
    ZQ_Fenster* windowByName(const QString& name) const;
    // Creates one described object in its window on the main thread; throws on failure.
    void createObject(ZQ_Fenster* window, const QStringList& d);
    // Where windows go: the client area below the navigation bar, less the windows' margins.
    QRect windowRect() const;
    // Takes the focus from the main window's focused control and hides the keyboard.
    void dropFocusAndKeyboard();
    // The reply of one object description, with the progress display. Main thread.
    QString createOne(const QStringList& d);
    void showProgress(const QString& type);
    void windowGone(ZQ_Fenster* window);
    // Events pile up: the status line says so and the user stops typing ahead.
    void OC_ShowHinweis();

    ZQObjCtrlServices FServices;
    std::vector<QPointer<ZQ_Fenster>> FWindows;
    QPointer<ZQ_Fenster> FAktiv;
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
    ZQOCQueue FOCQueue;
};

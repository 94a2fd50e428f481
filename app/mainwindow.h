#pragma once

#include "app/appservices.h"
#include "app/sessionlifecycle.h"
#include "core/files/zqdebug.h"
#include "core/tasks/tasks.h"
#include "core/tasks/timer.h"
#include "ui/model/mainmodel.h"
#include "ui/widgets/messagebox.h"
#include "ui/widgets/objctrl.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class CZQDebugPanel;
class CZQNaviTop;
class CZQText;
class QKeyEvent;
class RStart;

// The main window: hub of the program. It fills the shell hooks, shows the start
// screen, runs the start queue after its first activation and owns the services the
// start queue creates. One instance for the process life. Main thread unless noted.
class TMain : public QWidget, private IZQAppWindow {
    Q_OBJECT

public:
    // Main_Create. arguments are the command-line arguments without the program name.
    TMain(const QStringList& arguments, TMainServices services);
    // Main_Destroy.
    ~TMain() override;

    // The main window, or null before creation and after destruction. Any thread.
    static TMain* Instance();
    // Which of the main windows made in this process this one is, counted from 1.
    quint64 Generation() const { return FGeneration; }

    // banner.shown: the status shows over the bottom line and the window stays usable.
    void SetStatus(const QString& stxt, const QString& atxt, const ZQStatusBanner& banner = {});
    // A second status line that showed alone went away: the start screen keeps showing,
    // without the line; the status box goes.
    void StatusZusatzCleared();
    void SetCaptionInfo(const QString& text);
    void UpdateBottomInfo() override;
    void RefreshScreen() override;
    void SetNotifBadge(const QString& count);
    void Main_ShowPriority();

    // The program is ending; true when there is no main window. Any thread.
    static bool Beenden();
    // Ends the session; the first call wins. Any thread: the window itself is only
    // touched on the main thread.
    static void Beende_Session(const QString& titel, const QString& text, bool restart);
    void ForceKillApp() override;
    // An exception that nothing else caught.
    void AppException(const std::exception_ptr& error);
    // Asks whether to end the session; one question at a time.
    void Main_BeendenFrage();
    // The window system asks whether the window may close.
    bool Main_CloseQuery();
    // A navigation action: "LOGOUT" asks; any other goes to the active window as
    // "*NAVI:" + action.
    void Navi_Aktion(const QString& action);
    // The control that has the focus when it is a visible control, else none.
    QWidget* GetFokusCtrl() const;

    // What the window shows, for the shell's own checks and tests.
    RStart* StartScreen() const { return FRStart; }
    CZQObjCtrl* ObjCtrl() const { return FApp->ObjCtrl(); }
    // Where the server's windows go: everything above the bottom line.
    QRect ClientRect() const;
    CZQText* BottomInfo() const { return FBottomInfo; }
    // The status that leaves the window usable, when one shows.
    CZQText* Banner() const { return FBanner; }
    // The status box, once a status showed after the start screen was gone.
    CZQStatusBox* StatusBox() const { return FStatusBox; }
    bool Main_Init() const { return FMain_Init; }
    bool SessionRestart() const { return FSession->SessionRestart(); }
    IZQDatenbank* Datenbank() const { return FApp->Datenbank(); }
    CFileCtrl* FileCtrl() const { return FApp->FileCtrl(); }
    CZQDebug* Debug() const { return FApp->Debug(); }
    CDeviceInfo* DeviceInfo() const { return FApp->DeviceInfo(); }
    CTCP_vantor_Client* SessionClient() const { return FApp->SessionClient(); }
    CZQNaviTop* NaviTop() const;
    CZQDebugPanel* DebugPanel() const;
    const ZQDebugPanelZustand& DebugZustand() const { return FDebugZustand; }

    // The platform's on-screen keyboard appeared (bounds in the window) or went away.
    void Main_Keyboard_Show(const QRectF& bounds);
    void Main_Keyboard_Hide(const QRectF& bounds);
    void HandleAppEvents(TZQAppEvent event);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Main_Activate();
    void Main_Deactivate();
    // The focus moved to sender (or left the program).
    void Main_FocusChange(QWidget* sender);
    // Runs the start queue after the first show or activation, whichever comes first.
    void StartQueueOnce();
    void Main_Start_Queue();
    // The window's side of the start queue and the end.
    ZQObjCtrlServices ObjCtrlWindowServices() override;
    void DebugStarted() override;
    QSize WindowSize() const override;
    void DestroyPanels() override;
    void CreateNaviTop() override;
    void WillkommenShow() override;
    void ShowStartScreen() override;
    // The bar's height for the window's width, placed at the top (while it shows).
    void PlaceNaviTop();
    static void OnSystemfehler(const QString& title, const QString& text, bool critical);
    void Main_Destroy();
    void WaitForTask(const QString& logText, ZQTaskRef& task, int timeout);
    // Main_Destroy's line for a delay that is a timer: it is cancelled, nothing waits.
    void CancelTimer(const QString& logText, CZQTimer& timer);
    void PlaceChildren();
    void ShowBanner(const QString& stxt, const ZQStatusBanner& banner);
    void HideBanner();
    void Main_Resize();
    void GoForResize();
    // A key the focused control let pass (zoom keys); true when consumed.
    bool Main_KeyDown(const QKeyEvent& key);
    // A released key the focused control let pass: the session keys and the function
    // keys; true when consumed.
    bool Main_KeyUp(const QKeyEvent& key);
    // The name of the focused control for a function-key event: empty unless it is
    // visible and belongs to the active window.
    QString FTasteCtrlName() const;
    void InstallHooks();
    // The debug panel: made hidden with the window, shown in debug mode once opened.
    void createDebugPanel();
    // Sizes and shows the debug panel and lays out what lies below it when the panel
    // changed.
    void DebugResize();
    // Sizes and shows the debug panel only; true when its place changed.
    bool DebugPanelPlace();
    void DebugOptionsUpdate(const CZQDebug_Option& option);
    void DebugLine(const QString& line);
    // Opens or removes the debug panel (Ctrl+Shift+D).
    void DebugUmschalten();
    // Stores a keyboard rectangle at least 100 high; false for a lower one.
    bool VKB_CheckValidBounds(const QRectF& bounds);
    // Connects the platform's on-screen keyboard and application state.
    void connectPlatformEvents();

    // The services the start queue brings up; the window presents them.
    std::unique_ptr<CZQAppServices> FApp;

    // The session's end and the next session's start.
    std::unique_ptr<CZQSessionLifecycle> FSession;

    quint64 FGeneration = 0;
    bool FMain_Init = true;
    bool FDestroyed = false;
    ZQDebugPanelZustand FDebugZustand;
    QRectF FVKBBounds;

    // The delays of the window: main-thread timers of the program clock.
    CZQTimer FTask_Start;
    CZQTimer FTask_Resize;
    CZQTimer FKeyboardHide;
    CZQTimer FBannerClear;
    ZQTaskRef FTask_BeendenFrage;
    ZQTaskRef FTask_NotifRcv;

    RStart* FRStart = nullptr;
    CZQText* FBottomInfo = nullptr;
    QPointer<CZQText> FBanner;
    QPointer<CZQStatusBox> FStatusBox;
    QPointer<CZQNaviTop> FNaviTop;
    QPointer<CZQDebugPanel> FDebugPanel;
    // Keys whose press no control took: their release goes to Main_KeyUp.
    QSet<int> FKeysPassedOn;
};

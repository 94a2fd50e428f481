#pragma once

#include "app/services.h"
#include "core/files/zqdebug.h"
#include "ui/widgets/objctrl.h"

#include <QSize>

#include <atomic>
#include <functional>
#include <memory>

// The main window as the start queue and the program's end reach it. Main thread.
class IZQAppWindow {
public:
    virtual ~IZQAppWindow() = default;
    virtual void UpdateBottomInfo() = 0;
    // The debug log is there: the window's debug panel follows its state.
    virtual void DebugStarted() = 0;
    // What the window gives the object controller.
    virtual ZQObjCtrlServices ObjCtrlWindowServices() = 0;
    virtual QSize WindowSize() const = 0;
    virtual void CreateNaviTop() = 0;
    // The session's first step: the welcome (and with it the login).
    virtual void WillkommenShow() = 0;
    // The session ended: the start screen shows again, above the hidden windows.
    virtual void ShowStartScreen() = 0;
    // Lets what is queued for the screen show now (a status before a long step).
    virtual void RefreshScreen() = 0;
    // Ends the program at once.
    virtual void ForceKillApp() = 0;
    // The window's own pieces that go after the session's services and before the logs.
    virtual void DestroyPanels() = 0;
};

// The program's services: the start queue that brings them up step by step, and their end
// in the order what depends on what. The main window presents and reaches them here; the
// factories decide what each service is (tests put fakes there). Main thread.
class CZQAppServices {
public:
    explicit CZQAppServices(TMainServices factories);
    ~CZQAppServices();
    CZQAppServices(const CZQAppServices&) = delete;
    CZQAppServices& operator=(const CZQAppServices&) = delete;

    // The start queue: languages and style, then every service in its step, the window's
    // own steps between them, and the welcome.
    void Main_Start_Queue(IZQAppWindow& window);
    // The end: the session's services, the window's panels, the logs.
    void End(IZQAppWindow& window);

    // --- the start queue's steps, in their order ---------------------------------------
    // The file controller, whose creation runs the start-up maintenance; false when the
    // program ends there.
    bool StartFileCtrl();
    void StartDebug();
    // The device information; crash reports name the system from now on.
    void StartDeviceInfo();
    // The local database with its test write; throws "Fehler bei der
    // Datenbankinitialisierung!(1)" or "(2)". Reads the stored device id.
    void StartDatabase();
    // The object controller: window holds what the main window gives it, the services
    // add the session's part. Crash reports name the windows from now on.
    void StartObjCtrl(ZQObjCtrlServices window);
    void StartSessionClient(std::function<QSize()> mainWindowSize);

    // --- the end (the reverse of what depends on what) ---------------------------------
    // The session client, the object controller, the device information and the
    // database.
    void EndSessionServices();
    // The debug log and the file controller, last.
    void EndLogs();

    CFileCtrl* FileCtrl() const { return FFileCtrl.get(); }
    CZQDebug* Debug() const { return FDebug.get(); }
    CDeviceInfo* DeviceInfo() const { return FDeviceInfo.get(); }
    IZQDatenbank* Datenbank() const { return FDatenbank.get(); }
    CZQObjCtrl* ObjCtrl() const { return FObjCtrl.get(); }
    CTCP_vantor_Client* SessionClient() const { return FSessionClient.get(); }
    // The boxes that ask the user, or null.
    const std::shared_ptr<IZQBoxes>& Boxes() const { return FFactories.boxes; }

    // How long the end waits for events still on their way to the server.
    static constexpr int EventsEndWaitMillis = 5000;

private:
    // The events' way to the session client: an event's task passes it while it uses
    // the client; the end closes it and waits for those inside before the client goes.
    // Shared with the tasks, which may outlive these services.
    struct EventGate {
        std::atomic<int> inside{0};
        std::atomic<bool> closed{false};
    };
    // Crash reports name what is there so far: the system, the windows.
    void updateCrashSources() const;
    // Closes the events' way and waits, serving the main thread, until no event uses
    // the session client any more.
    void closeEventGate();

    TMainServices FFactories;
    std::unique_ptr<CFileCtrl> FFileCtrl;
    std::unique_ptr<CDeviceInfo> FDeviceInfo;
    std::unique_ptr<CZQObjCtrl> FObjCtrl;
    std::unique_ptr<CTCP_vantor_Client> FSessionClient;
    std::unique_ptr<CZQDebug> FDebug;
    std::unique_ptr<IZQDatenbank> FDatenbank;
    std::shared_ptr<EventGate> FEventGate = std::make_shared<EventGate>();
};

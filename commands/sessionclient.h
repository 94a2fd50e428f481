#pragma once

#include "commands/dispatcher.h"
#include "commands/settingscommands.h"
#include "core/tasks/tasks.h"
#include "core/threading/projectlock.h"
#include "net/pingtimer.h"
#include "net/sendevorgang.h"
#include "net/tcpclient.h"

#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CDeviceInfo;
class CZQDebug;
class IZQDatenbank;

// The session's control state. Written where the session client's algorithms say (the
// connection flags on the main thread), read from any thread; a lock guards both.
struct CTCP_ControlVar {
    bool connected = false;
    bool reconnect = false;
    bool IsReconnecting = false;
    QString reconnect_secure;
    int reconnect_timeout = 0;
    bool reconnected = false;
    bool IsTCPFunkProcessing = false;
    int comm_lfd = 0;
};

// The session's state as one value, derived from the control state whenever it changes
// (in one place, CTCP_vantor_Client::changeState, which logs every change).
enum class ZQSessionState {
    Offline,     // no connection and nothing to resume
    Online,      // connected; the session cannot be resumed
    Resumable,   // connected; the server allowed resuming the session after a break
    Interrupted, // the line broke and the session may be resumed
    Resuming,    // the resume task runs
};
QString ZQSessionStateName(ZQSessionState state);

// What the session client uses outside the network and command layers. Empty members
// are pieces that are not there.
struct ZQSessionClientServices {
    // The boxes that ask the user; null: no box is shown (a question keeps the preset
    // answer). Must outlive the session client.
    IZQBoxes* boxes = nullptr;
    // The main window's size for the layout text.
    std::function<QSize()> mainWindowSize;
    // Other port table than the default one of "vantor".
    QList<int> ports;
    // Device information, local database and debug log; may be null, must outlive the
    // session client.
    CDeviceInfo* deviceInfo = nullptr;
    IZQDatenbank* datenbank = nullptr;
    CZQDebug* debug = nullptr;
    // Added to the settings commands' services (the pieces the session client does not
    // own itself: file controller, stored credentials, text defaults, push token). Empty
    // stored credentials: the auto-login credentials of the local settings file.
    ZQSettingsCommandServices settingsExtras;
    // The object controller; null when there is none. Must outlive the session client.
    IZQObjectCommands* objects = nullptr;
};

// The single session client of the program: owns the connection and the keep-alive
// timer, starts the session, grants the active slot to send operations, resumes the
// session after a broken connection and resets it.
class CTCP_vantor_Client final : public IZQSendSession {
public:
    static constexpr int MaxCommID = 999999;
    static constexpr double ConnectTimeout = 3.0;
    static constexpr int TaskEndWaitMillis = 500;
    // How long Reset lets an exchange on the line finish or give up before RELEASE.
    static constexpr int ReleaseSlotWaitMillis = 5000;
    // How long Reset waits for the release to be written and answered.
    static constexpr int ReleaseTaskWaitMillis = 3000;
    static constexpr int WaitStepMillis = 100;

    explicit CTCP_vantor_Client(ZQSessionClientServices services = {});
    ~CTCP_vantor_Client() override;
    CTCP_vantor_Client(const CTCP_vantor_Client&) = delete;
    CTCP_vantor_Client& operator=(const CTCP_vantor_Client&) = delete;

    // Any thread.
    void Start();
    // Main thread.
    void Start_VarsInit();
    // Main thread: ends the session towards the server and closes everything.
    void Reset();
    void Disconnect() override;

    int GetNewCommID() override;
    bool GetTcpConnected(CTCP_vantor_Send_Typ checkType) override;
    // The rule behind GetTcpConnected.
    static bool TcpConnected(const CTCP_ControlVar& v, CTCP_vantor_Send_Typ checkType, bool ending);
    bool GetTryReconnect() override;
    bool GetIsReconnecting();
    bool GetIsTCPFunkProcessing();
    void SetIsTCPFunkProcessing(bool value);
    QString GetReconnectSecID() override;
    void SetReconnect(const QString& secureId) override;
    CTCP_vantor_SendeVorgang* GetActiveVorgang() override;
    bool SetActiveVorgang(CTCP_vantor_SendeVorgang* vorgang, bool setzen) override;
    bool KommuniziertGerade();
    bool GetTimeout(int& timeout);
    void DevInfo_Aktualisieren();
    QString GetResizeInfos();

    IZQWireConnection& Connection() override { return *Client; }
    CTCP_vantor_PingTimer* PingTimer() override { return FPingTimer.get(); }
    void Process(CTCP_vantor_SendeVorgang& vorgang, const QString& packet) override;

    // A worker thread: one user event message as an exchange of its own; returns when
    // the exchange ended, true when it succeeded.
    bool SendEvent(const QString& message);

    // Registers an extension handler ("HAUPTMENUE", "FINGERAUTH", "ZQFILE_"). The file
    // operations and the device authentication (with messageBox) are registered from the
    // start; registering the key again replaces them.
    bool RegisterExtension(const QString& key, ZQDispatchServices::NamedHandler handler);
    CZQSettingsCommands& SettingsCommands() { return *FSettings; }

    // A snapshot of the control state, for tests and the debug view.
    CTCP_ControlVar ControlVar() const;
    // Any thread.
    ZQSessionState State() const;
    static ZQSessionState StateOf(const CTCP_ControlVar& v);

    std::unique_ptr<CTCP_Client> Client;

private:
    QString TCPClientConnect();
    void Start_TCPInit();
    void TCPClientTryReconnect();
    void TryReconnectTask();
    QString box(const QString& title, const QString& text, const QString& options, int defaultButton);
    void setConnected(bool connected);
    void setReconnecting(bool value);
    // Every change of the control's connection state goes through here.
    void changeState(const std::function<void(CTCP_ControlVar&)>& change);
    // Waits until no operation holds the active slot; false after millis.
    bool WaitForFreeSlot(int millis);

    ZQSessionClientServices FServices;
    mutable ZQMutex FVarMutex;
    CTCP_ControlVar CVar;
    ZQSessionState FState = ZQSessionState::Offline;
    CTCP_vantor_SendeVorgang* CurrentActiveVorgang = nullptr;
    ZQRecursiveMutex FTaskMutex; // FStartTask and FReconnectTask
    ZQTaskRef FStartTask;
    ZQTaskRef FReconnectTask;
    ZQTaskRef FReleaseTask;
    std::atomic<int> FPollsRunning{0};
    std::unique_ptr<CTCP_vantor_PingTimer> FPingTimer;
    std::unique_ptr<CZQSettingsCommands> FSettings;
    // The session's one dispatcher; several operations may dispatch through it at once.
    std::unique_ptr<CZQCommandDispatcher> FDispatcher;
};

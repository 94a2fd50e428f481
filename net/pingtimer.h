#pragma once

#include "core/tasks/tasks.h"

#include <QString>

#include <functional>
#include <memory>

// What the keep-alive timer needs from the session client, the object controller and
// the message boxes. Those pieces sit above the network layer, so they reach the timer
// only through this table. An empty member means that piece is not there: no object
// controller means no typing check, no objects-per-row layout and no logout display
// update; no sendPoll means nothing is sent; no connection check means the session
// does not count as connected, so no poll goes out either.
struct ZQPingTimerServices {
    // The program clock in seconds; empty = ZQUtils_Laufzeit. Any thread.
    std::function<double()> now;

    // Session client. Sends "*" {02} payload {02} (CTCP_vantor_PingTimer::PollText) as
    // a send operation of type tstPing and returns once it is done. Called on the
    // timer's thread.
    std::function<void(const QString& payload)> sendPoll;
    // Session client: the connection counts as connected for tstPing. Called on the
    // timer's thread.
    std::function<bool()> connectedForPing;
    // Session client: a server command is being executed. Main thread.
    std::function<bool()> commandExecuting;
    // Session client: the layout text (GetResizeInfos). Main thread.
    std::function<QString()> layoutText;

    // Object controller, all main thread. objectControllerExists decides whether the
    // other three are asked at all (the controller comes and goes with the session).
    std::function<bool()> objectControllerExists;
    std::function<int()> objectsPerRow;
    std::function<bool()> userTyping;
    std::function<void()> updateLogoutDisplay;

    // Message boxes: one is open. Main thread.
    std::function<bool()> boxOpen;
};

// Keeps an idle session alive and lets the server reach the client: once a second it
// decides whether to send a poll; the server's reply may carry commands. It measures
// the idle time behind the automatic-logout countdown and announces layout changes.
//
// The fields live behind a mutex, but every decision is taken on the main thread
// (synchronous hand-offs from the timer task), because the services it asks belong
// to the main thread. The timer task keeps the shared state alive on its own, so a
// Stop that timed out cannot leave the task with a destroyed timer.
class CTCP_vantor_PingTimer {
public:
    static constexpr int DefaultTimeout = 600;
    // The task wakes this often and checks once per CheckPeriod.
    static constexpr int WakeMillis = 100;
    static constexpr double CheckPeriod = 1.0;
    static constexpr int PollInterval = 1;
    static constexpr double ResizeGap = 3.0;

    // The text of a poll: "*" {02} payload {02}.
    static QString PollText(const QString& payload);

    explicit CTCP_vantor_PingTimer(ZQPingTimerServices services = {});
    ~CTCP_vantor_PingTimer();
    CTCP_vantor_PingTimer(const CTCP_vantor_PingTimer&) = delete;
    CTCP_vantor_PingTimer& operator=(const CTCP_vantor_PingTimer&) = delete;

    // Any thread. Starts the timer task unless it runs already (the idle period starts
    // anew then); does nothing in notification-service mode.
    void Start();
    // Any thread. Ends the timer task, waiting up to 1000 ms, and drops it.
    void Stop();
    // Any thread. A new idle period starts now.
    void ResetTimer();
    // Any thread. The next check sends a poll.
    void SendPingNow();
    // Any thread; the values are stored on the main thread.
    void SetTimeout(int seconds);
    void SetServerTimeout(int seconds);
    // Any thread. Seconds until the idle time-out, rounded half to even; negative once
    // it has passed.
    int ZeitBisTimeout() const;
    // Any thread. False when the timer task is not running; otherwise the seconds
    // until the idle time-out.
    bool GetTimeLeft(int& seconds) const;
    // Any thread. true: the window was laid out anew, announce it when the layout text
    // changed. false: the server fetched the sizes, stop announcing.
    void SendResize(bool resize);
    // Any thread. A pending announcement goes out again at the next check, numbered anew.
    void SendResizeAgain();

    // The steps of the timer task, public so that the clock-driven decisions can be
    // driven without waiting for real seconds.
    //
    // One check at checkTime: idle seconds since the start of the idle period (rounded
    // half to even), the logout display update queued to the main thread, then
    // CheckPingPoll.
    void RunCheck(double checkTime);
    // Decides whether to send a poll for idle seconds and sends it. Skipped while the
    // program ends.
    void CheckPingPoll(int idle);
    // Main-thread decision whether a pending resize is announced now: its sequence
    // number, or 0.
    int send_resize_now();

private:
    struct State;
    std::shared_ptr<State> d;
};

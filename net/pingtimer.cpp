#include "net/pingtimer.h"

#include "core/tasks/shell.h"
#include "core/threading/clock.h"
#include "core/threading/projectlock.h"
#include "protocol/wire.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {
// Half to even, as the rest of the program rounds seconds.
int roundSeconds(double seconds)
{
    return static_cast<int>(std::nearbyint(seconds));
}
} // namespace

struct CTCP_vantor_PingTimer::State {
    explicit State(ZQPingTimerServices s) : services(std::move(s)) {}

    const ZQPingTimerServices services;

    // The plain fields. Services are never called while the mutex is held: a service
    // may call back into the timer (the logout display asks for the time left).
    mutable ZQMutex mutex;
    int timeout = DefaultTimeout;
    int timeout_server = 0;
    double timer_start = 0;
    bool send_resize = false;
    int send_resize_lfd = 1;
    double send_resize_time = 0;
    ZQTaskRef FRunningTask;
    QString send_resize_check;

    // Written directly by SendPingNow from wherever the shell calls it.
    std::atomic<bool> FSendPingNow{false};

    double now() const { return services.now ? services.now() : ZQUtils_Laufzeit(); }

    bool controllerExists() const { return services.objectControllerExists && services.objectControllerExists(); }

    int zeitBisTimeout() const
    {
        const double t = now();
        std::lock_guard lock(mutex);
        return roundSeconds(timeout - (t - timer_start));
    }

    // Main thread.
    int sendResizeNow()
    {
        {
            std::lock_guard lock(mutex);
            if (!send_resize)
                return 0;
        }
        // Announcing while a command runs or a box waits for the user would make the
        // server lay out a window the user is not looking at yet.
        if (services.commandExecuting && services.commandExecuting())
            return 0;
        if (services.boxOpen && services.boxOpen())
            return 0;
        const double t = now();
        std::lock_guard lock(mutex);
        if (!send_resize || t - send_resize_time < ResizeGap)
            return 0;
        send_resize_time = t;
        return send_resize_lfd;
    }

    // Main thread.
    void sendResize(bool resize)
    {
        if (!resize) {
            std::lock_guard lock(mutex);
            ++send_resize_lfd;
            send_resize = false;
            return;
        }
        // With the object controller only the objects per row matter to the server: a
        // window that grows without changing the row is no news.
        QString text;
        if (controllerExists())
            text = u"Obj_Pro_Zeile="_s + QString::number(services.objectsPerRow ? services.objectsPerRow() : 0) +
                   wire::LineSep;
        else if (services.layoutText)
            text = services.layoutText();
        std::lock_guard lock(mutex);
        if (text != send_resize_check) {
            send_resize = true;
            send_resize_check = text;
            send_resize_time = 0;
        }
    }

    void checkPingPoll(int idle)
    {
        if (ZQMain_Beenden())
            return;
        bool send = FSendPingNow.load();
        QString payload = QString::number(idle);
        bool decided = false;
        ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.CheckPingPoll"_s, [&] {
            if (zeitBisTimeout() < 0) {
                // The idle time-out passed: the server ends the session, the poll
                // fetches that verdict.
                send = true;
            } else {
                if (const int n = sendResizeNow(); n != 0) {
                    send = true;
                    payload = u"RESIZE_"_s + QString::number(n);
                }
                if (idle >= 1 && idle % PollInterval == 0)
                    send = true;
                if (!send) {
                    int server = 0;
                    {
                        std::lock_guard lock(mutex);
                        server = timeout_server;
                    }
                    if (server != 0)
                        send = idle >= server && idle % server == 0;
                }
            }
            // A poll reply may change the controls under the user's fingers.
            if (send && controllerExists() && services.userTyping && services.userTyping())
                send = false;
            decided = true;
        });
        // The hand-off is dropped when the task is told to end while it waits.
        if (!decided || !send)
            return;
        if (!services.connectedForPing || !services.connectedForPing())
            return;
        FSendPingNow.store(false);
        if (services.sendPoll)
            services.sendPoll(payload);
    }

    void runCheck(const std::shared_ptr<State>& self, double checkTime)
    {
        int idle = 0;
        bool measured = false;
        ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.Start|Idle"_s, [&] {
            std::lock_guard lock(mutex);
            idle = roundSeconds(checkTime - timer_start);
            measured = true;
        });
        if (!measured)
            return;
        ZQTask_QueueToMain(u"CTCP_vantor_PingTimer.Start|NaviUpdate"_s, [self] {
            if (self->controllerExists() && self->services.updateLogoutDisplay)
                self->services.updateLogoutDisplay();
        });
        checkPingPoll(idle);
    }

    void timerTask(const std::shared_ptr<State>& self)
    {
        TZQTask* const task = TZQTask::CurrentTask();
        double lastCheck = now();
        for (;;) {
            ZQTask_Sleep(WakeMillis);
            if (!task || task->GetEndFlag())
                break;
            const double t = now();
            if (t - lastCheck < CheckPeriod)
                continue;
            lastCheck = t;
            runCheck(self, lastCheck);
        }
    }
};

QString CTCP_vantor_PingTimer::PollText(const QString& payload)
{
    return u"*"_s + wire::FieldSep + payload + wire::FieldSep;
}

CTCP_vantor_PingTimer::CTCP_vantor_PingTimer(ZQPingTimerServices services)
    : d(std::make_shared<State>(std::move(services)))
{
    d->timer_start = d->now();
}

CTCP_vantor_PingTimer::~CTCP_vantor_PingTimer()
{
    Stop();
    // Stop's hand-off is dropped when the destroying task is ending; the task must
    // still hear that it is no longer wanted. It holds the state itself.
    ZQTaskRef task;
    {
        std::lock_guard lock(d->mutex);
        task = std::move(d->FRunningTask);
    }
    ZQTask_SetEnde(task);
}

void CTCP_vantor_PingTimer::Start()
{
    // The notification service has no session to keep alive, and an ending program none
    // any more (a start queued before the session end must not outlive its reset).
    if (shellvalues::PushServiceMode() || ZQMain_Beenden())
        return;
    const std::shared_ptr<State> state = d;
    ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.Start"_s, [state] {
        const double t = state->now();
        {
            std::lock_guard lock(state->mutex);
            if (ZQTask_Aktiv(state->FRunningTask))
                return;
            state->timer_start = t;
        }
        ZQTaskRef task = ZQTask_NeuerTask(
            u"CTCP_vantor_PingTimer.Start|TimerTask"_s, [state] { state->timerTask(state); }, {}, false, 0);
        std::lock_guard lock(state->mutex);
        state->FRunningTask = std::move(task);
    });
}

void CTCP_vantor_PingTimer::Stop()
{
    const std::shared_ptr<State> state = d;
    ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.Stop"_s, [state] {
        ZQTaskRef task;
        {
            std::lock_guard lock(state->mutex);
            task = std::move(state->FRunningTask);
        }
        // Dropped even when the wait times out: the task keeps what it needs alive and
        // leaves at its next wake-up.
        ZQTask_Beenden(task, 1000);
    });
}

void CTCP_vantor_PingTimer::ResetTimer()
{
    const std::shared_ptr<State> state = d;
    ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.ResetTimer"_s, [state] {
        const double t = state->now();
        std::lock_guard lock(state->mutex);
        state->timer_start = t;
    });
}

void CTCP_vantor_PingTimer::SendPingNow()
{
    d->FSendPingNow.store(true);
}

// The time-outs are stored under the timer's lock from whatever thread the command runs
// on: a hand-off could be dropped, and the server was told "OK".
void CTCP_vantor_PingTimer::SetTimeout(int seconds)
{
    std::lock_guard lock(d->mutex);
    d->timeout = seconds;
}

void CTCP_vantor_PingTimer::SetServerTimeout(int seconds)
{
    std::lock_guard lock(d->mutex);
    d->timeout_server = seconds;
}

int CTCP_vantor_PingTimer::ZeitBisTimeout() const
{
    return d->zeitBisTimeout();
}

bool CTCP_vantor_PingTimer::GetTimeLeft(int& seconds) const
{
    {
        std::lock_guard lock(d->mutex);
        if (!ZQTask_Aktiv(d->FRunningTask))
            return false;
    }
    seconds = d->zeitBisTimeout();
    return true;
}

void CTCP_vantor_PingTimer::SendResize(bool resize)
{
    const std::shared_ptr<State> state = d;
    ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.SendResize"_s, [state, resize] { state->sendResize(resize); });
}

void CTCP_vantor_PingTimer::SendResizeAgain()
{
    const std::shared_ptr<State> state = d;
    ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.SendResizeAgain"_s, [state] {
        std::lock_guard lock(state->mutex);
        if (state->send_resize) {
            ++state->send_resize_lfd;
            state->send_resize_time = 0;
        }
    });
}

void CTCP_vantor_PingTimer::RunCheck(double checkTime)
{
    d->runCheck(d, checkTime);
}

void CTCP_vantor_PingTimer::CheckPingPoll(int idle)
{
    d->checkPingPoll(idle);
}

int CTCP_vantor_PingTimer::send_resize_now()
{
    int n = 0;
    const std::shared_ptr<State> state = d;
    ZQTask_SyncToMain(u"CTCP_vantor_PingTimer.send_resize_now"_s, [&n, state] { n = state->sendResizeNow(); });
    return n;
}

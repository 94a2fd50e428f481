/*
 * Runs bodies on pool threads and hands work over to the main thread, with every body inside the
 * error envelope. A TZQTask goes from Created to Running once in Start, which gives the pool its
 * own shared reference; execute sets the thread-local current task so that ZQTask_Sleep and the
 * task loop can find the end and restart flags. ZQTask_NeuerTask builds that loop: wait on the
 * program clock, start the wait over when the wait-again flag is set, run proc, and repeat until
 * FinishUnlessRestarted lets the task end. Blocking hand-offs from background threads first take a
 * process-wide busy slot, and each path through the hand-off releases it again. ZQTask_Beenden and
 * ZQTask_Warten poll in 10 ms steps and, on the main thread, serve pending hand-offs while they
 * wait.
 */
#include "core/tasks/tasks.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/debugtext.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/tasks/shell.h"
#include "core/threading/clock.h"
#include "core/threading/mainthread.h"
#include "core/threading/projectlock.h"
#include "core/threading/threadpool.h"
#include "core/threading/threads.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Handles start at 1, so the "Pt:0" that ZQTask_Info prints for a null task never names a real
// task.
std::atomic<quint64> nextHandle{1};
// A waiting task looks at its end and restart flags this often.
constexpr qint64 WaitStepMillis = 10;
// Set by execute only while a body runs on this thread; everywhere else it is null, which makes
// CurrentTask return null on the main thread.
thread_local TZQTask* currentTask = nullptr;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString taskText(const IZQTask* task)
{
    return ZQDebug_TaskText(QString(), task);
}

// Runs proc here in the error envelope, named in the jump history by the kind of hand-off
// ("*S*", "*Q*", "*QT*") and its origin.
void runMarked(const QString& kind, const QString& origin, const ZQProc& proc, const ZQErrorProc& proc_on_err,
               bool ignore_error)
{
    const QString marked = kind + origin;
    ZQJumpScope scope(marked);
    ZQTask_Envelope(marked, proc, proc_on_err, ignore_error);
}

void logTask(const QString& caller, const QString& text)
{
    ZQDebug_Write(u"TASK"_s, caller, text, false);
}

} // namespace

// The origin stays "*New_Created*" until the loop built by ZQTask_NeuerTask sets the real one at
// the start of its body.
TZQTask::TZQTask(int wartezeit, ZQProc action)
    : FAction(std::move(action)), FHandle(nextHandle.fetch_add(1)), FWaitTime(wartezeit), FOrigin(u"*New_Created*"_s)
{
}

std::shared_ptr<TZQTask> TZQTask::Create(int wartezeit, ZQProc action)
{
    // The constructor is private, so std::make_shared cannot reach it; new inside a member of the
    // class can.
    return std::shared_ptr<TZQTask>(new TZQTask(wartezeit, std::move(action)));
}

ZQTaskRef TZQTask::Run(int wartezeit, ZQProc action)
{
    auto task = Create(wartezeit, std::move(action));
    task->Start();
    return task;
}

void TZQTask::SetEndFlag(bool val)
{
    // Ending is asked for again and again while a caller waits; only the first time
    // needs to wake the sleepers.
    if (!val)
        FBeenden.store(false);
    else if (!FBeenden.exchange(true))
        ZQClock().Wake();
}

bool ZQTask_Sleep(int ms)
{
    TZQTask* const task = TZQTask::CurrentTask();
    if (!task)
        return ZQClock().SleepUnless(ms, {});
    // The condition lets an end request cut the sleep short, and SleepUnless then returns false;
    // outside a task nothing can cut it short.
    return ZQClock().SleepUnless(ms, [task] { return task->GetEndFlag(); });
}

TZQTask* TZQTask::CurrentTask()
{
    return currentTask;
}

void TZQTask::Start()
{
    State expected = State::Created;
    // The compare-exchange makes Start one-shot: a second call, or a call on a running or finished
    // task, returns without queueing the body again.
    if (!FState.compare_exchange_strong(expected, State::Running))
        return;
    // The pool keeps the task alive while it runs, even when every owner let go.
    ZQPool_Start([self = shared_from_this()] { self->execute(); });
}

void TZQTask::execute()
{
    // The thread's previous value is restored afterwards, so the pool thread does not keep
    // pointing at a finished task.
    TZQTask* const previous = currentTask;
    currentTask = this;
    try {
        FAction();
    } catch (...) {
        // Bodies are wrapped by the envelope; a foreign action must not kill the pool.
    }
    currentTask = previous;
    // Dropping the action frees the captured proc and error callback as soon as the body has
    // ended, even while callers still hold the task; the state turns Finished only after that.
    FAction = nullptr;
    FState.store(State::Finished);
}

bool TZQTask::RequestRestart()
{
    std::lock_guard lock(FRestartMutex);
    // Runs under the same mutex as FinishUnlessRestarted. Either the restart flag is set before
    // the finish check, so the loop runs again, or the task has already stopped accepting restarts
    // and this returns false.
    if (!FIchWarteNoch.load())
        return false;
    FWarteNochmal.store(true);
    return true;
}

bool TZQTask::FinishUnlessRestarted()
{
    std::lock_guard lock(FRestartMutex);
    if (FWarteNochmal.load())
        return false;
    FIchWarteNoch.store(false);
    return true;
}

QString TZQTask::GetOrigin() const
{
    std::lock_guard lock(FOriginMutex);
    return FOrigin;
}

void TZQTask::SetOrigin(const QString& origin)
{
    std::lock_guard lock(FOriginMutex);
    FOrigin = origin;
}

void ZQTask_Envelope(const QString& markedName, const ZQProc& proc, const ZQErrorProc& proc_on_err, bool ignore_error,
                     const ZQProc& beforeReport)
{
    try {
        proc();
        return;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        bool silent = false;
        try {
            // Rethrowing is the only way to test the exception's type: an EZQAbort is handled
            // silently, every other type is reported.
            std::rethrow_exception(error);
        } catch (const EZQAbort&) {
            silent = true; // abandoned on purpose; whoever threw it has reported
        } catch (...) {
        }
        if (beforeReport)
            beforeReport();
        try {
            // While the program is ending, an error is still logged but with reporting off,
            // because ignore_error is passed negated as the report flag.
            if (!ignore_error && !silent && ZQMain_Beenden())
                ignore_error = true;
            if (proc_on_err)
                proc_on_err(ZQDebug_ExceptionText(error));
        } catch (...) {
            // An error callback that fails must not hide the original error.
        }
        // An abort still reaches proc_on_err above, but it is neither logged nor reported.
        if (silent)
            return;
        try {
            ZQLogException(QString(), markedName, error, !ignore_error);
        } catch (...) {
            // Reporting must never take down the thread it reports for.
        }
    }
}

ZQTaskRef ZQTask_NeuerTask(const QString& origin, ZQProc proc, ZQErrorProc proc_on_err, bool ignore_error,
                           int wartezeit)
{
    ZQJumpScope scope(u"Create *TASK* (*T*"_s + origin + u")"_s);
    scope.setLeaveWithoutHistory();
    auto loop = [origin, proc = std::move(proc), proc_on_err = std::move(proc_on_err), ignore_error] {
        TZQTask* const self = TZQTask::CurrentTask();
        const QString marked = u"*T*"_s + origin;
        ZQJumpScope taskScope(marked);
        self->SetOrigin(origin);
        ZQTask_Envelope(
            marked,
            [&] {
                for (;;) {
                    // The wait is measured on the program clock, so that a test can
                    // drive it; a restart measures anew from now.
                    qint64 start = ZQClock().NowMs();
                    qint64 waited = 0;
                    for (;;) {
                        // FWarteNochmal starts as true, so the first pass of this loop clears it
                        // and starts measuring the wait again at once.
                        if (self->GetEndFlag())
                            break;
                        if (self->GetWarteNochmal()) {
                            self->SetWarteNochmal(false);
                            start = ZQClock().NowMs();
                            waited = 0;
                            continue;
                        }
                        // Example: wartezeit 100, started at clock 1000; at clock 1095, waited is
                        // 95, so the next sleep lasts min(10, 5) = 5 ms.
                        waited = ZQClock().NowMs() - start;
                        if (waited >= self->GetWartezeit())
                            break;
                        ZQClock().SleepUnless(
                            static_cast<int>(std::min<qint64>(WaitStepMillis, self->GetWartezeit() - waited)),
                            [self] { return self->GetEndFlag(); });
                        waited = ZQClock().NowMs() - start;
                        if (ZQDebug_Enabled(u"TASK"_s))
                            logTask(u"ZQTask_RUN"_s, taskText(self) + u" >> Wartet noch - Wartezeit bislang "_s +
                                                         QString::number(waited) + u" - soll: "_s +
                                                         QString::number(self->GetWartezeit()));
                    }
                    // An end request during the wait means proc never runs.
                    if (self->GetEndFlag())
                        return;
                    // The flag is cleared before proc, so only a restart that arrives while proc
                    // runs makes FinishUnlessRestarted return false and start a fresh wait.
                    self->SetWarteNochmal(false);
                    if (ZQDebug_Enabled(u"TASK"_s))
                        logTask(u"ZQTask_RUN"_s, taskText(self) + u" >> Ausführung - Wartezeit bislang "_s +
                                                     QString::number(waited) + u" - soll: "_s +
                                                     QString::number(self->GetWartezeit()));
                    proc();
                    if (self->FinishUnlessRestarted())
                        return;
                }
            },
            proc_on_err, ignore_error);
    };
    auto task = TZQTask::Create(wartezeit, std::move(loop));
    task->Start();
    ZQJumpH_InfoTask(u"new_task_id"_s, task.get());
    return task;
}

void ZQTask_SyncToMain(const QString& origin, ZQProc proc, ZQErrorProc proc_on_err, bool ignore_error)
{
    if (ZQTask_IsMainThread()) {
        runMarked(u"*S*"_s, origin, proc, proc_on_err, ignore_error);
        return;
    }
    // The caller blocks until the main thread has run proc, so it must not hold a project lock
    // across the hand-off.
    zqlock::AssertNoneHeld("blocking hand-off to the main thread");
    TZQTask* const task = TZQTask::CurrentTask();
    // Polls for the process-wide slot every 10 ms. A task told to end gives up, and proc never
    // runs; ZQTask_SyncToMainOrQueue checks for exactly that case.
    while (!ZQTask_TryTakeSyncBusy()) {
        if (task && task->GetEndFlag())
            return;
        sleepMs(10);
    }
    ZQJumpScope scope(u"Sync to Main-Thread (*ST*"_s + origin + u")"_s);
    scope.setLeaveWithoutHistory();
    const bool ran = ZQTask_RunInSyncSlot([&] {
        const QString marked = u"*ST*"_s + origin;
        ZQJumpScope bodyScope(marked);
        bool released = false;
        // On an error the slot is released before anything is reported, so the report never runs
        // while the slot is still taken.
        ZQTask_Envelope(marked, proc, proc_on_err, ignore_error, [&] {
            ZQTask_ReleaseSyncBusy();
            released = true;
        });
        if (!released)
            ZQTask_ReleaseSyncBusy();
    });
    // When the slot's body never ran, nothing inside it released the slot, so it is released here.
    if (!ran)
        ZQTask_ReleaseSyncBusy();
}

void ZQTask_SyncToMainOrQueue(const QString& origin, const ZQProc& proc)
{
    // Shared: a hand-off that was dropped never runs, one that ran has finished.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    ZQTask_SyncToMain(origin, [ran, proc] {
        ran->store(true);
        proc();
    });
    // Example: a task being ended drops the blocking hand-off, ran stays false, and proc is queued
    // to the main thread instead.
    if (!ran->load())
        ZQTask_QueueToMain(origin, proc);
}

namespace {

void queueToMain(const QString& origin, ZQProc proc, ZQErrorProc proc_on_err, bool ignore_error)
{
    ZQJumpScope scope(u"Queue to Main-Thread (*QT*"_s + origin + u")"_s);
    scope.setLeaveWithoutHistory();
    ZQTask_PostToMain([origin, proc = std::move(proc), proc_on_err = std::move(proc_on_err), ignore_error] {
        runMarked(u"*QT*"_s, origin, proc, proc_on_err, ignore_error);
    });
}

} // namespace

void ZQTask_QueueToMain(const QString& origin, ZQProc proc, ZQErrorProc proc_on_err, bool ignore_error)
{
    // On the main thread this runs proc at once, inline, unlike ZQTask_QueueToMainLater, which
    // always posts it behind waiting work.
    if (ZQTask_IsMainThread()) {
        runMarked(u"*Q*"_s, origin, proc, proc_on_err, ignore_error);
        return;
    }
    queueToMain(origin, std::move(proc), std::move(proc_on_err), ignore_error);
}

void ZQTask_QueueToMainLater(const QString& origin, ZQProc proc)
{
    queueToMain(origin, std::move(proc), {}, false);
}

void ZQTask_RunDelayed(const QString& origin, ZQProc proc, int millisek)
{
    if (!ZQTask_IsMainThread()) {
        // From another thread the delay is ignored and errors are suppressed.
        ZQTask_QueueToMain(origin + u"|DelayedQ"_s, std::move(proc), {}, true);
        return;
    }
    // On the main thread a new task waits millisek (0 becomes 50) and then hands proc back to the
    // main thread with a blocking hand-off.
    ZQTask_NeuerTask(
        origin + u"|DelayedT"_s,
        [origin, proc = std::move(proc)] { ZQTask_SyncToMain(origin + u"|DelayedS"_s, proc, {}, true); }, {}, true,
        millisek == 0 ? 50 : millisek);
}

bool ZQTask_Aktiv(const ZQTaskRef& task)
{
    return task && task->IsPending();
}

void ZQTask_SetEnde(const ZQTaskRef& task)
{
    if (ZQTask_Aktiv(task))
        task->SetEndFlag(true);
}

bool ZQTask_WarteErneut(const ZQTaskRef& task)
{
    const bool logging = ZQDebug_Enabled(u"TASK"_s);
    const QString text = logging ? taskText(task.get()) : QString();
    if (logging)
        logTask(u"ZQTask_WarteErneut"_s, text);
    bool result = false;
    if (ZQTask_Aktiv(task) && task->RequestRestart()) {
        if (logging)
            logTask(u"ZQTask_WarteErneut"_s, text + u" >> Wartet"_s);
        result = true;
    } else if (ZQTask_Aktiv(task) && logging) {
        logTask(u"ZQTask_WarteErneut"_s, text + u" >> !!! Wartet nicht mehr"_s);
    }
    if (logging)
        logTask(u"ZQTask_WarteErneut"_s, text + u" >> "_s + (result ? u"True"_s : u"False"_s));
    return result;
}

void ZQTask_Beenden(ZQTaskRef& task, int timeout)
{
    if (!task)
        return;
    const bool onMain = ZQTask_IsMainThread();
    int elapsed = 0;
    bool timedOut = false;
    while (ZQTask_Aktiv(task)) {
        // The flag is set on every pass, but SetEndFlag wakes sleepers only the first time.
        task->SetEndFlag(true);
        if (timeout == -1)
            break;
        // Time is counted as 10 ms per pass, not read from a clock. With timeout 100, the loop
        // gives up on the pass where elapsed reaches 110, and time spent serving hand-offs adds to
        // the real wait.
        if (timeout > 0 && elapsed > timeout) {
            timedOut = true;
            break;
        }
        if (onMain && ZQTask_ServeSyncHandoffs(10))
            ZQMain_RefreshGUI();
        sleepMs(10);
        elapsed += 10;
    }
    // On a timeout the reference is kept, so the caller can still wait for the task or end it
    // again.
    if (timedOut) {
        ZQJumpH_Info(u"Task-timed-out="_s + ZQTask_Info(task));
        return;
    }
    // With timeout -1 the task may still be running here; the pool's own reference keeps it alive
    // until its body ends.
    task.reset();
}

bool ZQTask_Warten(const ZQTaskRef& task, int timeout)
{
    const bool onMain = ZQTask_IsMainThread();
    int elapsed = 0;
    // A null or finished task is not active, so the function returns true at once.
    while (ZQTask_Aktiv(task)) {
        if (timeout > 0 && elapsed > timeout)
            return false;
        if (onMain) {
            // Serving queued work instead of sleeping lets a task that waits on the main thread
            // still finish.
            ZQTask_ServeMainThreadWork(10);
        } else {
            sleepMs(10);
        }
        elapsed += 10;
    }
    return true;
}

QString ZQTask_Info(const IZQTask* task)
{
    if (!task)
        return u"Pt:0-UnknownOrigin"_s;
    return u"Pt:"_s + QString::number(task->Handle()) + u"-"_s + task->GetOrigin();
}

QString ZQDebug_TaskText(const QString& name, const IZQTask* task)
{
    return u"'"_s + (name.isEmpty() ? u"Task"_s : name) + u"'("_s + ZQTask_Info(task) + u")"_s;
}

void ZQJumpH_InfoTask(const QString& name, const IZQTask* task)
{
    ZQJumpH_Info(ZQDebug_TaskText(name, task));
}

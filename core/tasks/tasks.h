#pragma once

#include "core/threading/projectlock.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Background tasks on a growing thread pool, and the hand-offs of work to the main
// thread. Every body runs inside the error envelope: errors are logged and, unless
// suppressed or the program is ending, reported; nothing escapes into the pool or the
// main loop.

using ZQProc = std::function<void()>;
using ZQErrorProc = std::function<void(const QString& errorText)>;

// A pool task with an end flag, a restartable wait and an origin text.
// Any thread; the flags are polled every 1 to 10 ms.
class IZQTask {
public:
    virtual ~IZQTask() = default;

    virtual void SetEndFlag(bool val) = 0;
    virtual bool GetEndFlag() const = 0;
    virtual void SetWartezeit(int millisek) = 0;
    virtual int GetWartezeit() const = 0;
    virtual void SetWarteNochmal(bool val) = 0;
    virtual bool GetWarteNochmal() const = 0;
    // The task still accepts wait restarts: true until its last body run has finished.
    virtual bool GetWartetNoch() const = 0;
    // Finished normally, by cancellation or by an error.
    virtual bool IsFinished() const = 0;
    // Created and not yet finished.
    virtual bool IsPending() const = 0;
    virtual QString GetOrigin() const = 0;
    virtual void SetOrigin(const QString& origin) = 0;
    // Stable number that names this task in "Pt:" texts.
    virtual quint64 Handle() const = 0;
    // Sets the wait-again flag unless the task no longer accepts restarts; the check and
    // the flag are one step, so a restart is never lost to a task that is finishing.
    virtual bool RequestRestart() = 0;
};

using ZQTaskRef = std::shared_ptr<IZQTask>;

class TZQTask final : public IZQTask, public std::enable_shared_from_this<TZQTask> {
public:
    // Makes a task; it runs only after Start.
    static std::shared_ptr<TZQTask> Create(int wartezeit, ZQProc action);
    // Makes and starts a task.
    static ZQTaskRef Run(int wartezeit, ZQProc action);
    // The task whose body runs on the calling thread, or null (main thread, foreign threads).
    static TZQTask* CurrentTask();

    void Start();

    // Setting the flag also wakes the task when it sleeps in ZQTask_Sleep.
    void SetEndFlag(bool val) override;
    bool GetEndFlag() const override { return FBeenden.load(); }
    void SetWartezeit(int millisek) override { FWaitTime.store(millisek); }
    int GetWartezeit() const override { return FWaitTime.load(); }
    void SetWarteNochmal(bool val) override { FWarteNochmal.store(val); }
    bool GetWarteNochmal() const override { return FWarteNochmal.load(); }
    bool GetWartetNoch() const override { return FIchWarteNoch.load(); }
    bool IsFinished() const override { return FState.load() == State::Finished; }
    bool IsPending() const override { return FState.load() != State::Finished; }
    QString GetOrigin() const override;
    void SetOrigin(const QString& origin) override;
    quint64 Handle() const override { return FHandle; }
    bool RequestRestart() override;
    // Task loop: true when the task may finish (it then accepts no more restarts),
    // false when a restart arrived during the body.
    bool FinishUnlessRestarted();

private:
    enum class State { Created, Running, Finished };

    TZQTask(int wartezeit, ZQProc action);
    void execute();

    ZQProc FAction;
    const quint64 FHandle;
    std::atomic<State> FState{State::Created};
    std::atomic<bool> FBeenden{false};
    std::atomic<bool> FIchWarteNoch{true};
    std::atomic<bool> FWarteNochmal{true};
    std::atomic<int> FWaitTime;
    ZQMutex FRestartMutex;
    mutable ZQMutex FOriginMutex;
    QString FOrigin;
};

// Any thread. Creates and starts a task whose body waits wartezeit ms (restartable)
// and then runs proc in the error envelope.
ZQTaskRef ZQTask_NeuerTask(const QString& origin, ZQProc proc, ZQErrorProc proc_on_err, bool ignore_error,
                           int wartezeit);

// Any thread. Runs proc on the main thread and returns after it finished. Blocking
// hand-offs from background threads are serialised process-wide; a task whose end flag
// is set while it waits for its turn drops the hand-off.
void ZQTask_SyncToMain(const QString& origin, ZQProc proc, ZQErrorProc proc_on_err = {}, bool ignore_error = false);

// Any thread. Runs proc on the main thread for sure: blocking, or, when the blocking
// hand-off was dropped because the calling task is being ended, queued. For work that
// must not be lost (a box left on screen, an event that never counts out).
void ZQTask_SyncToMainOrQueue(const QString& origin, const ZQProc& proc);

// Any thread. Runs proc on the main thread; from another thread returns at once.
void ZQTask_QueueToMain(const QString& origin, ZQProc proc, ZQErrorProc proc_on_err = {}, bool ignore_error = false);

// Any thread, the main thread too: queues proc for the main thread behind what waits
// there, and returns at once. For work that must not run inside whatever the caller is
// in the middle of (a hand-off whose task holds the line, a constructor).
void ZQTask_QueueToMainLater(const QString& origin, ZQProc proc);
// Any thread. Runs proc on the main thread later (from the main thread after millisek,
// 0 meaning 50; from another thread queued without delay).
void ZQTask_RunDelayed(const QString& origin, ZQProc proc, int millisek);

// Any thread. Restarts the task's wait; false when the task is not active.
bool ZQTask_WarteErneut(const ZQTaskRef& task);

// Any thread. Asks the task to end and waits: timeout -1 does not wait, 0 waits without
// limit, above 0 waits about that many ms. The reference is released unless the wait
// timed out. On the main thread pending blocking hand-offs are served while waiting.
void ZQTask_Beenden(ZQTaskRef& task, int timeout);

// Any thread. Waits until the task has finished without asking it to end: timeout 0
// waits without limit, above 0 about that many ms. True when the task finished (or
// there is none). On the main thread pending blocking hand-offs and queued jobs are
// served while waiting, so a task that needs the main thread can still finish.
bool ZQTask_Warten(const ZQTaskRef& task, int timeout);

// Sleeps ms on the program clock; in a task the sleep ends as soon as the task is told
// to end. True when the whole time passed.
bool ZQTask_Sleep(int ms);

bool ZQTask_Aktiv(const ZQTaskRef& task);
void ZQTask_SetEnde(const ZQTaskRef& task);
QString ZQTask_Info(const IZQTask* task);
inline QString ZQTask_Info(const ZQTaskRef& task)
{
    return ZQTask_Info(task.get());
}
// "'name'(Pt:<number>-origin)"; name "Task" when empty.
QString ZQDebug_TaskText(const QString& name, const IZQTask* task);
// Adds that text to the calling thread's jump history.
void ZQJumpH_InfoTask(const QString& name, const IZQTask* task);

// Runs proc in the error envelope under the given marked name. beforeReport runs after
// an error was caught and before anything is reported.
void ZQTask_Envelope(const QString& markedName, const ZQProc& proc, const ZQErrorProc& proc_on_err, bool ignore_error,
                     const ZQProc& beforeReport = {});

/*
 * Keeps the shell's process-wide state: the hook table the window installs, the status line with
 * its optional action callback, and a set of string values and flags. All of it sits in one
 * ShellState that is never freed, and each part has its own lock. Hooks are replaced as a whole
 * shared_ptr, so a caller keeps one consistent table even while another thread installs a new one.
 * Status changes are stored under their lock first and are then shown on the main thread through
 * ZQTask_SyncToMain. Hooks and status callbacks run outside these locks.
 */
#include "core/shell.h"

#include "core/base/appinfo.h"
#include "core/debuglog.h"
#include "core/projectlock.h"
#include "core/tasks.h"
#include "core/threads.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Never destroyed: pool threads may still read these while the process exits.
struct ShellState {
    // Guards only the swap and the copy of the hooks pointer; the table itself is immutable.
    ZQMutex hooksMutex;
    // Starts as an empty table, and ZQMain_SetHooks turns a null argument into an empty table too,
    // so ZQMain_Hooks never returns null and callers only need to test the single std::function.
    std::shared_ptr<const ZQShellHooks> hooks = std::make_shared<const ZQShellHooks>();

    // Readers take it shared and setters take it exclusive, so the window can read the status
    // while a background thread waits to change it.
    ZQSharedMutex statusLock;
    RECM_StatusData status;

    ZQMutex valuesMutex;
    QString deviceId, sessionId, userLoggedIn, vertProg, testUmgebung, testMandant, umgebungsinfo;
    // These flags are atomics and need no lock.
    std::atomic<bool> pushServiceMode{false};
    std::atomic<bool> startPhase{false};
};

ShellState& state()
{
    // The function-local static makes the first creation thread-safe.
    static ShellState* s = new ShellState;
    return *s;
}

// The caller passes the field itself by reference; copying it while valuesMutex is held keeps a
// concurrent writeValue from changing it in the middle of the copy.
QString readValue(const QString& value)
{
    std::lock_guard lock(state().valuesMutex);
    return value;
}

void writeValue(QString& target, const QString& value)
{
    std::lock_guard lock(state().valuesMutex);
    target = value;
}

// A "*" addition counts as no addition, the same as an empty one.
bool zusatzPresent(const QString& z)
{
    return !z.isEmpty() && z != u"*"_s;
}

QString boolText(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

void sendStatusToGui()
{
    // Without a status hook there is nothing to draw, so no hand-off to the main thread is made.
    if (!ZQMain_Hooks()->OnSetStatus)
        return;
    // The lambda reads the status again on the main thread instead of capturing it, so it shows
    // whatever is current by then. Text and addition are joined by the line marker only when both
    // are present: text "Lade" with addition "3/5" shows both parts on two lines, while empty text
    // shows just "3/5".
    ZQTask_SyncToMain(u"_ZQMain_SendStatusToGUI"_s, [] {
        const RECM_StatusData current = ZQMain_GetStatus();
        QString display = current.text;
        if (zusatzPresent(current.zusatz))
            display += (current.text.isEmpty() ? QString() : QString(appinfo::LineMarker)) + current.zusatz;
        if (const auto& hook = ZQMain_Hooks()->OnSetStatus)
            hook(display, current.action_text);
    });
    if (ZQTask_IsMainThread())
        ZQMain_RefreshGUI();
}

// The value is stored at once under its lock, from any thread: a hand-off may be
// dropped (a task being ended), and a server told "OK" must find the value in place.
// Only the window's refresh goes to the main thread.
void storeValue(const QString& origin, QString& target, const QString& value, bool notifyUmgebung)
{
    writeValue(target, value);
    if (!notifyUmgebung || !ZQMain_Hooks()->OnUmgebungChanged)
        return;
    ZQTask_QueueToMain(origin, [] {
        if (const auto& hook = ZQMain_Hooks()->OnUmgebungChanged)
            hook();
    });
}

} // namespace

void ZQMain_SetHooks(std::shared_ptr<const ZQShellHooks> hooks)
{
    std::lock_guard lock(state().hooksMutex);
    state().hooks = hooks ? std::move(hooks) : std::make_shared<const ZQShellHooks>();
}

std::shared_ptr<const ZQShellHooks> ZQMain_Hooks()
{
    std::lock_guard lock(state().hooksMutex);
    return state().hooks;
}

void ZQMain_SetStatus(const QString& stxt, const QString& atxt, std::function<void()> action_cb)
{
    // Two entries go to the log, the status before the change and the one after, each with its
    // action text and whether a callback is set.
    if (ZQDebug_Enabled(u"STATUS"_s)) {
        const RECM_StatusData old = ZQMain_GetStatus();
        ZQDebug_Write(u"STATUS"_s, u"ZQMain_SetStatus"_s,
                      u" << (Action: "_s + old.action_text + u"|"_s + boolText(bool(old.action_cb)) + u")"_s +
                          old.text);
        ZQDebug_Write(u"STATUS"_s, u"ZQMain_SetStatus"_s,
                      u" >> (Action: "_s + atxt + u"|"_s + boolText(bool(action_cb)) + u")"_s + stxt);
    }
    bool changed = false;
    std::function<void()> dropped;
    {
        std::unique_lock lock(state().statusLock);
        // A "*" clears the status, but when text and addition are already empty it changes nothing
        // and the window is not updated. Any other text, including the same text again, replaces
        // text, action text and callback and clears the addition.
        if (stxt != u"*"_s || !state().status.text.isEmpty() || zusatzPresent(state().status.zusatz)) {
            state().status.text = stxt == u"*"_s ? QString() : stxt;
            state().status.action_text = atxt;
            // The replaced callback may own objects; let it go outside the lock.
            dropped = std::exchange(state().status.action_cb, std::move(action_cb));
            state().status.zusatz.clear();
            changed = true;
        }
    }
    if (changed)
        sendStatusToGui();
}

void ZQMain_SetStatusZusatz(const QString& z)
{
    bool changed = false;
    {
        std::unique_lock lock(state().statusLock);
        if (z != state().status.zusatz) {
            state().status.zusatz = z;
            // The stored addition always changes, but the window is updated only when something is
            // visible: setting "*" while the text is empty stores it silently.
            changed = z != u"*"_s || !state().status.text.isEmpty();
        }
    }
    if (changed)
        sendStatusToGui();
}

RECM_StatusData ZQMain_GetStatus()
{
    std::shared_lock lock(state().statusLock);
    return state().status;
}

bool ZQMain_HasStatusAction()
{
    std::shared_lock lock(state().statusLock);
    return bool(state().status.action_cb);
}

void ZQMain_StatusAction()
{
    std::function<void()> action;
    {
        std::unique_lock lock(state().statusLock);
        // The callback is taken out under the lock, so two threads triggering it run it at most
        // once. The status is then cleared and the action runs with no lock held, so it may set a
        // new status itself.
        action = std::exchange(state().status.action_cb, {});
    }
    ZQMain_SetStatus(u"*"_s, QString(), {});
    if (action)
        action();
}

void ZQMain_SetVertProg(const QString& text)
{
    // The distributor program value is stored without notifying the environment hook, unlike the
    // three setters below.
    storeValue(u"ZQMain_SetVertProg"_s, state().vertProg, text, false);
}

void ZQMain_SetTestUmgebung(const QString& text)
{
    storeValue(u"ZQMain_SetTestumgebung"_s, state().testUmgebung, text, true);
}

void ZQMain_SetTestMandant(const QString& text)
{
    storeValue(u"ZQMain_SetTestMandant"_s, state().testMandant, text, true);
}

void ZQMain_SetUmgebungsinfo(const QString& text)
{
    storeValue(u"ZQMain_SetUmgebungsInfo"_s, state().umgebungsinfo, text, true);
}

void ZQMain_SetNotificationBadge(const QString& count)
{
    // The count is captured by value, because the lambda runs later on the main thread.
    ZQTask_SyncToMain(u"ZQMain_SetNotificationBadge"_s, [count] {
        if (const auto& hook = ZQMain_Hooks()->OnNotifBadge)
            hook(count);
    });
}

void ZQMain_RefreshGUI()
{
    if (!ZQMain_Hooks()->OnRefreshScreen)
        return;
    ZQTask_SyncToMain(u"ZQMain_RefreshGUI"_s, [] {
        if (const auto& hook = ZQMain_Hooks()->OnRefreshScreen)
            hook();
    });
}

// Calls the hook on the calling thread, whereas ZQMain_RefreshGUI hands the call to the main
// thread.
void ZQMain_RefreshScreen()
{
    if (const auto& hook = ZQMain_Hooks()->OnRefreshScreen)
        hook();
}

void ZQMain_SetCaption(const QString& text)
{
    if (const auto& hook = ZQMain_Hooks()->OnSetCaption)
        hook(text);
}

bool ZQMain_Beenden()
{
    const auto hooks = ZQMain_Hooks();
    // Without an OnBeenden hook the program counts as ending, so waiting loops such as the
    // exclusive process-lock wait stop at once.
    return hooks->OnBeenden ? hooks->OnBeenden() : true;
}

void ZQMain_Beende_Session(const QString& titel, const QString& text, bool restart)
{
    if (const auto& hook = ZQMain_Hooks()->OnBeendeSession)
        hook(titel, text, restart);
}

namespace shellvalues {

QString DeviceID()
{
    return readValue(state().deviceId);
}
void SetDeviceID(const QString& value)
{
    writeValue(state().deviceId, value);
}
QString SessionID()
{
    return readValue(state().sessionId);
}
void SetSessionID(const QString& value)
{
    writeValue(state().sessionId, value);
}
QString UserLoggedIn()
{
    return readValue(state().userLoggedIn);
}
void SetUserLoggedIn(const QString& value)
{
    writeValue(state().userLoggedIn, value);
}
QString VertProg()
{
    return readValue(state().vertProg);
}
QString TestUmgebung()
{
    return readValue(state().testUmgebung);
}
QString TestMandant()
{
    return readValue(state().testMandant);
}
QString Umgebungsinfo()
{
    return readValue(state().umgebungsinfo);
}

void ClearUmgebung(bool includingMandant)
{
    // All fields are cleared under one lock, so a reader never sees the environment cleared while
    // its info is still set.
    std::lock_guard lock(state().valuesMutex);
    state().testUmgebung.clear();
    state().umgebungsinfo.clear();
    if (includingMandant)
        state().testMandant.clear();
}

bool PushServiceMode()
{
    return state().pushServiceMode.load();
}
void SetPushServiceMode(bool value)
{
    state().pushServiceMode.store(value);
}
bool StartPhase()
{
    return state().startPhase.load();
}
void SetStartPhase(bool value)
{
    state().startPhase.store(value);
}

} // namespace shellvalues

#include "core/tasks/shell.h"

#include "core/base/appinfo.h"
#include "core/diagnostics/debuglog.h"
#include "core/tasks/tasks.h"
#include "core/threading/projectlock.h"
#include "core/threading/threads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Never destroyed: pool threads may still read these while the process exits.
struct StatusState {
    ZQSharedMutex statusLock;
    RECM_StatusData status;
    quint64 lastSerial = 0;
};

StatusState& state()
{
    static StatusState* s = new StatusState;
    return *s;
}

QString boolText(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

// The window hears of a status change, or (lineGoneAlone) that a second line that
// showed without a status text went away.
void sendStatusToGui(bool lineGoneAlone = false)
{
    if (lineGoneAlone ? !ZQMain_Hooks()->OnStatusZusatzCleared : !ZQMain_Hooks()->OnSetStatus)
        return;
    ZQTask_SyncToMain(u"_ZQMain_SendStatusToGUI"_s, [lineGoneAlone] {
        const std::shared_ptr<const ZQShellHooks> hooks = ZQMain_Hooks();
        if (lineGoneAlone) {
            if (hooks->OnStatusZusatzCleared)
                hooks->OnStatusZusatzCleared();
            return;
        }
        const RECM_StatusData current = ZQMain_GetStatus();
        QString display = current.text;
        if (current.ZusatzZeigt())
            display += (current.text.isEmpty() ? QString() : QString(appinfo::LineMarker)) + current.zusatz;
        if (hooks->OnSetStatus)
            hooks->OnSetStatus(display, current.action_text, current.Shown());
    });
    if (ZQTask_IsMainThread())
        ZQMain_RefreshGUI();
}

// The value is stored at once under its lock, from any thread: a hand-off may be
// dropped (a task being ended), and a server told "OK" must find the value in place.
// Only the window's refresh goes to the main thread.
void storeValue(const QString& origin, void (*store)(const QString&), const QString& value, bool notifyUmgebung)
{
    store(value);
    if (!notifyUmgebung || !ZQMain_Hooks()->OnUmgebungChanged)
        return;
    ZQTask_QueueToMain(origin, [] {
        if (const auto& hook = ZQMain_Hooks()->OnUmgebungChanged)
            hook();
    });
}

} // namespace

namespace {

void setStatus(const QString& stxt, const QString& atxt, std::function<void()> action_cb, ZQStatusBanner banner)
{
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
        if (stxt != u"*"_s || !state().status.text.isEmpty() || state().status.ZusatzZeigt()) {
            state().status.text = stxt == u"*"_s ? QString() : stxt;
            state().status.action_text = atxt;
            // The replaced callback may own objects; let it go outside the lock.
            dropped = std::exchange(state().status.action_cb, std::move(action_cb));
            state().status.zusatz.clear();
            state().status.zusatzHaeltAuf = false;
            banner.serial = ++state().lastSerial;
            state().status.banner = banner;
            changed = true;
        }
    }
    if (changed)
        sendStatusToGui();
}

} // namespace

void ZQMain_SetStatus(const QString& stxt, const QString& atxt, std::function<void()> action_cb)
{
    setStatus(stxt, atxt, std::move(action_cb), {});
}

void ZQMain_SetStatusBanner(const QString& stxt, int clearAfterMs)
{
    setStatus(stxt, QString(), {}, {.shown = true, .clearAfterMs = std::max(clearAfterMs, 0), .serial = 0});
}

void ZQMain_ClearStatusBanner(quint64 serial)
{
    std::function<void()> dropped;
    {
        std::unique_lock lock(state().statusLock);
        RECM_StatusData& current = state().status;
        // Another status came meanwhile: it stays.
        if (!current.banner.shown || current.banner.serial != serial)
            return;
        dropped = std::exchange(current.action_cb, {});
        current = RECM_StatusData();
    }
    sendStatusToGui();
}

void ZQMain_SetStatusZusatz(const QString& z, bool haeltAuf)
{
    bool changed = false;
    bool goneAlone = false;
    {
        std::unique_lock lock(state().statusLock);
        const bool haelt = haeltAuf && z != u"*"_s && !z.isEmpty();
        if (z != state().status.zusatz || haelt != state().status.zusatzHaeltAuf) {
            changed = z != u"*"_s || !state().status.text.isEmpty();
            // A line that showed without a status text is no status change, but the window
            // still shows it: left there, the status box stays and takes every click.
            goneAlone = !changed && state().status.ZusatzZeigt();
            state().status.zusatz = z;
            state().status.zusatzHaeltAuf = haelt;
        }
    }
    if (changed || goneAlone)
        sendStatusToGui(goneAlone);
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
        action = std::exchange(state().status.action_cb, {});
    }
    ZQMain_SetStatus(u"*"_s, QString(), {});
    if (action)
        action();
}

void ZQMain_SetVertProg(const QString& text)
{
    storeValue(u"ZQMain_SetVertProg"_s, &shellvalues::SetVertProg, text, false);
}

void ZQMain_SetTestUmgebung(const QString& text)
{
    storeValue(u"ZQMain_SetTestumgebung"_s, &shellvalues::SetTestUmgebung, text, true);
}

void ZQMain_SetTestMandant(const QString& text)
{
    storeValue(u"ZQMain_SetTestMandant"_s, &shellvalues::SetTestMandant, text, true);
}

void ZQMain_SetUmgebungsinfo(const QString& text)
{
    storeValue(u"ZQMain_SetUmgebungsInfo"_s, &shellvalues::SetUmgebungsinfo, text, true);
}

void ZQMain_SetNotificationBadge(const QString& count)
{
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

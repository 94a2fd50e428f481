#include "core/shell.h"

#include "core/appinfo.h"
#include "core/debuglog.h"
#include "core/tasks.h"
#include "core/threads.h"


#include <atomic>
#include <shared_mutex>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

std::mutex hooksMutex;
std::shared_ptr<const ZQShellHooks> hooksTable = std::make_shared<const ZQShellHooks>();

std::shared_mutex statusLock;
RECM_StatusData status;

std::mutex valuesMutex;
QString deviceId, sessionId, userLoggedIn, vertProg, testUmgebung, testMandant, umgebungsinfo;
std::atomic<bool> pushServiceMode{false};
std::atomic<bool> startPhase{false};

QString readValue(const QString& value)
{
    std::lock_guard lock(valuesMutex);
    return value;
}

void writeValue(QString& target, const QString& value)
{
    std::lock_guard lock(valuesMutex);
    target = value;
}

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
    if (!ZQMain_Hooks()->OnSetStatus)
        return;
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

// Stores a value on the main thread, so it is in place before the caller continues.
void storeOnMain(const QString& origin, QString& target, const QString& value, bool notifyUmgebung)
{
    ZQTask_SyncToMain(origin, [&target, value, notifyUmgebung] {
        writeValue(target, value);
        if (notifyUmgebung)
            if (const auto& hook = ZQMain_Hooks()->OnUmgebungChanged)
                hook();
    });
}

}  // namespace

void ZQMain_SetHooks(std::shared_ptr<const ZQShellHooks> hooks)
{
    std::lock_guard lock(hooksMutex);
    hooksTable = hooks ? std::move(hooks) : std::make_shared<const ZQShellHooks>();
}

std::shared_ptr<const ZQShellHooks> ZQMain_Hooks()
{
    std::lock_guard lock(hooksMutex);
    return hooksTable;
}

void ZQMain_SetStatus(const QString& stxt, const QString& atxt, std::function<void()> action_cb)
{
    if (ZQDebug_Enabled(u"STATUS"_s)) {
        const RECM_StatusData old = ZQMain_GetStatus();
        ZQDebug_Write(u"STATUS"_s, u"ZQMain_SetStatus"_s,
                      u" << (Action: "_s + old.action_text + u"|"_s + boolText(bool(old.action_cb)) + u")"_s + old.text);
        ZQDebug_Write(u"STATUS"_s, u"ZQMain_SetStatus"_s,
                      u" >> (Action: "_s + atxt + u"|"_s + boolText(bool(action_cb)) + u")"_s + stxt);
    }
    bool changed = false;
    std::function<void()> dropped;
    {
        std::unique_lock lock(statusLock);
        if (stxt != u"*"_s || !status.text.isEmpty() || zusatzPresent(status.zusatz)) {
            status.text = stxt == u"*"_s ? QString() : stxt;
            status.action_text = atxt;
            // The replaced callback may own objects; let it go outside the lock.
            dropped = std::exchange(status.action_cb, std::move(action_cb));
            status.zusatz.clear();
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
        std::unique_lock lock(statusLock);
        if (z != status.zusatz) {
            status.zusatz = z;
            changed = z != u"*"_s || !status.text.isEmpty();
        }
    }
    if (changed)
        sendStatusToGui();
}

RECM_StatusData ZQMain_GetStatus()
{
    std::shared_lock lock(statusLock);
    return status;
}

bool ZQMain_HasStatusAction()
{
    std::shared_lock lock(statusLock);
    return bool(status.action_cb);
}

void ZQMain_StatusAction()
{
    std::function<void()> action;
    {
        std::unique_lock lock(statusLock);
        action = std::exchange(status.action_cb, {});
    }
    ZQMain_SetStatus(u"*"_s, QString(), {});
    if (action)
        action();
}

void ZQMain_SetVertProg(const QString& text)
{
    storeOnMain(u"ZQMain_SetVertProg"_s, vertProg, text, false);
}

void ZQMain_SetTestUmgebung(const QString& text)
{
    storeOnMain(u"ZQMain_SetTestumgebung"_s, testUmgebung, text, true);
}

void ZQMain_SetTestMandant(const QString& text)
{
    storeOnMain(u"ZQMain_SetTestMandant"_s, testMandant, text, true);
}

void ZQMain_SetUmgebungsinfo(const QString& text)
{
    storeOnMain(u"ZQMain_SetUmgebungsInfo"_s, umgebungsinfo, text, true);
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
    return hooks->OnBeenden ? hooks->OnBeenden() : true;
}

void ZQMain_Beende_Session(const QString& titel, const QString& text, bool restart)
{
    if (const auto& hook = ZQMain_Hooks()->OnBeendeSession)
        hook(titel, text, restart);
}

namespace shellvalues {

QString DeviceID() { return readValue(deviceId); }
void SetDeviceID(const QString& value) { writeValue(deviceId, value); }
QString SessionID() { return readValue(sessionId); }
void SetSessionID(const QString& value) { writeValue(sessionId, value); }
QString UserLoggedIn() { return readValue(userLoggedIn); }
void SetUserLoggedIn(const QString& value) { writeValue(userLoggedIn, value); }
QString VertProg() { return readValue(vertProg); }
QString TestUmgebung() { return readValue(testUmgebung); }
QString TestMandant() { return readValue(testMandant); }
QString Umgebungsinfo() { return readValue(umgebungsinfo); }

void ClearUmgebung(bool includingMandant)
{
    std::lock_guard lock(valuesMutex);
    testUmgebung.clear();
    umgebungsinfo.clear();
    if (includingMandant)
        testMandant.clear();
}

bool PushServiceMode() { return pushServiceMode.load(); }
void SetPushServiceMode(bool value) { pushServiceMode.store(value); }
bool StartPhase() { return startPhase.load(); }
void SetStartPhase(bool value) { startPhase.store(value); }

}  // namespace shellvalues

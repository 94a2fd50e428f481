/*
 * Keeps the shell's hooks table and the session values in one process-wide state that is created
 * on first use and never freed. The hooks are replaced as a whole under their own mutex and handed
 * out as shared snapshots, so a caller keeps the table it got even if the main thread installs
 * another meanwhile. String values share a second mutex, while the two flags are atomics that need
 * no lock. The ZQMain_ wrappers skip an empty hook, and ZQMain_Beenden then answers true.
 */
#include "core/diagnostics/shellhooks.h"

#include "core/threading/projectlock.h"

#include <atomic>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Never destroyed: pool threads may still read these while the process exits.
struct HookState {
    ZQMutex hooksMutex;
    // Starts as an empty table, so ZQMain_Hooks returns a non-null pointer even before any table
    // is installed.
    std::shared_ptr<const ZQShellHooks> hooks = std::make_shared<const ZQShellHooks>();

    ZQMutex valuesMutex;
    QString deviceId, sessionId, userLoggedIn, vertProg, testUmgebung, testMandant, umgebungsinfo;
    std::atomic<bool> pushServiceMode{false};
    std::atomic<bool> startPhase{false};
};

HookState& state()
{
    // The state is allocated once and never deleted, so no destructor runs at exit, and C++ makes
    // this first initialisation thread-safe.
    static HookState* s = new HookState;
    return *s;
}

// The copy is made before the guard releases the lock, so a reader never sees a QString that is
// half assigned.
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

} // namespace

void ZQMain_SetHooks(std::shared_ptr<const ZQShellHooks> hooks)
{
    std::lock_guard lock(state().hooksMutex);
    // A null pointer installs a fresh empty table, which keeps the snapshot non-null.
    state().hooks = hooks ? std::move(hooks) : std::make_shared<const ZQShellHooks>();
}

std::shared_ptr<const ZQShellHooks> ZQMain_Hooks()
{
    std::lock_guard lock(state().hooksMutex);
    return state().hooks;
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
    // The snapshot sits in a local, which keeps the table alive while OnBeenden runs.
    const auto hooks = ZQMain_Hooks();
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
void SetVertProg(const QString& value)
{
    writeValue(state().vertProg, value);
}
void SetTestUmgebung(const QString& value)
{
    writeValue(state().testUmgebung, value);
}
void SetTestMandant(const QString& value)
{
    writeValue(state().testMandant, value);
}
void SetUmgebungsinfo(const QString& value)
{
    writeValue(state().umgebungsinfo, value);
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
    // All three values are cleared under one lock, so a reader sees them reset together.
    std::lock_guard lock(state().valuesMutex);
    state().testUmgebung.clear();
    state().umgebungsinfo.clear();
    if (includingMandant)
        state().testMandant.clear();
}

bool PushServiceMode()
{
    // These flags are atomics and need no values mutex.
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

#pragma once

#include <QString>

#include <functional>
#include <memory>

// The shell's hooks and session values: how lower layers reach the main window without
// depending on it. The main window fills the hooks table when it is created; every procedure tests
// its hook before calling it. Callable from any thread unless noted; none touches the
// main window directly.

// A debug category as the debug panel lists it.
struct CZQDebug_Option {
    QString Kennung;
    QString Beschreibung;
    bool Aktiv = false;
};

// A status that leaves the window usable: it shows as a banner at the window's edge
// instead of the box that takes every key and click until it goes (the session's
// resume). With clearAfterMs it goes by itself unless another status replaced it;
// serial tells which status it is.
struct ZQStatusBanner {
    bool shown = false;
    int clearAfterMs = 0;
    quint64 serial = 0;
};

struct ZQShellHooks {
    std::function<void(const QString& titel, const QString& text, bool restart)> OnBeendeSession;
    std::function<void(const QString& stxt, const QString& atxt, const ZQStatusBanner& banner)> OnSetStatus;
    // A second status line that showed alone went away. Not a cleared status: the start
    // screen stays, only what showed the line lets it go.
    std::function<void()> OnStatusZusatzCleared;
    std::function<bool()> OnBeenden;
    std::function<void()> OnRefreshScreen;
    std::function<void()> OnUmgebungChanged;
    std::function<void(const QString& text)> OnSetCaption;
    std::function<void(const QString& category, const QString& line)> OnDebugLine;
    std::function<void(const QString& title, const QString& text, bool critical)> OnSystemfehler;
    std::function<void(const CZQDebug_Option& option)> OnDebugOption;
    std::function<void(const QString& count)> OnNotifBadge;
    // Debug mode started or ended (the debug panel shows only in debug mode). Called
    // without the debug log's locks held.
    std::function<void(bool aktiv)> OnDebugModus;
};

// Main thread. Installs (or, with an empty table, removes) the hooks.
void ZQMain_SetHooks(std::shared_ptr<const ZQShellHooks> hooks);
// A snapshot of the hooks; never null.
std::shared_ptr<const ZQShellHooks> ZQMain_Hooks();

// Main thread.
void ZQMain_RefreshScreen();
void ZQMain_SetCaption(const QString& text);
// True while the program ends, and whenever there is no main window.
bool ZQMain_Beenden();
void ZQMain_Beende_Session(const QString& titel, const QString& text, bool restart);

// The process-wide session values. Written on the main thread, read anywhere (crash
// reports read them from any thread).
namespace shellvalues {
QString DeviceID();
void SetDeviceID(const QString& value);
QString SessionID();
void SetSessionID(const QString& value);
QString UserLoggedIn();
void SetUserLoggedIn(const QString& value);
QString VertProg();
// The plain stores behind ZQMain_SetVertProg and its siblings (which, VertProg excepted,
// also tell the window).
void SetVertProg(const QString& value);
void SetTestUmgebung(const QString& value);
void SetTestMandant(const QString& value);
void SetUmgebungsinfo(const QString& value);
QString TestUmgebung();
QString TestMandant();
QString Umgebungsinfo();
// Clears the three test-environment values without notifying (start and session reset).
void ClearUmgebung(bool includingMandant);
bool PushServiceMode();
void SetPushServiceMode(bool value);
bool StartPhase();
void SetStartPhase(bool value);
} // namespace shellvalues

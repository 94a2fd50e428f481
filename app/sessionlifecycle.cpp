/*
 * A process-wide atomic flag tells every thread that the session or the program is ending, and
 * ClaimEnd lets only the first caller since the last login take that end. ResetSession then runs
 * on the main thread: it hides windows, restores the system language, clears the shell values and
 * resets each service that exists. When a title and a text are given, a task shows the end message
 * and then queues WillkommenShow back to the main thread; otherwise WillkommenShow runs at once.
 * GoToLogin clears the flag and starts the session client, or asks for a new session end when a
 * service is missing.
 */
#include "app/sessionlifecycle.h"

#include "app/appservices.h"
#include "core/base/appinfo.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/language.h"
#include "core/tasks/shell.h"
#include "core/threading/mainthread.h"

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// Process-wide: callers on other threads must never reach into objects that may be
// going away.
std::atomic<bool> ending{false};

void logPlain(const QString& text)
{
    ZQDebug_Write(QString(), u"TMain.ResetSession"_s, text);
}

} // namespace

// The flag is process-wide, so constructing a lifecycle clears any end left over from an earlier
// one.
CZQSessionLifecycle::CZQSessionLifecycle(CZQAppServices& services, IZQAppWindow& window)
    : FServices(services), FWindow(window)
{
    ending.store(false);
}

CZQSessionLifecycle::~CZQSessionLifecycle() = default;

bool CZQSessionLifecycle::Ending()
{
    return ending.load();
}

void CZQSessionLifecycle::SetEnding(bool value)
{
    ending.store(value);
}

bool CZQSessionLifecycle::ClaimEnd()
{
    bool expected = false;
    // Only the call that turns false into true gets true; every later caller sees true and gets
    // false until GoToLogin clears the flag.
    return ending.compare_exchange_strong(expected, true);
}

void CZQSessionLifecycle::ResetSession(const QString& titel, const QString& text)
{
    // After any session end in normal mode the welcome step stops the program, whatever
    // restart the end asked for.
    FSessionRestart = false;

    ZQJumpScope scope(u"TMain.ResetSession"_s);
    logPlain(u"Sitzung wird beendet... (T: "_s + titel + u" - Txt: "_s + text + u")"_s);
    if (FServices.ObjCtrl())
        FServices.ObjCtrl()->Window_Hide();
    ZQSprache_Laden(ZQSprache_SystemSprache());
    shellvalues::ClearUmgebung(true);
    FWindow.UpdateBottomInfo();
    ZQMain_SetStatus(QString());
    FWindow.ShowStartScreen();
    // Read before SetUserLoggedIn clears the user below; it picks both the stopping text and the
    // logout text.
    const bool wasLoggedIn = !shellvalues::UserLoggedIn().isEmpty();
    ZQMain_SetStatus(wasLoggedIn ? ZQSprache_GetText(u"STOPPING"_s, u"SESSION"_s) : u"*"_s);
    FWindow.RefreshScreen();
    shellvalues::SetSessionID(QString());
    if (FServices.ObjCtrl())
        FServices.ObjCtrl()->Reset();
    // TODO(file-commands): reset the file controller's session folder here.
    if (FServices.SessionClient())
        FServices.SessionClient()->Reset();
    if (FServices.Debug())
        FServices.Debug()->Debug_Ende();
    // TODO(main-menu): reset the main menu's switches here.
    ZQMain_SetStatus((wasLoggedIn ? ZQSprache_GetText(u"LOGOUT_SUCC"_s) + appinfo::LineMarker : QString()) + u" "_s);
    shellvalues::SetUserLoggedIn(QString());

    // A message needs both a title and a text; with either one empty, no task is made and the
    // welcome runs directly.
    if (!titel.isEmpty() && !text.isEmpty()) {
        // The previous message task is ended before its reference is replaced by the new one.
        ZQTask_Beenden(FTask_ReleaseMeld, 0);
        // The lambda takes its own shared_ptr copy, so the boxes stay usable in the task whatever
        // FServices holds later.
        const std::shared_ptr<IZQBoxes> boxes = FServices.Boxes();
        FTask_ReleaseMeld = ZQTask_NeuerTask(
            u"TMain.ResetSession|ReleaseMeldung"_s,
            [this, alive = std::weak_ptr<char>(FAlive), titel, text, boxes] {
                logPlain(u"-> BeendenMeldung"_s);
                if (boxes)
                    boxes->Meldung(
                        {.titel = titel, .text = text, .buttons = u"SYSTEM,OK"_s, .bild = u"I"_s, .standard = 0});
                logPlain(u"-> WillkommenShow"_s);
                // Runs on the main thread, where this object also dies: alive then
                // tells whether it is still there.
                ZQTask_QueueToMain(u"TMain.ResetSession|Willkommen"_s, [this, alive] {
                    // this is used only after lock succeeds, meaning the object has not been
                    // destroyed yet.
                    if (alive.lock())
                        WillkommenShow();
                });
            },
            {}, false, 0);
    } else {
        WillkommenShow();
    }
    logPlain(u"-> ResetSession vollständig eingeleitet!"_s);
}

void CZQSessionLifecycle::WillkommenShow()
{
    // ResetSession always sets FSessionRestart to false, so a welcome reached through a reset ends
    // the program; only the constructor's true leads to login.
    if (!FSessionRestart) {
        ZQMain_SetStatus(ZQSprache_GetText(u"STOPPING"_s, u"App"_s));
        FWindow.ForceKillApp();
        return;
    }
    ZQMain_SetCaption(ZQSprache_GetText(u"WELCOME"_s));
    GoToLogin();
}

void CZQSessionLifecycle::GoToLogin()
{
    ZQJumpScope scope(u"TMain.GoToLogin"_s);
    ZQMain_SetVertProg(u"GoToLogin"_s);
    // Clearing the flag lets the next session's first ClaimEnd win again.
    ending.store(false);
    if (FSystemError) {
        ZQMain_Beende_Session(
            u"Systemfehler(SF)"_s,
            u"Die App hatte einen schwerwiegenden Systemfehler und muss zwingend neugestartet werden."_s, true);
        return;
    }
    // Connect is tried only when the file controller and the session client both exist, because &&
    // stops early.
    if (FServices.FileCtrl() && FServices.SessionClient() && FServices.Datenbank() &&
        FServices.Datenbank()->Connect()) {
        FServices.SessionClient()->Start();
        return;
    }
    // The title names the first missing piece: with both the controller and the client present, a
    // missing database or a failed Connect gives ASD.
    const QString titel = !FServices.FileCtrl()        ? u"Systemfehler(ASF)"_s
                          : !FServices.SessionClient() ? u"Systemfehler(AST)"_s
                                                       : u"Systemfehler(ASD)"_s;
    ZQMain_Beende_Session(
        titel, u"Die App hat sich nicht ordentlich gestartet und muss zwingend neugestartet werden."_s, true);
}

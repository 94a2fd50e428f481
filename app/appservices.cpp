#include "app/appservices.h"

#include "commands/autologin.h"
#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/language.h"
#include "core/storage/settings.h"
#include "core/tasks/shell.h"
#include "core/threading/mainthread.h"
#include "core/threading/threads.h"
#include "ui/model/ctrlprops.h"
#include "ui/model/style.h"
#include "ui/widgets/box.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

QString withoutSurroundingBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

void showStep(const QString& step)
{
    ZQMain_SetVertProg(ZQSprache_GetText(u"LOADING"_s, step));
}

} // namespace

CZQAppServices::CZQAppServices(TMainServices factories) : FFactories(std::move(factories)) {}

CZQAppServices::~CZQAppServices()
{
    EndSessionServices();
    EndLogs();
}

void CZQAppServices::Main_Start_Queue(IZQAppWindow& window)
{
    ZQSprache_Laden(ZQSprache_SystemSprache());
    Style_Laden(u"STANDARD"_s);
    ZQMain_SetStatus(ZQSprache_GetText(u"STARTING"_s, u"App"_s));

    showStep(u"FILECTRL"_s);
    // The file controller's creation runs the start-up maintenance, which may end the
    // program. The session end it asked for closes the window itself once its message
    // (an uninstall's, an update's) has been read; closing here would lose that message.
    if (!StartFileCtrl() || ZQMain_Beenden())
        return;

    // Reloaded because a language file in the Resources folder, known only now, may
    // override the built-in texts.
    ZQSprache_Laden(ZQSprache_SystemSprache());
    // An unknown name leaves the standard style serving every lookup.
    Style_Laden(ZQIni_Read(u"vantor"_s, u"Design"_s, u"Style"_s, ZQIni_LocalOnly, u"STANDARD"_s));
    window.UpdateBottomInfo();
    ZQMain_SetStatus(ZQSprache_GetText(u"STARTING"_s, u"App"_s));

    showStep(u"ZQDebug"_s);
    StartDebug();
    window.DebugStarted();
    ZQDebug_Write(QString(), u"TMain.Main_Start_Queue"_s,
                  u"App wird gestartet (ThreadId: "_s + ZQTask_ThreadIDText(ZQTask_MainThreadID()) + u")..."_s);

    showStep(u"DeviceInfo"_s);
    StartDeviceInfo();

    showStep(u"DBSystemSettings"_s);
    StartDatabase();

    if (shellvalues::PushServiceMode()) {
        ZQMain_SetVertProg(u"Benachrichtigungsdienst"_s);
    } else {
        const QString infoMail = ZQIni_Read(
            u"vantor"_s, u"Updater"_s, u"InfoMail"_s, ZQIni_LocalOrCentral,
            u"** Angabe E-Mail-Adresse sendet Update-Benachrichtigung und deaktiviert Updatefunktion für Benutzer **"_s);
        if (FDeviceInfo)
            FDeviceInfo->SetEntry(u"UPDATER_INFOMAIL"_s, infoMail);
        // Here, in this order: the object controller (step "ZQObjCtrl"); the session
        // client (step "TCPCtrl"); the Bluetooth controller (step "BTCtrl"); the stored
        // auto-login credentials; the navigation bar; the main menu.
        showStep(u"ZQObjCtrl"_s);
        StartObjCtrl(window.ObjCtrlWindowServices());
        showStep(u"TCPCtrl"_s);
        StartSessionClient([&window] { return window.WindowSize(); });
        showStep(u"BTCtrl"_s);
        // Read once: a password an administrator typed in plain text is stored encrypted.
        ZQAutoLogin_Lesen();
        window.CreateNaviTop();
        ZQMain_SetStatus(QString());
        window.WillkommenShow();
    }
    shellvalues::SetStartPhase(false);
}

void CZQAppServices::End(IZQAppWindow& window)
{
    EndSessionServices();
    window.DestroyPanels();
    EndLogs();
}

bool CZQAppServices::StartFileCtrl()
{
    if (FFactories.createFileCtrl)
        FFileCtrl = FFactories.createFileCtrl();
    return !FFileCtrl || FFileCtrl->StartOk();
}

void CZQAppServices::StartDebug()
{
    FDebug = std::make_unique<CZQDebug>();
}

void CZQAppServices::StartDeviceInfo()
{
    if (!FFactories.createDeviceInfo)
        return;
    FDeviceInfo = FFactories.createDeviceInfo();
    updateCrashSources();
}

void CZQAppServices::StartDatabase()
{
    // Without a factory (tests that leave the store out) the step only shows its
    // progress.
    std::unique_ptr<IZQDatenbank> db =
        FFactories.createDatenbank ? FFactories.createDatenbank(u"system"_s, u"settings"_s) : nullptr;
    if (!db)
        return;
    if (!db->Connect()) {
        const QString error = db->LastFehler();
        db.reset();
        throw EZQException(u"Fehler bei der Datenbankinitialisierung!(1)"_s + appinfo::LineMarker + error);
    }
    db->SetKey(u"ZQ_TEST"_s);
    db->ReadKey();
    db->SetAktDatensatz(QString::number(QRandomGenerator::global()->bounded(1000)));
    if (!db->WriteKey()) {
        const QString error = db->LastFehler();
        db.reset();
        throw EZQException(u"Fehler bei der Datenbankinitialisierung!(2)"_s + appinfo::LineMarker + error);
    }
    db->SetKey(u"DEVICE_ID"_s);
    if (db->ReadKey())
        shellvalues::SetDeviceID(withoutSurroundingBlanks(db->AktDatensatz()));
    FDatenbank = std::move(db);
}

void CZQAppServices::StartObjCtrl(ZQObjCtrlServices window)
{
    ZQObjCtrlServices services = std::move(window);
    // Asked on the command thread; the session client is made once, before any command,
    // and ends before the controller.
    services.resetKeepAlive = [this] {
        if (FSessionClient)
            FSessionClient->PingTimer()->ResetTimer();
    };
    services.deviceInfoEntry = [this](const QString& key, const QString& value) {
        if (FDeviceInfo)
            FDeviceInfo->SetEntry(key, value);
    };
    // Called on an event's task, which may still run when the program ends: it uses
    // the session client (made once, before any window) only inside the gate.
    services.sendEvent = [this, gate = FEventGate](const QString& message) {
        ++gate->inside;
        const bool sent = !gate->closed && FSessionClient && FSessionClient->SendEvent(message);
        --gate->inside;
        return sent;
    };
    // The logout countdown reaches the open box (the main menu joins when it exists).
    services.logoutDisplay = [](const QString& text) { ZQBox_LogoutUpdate(text); };
    services.sessionClientExists = [this] { return FSessionClient != nullptr; };
    services.secondsToLogout = [this]() -> std::optional<qint64> {
        int seconds = 0;
        if (FSessionClient && FSessionClient->PingTimer()->GetTimeLeft(seconds))
            return seconds;
        return std::nullopt;
    };
    services.testEnvironment = [] { return !shellvalues::TestUmgebung().isEmpty(); };
    services.pushService = shellvalues::PushServiceMode();
    FObjCtrl = std::make_unique<CZQObjCtrl>(std::move(services));
    updateCrashSources();
}

void CZQAppServices::updateCrashSources() const
{
    ZQCrashReportSources sources;
    // The system's description does not change while the program runs.
    if (FDeviceInfo)
        sources.osDescription = [os = FDeviceInfo->Value(u"OS"_s)] { return os; };
    if (FObjCtrl) {
        sources.activeWindow = [] { return ZQObjCtrl_AktivesFenster(); };
        sources.previousWindow = [] { return ZQObjCtrl_VorherigesFenster(); };
    }
    ZQErrorReport_SetSources(sources);
}

void CZQAppServices::StartSessionClient(std::function<QSize()> mainWindowSize)
{
    if (!FFactories.createSessionClient)
        return;
    ZQSessionClientServices session;
    session.boxes = FFactories.boxes.get();
    session.mainWindowSize = std::move(mainWindowSize);
    session.deviceInfo = FDeviceInfo.get();
    session.datenbank = FDatenbank.get();
    session.debug = FDebug.get();
    session.settingsExtras.SetTextRKExportDefault = [](bool on) { ZQ_SetTextRKExportDefault(on); };
    // The controller is destroyed after the session client.
    session.objects = FObjCtrl.get();
    FSessionClient = FFactories.createSessionClient(std::move(session));
}

void CZQAppServices::closeEventGate()
{
    FEventGate->closed = true;
    if (FEventGate->inside == 0)
        return;
    ZQDebug_Write(QString(), u"TMain.Main_Destroy"_s, u"**Warte auf laufende Ereignisse (OC_DoTask)...**"_s);
    QElapsedTimer waited;
    waited.start();
    // The events' exchanges end at their next check (the program is ending); their
    // hand-offs to the main thread are served meanwhile.
    while (FEventGate->inside > 0 && waited.elapsed() < EventsEndWaitMillis)
        ZQTask_ServeMainThreadWork(10, false);
}

void CZQAppServices::EndSessionServices()
{
    closeEventGate();
    FSessionClient.reset();
    FObjCtrl.reset();
    FDeviceInfo.reset();
    FDatenbank.reset();
}

void CZQAppServices::EndLogs()
{
    FDebug.reset();
    FFileCtrl.reset();
}

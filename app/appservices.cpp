#include "app/appservices.h"

#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/errorreport.h"
#include "core/tasks/shell.h"
#include "ui/model/ctrlprops.h"
#include "ui/widgets/box.h"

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

} // namespace

CZQAppServices::CZQAppServices(TMainServices factories) : FFactories(std::move(factories)) {}

CZQAppServices::~CZQAppServices()
{
    EndSessionServices();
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
    // The system's description does not change while the program runs.
    ZQCrashReportSources sources;
    sources.osDescription = [os = FDeviceInfo->Value(u"OS"_s)] { return os; };
    ZQErrorReport_SetSources(sources);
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
    // Called on an event's task; the session client is made once, before any window.
    services.sendEvent = [this](const QString& message) {
        return FSessionClient && FSessionClient->SendEvent(message);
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

    // Crash reports name the active and the previous window from now on.
    ZQCrashReportSources sources;
    if (FDeviceInfo)
        sources.osDescription = [os = FDeviceInfo->Value(u"OS"_s)] { return os; };
    sources.activeWindow = [] { return ZQObjCtrl_AktivesFenster(); };
    sources.previousWindow = [] { return ZQObjCtrl_VorherigesFenster(); };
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

void CZQAppServices::EndSessionServices()
{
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

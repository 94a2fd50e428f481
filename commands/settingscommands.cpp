#include "commands/settingscommands.h"

#include "commands/deviceinfo.h"
#include "commands/dispatcher.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/diagnostics/language.h"
#include "core/files/fileops.h"
#include "core/files/zqdebug.h"
#include "core/storage/datenbank.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/threading/clock.h"
#include "protocol/logmask.h"
#include "protocol/wire.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <span>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCategory = u"TCP"_s;
const QString kDbCategory = u"DB"_s;
const QString kOK = u"OK"_s;
const QString kSetCaller = u"CZQSettingsCommands.Befehl_Set_Settings"_s;
const QString kGetCaller = u"CZQSettingsCommands.Befehl_Get_Settings"_s;
const QString kTestCaller = u"CZQSettingsCommands.Befehl_Testfunktionen"_s;
const QString kClipNotSupported = u"ClipBoard wird nicht unterstützt"_s;
constexpr QChar kEuro{0x20AC};
constexpr QChar kEuroByte{0x0080};

QString fehler(const QString& text)
{
    return dispatch::Fehler + wire::ErrorSep + text;
}

QString quoted(const QString& text)
{
    return u"'"_s + text + u"'"_s;
}

// The stored values are blank-filled to their column width; any control character at
// either end is padding as well, never part of a value.
QString trimPadding(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The platform clipboard exists only with a GUI application; the notification service
// runs without a desktop session and must not touch it.
bool clipboardAvailable()
{
    return !shellvalues::PushServiceMode() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

CZQSettingsCommands::CZQSettingsCommands(ZQSettingsCommandServices services, IZQDatenbank* datenbank, CZQDebug* debug,
                                         CDeviceInfo* deviceInfo)
    : FServices(std::move(services)), FDatenbank(datenbank), FDebug(debug), FDeviceInfo(deviceInfo)
{
}

QString CZQSettingsCommands::NichtVerfuegbar()
{
    return fehler(u"Funktion nicht verfügbar"_s);
}

void CZQSettingsCommands::wait(int millis) const
{
    if (FServices.Wait)
        FServices.Wait(millis);
    else
        ZQClock_Sleep(millis);
}

// --- the second-level tables ------------------------------------------------------------

struct CZQSettingsCommands::SubCommand {
    QStringView name;
    QString (CZQSettingsCommands::*handle)(const QStringList& p);
};

// One command's second-level names. An unknown name is answered with unknownText, marked
// as an error where markUnknown is set; where reportsUnknown is set it also goes through
// the error handling (log, report, session end), because a server that sends it expects
// something this client does not do.
struct CZQSettingsCommands::SubTable {
    QStringView command;
    QString caller;
    std::span<const SubCommand> rows;
    QString (*unknownText)(const QString& name);
    bool markUnknown;
    bool reportsUnknown;
};

namespace {

QString unknownSetting(const QString& name)
{
    return u"Einstellung "_s + quoted(name) + u" unbekannt."_s;
}

QString unknownClipboardAction(const QString& name)
{
    return u"ClipBoard-Funktion "_s + quoted(name) + u" unbekannt."_s;
}

QString unknownDebugAction(const QString& name)
{
    return u"Debug-Aktion "_s + quoted(name) + u" unbekannt."_s;
}

QString unknownTestFunction(const QString& name)
{
    return u"Testfunktion "_s + quoted(name) + u" unbekannt."_s;
}

} // namespace

const CZQSettingsCommands::SubTable* CZQSettingsCommands::tableOf(QStringView command)
{
    using C = CZQSettingsCommands;
    static const SubCommand setRows[] = {
        {u"BEREINIGEN", &C::setMaintenance},
        {u"DEINSTALL", &C::setMaintenance},
        {u"UPDATE", &C::setMaintenance},
        {u"AUTOUPDATE", &C::setMaintenance},
        {u"ZQ_SESSION_TIMEOUT", &C::setTimeout},
        {u"SERVER_WAIT_TIMEOUT", &C::setTimeout},
        {u"ZQ_SESSION_ID", &C::setSessionId},
        {u"ZQCTRL_TextRKAutoExport", &C::setTextRKAutoExport},
        {u"ZQ_SPRACHE", &C::setLanguage},
        {u"ZQ_TESTUMGEBUNG", &C::setShellValue},
        {u"ZQ_TESTMANDANT", &C::setShellValue},
        {u"ZQ_UMGEBUNGSINFO", &C::setShellValue},
        {u"SERVER_VERTPRG", &C::setShellValue},
        {u"FID", &C::setFid},
        {u"LOGIN", &C::setLogin},
        {logmask::TcpReconnect, &C::setReconnect},
        {logmask::DbSystem, &C::setDbSystem},
    };
    static const SubCommand getRows[] = {
        {logmask::AutoLogin, &C::getAutoLogin}, {u"FirebaseToken", &C::getPushToken},
        {u"LOCAL_TIME", &C::getLocalTime},      {u"DEVICE_INFOS", &C::getDeviceInfos},
        {logmask::DbSystem, &C::getDbSystem},   {u"RESIZE_INFOS", &C::getResizeInfos},
    };
    static const SubCommand clipboardRows[] = {
        {u"READ", &C::readClipboard},
        {u"WRITE", &C::writeClipboard},
    };
    static const SubCommand debugRows[] = {
        {u"START", &C::debugStart},
        {u"LOESCHEN", &C::debugClear},
        {u"ENDE", &C::debugEnd},
    };
    static const SubCommand testRows[] = {
        {u"GetConnProt", &C::testConnectionProtocol},
        {u"ABSTURZ", &C::testCrash},
        {u"RECONNECT", &C::testReconnect},
        {u"SENDRCVPINGPONG", &C::testSlowAnswer},
    };
    static const SubTable tables[] = {
        {logmask::SetSettings, kSetCaller, setRows, unknownSetting, true, true},
        {logmask::GetSettings, kGetCaller, getRows, unknownSetting, true, true},
        // Answered without the error mark: the server shows the text as it stands.
        {u"CLIPBOARD", u"CZQSettingsCommands.Befehl_ClipBoard"_s, clipboardRows, unknownClipboardAction, false, false},
        {u"DEBUG", u"CZQSettingsCommands.Befehl_Debug"_s, debugRows, unknownDebugAction, true, true},
        {u"TESTFUNC", kTestCaller, testRows, unknownTestFunction, true, false},
    };
    for (const SubTable& table : tables)
        if (table.command == command)
            return &table;
    return nullptr;
}

QString CZQSettingsCommands::run(const SubTable& table, const QStringList& p)
{
    const QString& caller = table.caller;
    ZQJumpScope scope(caller);
    const QString name = ZQParam(p, 0);
    if (table.command == logmask::GetSettings)
        ZQJumpH_Info(u"Setting:"_s + name);
    for (const SubCommand& row : table.rows)
        if (row.name == name)
            return (this->*row.handle)(p);
    const QString text = table.unknownText(name);
    if (table.reportsUnknown)
        ZQFehlerbehandlung(caller, QString(), text);
    return table.markUnknown ? fehler(text) : text;
}

QString CZQSettingsCommands::Befehl_Set_Settings(const QStringList& p)
{
    return run(*tableOf(logmask::SetSettings), p);
}

QString CZQSettingsCommands::Befehl_Get_Settings(const QStringList& p)
{
    return run(*tableOf(logmask::GetSettings), p);
}

QString CZQSettingsCommands::Befehl_ClipBoard(const QStringList& p)
{
    return run(*tableOf(u"CLIPBOARD"), p);
}

QString CZQSettingsCommands::Befehl_Debug(const QStringList& p)
{
    return run(*tableOf(u"DEBUG"), p);
}

QString CZQSettingsCommands::Befehl_Testfunktionen(const QStringList& p)
{
    return run(*tableOf(u"TESTFUNC"), p);
}

// --- SET_SETTINGS ---------------------------------------------------------------------

QString CZQSettingsCommands::setMaintenance(const QStringList& p)
{
    if (!FServices.SetDeinstallBereinigen)
        return NichtVerfuegbar();
    const QString result = FServices.SetDeinstallBereinigen(ZQParam(p, 0));
    return result == kOK ? kOK : fehler(result);
}

QString CZQSettingsCommands::setTimeout(const QStringList& p)
{
    const QString value = ZQParam(p, 1);
    const auto& setter = ZQParam(p, 0) == u"ZQ_SESSION_TIMEOUT"_s ? FServices.SetTimeout : FServices.SetServerTimeout;
    if (!setter)
        return NichtVerfuegbar();
    bool ok = false;
    const int seconds = value.toInt(&ok);
    // Not a number counts as 0: the timer is then expired at once rather than never.
    setter(ok ? seconds : 0);
    return kOK;
}

QString CZQSettingsCommands::setSessionId(const QStringList& p)
{
    const QString value = ZQParam(p, 1);
    shellvalues::SetSessionID(value);
    ZQDebug_Write(kCategory, kSetCaller, u"Session_ID: "_s + value);
    return kOK;
}

QString CZQSettingsCommands::setTextRKAutoExport(const QStringList& p)
{
    const QString value = ZQParam(p, 1);
    if (!FServices.SetTextRKExportDefault)
        return NichtVerfuegbar();
    FServices.SetTextRKExportDefault(value == u"J"_s);
    return kOK;
}

QString CZQSettingsCommands::setLanguage(const QStringList& p)
{
    ZQSprache_Laden(ZQParam(p, 1));
    ZQDebug_Write(kCategory, kSetCaller, u"Sprache: "_s + ZQSprache_AktuelleSprache());
    return kOK;
}

QString CZQSettingsCommands::setShellValue(const QStringList& p)
{
    // The environment labels and the running program: stored by the shell, logged alike.
    static const struct {
        const char16_t* name;
        void (*store)(const QString&);
        const char16_t* logLabel;
    } kShellValues[] = {
        {u"ZQ_TESTUMGEBUNG", &ZQMain_SetTestUmgebung, u"-- Test-Umgebung: "},
        {u"ZQ_TESTMANDANT", &ZQMain_SetTestMandant, u"-- Test-Mandant: "},
        {u"ZQ_UMGEBUNGSINFO", &ZQMain_SetUmgebungsinfo, u"-- Umgebunginfo: "},
        {u"SERVER_VERTPRG", &ZQMain_SetVertProg, u"-- Server-Verteilerprog: "},
    };
    const QString name = ZQParam(p, 0);
    const QString value = ZQParam(p, 1);
    for (const auto& row : kShellValues) {
        if (name != QStringView(row.name))
            continue;
        row.store(value);
        ZQDebug_Write(kCategory, kSetCaller, QString::fromUtf16(row.logLabel) + value + u" --"_s);
    }
    return kOK;
}

QString CZQSettingsCommands::setFid(const QStringList& p)
{
    const QString value = ZQParam(p, 1);
    if (!FServices.SetFID)
        return NichtVerfuegbar();
    FServices.SetFID(value);
    return kOK;
}

QString CZQSettingsCommands::setLogin(const QStringList& p)
{
    shellvalues::SetUserLoggedIn(ZQParam(p, 1));
    return kOK;
}

QString CZQSettingsCommands::setReconnect(const QStringList& p)
{
    // Every parameter is read before anything changes: a short "AKTIV" must leave
    // resumption as it was.
    const QString mode = ZQParam(p, 1);
    QString secureId;
    if (mode == u"AKTIV"_s)
        secureId = ZQParam(p, 3);
    else if (mode != u"INAKTIV"_s)
        return kOK;
    if (!FServices.SetReconnect)
        return NichtVerfuegbar();
    FServices.SetReconnect(secureId);
    return kOK;
}

QString CZQSettingsCommands::setDbSystem(const QStringList& p)
{
    const QString key = ZQParam(p, 1);
    const QString value = ZQParam(p, 2);
    QString answer = dbSystemSet(key, value);
    // The database keeps what the server entrusts to this device; the log names the
    // key only.
    const QString shownValue = logmask::MaskParams(logmask::SetSettings, p).at(2);
    ZQDebug_Write(kDbCategory, kSetCaller, key + u" = "_s + shownValue + u" -> "_s + answer);
    return answer;
}

QString CZQSettingsCommands::dbSystemSet(const QString& key, const QString& value)
{
    // The device id counts for this process even when the database refuses it: the
    // server has just assigned it and the session goes on with it.
    if (key.startsWith(u"DEVICE_ID"_s))
        shellvalues::SetDeviceID(value);
    if (!FDatenbank)
        return NichtVerfuegbar();
    bool written = false;
    {
        const auto lock = FDatenbank->Lock();
        FDatenbank->SetKey(key);
        // Reading first lets the write update an existing key; a missing key is inserted.
        FDatenbank->ReadKey();
        FDatenbank->SetAktDatensatz(value);
        written = FDatenbank->WriteKey();
    }
    if (written)
        return kOK;
    return fehler(u"Wert zur Systemeinstellung "_s + quoted(key) + u" konnte nicht gespeichert werden!"_s);
}

// --- GET_SETTINGS ---------------------------------------------------------------------

QString CZQSettingsCommands::getAutoLogin(const QStringList&)
{
    return FServices.StoredCredentials ? FServices.StoredCredentials() : NichtVerfuegbar();
}

QString CZQSettingsCommands::getPushToken(const QStringList&)
{
    // Without a push integration the device has no token, which is an answer in its own
    // right.
    const QString token = FServices.PushToken ? FServices.PushToken() : QString();
    return token.isEmpty() ? u"<NO_TOKEN>"_s : token;
}

QString CZQSettingsCommands::getLocalTime(const QStringList&)
{
    return LocalTimeText(FServices.Now ? FServices.Now() : QDateTime::currentDateTime());
}

QString CZQSettingsCommands::getDeviceInfos(const QStringList&)
{
    return FDeviceInfo ? FDeviceInfo->ListText() : NichtVerfuegbar();
}

QString CZQSettingsCommands::getDbSystem(const QStringList& p)
{
    const QString key = ZQParam(p, 1);
    QString answer = dbSystemGet(key);
    ZQDebug_Write(kDbCategory, kGetCaller,
                  key + u" = "_s + logmask::MaskAnswer(logmask::AnswerSecretOf(logmask::GetSettings, p), answer));
    return answer;
}

QString CZQSettingsCommands::getResizeInfos(const QStringList&)
{
    if (!FServices.SendResize || !FServices.GetResizeInfos)
        return NichtVerfuegbar();
    FServices.SendResize(false);
    return FServices.GetResizeInfos();
}

QString CZQSettingsCommands::dbSystemGet(const QString& key)
{
    if (!FDatenbank)
        return NichtVerfuegbar();
    QString value;
    QString lastError;
    {
        const auto lock = FDatenbank->Lock();
        FDatenbank->SetKey(key);
        FDatenbank->ReadKey();
        value = trimPadding(FDatenbank->AktDatensatz());
        lastError = FDatenbank->LastFehler();
    }
    if (key.startsWith(u"DEVICE_ID"_s)) {
        // "!NEUE_ID!" asks the server for a new id; until it sends one, that mark is the
        // device id of this process.
        if (value.isEmpty())
            value = u"!NEUE_ID!"_s;
        shellvalues::SetDeviceID(value);
        return value;
    }
    if (!value.isEmpty())
        return value;
    QString text = u"Keine Daten zur Systemeinstellung "_s + quoted(key) + u" vorhanden!"_s;
    if (!lastError.isEmpty())
        text += u" DB-Fehler:"_s + lastError;
    return fehler(text);
}

QString CZQSettingsCommands::LocalTimeText(const QDateTime& now)
{
    // Whole hours, cut toward zero: a zone at -03:30 reports -3.
    const int hours = now.offsetFromUtc() / 3600;
    return now.toString(u"yyyyMMdd_HHmm_sszzz"_s) + u'_' + QString::number(hours);
}

// --- CLIPBOARD ------------------------------------------------------------------------

QString CZQSettingsCommands::ClipboardToWire(const QString& text)
{
    // The wire carries one byte per character; the euro sign rides on 0x80 (its place
    // in the Windows code page), everything else above U+00FF keeps its low 8 bits.
    QString mapped = text;
    mapped.replace(kEuro, kEuroByte);
    return ZQBase64_EncodeBytes(ZQ8Bit_Bytes(mapped));
}

QString CZQSettingsCommands::ClipboardFromWire(const QString& base64)
{
    if (base64.isEmpty())
        return {};
    QString text = ZQBase64_Decode(base64);
    text.replace(kEuroByte, kEuro);
    return text;
}

QString CZQSettingsCommands::readClipboard(const QStringList&)
{
    QString status = kClipNotSupported;
    QString text;
    if (clipboardAvailable()) {
        ZQTask_SyncToMain(
            u"CZQSettingsCommands.ClipBoard.READ"_s,
            [&] {
                if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                    // Only text counts; images and other content read as empty text.
                    text = clipboard->text();
                    status = kOK;
                }
            },
            [&](const QString& error) { status = error; }, true);
    }
    if (status != kOK)
        return fehler(status);
    const QString answer = ClipboardToWire(text);
    return answer.isEmpty() ? u"<leer>"_s : answer;
}

QString CZQSettingsCommands::writeClipboard(const QStringList& p)
{
    // Empty Base64 is empty text: the clipboard is emptied.
    const QString text = ClipboardFromWire(ZQParam(p, 1));
    QString status = kClipNotSupported;
    if (clipboardAvailable()) {
        ZQTask_SyncToMain(
            u"CZQSettingsCommands.ClipBoard.WRITE"_s,
            [&] {
                if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                    clipboard->setText(text);
                    status = kOK;
                }
            },
            [&](const QString& error) { status = error; }, true);
    }
    // Gives the platform's clipboard owner time to take the text before the server's
    // next command (often a paste on the user's side) arrives.
    wait(100);
    return status == kOK ? kOK : fehler(status);
}

// --- DEBUG ----------------------------------------------------------------------------

QString CZQSettingsCommands::debugStart(const QStringList& p)
{
    const QString datei = ZQParam(p, 1);
    const QString options = ZQParam(p, 2);
    if (!FDebug)
        return NichtVerfuegbar();
    FDebug->OptionsReset();
    for (const QString& option : wire::SplitFields(options))
        if (!option.isEmpty())
            FDebug->Option_Set(option, true);
    FDebug->Debug_Start(datei);
    return kOK;
}

QString CZQSettingsCommands::debugClear(const QStringList&)
{
    clearDebugFolder();
    return kOK;
}

QString CZQSettingsCommands::debugEnd(const QStringList&)
{
    QString datei = FDebug ? FDebug->AktuelleDebugDatei() : QString();
    if (datei.isEmpty())
        return u"FEHLER:Debug-Modus ist nicht aktiv."_s;
    FDebug->Debug_Ende();
    // The full path: the server fetches the log next with a file upload.
    return datei;
}

void CZQSettingsCommands::clearDebugFolder()
{
    const QString caller = u"CZQSettingsCommands.Debug.LOESCHEN"_s;
    const QString active = FDebug ? FDebug->AktuelleDebugDatei() : QString();
    QString result;
    if (active.isEmpty()) {
        result = ZQFile_OrdnerLoeschen(u"*Debug*"_s, false, true, 0);
    } else {
        // A running debug mode keeps writing to its file; deleting it would lose
        // everything logged from here on, so only the other contents go.
        const QString folder = knownfolders::debugFolder();
        if (folder.isEmpty())
            return;
        const QFileInfo activeInfo(active);
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            QString itemResult;
            if (entry.isDir() && !entry.isSymLink()) {
                itemResult = ZQFile_OrdnerLoeschen(entry.absoluteFilePath(), true, true, 0);
            } else {
                if (entry.absoluteFilePath() == activeInfo.absoluteFilePath() ||
                    (!entry.isSymLink() && entry.canonicalFilePath() == activeInfo.canonicalFilePath()))
                    continue;
                itemResult = ZQFile_DateiLoeschen(entry.absoluteFilePath(), false, 0);
            }
            if (itemResult != kOK)
                result += itemResult;
        }
        if (result.isEmpty())
            result = kOK;
    }
    if (result != kOK)
        ZQDebug_Write(u"EXCEPTION"_s, caller, u"Debug-Ordner nicht vollständig geleert: "_s + result);
}

// --- TESTFUNC -------------------------------------------------------------------------

QString CZQSettingsCommands::testConnectionProtocol(const QStringList&)
{
    if (!FServices.ConnectionProtocol)
        return NichtVerfuegbar();
    const QString protocol = FServices.ConnectionProtocol();
    return protocol.isEmpty() ? u"<EMPTY>"_s : protocol;
}

QString CZQSettingsCommands::testCrash(const QStringList& p)
{
    // Lets the server check the whole error path: report, crash file, session end. The
    // answer is the one of an unknown function, as the server's test expects.
    ZQFehlerbehandlung(kTestCaller, u"Test-Absturz"_s,
                       u"Dies ist ein gewünschter manueller Test-Absturz auf dem Client."_s);
    return fehler(unknownTestFunction(ZQParam(p, 0)));
}

QString CZQSettingsCommands::testReconnect(const QStringList&)
{
    if (!FServices.ResumptionAllowed || !FServices.Disconnect)
        return NichtVerfuegbar();
    if (!FServices.ResumptionAllowed())
        return u"Reconnect wurde nicht aktiviert!"_s;
    ZQMain_SetStatus(u"Reconnectversuch in 3 Sekunden... Reconnect sollte direkt erkannt werden"_s);
    wait(3000);
    FServices.Disconnect();
    return u"ERFOLG"_s;
}

QString CZQSettingsCommands::testSlowAnswer(const QStringList&)
{
    // Holds the answer back for three seconds so that the server can test its own
    // waiting for a slow client.
    for (int i = 1; i <= 300; ++i) {
        ZQMain_SetStatus(u"Funktionsdaten werden gleich zurückgemeldet... "_s + QString::number(i) + u" /300"_s);
        wait(10);
    }
    return u"DatenFürFunktion nach 3 Sekunden:)"_s;
}

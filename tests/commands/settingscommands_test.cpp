/*
 * Tests the settings, clipboard, debug and test-function commands of CZQSettingsCommands, with
 * every outside effect supplied through ZQSettingsCommandServices callbacks, so each test sees
 * which service was called and with what. SetUp points the known folders at a temporary work
 * folder, marks a test environment and replaces Wait with a recorder. TearDown resets the
 * process-wide shell values the commands change. make() builds the commands from the fixture's
 * services, an optional database, the fixture's debug object and optional device info, and tests
 * set the callbacks they need before calling it. FakeDatenbank lets tests choose read results and
 * write failures, while two tests use the real database.
 */
#include "commands/settingscommands.h"

#include "commands/deviceinfo.h"
#include "commands/dispatcher.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/knownfolders.h"
#include "core/files/zqdebug.h"
#include "core/storage/datenbank.h"
#include "core/storage/datenbank_sqlcipher.h"
#include "core/tasks/shell.h"
#include "protocol/logmask.h"
#include "protocol/wire.h"
#include "tests/support/settingsenv.h"
#include "tests/support/shellfixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every error answer starts with this prefix. NichtVerfuegbar is the answer expected when the
// service a command needs was not supplied.
const QString Fehler = u"!FEHLER!"_s + QChar(0x0003);
const QString NichtVerfuegbar = Fehler + u"Funktion nicht verfügbar"_s;

// A database whose answers the test chooses; records what was written.
class FakeDatenbank : public IZQDatenbank {
public:
    bool Connect() override { return true; }
    void SetKey(const QString& key) override { FKey = key; }
    // Copies the stored value for the current key into the record, which is empty when the key is
    // absent, and reports whether the key existed.
    bool ReadKey() override
    {
        FAkt = FValues.value(FKey);
        return FValues.contains(FKey);
    }
    // With FWriteOk false the write fails and nothing is stored, so later reads of that key still
    // miss.
    bool WriteKey() override
    {
        if (!FWriteOk)
            return false;
        FValues.insert(FKey, FAkt);
        return true;
    }
    QString AktDatensatz() const override { return FAkt; }
    void SetAktDatensatz(const QString& value) override { FAkt = value; }
    QString LastFehler() const override { return FLastFehler; }

    // A keyed store the tests can fill directly; FKey is the key set last and FAkt the current
    // record.
    QHash<QString, QString> FValues;
    QString FKey;
    QString FAkt;
    // Returned as LastFehler, so a test can choose the database error text that an answer must
    // carry.
    QString FLastFehler;
    bool FWriteOk = true;
};

class SettingsCommandsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FWork.isValid());
        // Every known folder the commands use then lies inside the temporary folder, which is
        // removed with the fixture.
        knownfolders::setWorkFolder(FWork.path() + u'/');
        // The data and debug folders are created up front because the database and debug commands
        // work inside them.
        ASSERT_TRUE(QDir().mkpath(knownfolders::datenFolder()));
        ASSERT_TRUE(QDir().mkpath(knownfolders::debugFolder()));
        // With a test environment the reports carry the technical text.
        ZQMain_SetTestUmgebung(u"QS"_s);
        ZQMain_SetStatus(u"*"_s);
        shellvalues::SetDeviceID(QString());
        // Wait only records and logs the requested milliseconds. Tests that wait 3000 ms, or 300
        // times, therefore finish at once and can check the sequence.
        FServices.Wait = [this](int ms) {
            FWaits.append(ms);
            FLog.append(u"wait "_s + QString::number(ms));
        };
    }

    void TearDown() override
    {
        // Every process-wide value a test may set is returned to empty; the debug object is
        // released first, before the work folder is cleared.
        FDebug.reset();
        shellvalues::SetPushServiceMode(false);
        shellvalues::SetDeviceID(QString());
        shellvalues::SetSessionID(QString());
        shellvalues::SetUserLoggedIn(QString());
        ZQMain_SetStatus(u"*"_s);
        ZQMain_SetTestMandant(QString());
        ZQMain_SetUmgebungsinfo(QString());
        ZQMain_SetVertProg(QString());
        ZQMain_SetTestUmgebung(QString());
        knownfolders::setWorkFolder(QString());
        ShellFixture::TearDown();
    }

    // Either pointer may be null; the tests then expect the commands that need it to answer that
    // the function is not available.
    CZQSettingsCommands make(IZQDatenbank* db = nullptr, CDeviceInfo* info = nullptr)
    {
        return CZQSettingsCommands(FServices, db, FDebug.get(), info);
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    QTemporaryDir FWork;
    ZQSettingsCommandServices FServices;
    std::unique_ptr<CZQDebug> FDebug;
    // Milliseconds passed to Wait, in call order.
    QList<int> FWaits;
    // A shared log of waits and disconnects, so the order between them can be asserted.
    QStringList FLog;
};

// --- SET_SETTINGS ---------------------------------------------------------------------

TEST_F(SettingsCommandsTest, TimeoutsTakeWholeSecondsAndZeroForNonNumbers)
{
    struct Case {
        QString setting;
        QString value;
        std::optional<int> timeout;
        std::optional<int> serverTimeout;
    };
    // Numbers pass on as seconds. Any text that is not a whole number, including empty and 4x, is
    // expected to set 0, and each setting reaches only its own service.
    const QList<Case> cases = {
        {u"ZQ_SESSION_TIMEOUT"_s, u"120"_s, 120, std::nullopt}, {u"ZQ_SESSION_TIMEOUT"_s, u"abc"_s, 0, std::nullopt},
        {u"ZQ_SESSION_TIMEOUT"_s, u""_s, 0, std::nullopt},      {u"SERVER_WAIT_TIMEOUT"_s, u"45"_s, std::nullopt, 45},
        {u"SERVER_WAIT_TIMEOUT"_s, u"4x"_s, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        std::optional<int> timeout;
        std::optional<int> serverTimeout;
        // Fresh captures for each case, set before make() so that the new commands use them.
        FServices.SetTimeout = [&](int s) { timeout = s; };
        FServices.SetServerTimeout = [&](int s) { serverTimeout = s; };
        auto commands = make();
        EXPECT_EQ(commands.Befehl_Set_Settings({c.setting, c.value}), u"OK"_s)
            << c.setting.toStdString() << c.value.toStdString();
        EXPECT_EQ(timeout, c.timeout) << c.setting.toStdString() << c.value.toStdString();
        EXPECT_EQ(serverTimeout, c.serverTimeout) << c.setting.toStdString() << c.value.toStdString();
    }
}

TEST_F(SettingsCommandsTest, MissingServicesAreNotAnsweredAsSuccess)
{
    auto commands = make();
    // With no callbacks supplied, every setting that needs a service, and DB_SYSTEM without a
    // database, must answer not available rather than OK.
    const QList<QStringList> setCases = {
        {u"ZQ_SESSION_TIMEOUT"_s, u"10"_s},     {u"SERVER_WAIT_TIMEOUT"_s, u"10"_s}, {u"FID"_s, u"A"_s},
        {u"ZQCTRL_TextRKAutoExport"_s, u"J"_s}, {u"TCP_RECONNECT"_s, u"INAKTIV"_s},  {u"BEREINIGEN"_s},
        {u"DB_SYSTEM"_s, u"KEY"_s, u"V"_s},
    };
    for (const QStringList& p : setCases)
        EXPECT_EQ(commands.Befehl_Set_Settings(p), NichtVerfuegbar) << p.join(u'|').toStdString();
    for (const QString& name : {u"AutoLogin"_s, u"RESIZE_INFOS"_s, u"DEVICE_INFOS"_s})
        EXPECT_EQ(commands.Befehl_Get_Settings({name}), NichtVerfuegbar) << name.toStdString();
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"KEY"_s}), NichtVerfuegbar);
    EXPECT_EQ(commands.Befehl_Testfunktionen({u"GetConnProt"_s}), NichtVerfuegbar);
    EXPECT_EQ(commands.Befehl_Testfunktionen({u"RECONNECT"_s}), NichtVerfuegbar);
    EXPECT_EQ(commands.Befehl_Debug({u"START"_s, u"a.zqlog"_s, u""_s}), NichtVerfuegbar);
}

TEST_F(SettingsCommandsTest, ReconnectNeedsTheSecureIdBeforeAnythingChanges)
{
    QStringList calls;
    FServices.SetReconnect = [&](const QString& id) { calls.append(u"["_s + id + u"]"_s); };
    auto commands = make();

    // The fourth parameter is the secure id that reaches the service; the third is not passed on.
    EXPECT_EQ(commands.Befehl_Set_Settings({u"TCP_RECONNECT"_s, u"AKTIV"_s, u"x"_s, u"SID-1"_s}), u"OK"_s);
    EXPECT_EQ(calls, QStringList{u"[SID-1]"_s});

    // Three or two parameters throw before SetReconnect is called, so the call list stays at one
    // entry.
    EXPECT_THROW(commands.Befehl_Set_Settings({u"TCP_RECONNECT"_s, u"AKTIV"_s, u"x"_s}), EZQParameterFehlt);
    EXPECT_THROW(commands.Befehl_Set_Settings({u"TCP_RECONNECT"_s, u"AKTIV"_s}), EZQParameterFehlt);
    EXPECT_EQ(calls.size(), 1);

    // INAKTIV passes an empty id, recorded as [].
    EXPECT_EQ(commands.Befehl_Set_Settings({u"TCP_RECONNECT"_s, u"INAKTIV"_s}), u"OK"_s);
    EXPECT_EQ(calls, (QStringList{u"[SID-1]"_s, u"[]"_s}));
}

// A setting named without its value throws, as do DB_SYSTEM without a value, an empty list and
// WRITE without data.
TEST_F(SettingsCommandsTest, ShortParameterListsRaiseTheMissingParameterError)
{
    auto commands = make(nullptr);
    for (const QString& name : {u"ZQ_SESSION_ID"_s, u"LOGIN"_s, u"ZQ_TESTUMGEBUNG"_s, u"ZQ_SPRACHE"_s})
        EXPECT_THROW(commands.Befehl_Set_Settings({name}), EZQParameterFehlt) << name.toStdString();
    EXPECT_THROW(commands.Befehl_Set_Settings({u"DB_SYSTEM"_s, u"KEY"_s}), EZQParameterFehlt);
    EXPECT_THROW(commands.Befehl_Set_Settings({}), EZQParameterFehlt);
    EXPECT_THROW(commands.Befehl_ClipBoard({u"WRITE"_s}), EZQParameterFehlt);
}

TEST_F(SettingsCommandsTest, ProcessWideValuesAreSet)
{
    struct Case {
        QString setting;
        std::function<QString()> read;
    };
    const QList<Case> cases = {
        {u"ZQ_SESSION_ID"_s, [] { return shellvalues::SessionID(); }},
        {u"LOGIN"_s, [] { return shellvalues::UserLoggedIn(); }},
        {u"ZQ_TESTUMGEBUNG"_s, [] { return shellvalues::TestUmgebung(); }},
        {u"ZQ_TESTMANDANT"_s, [] { return shellvalues::TestMandant(); }},
        {u"ZQ_UMGEBUNGSINFO"_s, [] { return shellvalues::Umgebungsinfo(); }},
        {u"SERVER_VERTPRG"_s, [] { return shellvalues::VertProg(); }},
    };
    auto commands = make();
    // Each value is tagged with its setting name, so a value landing in the wrong shell variable
    // fails the comparison.
    for (const Case& c : cases) {
        const QString value = u"Wert-"_s + c.setting;
        EXPECT_EQ(commands.Befehl_Set_Settings({c.setting, value}), u"OK"_s) << c.setting.toStdString();
        EXPECT_EQ(c.read(), value) << c.setting.toStdString();
    }
}

TEST_F(SettingsCommandsTest, MaintenanceActionsPassTheirNameAndWrapFailures)
{
    QStringList actions;
    QString result = u"OK"_s;
    FServices.SetDeinstallBereinigen = [&](const QString& a) {
        actions.append(a);
        return result;
    };
    auto commands = make();
    for (const QString& a : {u"BEREINIGEN"_s, u"DEINSTALL"_s, u"UPDATE"_s, u"AUTOUPDATE"_s})
        EXPECT_EQ(commands.Befehl_Set_Settings({a}), u"OK"_s);
    EXPECT_EQ(actions, (QStringList{u"BEREINIGEN"_s, u"DEINSTALL"_s, u"UPDATE"_s, u"AUTOUPDATE"_s}));
    // Any service result other than OK is passed back behind the error prefix.
    result = u"Funktion nur unter Windows"_s;
    EXPECT_EQ(commands.Befehl_Set_Settings({u"UPDATE"_s}), Fehler + u"Funktion nur unter Windows"_s);
}

TEST_F(SettingsCommandsTest, FidAndTextExportDefaultReachTheirServices)
{
    QStringList fids;
    QList<bool> exports;
    FServices.SetFID = [&](const QString& f) { fids.append(f); };
    FServices.SetTextRKExportDefault = [&](bool v) { exports.append(v); };
    auto commands = make();
    EXPECT_EQ(commands.Befehl_Set_Settings({u"FID"_s, u"A7"_s}), u"OK"_s);
    EXPECT_EQ(fids, QStringList{u"A7"_s});
    // Only an exact J enables the default; a lowercase j and an empty value both count as false.
    for (const QString& v : {u"J"_s, u"N"_s, u"j"_s, u""_s})
        EXPECT_EQ(commands.Befehl_Set_Settings({u"ZQCTRL_TextRKAutoExport"_s, v}), u"OK"_s);
    EXPECT_EQ(exports, (QList<bool>{true, false, false, false}));
}

TEST_F(SettingsCommandsTest, UnknownSettingsAnswerAndReport)
{
    auto commands = make();
    const QString text = u"Einstellung 'GIBTSNICHT' unbekannt."_s;
    EXPECT_EQ(commands.Befehl_Set_Settings({u"GIBTSNICHT"_s, u"1"_s}), Fehler + text);
    EXPECT_EQ(commands.Befehl_Get_Settings({u"GIBTSNICHT"_s}), Fehler + text);
    // Each unknown setting, set or get, raises one report carrying the same text as the answer.
    const auto r = reports();
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[0].text.contains(text)) << r[0].text.toStdString();
    EXPECT_TRUE(r[1].text.contains(text)) << r[1].text.toStdString();
}

// --- DB_SYSTEM ------------------------------------------------------------------------

TEST_F(SettingsCommandsTest, DbSystemRoundTripOnTheRealDatabase)
{
    CDatenbank db(u"settingscmd"_s, u"system"_s);
    ASSERT_TRUE(db.Connect()) << db.LastFehler().toStdString();
    auto commands = make(&db);

    EXPECT_EQ(commands.Befehl_Set_Settings({u"DB_SYSTEM"_s, u"SERVER"_s, u"host-1"_s}), u"OK"_s);
    // Stored values come back blank-filled; the answer is the value itself.
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"SERVER"_s}), u"host-1"_s);
    // A second write of the same key replaces the value.
    EXPECT_EQ(commands.Befehl_Set_Settings({u"DB_SYSTEM"_s, u"SERVER"_s, u"  host-2 "_s}), u"OK"_s);
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"SERVER"_s}), u"host-2"_s);

    // The database names the missing key as its last error, which the answer carries.
    const QString missing = commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"FEHLT"_s});
    // The expected text is built from db.LastFehler() after the call. The next line checks that
    // this text is not empty, so the match proves the error was included.
    EXPECT_EQ(missing, Fehler + u"Keine Daten zur Systemeinstellung 'FEHLT' vorhanden! DB-Fehler:"_s + db.LastFehler());
    EXPECT_FALSE(db.LastFehler().isEmpty());
}

TEST_F(SettingsCommandsTest, DeviceIdOnAnEmptyDatabaseAsksForANewOne)
{
    CDatenbank db(u"settingscmd"_s, u"system"_s);
    ASSERT_TRUE(db.Connect()) << db.LastFehler().toStdString();
    auto commands = make(&db);
    // A previous device id is set first, to show that a missing database value overwrites it.
    shellvalues::SetDeviceID(u"alt"_s);

    // An empty database answers the !NEUE_ID! marker and also stores that marker as the device id.
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"DEVICE_ID"_s}), u"!NEUE_ID!"_s);
    EXPECT_EQ(shellvalues::DeviceID(), u"!NEUE_ID!"_s);

    EXPECT_EQ(commands.Befehl_Set_Settings({u"DB_SYSTEM"_s, u"DEVICE_ID"_s, u"D-42"_s}), u"OK"_s);
    EXPECT_EQ(shellvalues::DeviceID(), u"D-42"_s);
    // Clearing the shell value shows that the next read restores it from the database.
    shellvalues::SetDeviceID(QString());
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"DEVICE_ID"_s}), u"D-42"_s);
    EXPECT_EQ(shellvalues::DeviceID(), u"D-42"_s);

    // Any key starting with the name counts; other keys leave the device id alone.
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"DEVICE_ID_2"_s}), u"!NEUE_ID!"_s);
    // XDEVICE_ID does not start with DEVICE_ID, so the device id keeps the marker from the read
    // above.
    EXPECT_EQ(commands.Befehl_Set_Settings({u"DB_SYSTEM"_s, u"XDEVICE_ID"_s, u"nein"_s}), u"OK"_s);
    EXPECT_EQ(shellvalues::DeviceID(), u"!NEUE_ID!"_s);
}

TEST_F(SettingsCommandsTest, DbSystemFailuresNameTheKeyAndTheDatabaseError)
{
    FakeDatenbank db;
    auto commands = make(&db);
    // With writes failing, the answer names the key and carries no database error text.
    db.FWriteOk = false;
    EXPECT_EQ(commands.Befehl_Set_Settings({u"DB_SYSTEM"_s, u"K1"_s, u"v"_s}),
              Fehler + u"Wert zur Systemeinstellung 'K1' konnte nicht gespeichert werden!"_s);
    // With a database error set, the read answer appends it after DB-Fehler:.
    db.FLastFehler = u"Datei gesperrt"_s;
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"K1"_s}),
              Fehler + u"Keine Daten zur Systemeinstellung 'K1' vorhanden! DB-Fehler:Datei gesperrt"_s);
    // Padding includes control characters; inner blanks stay.
    db.FValues.insert(u"K2"_s, u"\t a b \r\n"_s);
    EXPECT_EQ(commands.Befehl_Get_Settings({u"DB_SYSTEM"_s, u"K2"_s}), u"a b"_s);
}

TEST_F(SettingsCommandsTest, DatabaseValuesAndTheSecureIdStayOutOfTheLog)
{
    RecordingLog log;
    ZQDebug_Register(&log);
    FakeDatenbank db;
    // A stored value that is read back below and must not appear in any log line.
    db.FValues.insert(u"PW"_s, u"hunter2"_s);
    QString secureId;
    FServices.SetReconnect = [&secureId](const QString& id) { secureId = id; };
    auto commands = make(&db);
    struct Case {
        bool set;
        QStringList params;
        bool writeOk;
        QString answer;
        QString logged; // the end of the database log line; empty: no such line
    };
    // Written and read values appear as ***** in the DB log line, while an empty value stays
    // empty. Failures log the full error answer, and with no database error text the missing-key
    // answer ends after vorhanden!.
    const QList<Case> cases{
        {true, {u"DB_SYSTEM"_s, u"NEU"_s, u"geheim-1"_s}, true, u"OK"_s, u"NEU = ***** -> OK"_s},
        {true, {u"DB_SYSTEM"_s, u"LEER"_s, QString()}, true, u"OK"_s, u"LEER =  -> OK"_s},
        {true,
         {u"DB_SYSTEM"_s, u"K"_s, u"geheim-2"_s},
         false,
         Fehler + u"Wert zur Systemeinstellung 'K' konnte nicht gespeichert werden!"_s,
         u"K = ***** -> "_s + Fehler + u"Wert zur Systemeinstellung 'K' konnte nicht gespeichert werden!"_s},
        {false, {u"DB_SYSTEM"_s, u"PW"_s}, true, u"hunter2"_s, u"PW = *****"_s},
        {false,
         {u"DB_SYSTEM"_s, u"FEHLT"_s},
         true,
         Fehler + u"Keine Daten zur Systemeinstellung 'FEHLT' vorhanden!"_s,
         u"FEHLT = "_s + Fehler + u"Keine Daten zur Systemeinstellung 'FEHLT' vorhanden!"_s},
        {true, {u"TCP_RECONNECT"_s, u"AKTIV"_s, QString(), u"SEC-4711"_s}, true, u"OK"_s, QString()},
    };
    for (const Case& c : cases) {
        const std::string label = c.params.join(u',').toStdString();
        db.FWriteOk = c.writeOk;
        // Only lines logged during this case are searched.
        const qsizetype before = log.lines().size();
        EXPECT_EQ(c.set ? commands.Befehl_Set_Settings(c.params) : commands.Befehl_Get_Settings(c.params), c.answer)
            << label;
        const QStringList lines = log.lines().mid(before);
        if (!c.logged.isEmpty()) {
            const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                // A DB line ends with a bar and then the masked record, for example NEU = ***** ->
                // OK after a write.
                return line.startsWith(u"DB | "_s) && line.endsWith(u" | "_s + c.logged);
            });
            EXPECT_TRUE(found) << label << ": " << lines.join(u'\n').toStdString();
        }
    }
    // Unregistered before the final scan, so no further lines are added while it runs.
    ZQDebug_Register(nullptr);
    EXPECT_EQ(secureId, u"SEC-4711"_s);
    // No line at any point may contain a written value, the stored value or the secure id.
    for (const QString& line : log.lines())
        for (const QString& secret : {u"geheim-1"_s, u"geheim-2"_s, u"hunter2"_s, u"SEC-4711"_s})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(SettingsCommandsTest, EverySecretSettingIsOneTheHandlersKnow)
{
    // A handler that stopped knowing a setting would leave its masking behind unnoticed.
    FakeDatenbank db;
    // SetReconnect and StoredCredentials are supplied so the settings that need them reach their
    // handlers instead of answering not available.
    FServices.SetReconnect = [](const QString&) {};
    FServices.StoredCredentials = [] { return QString(u"anna"_s + QChar(0x008A) + u"pw"_s); };
    auto commands = make(&db);
    // Each masked setting goes to its own command, with enough spare parameters that none throws.
    // An answer calling it unknown, or any report, means the handlers no longer know it.
    for (const logmask::SecretSetting& row : logmask::SecretSettings()) {
        const QStringList p{row.setting.toString(), u"AKTIV"_s, u"b"_s, u"c"_s};
        const QString answer =
            row.command == logmask::SetSettings ? commands.Befehl_Set_Settings(p) : commands.Befehl_Get_Settings(p);
        EXPECT_FALSE(answer.contains(u"unbekannt"_s)) << row.setting.toString().toStdString();
    }
    EXPECT_TRUE(reports().isEmpty());
}

// --- Other GET_SETTINGS values --------------------------------------------------------

TEST_F(SettingsCommandsTest, LocalTimeCarriesTheWholeHourOffset)
{
    struct Case {
        int offsetSeconds;
        QString expected;
    };
    // Date and time are joined as yyyyMMdd_hhmm_ssmmm, here 08 seconds and 012 ms. The offset is
    // whole hours truncated toward zero, so -3:30 gives -3 and +5:30 gives 5.
    const QList<Case> cases = {
        {0, u"20240305_0709_08012_0"_s},
        {2 * 3600, u"20240305_0709_08012_2"_s},
        {-5 * 3600, u"20240305_0709_08012_-5"_s},
        {-(3 * 3600 + 1800), u"20240305_0709_08012_-3"_s},
        {5 * 3600 + 1800, u"20240305_0709_08012_5"_s},
    };
    for (const Case& c : cases) {
        const QDateTime now(QDate(2024, 3, 5), QTime(7, 9, 8, 12), QTimeZone(c.offsetSeconds));
        // Now is replaced, so the answer does not depend on the clock.
        FServices.Now = [now] { return now; };
        EXPECT_EQ(make().Befehl_Get_Settings({u"LOCAL_TIME"_s}), c.expected) << c.offsetSeconds;
    }
}

TEST_F(SettingsCommandsTest, LocalTimeFromTheSystemClockHasItsShape)
{
    const QString answer = make().Befehl_Get_Settings({u"LOCAL_TIME"_s});
    const QRegularExpression shape(u"^\\d{8}_\\d{4}_\\d{5}_(-?\\d+)$"_s);
    const auto match = shape.match(answer);
    ASSERT_TRUE(match.hasMatch()) << answer.toStdString();
    // Integer division by 3600 truncates toward zero in the same way the fixed-offset cases show.
    EXPECT_EQ(match.captured(1).toInt(), QDateTime::currentDateTime().offsetFromUtc() / 3600);
}

TEST_F(SettingsCommandsTest, TokenCredentialsResizeAndDeviceInfos)
{
    auto commands = make();
    // Without a PushToken service, the token answer is <NO_TOKEN>.
    EXPECT_EQ(commands.Befehl_Get_Settings({u"FirebaseToken"_s}), u"<NO_TOKEN>"_s);
    QString token;
    FServices.PushToken = [&] { return token; };
    FServices.StoredCredentials = [] { return u"CRED"_s; };
    QStringList calls;
    FServices.SendResize = [&](bool v) { calls.append(v ? u"send(true)"_s : u"send(false)"_s); };
    FServices.GetResizeInfos = [&] {
        calls.append(u"infos"_s);
        return u"R=1"_s;
    };
    CDeviceInfo info(ZQDeviceInfoSources{{u"a"_s}, {u"A=1"_s}, nullptr});
    auto withServices = make(nullptr, &info);
    // An empty token is also answered <NO_TOKEN>; once a token is set, it is answered as it
    // stands.
    EXPECT_EQ(withServices.Befehl_Get_Settings({u"FirebaseToken"_s}), u"<NO_TOKEN>"_s);
    token = u"tok"_s;
    EXPECT_EQ(withServices.Befehl_Get_Settings({u"FirebaseToken"_s}), u"tok"_s);
    EXPECT_EQ(withServices.Befehl_Get_Settings({u"AutoLogin"_s}), u"CRED"_s);
    EXPECT_EQ(withServices.Befehl_Get_Settings({u"RESIZE_INFOS"_s}), u"R=1"_s);
    // RESIZE_INFOS is expected to switch resize sending off before asking for the infos.
    EXPECT_EQ(calls, (QStringList{u"send(false)"_s, u"infos"_s}));
    const QString list = withServices.Befehl_Get_Settings({u"DEVICE_INFOS"_s});
    // DEVICE_INFOS passes the device info list text through unchanged, including its final
    // character.
    EXPECT_EQ(list, info.ListText());
    EXPECT_TRUE(list.endsWith(QChar(0x0004)));
}

// --- CLIPBOARD ------------------------------------------------------------------------

TEST_F(SettingsCommandsTest, ClipboardReadSendsTheEuroAsByte0x80)
{
    auto commands = make();
    // The euro sign is sent as byte 0x80 and the other characters as Latin-1, and the bytes are
    // then base64 encoded.
    QGuiApplication::clipboard()->setText(u"Preis 5€"_s);
    const QString answer = commands.Befehl_ClipBoard({u"READ"_s});
    const QByteArray bytes = QByteArray::fromBase64(answer.toLatin1());
    EXPECT_EQ(bytes, QByteArray("Preis 5\x80"));

    // Characters above U+00FF keep only their low 8 bits.
    QGuiApplication::clipboard()->setText(QString(QChar(0x0141)) + u"ä"_s);
    EXPECT_EQ(QByteArray::fromBase64(commands.Befehl_ClipBoard({u"READ"_s}).toLatin1()), QByteArray("\x41\xE4"));

    QGuiApplication::clipboard()->clear();
    // An empty clipboard answers <leer> instead of an empty base64 text.
    EXPECT_EQ(commands.Befehl_ClipBoard({u"READ"_s}), u"<leer>"_s);
}

TEST_F(SettingsCommandsTest, ClipboardWriteRestoresTheEuroAndWaits)
{
    auto commands = make();
    // Bytes 0x80 and 0xE4 must come back as € and ä.
    const QString base64 = QString::fromLatin1(QByteArray("Preis 5\x80 \xE4").toBase64());
    EXPECT_EQ(commands.Befehl_ClipBoard({u"WRITE"_s, base64}), u"OK"_s);
    EXPECT_EQ(clipboardText(), u"Preis 5€ ä"_s);
    // A write is followed by exactly one wait of 100 ms.
    EXPECT_EQ(FWaits, QList<int>{100});

    // Reading it back gives the same bytes.
    EXPECT_EQ(commands.Befehl_ClipBoard({u"READ"_s}), base64);

    EXPECT_EQ(commands.Befehl_ClipBoard({u"WRITE"_s, u""_s}), u"OK"_s);
    EXPECT_EQ(clipboardText(), QString());
    // Invalid base64 throws rather than answering.
    EXPECT_THROW(commands.Befehl_ClipBoard({u"WRITE"_s, u"%%%"_s}), EZQBase64Error);
}

TEST_F(SettingsCommandsTest, ClipboardFromAWorkerThreadGoesThroughTheMainThread)
{
    auto commands = make();
    QGuiApplication::clipboard()->setText(u"abc"_s);
    auto read = std::async(std::launch::async, [&] { return commands.Befehl_ClipBoard({u"READ"_s}); });
    // The clipboard is reached through the main thread, so the test keeps pumping the main event
    // loop until the future is ready rather than blocking on get().
    ASSERT_TRUE(pumpUntil([&] { return read.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    // The expected answer is the base64 form of abc.
    EXPECT_EQ(read.get(), u"YWJj"_s);

    auto write = std::async(std::launch::async, [&] { return commands.Befehl_ClipBoard({u"WRITE"_s, u"eHl6"_s}); });
    ASSERT_TRUE(pumpUntil([&] { return write.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(write.get(), u"OK"_s);
    // The written eHl6 is expected to arrive on the clipboard as xyz.
    EXPECT_EQ(clipboardText(), u"xyz"_s);
}

TEST_F(SettingsCommandsTest, ClipboardIsNotUsedByTheNotificationService)
{
    auto commands = make();
    QGuiApplication::clipboard()->setText(u"bleibt"_s);
    shellvalues::SetPushServiceMode(true);
    const QString notSupported = Fehler + u"ClipBoard wird nicht unterstützt"_s;
    // In push service mode both read and write answer not supported, and the clipboard keeps its
    // text.
    EXPECT_EQ(commands.Befehl_ClipBoard({u"READ"_s}), notSupported);
    EXPECT_EQ(commands.Befehl_ClipBoard({u"WRITE"_s, u"eHl6"_s}), notSupported);
    shellvalues::SetPushServiceMode(false);
    EXPECT_EQ(clipboardText(), u"bleibt"_s);
    // An unknown clipboard action is answered without the error prefix.
    EXPECT_EQ(commands.Befehl_ClipBoard({u"PASTE"_s}), u"ClipBoard-Funktion 'PASTE' unbekannt."_s);
}

// --- DEBUG ----------------------------------------------------------------------------

TEST_F(SettingsCommandsTest, DebugStartSetsOptionsAndEndAnswersTheFile)
{
    FDebug = std::make_unique<CZQDebug>();
    // JUMPH is set beforehand to show that START clears the old options.
    FDebug->Option_Set(u"JUMPH"_s, true);
    auto commands = make();

    // ENDE without an active log answers a FEHLER: text without the error prefix.
    EXPECT_EQ(commands.Befehl_Debug({u"ENDE"_s}), u"FEHLER:Debug-Modus ist nicht aktiv."_s);
    // Options come as a semicolon list. EXCEPTION is expected to be on as well, although it is not
    // listed, and the log file is created in the debug folder.
    EXPECT_EQ(commands.Befehl_Debug({u"START"_s, u"sitzung.zqlog"_s, u"TCP;DB;"_s}), u"OK"_s);
    EXPECT_TRUE(FDebug->Aktiv());
    EXPECT_TRUE(FDebug->Option_Get(u"TCP"_s));
    EXPECT_TRUE(FDebug->Option_Get(u"DB"_s));
    EXPECT_TRUE(FDebug->Option_Get(u"EXCEPTION"_s));
    EXPECT_FALSE(FDebug->Option_Get(u"JUMPH"_s)); // reset before the new choice
    EXPECT_TRUE(QFile::exists(knownfolders::debugFolder() + u"sitzung.zqlog"_s));

    // ENDE answers the log's path, compared as absolute paths.
    const QString answer = commands.Befehl_Debug({u"ENDE"_s});
    EXPECT_EQ(QFileInfo(answer).absoluteFilePath(),
              QFileInfo(knownfolders::debugFolder() + u"sitzung.zqlog"_s).absoluteFilePath());
    EXPECT_FALSE(FDebug->Aktiv());
    EXPECT_EQ(commands.Befehl_Debug({u"ENDE"_s}), u"FEHLER:Debug-Modus ist nicht aktiv."_s);
    // START without the options parameter throws and leaves debug mode off.
    EXPECT_THROW(commands.Befehl_Debug({u"START"_s, u"x.zqlog"_s}), EZQParameterFehlt);
    EXPECT_FALSE(FDebug->Aktiv());
}

TEST_F(SettingsCommandsTest, DebugWithoutLogObjectIsNeverActive)
{
    // With a null debug object, ENDE gives the same inactive answer.
    EXPECT_EQ(make().Befehl_Debug({u"ENDE"_s}), u"FEHLER:Debug-Modus ist nicht aktiv."_s);
}

TEST_F(SettingsCommandsTest, DebugDeleteEmptiesTheFolderButKeepsTheActiveLog)
{
    const QString folder = knownfolders::debugFolder();
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    FDebug = std::make_unique<CZQDebug>();
    auto commands = make();

    // Without a debug mode everything goes, the folder stays.
    touch(folder + u"alt.zqlog"_s);
    ASSERT_TRUE(QDir().mkpath(folder + u"sub/deeper"_s));
    touch(folder + u"sub/deeper/f.txt"_s);
    // LOESCHEN removes files and nested folders but keeps the debug folder itself.
    EXPECT_EQ(commands.Befehl_Debug({u"LOESCHEN"_s}), u"OK"_s);
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // With a debug mode the running log survives and keeps being written.
    EXPECT_EQ(commands.Befehl_Debug({u"START"_s, u"aktiv.zqlog"_s, u"TCP;"_s}), u"OK"_s);
    touch(folder + u"alt.zqlog"_s);
    ASSERT_TRUE(QDir().mkpath(folder + u"sub"_s));
    touch(folder + u"sub/f.txt"_s);
    // With a log running, only that log file is kept.
    EXPECT_EQ(commands.Befehl_Debug({u"LOESCHEN"_s}), u"OK"_s);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"aktiv.zqlog"_s});
    const qint64 before = QFileInfo(folder + u"aktiv.zqlog"_s).size();
    // Writing afterwards grows the kept file, so logging still reaches it after the delete.
    FDebug->WriteToConsole(u"TCP"_s, u"test"_s, u"nach dem Löschen"_s, false);
    EXPECT_GT(QFileInfo(folder + u"aktiv.zqlog"_s).size(), before);
    EXPECT_TRUE(commands.Befehl_Debug({u"ENDE"_s}).endsWith(u"aktiv.zqlog"_s));
}

TEST_F(SettingsCommandsTest, UnknownDebugActionAnswersAndReports)
{
    // An unknown debug action answers with the error prefix and raises one report with the same
    // text.
    EXPECT_EQ(make().Befehl_Debug({u"PAUSE"_s}), Fehler + u"Debug-Aktion 'PAUSE' unbekannt."_s);
    const auto r = reports();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].text.contains(u"Debug-Aktion 'PAUSE' unbekannt."_s)) << r[0].text.toStdString();
}

// --- TESTFUNC -------------------------------------------------------------------------

TEST_F(SettingsCommandsTest, TestFunctionsUnknownAndConnectionProtocol)
{
    QString protocol;
    FServices.ConnectionProtocol = [&] { return protocol; };
    auto commands = make();
    // Unknown test functions answer with the error prefix but, as the last check shows, raise no
    // report.
    EXPECT_EQ(commands.Befehl_Testfunktionen({u"GIBTSNICHT"_s}), Fehler + u"Testfunktion 'GIBTSNICHT' unbekannt."_s);
    // An empty connection protocol is answered <EMPTY>.
    EXPECT_EQ(commands.Befehl_Testfunktionen({u"GetConnProt"_s}), u"<EMPTY>"_s);
    protocol = u"10:00 verbunden"_s;
    EXPECT_EQ(commands.Befehl_Testfunktionen({u"GetConnProt"_s}), u"10:00 verbunden"_s);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(SettingsCommandsTest, TestCrashReportsAndKeepsThePresetAnswer)
{
    // ABSTURZ is expected to raise a report titled Test-Absturz, while the answer stays the preset
    // unknown-function text.
    EXPECT_EQ(make().Befehl_Testfunktionen({u"ABSTURZ"_s}), Fehler + u"Testfunktion 'ABSTURZ' unbekannt."_s);
    const auto r = reports();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].title.startsWith(u"Test-Absturz"_s)) << r[0].title.toStdString();
    EXPECT_TRUE(r[0].text.contains(u"Dies ist ein gewünschter manueller Test-Absturz auf dem Client."_s));
}

TEST_F(SettingsCommandsTest, ReconnectTestDisconnectsAfterThreeSecondsOnlyWhenAllowed)
{
    bool allowed = false;
    FServices.ResumptionAllowed = [&] { return allowed; };
    FServices.Disconnect = [&] { FLog.append(u"disconnect"_s); };
    auto commands = make();

    // Without resumption allowed, nothing waits or disconnects.
    EXPECT_EQ(commands.Befehl_Testfunktionen({u"RECONNECT"_s}), u"Reconnect wurde nicht aktiviert!"_s);
    EXPECT_TRUE(FLog.isEmpty());

    allowed = true;
    EXPECT_EQ(commands.Befehl_Testfunktionen({u"RECONNECT"_s}), u"ERFOLG"_s);
    // When resumption is allowed, one 3000 ms wait comes first and the disconnect second, and the
    // status text announces the attempt.
    EXPECT_EQ(FLog, (QStringList{u"wait 3000"_s, u"disconnect"_s}));
    EXPECT_EQ(ZQMain_GetStatus().text, u"Reconnectversuch in 3 Sekunden... Reconnect sollte direkt erkannt werden"_s);
}

TEST_F(SettingsCommandsTest, PingPongTestCountsThreeHundredSteps)
{
    // 300 waits of 10 ms make up the three seconds the answer names, and the status shows the
    // final count 300 /300.
    EXPECT_EQ(make().Befehl_Testfunktionen({u"SENDRCVPINGPONG"_s}), u"DatenFürFunktion nach 3 Sekunden:)"_s);
    EXPECT_EQ(FWaits.size(), 300);
    EXPECT_EQ(FWaits.count(10), 300);
    EXPECT_EQ(ZQMain_GetStatus().text, u"Funktionsdaten werden gleich zurückgemeldet... 300 /300"_s);
}

} // namespace

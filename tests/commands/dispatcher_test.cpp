/*
 * Tests how CZQCommandDispatcher::Process handles server packets, from splitting the packet down
 * to the flags of the ZQDispatchResult it returns. The DispatcherTest fixture passes in recording
 * services, a fake object controller, fake boxes, recording extensions and a send operation. Each
 * of these appends to the shared `calls` list or sets a field, so a test can check which handler
 * ran, with which parameters and in what order. The cases cover ignored packets, idle replies,
 * parameter decoding, routing by exact name, prefix and alias, failing and throwing handlers,
 * masking of secrets in reports, crash files and logs, the processing mark and jump history,
 * boxes, STATUS and the RELEASE commands.
 */
#include "commands/dispatcher.h"

#include "core/base/appinfo.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/jumphistory.h"
#include "core/files/fileops.h"
#include "core/tasks/shell.h"
#include "protocol/logmask.h"
#include "protocol/wire.h"
#include "tests/support/settingsenv.h"
#include "tests/support/shellfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// S separates the fields of a packet and P separates the parameters inside the block; the expected
// report dumps show them as <$2$> and <$3$>.
const QChar S{0x0002};
const QChar P{0x0003};

// "FUNK" {02} name {02} parameter block {02}; the parameter block uses {03}.
QString funk(const QString& name, const QStringList& params = {})
{
    // With no parameters the block stays empty, so funk("X") is FUNK{02}X{02}{02}. The dumps
    // expected in the secrets test show each parameter followed by its own {03}, as in
    // TCP_RECONNECT<$3$>AKTIV<$3$>.
    return u"FUNK"_s + S + name + S + (params.isEmpty() ? QString() : wire::JoinFields(params, P)) + S;
}

// Only the raw zlib stream is base64-encoded after the "*ZQCOMP*" marker, so the dispatcher must
// inflate it without Qt's length header; the "Compressed" parameter case depends on this.
QString compressed(const QString& plain)
{
    // qCompress puts a four-byte length before the zlib stream.
    return u"*ZQCOMP*"_s + ZQBase64_EncodeBytes(qCompress(wire::Encode(plain)).mid(4));
}

// One box request as the fake boxes saw it; args keep the request fields in the order each Boxes
// method lists them.
struct BoxCall {
    QString kind;
    QStringList args;
};

// The arguments of the session-end hook, kept so the RELEASE cases can compare title, text and
// restart flag.
struct SessionEnd {
    QString titel;
    QString text;
    bool restart;
};

class DispatcherTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // With a test environment the reports carry the technical text.
        ZQMain_SetTestUmgebung(u"QS"_s);
        // The status "*" is also the value the idle cases expect once the status addition is
        // cleared, so every test starts from it.
        ZQMain_SetStatus(u"*"_s);
    }

    void TearDown() override
    {
        // Status and test environment are reset before the base teardown runs, so no status set by
        // an idle case reaches the next test.
        ZQMain_SetStatus(u"*"_s);
        ZQMain_SetTestUmgebung(QString());
        ShellFixture::TearDown();
    }

    void customiseHooks(ZQShellHooks& hooks) override
    {
        // Records the end of the session instead of acting on it; `ended` stays empty unless a
        // RELEASE command calls this hook.
        hooks.OnBeendeSession = [this](const QString& titel, const QString& text, bool restart) {
            ended = SessionEnd{titel, text, restart};
        };
    }

    // Every handler records its call and answers "<service>:<first parameter>".
    ZQDispatchServices services()
    {
        ZQDispatchServices s;
        // Besides the call and its parameters, a plain handler records the processing flag and the
        // jump-history level at the moment it runs. The processing-mark test reads both, and the
        // answer "<tag>:<first parameter>" shows which handler produced Funktion_Antwort.
        auto handler = [this](const QString& tag) {
            return [this, tag](const QStringList& params) {
                calls.append(tag);
                lastParams = params;
                processingSeenByHandler = processing;
                jumpLevelInHandler = ZQJumpH_Level();
                return QString(tag + u':' + params.value(0));
            };
        };
        // Services that also receive the command name (here only the BT handler) record it in
        // parentheses, so a prefix route shows which full name arrived.
        auto named = [this](const QString& tag) {
            return [this, tag](const QString& name, const QStringList& params) {
                calls.append(tag + u'(' + name + u')');
                lastParams = params;
                return QString(tag + u':' + name);
            };
        };
        // Callbacks without arguments only record their tag; the idle cases compare the order of
        // these tags.
        auto counter = [this](const QString& tag) { return [this, tag] { calls.append(tag); }; };
        s.Objects = &objects;
        s.ResetKeepAliveTimer = counter(u"ResetKeepAlive"_s);
        s.SendResizeAgain = counter(u"SendResizeAgain"_s);
        // Both transitions are recorded next to the handler calls, so a test can see that the mark
        // is set before the handler and cleared after it, also when the handler throws.
        s.SetIsTCPFunkProcessing = [this](bool value) {
            processing = value;
            calls.append(value ? u"Processing:true"_s : u"Processing:false"_s);
        };
        s.GetIsTCPFunkProcessing = [this] { return processing; };
        s.KommuniziertGerade = [this] { return kommuniziert; };
        s.SetReconnect = [this](const QString& secureId) { reconnect = secureId; };
        s.Boxes = &boxService;
        s.Get_Settings = handler(u"Get_Settings"_s);
        s.Set_Settings = handler(u"Set_Settings"_s);
        s.ClipBoard = handler(u"ClipBoard"_s);
        s.Pruefe_Resources = handler(u"Pruefe_Resources"_s);
        s.Ordner_Pruefen = handler(u"Ordner_Pruefen"_s);
        s.Ordner_Loeschen = handler(u"Ordner_Loeschen"_s);
        s.Ordner_Inhalt = handler(u"Ordner_Inhalt"_s);
        // This service takes a single string instead of a list and answers with that value, so the
        // routing table expects "File_Upload:p0" as well.
        s.File_Upload = [this](const QString& p0) {
            calls.append(u"File_Upload"_s);
            return QString(u"File_Upload:"_s + p0);
        };
        s.File_Download = handler(u"File_Download"_s);
        s.File_Auswahl = handler(u"File_Auswahl"_s);
        s.File_Open = handler(u"File_Open"_s);
        s.Debug = handler(u"Debug"_s);
        s.BTTCPFunctions = named(u"BT"_s);
        s.Testfunktionen = handler(u"Testfunktionen"_s);
        s.Location = handler(u"Location"_s);
        s.Notification = handler(u"Notification"_s);
        // Waits are recorded instead of slept; each idle reply is expected to add exactly one
        // entry of 100.
        s.Wait = [this](int millis) { waits.append(millis); };
        return s;
    }

    // The dispatcher with the recording services and, when asked, extensions that record.
    std::unique_ptr<CZQCommandDispatcher> makeDispatcher(bool withExtensions = true)
    {
        auto d = std::make_unique<CZQCommandDispatcher>(services());
        if (withExtensions) {
            // "ZQFILE_" is a prefix key, while the other two keys match only their exact name;
            // each extension answers "Ext:<name it received>", which shows renamed aliases.
            for (const QString& key : {u"HAUPTMENUE"_s, u"FINGERAUTH"_s, u"ZQFILE_"_s})
                d->RegisterExtension(key, [this, key](const QString& name, const QStringList& params) {
                    calls.append(u"Ext:"_s + key + u'(' + name + u')');
                    lastParams = params;
                    return QString(u"Ext:"_s + name);
                });
        }
        return d;
    }

    // The send operation the packets arrive in.
    ZQDispatchOperation operation()
    {
        ZQDispatchOperation op;
        // Process stores the send state through this callback even for packets it ignores, as the
        // first test shows.
        op.SetSendState = [this](const QString& state) { sendState = state; };
        op.ResetStream = [this] { calls.append(u"ResetStream"_s); };
        // The ping flag decides whether an idle reply resets the keep-alive timer.
        op.isPing = ping;
        return op;
    }

    QString reportText()
    {
        const auto r = reports();
        // Only the newest report is returned; tests that check its text first assert how many
        // reports there are.
        return r.isEmpty() ? QString() : r.last().text;
    }

    // The object controller: its commands answer "OC:<name>".
    struct Objects final : IZQObjectCommands {
        // The fake object controller answers "OC:<command>" so routes by the FENSTER_, OBJEKT_ and
        // OBJEKTCTRL_ prefixes can be told apart from the services.
        explicit Objects(DispatcherTest& t) : test(t) {}
        QString TCPFunctions(const QString& command, const QStringList& data) override
        {
            test.calls.append(u"OC("_s + command + u')');
            test.lastParams = data;
            return u"OC:"_s + command;
        }
        void OC_ResetQueue() override { test.calls.append(u"ResetEventQueue"_s); }
        // The idle cases set hintShown to stand for numbered events still waiting behind their
        // processing hint.
        bool OC_ProcessingHintShown() override { return test.hintShown; }
        int Obj_Pro_Zeile() const override { return 1; }
        bool IsUserTyping() const override { return false; }
        void Navi_Logout_Update() override {}
        DispatcherTest& test;
    };
    // The boxes record what they were asked, in the order the server sent it.
    struct Boxes final : IZQBoxes {
        // The fake boxes store each request's fields as strings and return boxAnswer, so a test
        // sees both what was asked and what the dispatcher answers with.
        explicit Boxes(DispatcherTest& t) : test(t) {}
        QString Meldung(const ZQMeldungRequest& r) override
        {
            // The standard button is stored as a number, so a non-numeric parameter shows up as
            // "0" in the MELDUNG cases.
            test.boxes.append({u"Meldung"_s, {r.titel, r.text, r.buttons, QString::number(r.standard), r.bild}});
            return test.boxAnswer;
        }
        QString Eingabe(const ZQEingabeRequest& r) override
        {
            test.boxes.append({u"Eingabe"_s, {r.titel, r.text, r.format, r.wert, r.prompt}});
            return test.boxAnswer;
        }
        QString Auswahl(const ZQAuswahlRequest& r) override
        {
            test.boxes.append({u"Auswahl"_s, {r.titel, r.liste, r.eintrag, r.suche, r.spezial}});
            return test.boxAnswer;
        }
        // IsOpen follows boxOpen, which the idle cases use to stand for a box already on screen.
        bool IsOpen() const override { return test.boxOpen; }
        DispatcherTest& test;
    };

    // The ordered log every fake writes to; tests clear it whenever they rebuild the dispatcher
    // inside a loop.
    QStringList calls;
    QStringList lastParams;
    Objects objects{*this};
    Boxes boxService{*this};
    QList<BoxCall> boxes;
    QList<int> waits;
    // With the default answer "1" a shown MELDUNG box answers "1".
    QString boxAnswer = u"1"_s;
    QString sendState;
    // Left empty unless SetReconnect runs; the RELEASE cases preset it so that clearing it to an
    // empty id can be seen.
    std::optional<QString> reconnect;
    std::optional<SessionEnd> ended;
    bool processing = false;
    bool processingSeenByHandler = false;
    // -1 means no plain handler has run yet.
    int jumpLevelInHandler = -1;
    bool kommuniziert = false;
    bool boxOpen = false;
    bool ping = false;
    bool hintShown = false;
};

// --- Packets that are no command ------------------------------------------------------

TEST_F(DispatcherTest, PacketsWithoutLeadingFieldAreIgnoredSilently)
{
    // A packet with no separator ("OK"), an empty packet and packets whose leading field is empty
    // all carry no packet kind. Each of them must leave the result empty without calling any
    // service.
    for (const QString& packet : QStringList{u"OK"_s, QString(), S + u"FUNK"_s + S, QString(S)}) {
        calls.clear();
        // Each packet gets a new dispatcher, so no state left by the previous packet can hide a
        // call.
        auto owner = makeDispatcher();
        auto& d = *owner;
        const ZQDispatchResult r = d.Process(packet, operation());
        EXPECT_FALSE(r.sendAnswer) << packet.toStdString();
        EXPECT_FALSE(r.idleReply) << packet.toStdString();
        EXPECT_TRUE(r.Funktion.isEmpty()) << packet.toStdString();
        EXPECT_TRUE(calls.isEmpty()) << packet.toStdString() << calls.join(u',').toStdString();
        // The send state is set before the packet kind is judged, so even ignored packets leave
        // "SendV_process".
        EXPECT_EQ(sendState, u"SendV_process"_s);
    }
    // Ignored packets produce no report at all, unlike the unknown kind below.
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(DispatcherTest, UnknownPacketKindIsReportedAndUnanswered)
{
    auto owner = makeDispatcher();
    auto& d = *owner;
    // Splitting HALLO{02}WELT{02} gives two entries; the expected report says Count: 2, so the
    // empty field after the final separator is not listed.
    const QString packet = u"HALLO"_s + S + u"WELT"_s + S;
    const ZQDispatchResult r = d.Process(packet);
    EXPECT_FALSE(r.sendAnswer);
    EXPECT_FALSE(r.sessionEnded);
    EXPECT_FALSE(r.idleReply);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();
    ASSERT_EQ(reports().size(), 1);
    const QString text = reportText();
    // With the test environment set in SetUp, the report opens with the fixed German explanation,
    // its lines joined by appinfo::LineMarker, followed by the list of fields.
    EXPECT_TRUE(text.startsWith(u"Client hat einen unbekannten TCP-Befehl erhalten."_s + appinfo::LineMarker +
                                u"Meist liegt es daran, dass der TCP-Befehl nicht richtig aufgelöst werden kann."_s +
                                appinfo::LineMarker +
                                u"Bitte prüfen, ob irgend eine Elementangabe mit $01$, $02$, $03$ gemacht wurde!"_s +
                                appinfo::LineMarker + u"Array-Inhalt von 'cmd_list[]' (Count: 2)"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"cmd_list[0] = HALLO"_s)) << text.toStdString();
    // The raw packet is dumped after "TCP-Daten:", with each {02} shown as <$2$>.
    EXPECT_TRUE(text.contains(appinfo::LineMarker + u"TCP-Daten:"_s + appinfo::LineMarker +
                              u"tcp_data = HALLO<$2$>WELT<$2$>"_s))
        << text.toStdString();
    // The report title names the dispatcher as its caller.
    EXPECT_TRUE(reports().last().title.contains(dispatch::Caller));
}

// --- Idle replies ---------------------------------------------------------------------

struct IdleCase {
    // One idle-reply situation: the packet kind ("Ign" or "*"), the states that may own the status
    // addition, and whether the addition is expected to be cleared.
    const char* label;
    QString kind;
    bool processing;
    bool boxOpen;
    bool kommuniziert;
    bool statusAction;
    bool ending;
    bool ping;
    bool zusatzCleared;
    // The event queue holds numbered events and the addition is its processing hint.
    bool hintShown;
};

// Prints only the label, so gtest output names the case instead of dumping the raw fields.
void PrintTo(const IdleCase& c, std::ostream* os)
{
    *os << c.label;
}

class IdleReplyTest : public DispatcherTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleReplyTest, ClearsTheStatusAdditionOnlyWhenNothingElseOwnsIt)
{
    const IdleCase& c = GetParam();
    // Each flag the dispatcher consults is set from the case before Process runs.
    processing = c.processing;
    boxOpen = c.boxOpen;
    kommuniziert = c.kommuniziert;
    ping = c.ping;
    hintShown = c.hintShown;
    // An action with a callback on the status counts as the status being owned, which keeps the
    // addition.
    if (c.statusAction)
        ZQMain_SetStatus(u"Lade"_s, u"Abbrechen"_s, [] {});
    else
        ZQMain_SetStatus(u"Lade"_s);
    // The addition "50 %" is what the case checks, either kept or reset to "*".
    ZQMain_SetStatusZusatz(u"50 %"_s);
    // FEnding is set only around Process and cleared right after, so the ending state cannot reach
    // the assertions or the next case.
    FEnding = c.ending;

    auto owner = makeDispatcher();
    auto& d = *owner;
    calls.clear();
    const ZQDispatchResult r = d.Process(c.kind + S + u"egal"_s + S, operation());
    FEnding = false;

    EXPECT_TRUE(r.idleReply);
    EXPECT_FALSE(r.sendAnswer);
    // Every idle reply waits once for 100 milliseconds, whatever else is going on.
    EXPECT_EQ(waits, QList<int>{100});
    EXPECT_EQ(ZQMain_GetStatus().zusatz, c.zusatzCleared ? u"*"_s : u"50 %"_s);
    // The stream is reset first, the keep-alive reset is skipped for a ping, and a resize is
    // always sent again; the order is part of the check.
    QStringList expected{u"ResetStream"_s};
    if (!c.ping)
        expected << u"ResetKeepAlive"_s;
    expected << u"SendResizeAgain"_s;
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(reports().isEmpty());
}

// The table shows that "Ign" clears the addition even while a command or a box is active, which
// "*" does not. It also shows that "*" clears it while events wait behind their hint, which "Ign"
// does not. Both keep it while another operation communicates, while the status has an action and
// while the session is ending. A ping still clears it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleReplyTest,
    ::testing::Values(
        // label, kind, processing, box, kommuniziert, action, ending, ping, cleared, hint
        IdleCase{"Ign", u"Ign"_s, false, false, false, false, false, false, true, false},
        IdleCase{"IgnWhileCommandAndBox", u"Ign"_s, true, true, false, false, false, false, true, false},
        IdleCase{"Star", u"*"_s, false, false, false, false, false, false, true, false},
        IdleCase{"StarWhileCommand", u"*"_s, true, false, false, false, false, false, false, false},
        IdleCase{"StarWhileBox", u"*"_s, false, true, false, false, false, false, false, false},
        IdleCase{"IgnWhileOtherOperation", u"Ign"_s, false, false, true, false, false, false, false, false},
        IdleCase{"IgnWithStatusAction", u"Ign"_s, false, false, false, true, false, false, false, false},
        IdleCase{"IgnWhileEnding", u"Ign"_s, false, false, false, false, true, false, false, false},
        IdleCase{"PingKeepsItsTimer", u"Ign"_s, false, false, false, false, false, true, true, false},
        // A burst of clicks still waits behind its hint: "Ign" leaves it.
        IdleCase{"IgnWhileEventsWait", u"Ign"_s, false, false, false, false, false, false, false, true},
        IdleCase{"StarWhileEventsWait", u"*"_s, false, false, false, false, false, false, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Parameters -----------------------------------------------------------------------

struct ParamCase {
    // A raw packet and the list the Get_Settings handler is expected to receive from it.
    const char* label;
    QString packet;
    QStringList params;
};

void PrintTo(const ParamCase& c, std::ostream* os)
{
    *os << c.label;
}

class ParameterListTest : public DispatcherTest, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(ParameterListTest, HandlerSeesTheDecodedList)
{
    auto owner = makeDispatcher();
    auto& d = *owner;
    const ZQDispatchResult r = d.Process(GetParam().packet);
    // `calls` also holds the processing marks, so filtering checks that the handler ran exactly
    // once.
    EXPECT_EQ(calls.filter(u"Get_Settings"_s), QStringList{u"Get_Settings"_s});
    EXPECT_EQ(lastParams, GetParam().params);
    EXPECT_TRUE(r.sendAnswer);
    EXPECT_TRUE(reports().isEmpty());
}

// An empty or absent block still gives the handler one empty parameter. The compressed block is
// inflated and then split like a plain block, and a block without {03} is split at "|". No
// separator at the end of the block yields an extra empty entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterListTest,
    ::testing::Values(
        ParamCase{"Plain", funk(u"GET_SETTINGS"_s, {u"A"_s, u"B"_s}), {u"A"_s, u"B"_s}},
        ParamCase{"EmptyBlock", u"FUNK"_s + S + u"GET_SETTINGS"_s + S + S, {QString()}},
        ParamCase{"NoBlock", u"FUNK"_s + S + u"GET_SETTINGS"_s + S, {QString()}},
        // An unescaped {02} inside the parameters: the block is not taken at all.
        ParamCase{"FourFields", u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"A"_s + P + S + u"B"_s + P + S, {QString()}},
        ParamCase{"Compressed",
                  u"FUNK"_s + S + u"GET_SETTINGS"_s + S + compressed(u"LOCAL_TIME"_s + P + u"x"_s + P) + S,
                  {u"LOCAL_TIME"_s, u"x"_s}},
        ParamCase{"OtherSeparator", u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"A|B|"_s + S, {u"A"_s, u"B"_s}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DispatcherTest, UndecodableBlockKeepsTheErrorAnswerAndIsReported)
{
    auto owner = makeDispatcher();
    auto& d = *owner;
    // "*ZQCOMP*" with nothing after it cannot be inflated, so decoding fails before any handler is
    // chosen.
    const ZQDispatchResult r = d.Process(u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"*ZQCOMP*"_s + S);
    EXPECT_TRUE(r.sendAnswer);
    // The answer preset to dispatch::Fehler before dispatching is the one sent back; the report
    // names the function.
    EXPECT_EQ(r.Funktion_Antwort, dispatch::Fehler);
    EXPECT_TRUE(calls.filter(u"Get_Settings"_s).isEmpty());
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(reportText().contains(u"Funktion: GET_SETTINGS"_s + appinfo::LineMarker)) << reportText().toStdString();
    // The processing mark is cleared even though decoding failed.
    EXPECT_FALSE(processing);
}

TEST(DispatcherParam, MissingParameterRaisesTheFixedError)
{
    // An existing but empty entry is a valid parameter; only an index outside 0..size-1 throws.
    const QStringList list{u"a"_s, QString()};
    EXPECT_EQ(ZQParam(list, 0), u"a"_s);
    EXPECT_EQ(ZQParam(list, 1), QString());
    // For 2, -1 and 100 on a two-entry list, ZQParam throws EZQParameterFehlt with its fixed
    // German message.
    for (int index : {2, -1, 100}) {
        try {
            ZQParam(list, index);
            ADD_FAILURE() << "no exception for " << index;
        } catch (const EZQParameterFehlt& e) {
            EXPECT_EQ(e.message(), u"Parameter nicht vorhanden"_s);
            EXPECT_EQ(e.className(), u"EZQParameterFehlt"_s);
        }
    }
}

// --- Routing --------------------------------------------------------------------------

struct RouteCase {
    // The command name to send, the single recorded call expected (empty for none) and the answer
    // expected.
    QString name;
    QString call;   // the recorded call
    QString answer; // the answer sent
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name.toStdString();
}

class RoutingTest : public DispatcherTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RoutingTest, NameReachesItsHandler)
{
    const RouteCase& c = GetParam();
    auto owner = makeDispatcher();
    auto& d = *owner;
    const ZQDispatchResult r = d.Process(funk(c.name, {u"p0"_s, u"p1"_s}));
    EXPECT_TRUE(r.sendAnswer);
    EXPECT_EQ(r.Funktion_Antwort, c.answer);
    QStringList handlerCalls = calls;
    // The processing marks are removed, so only the routed handler call is compared.
    handlerCalls.removeAll(u"Processing:true"_s);
    handlerCalls.removeAll(u"Processing:false"_s);
    EXPECT_EQ(handlerCalls, c.call.isEmpty() ? QStringList{} : QStringList{c.call});
    EXPECT_TRUE(reports().isEmpty()) << reportText().toStdString();
}

// Names route by exact match, by a prefix that includes its underscore (FENSTER_, OBJEKT_,
// OBJEKTCTRL_, BT_, ZQFILE_) or by an alias. The FILE_CHECK, FILE_COPY and FILE_DELETE aliases
// reach the ZQFILE_ extension under a ZQFILE_DATEI_ name. Matching is case-sensitive. A name that
// matches nothing still gets an answer, "!FEHLER_NO_RESULT!", and produces no report.
INSTANTIATE_TEST_SUITE_P(
    Table, RoutingTest,
    ::testing::Values(
        RouteCase{u"FENSTER_OEFFNEN"_s, u"OC(FENSTER_OEFFNEN)"_s, u"OC:FENSTER_OEFFNEN"_s},
        RouteCase{u"OBJEKT_SETZEN"_s, u"OC(OBJEKT_SETZEN)"_s, u"OC:OBJEKT_SETZEN"_s},
        RouteCase{u"OBJEKTCTRL_FOKUS"_s, u"OC(OBJEKTCTRL_FOKUS)"_s, u"OC:OBJEKTCTRL_FOKUS"_s},
        RouteCase{u"GET_SETTINGS"_s, u"Get_Settings"_s, u"Get_Settings:p0"_s},
        RouteCase{u"SET_SETTINGS"_s, u"Set_Settings"_s, u"Set_Settings:p0"_s},
        RouteCase{u"CLIPBOARD"_s, u"ClipBoard"_s, u"ClipBoard:p0"_s},
        RouteCase{u"PRUEF_RESOURCES"_s, u"Pruefe_Resources"_s, u"Pruefe_Resources:p0"_s},
        RouteCase{u"ORDNER_PRUEFEN"_s, u"Ordner_Pruefen"_s, u"Ordner_Pruefen:p0"_s},
        RouteCase{u"ORDNER_LOESCHEN"_s, u"Ordner_Loeschen"_s, u"Ordner_Loeschen:p0"_s},
        RouteCase{u"ORDNER_INHALT"_s, u"Ordner_Inhalt"_s, u"Ordner_Inhalt:p0"_s},
        RouteCase{u"FILE_UPLOAD"_s, u"File_Upload"_s, u"File_Upload:p0"_s},
        RouteCase{u"FILE_DOWNLOAD"_s, u"File_Download"_s, u"File_Download:p0"_s},
        RouteCase{u"FILE_CHOOSE"_s, u"File_Auswahl"_s, u"File_Auswahl:p0"_s},
        RouteCase{u"FILE_OPEN"_s, u"File_Open"_s, u"File_Open:p0"_s}, RouteCase{u"DEBUG"_s, u"Debug"_s, u"Debug:p0"_s},
        RouteCase{u"BT_SCAN"_s, u"BT(BT_SCAN)"_s, u"BT:BT_SCAN"_s},
        RouteCase{u"TESTFUNC"_s, u"Testfunktionen"_s, u"Testfunktionen:p0"_s},
        RouteCase{u"LOCATION"_s, u"Location"_s, u"Location:p0"_s},
        RouteCase{u"NOTIFICATION"_s, u"Notification"_s, u"Notification:p0"_s},
        RouteCase{u"HAUPTMENUE"_s, u"Ext:HAUPTMENUE(HAUPTMENUE)"_s, u"Ext:HAUPTMENUE"_s},
        RouteCase{u"FINGERAUTH"_s, u"Ext:FINGERAUTH(FINGERAUTH)"_s, u"Ext:FINGERAUTH"_s},
        RouteCase{u"ZQFILE_DATEI_HASH"_s, u"Ext:ZQFILE_(ZQFILE_DATEI_HASH)"_s, u"Ext:ZQFILE_DATEI_HASH"_s},
        RouteCase{u"FILE_CHECK"_s, u"Ext:ZQFILE_(ZQFILE_DATEI_PRUEFEN)"_s, u"Ext:ZQFILE_DATEI_PRUEFEN"_s},
        RouteCase{u"FILE_COPY"_s, u"Ext:ZQFILE_(ZQFILE_DATEI_KOPIEREN)"_s, u"Ext:ZQFILE_DATEI_KOPIEREN"_s},
        RouteCase{u"FILE_DELETE"_s, u"Ext:ZQFILE_(ZQFILE_DATEI_LOESCHEN)"_s, u"Ext:ZQFILE_DATEI_LOESCHEN"_s},
        // Prefixes need their underscore; exact names match only exactly.
        RouteCase{u"FENSTER"_s, QString(), u"!FEHLER_NO_RESULT!"_s},
        RouteCase{u"OBJEKTX_SETZEN"_s, QString(), u"!FEHLER_NO_RESULT!"_s},
        RouteCase{u"BT"_s, QString(), u"!FEHLER_NO_RESULT!"_s},
        RouteCase{u"GET_SETTINGSX"_s, QString(), u"!FEHLER_NO_RESULT!"_s},
        RouteCase{u"HAUPTMENUE_X"_s, QString(), u"!FEHLER_NO_RESULT!"_s},
        RouteCase{u"get_settings"_s, QString(), u"!FEHLER_NO_RESULT!"_s},
        RouteCase{u"UNBEKANNT"_s, QString(), u"!FEHLER_NO_RESULT!"_s}),
    [](const auto& info) { return info.param.name.toStdString(); });

TEST_F(DispatcherTest, AliasReachesTheFileExtensionWithRenamedNameAndParameters)
{
    auto owner = makeDispatcher();
    auto& d = *owner;
    const ZQDispatchResult r = d.Process(funk(u"FILE_CHECK"_s, {u"/tmp/x.txt"_s, u"NV_OK"_s}));
    // After an alias the result carries the renamed function name, while the parameters pass
    // unchanged.
    EXPECT_EQ(r.Funktion, u"ZQFILE_DATEI_PRUEFEN"_s);
    EXPECT_EQ(lastParams, (QStringList{u"/tmp/x.txt"_s, u"NV_OK"_s}));
    EXPECT_TRUE(r.sendAnswer);
}

TEST_F(DispatcherTest, UnregisteredExtensionsGiveNoResult)
{
    // Without registered extensions their names and aliases answer dispatch::FehlerNoResult
    // instead of failing.
    auto owner = makeDispatcher(false);
    auto& d = *owner;
    for (const QString& name : {u"HAUPTMENUE"_s, u"FINGERAUTH"_s, u"ZQFILE_DATEI_HASH"_s, u"FILE_CHECK"_s}) {
        const ZQDispatchResult r = d.Process(funk(name, {u"a"_s}));
        EXPECT_EQ(r.Funktion_Antwort, dispatch::FehlerNoResult) << name.toStdString();
        EXPECT_TRUE(r.sendAnswer) << name.toStdString();
    }
}

TEST_F(DispatcherTest, OnlyTheTableExtensionKeysCanBeRegistered)
{
    // A dispatcher built without services still accepts extension registrations.
    CZQCommandDispatcher d;
    auto h = [](const QString&, const QStringList&) { return u"x"_s; };
    EXPECT_TRUE(d.RegisterExtension(u"HAUPTMENUE"_s, h));
    EXPECT_TRUE(d.RegisterExtension(u"FINGERAUTH"_s, h));
    EXPECT_TRUE(d.RegisterExtension(u"ZQFILE_"_s, h));
    // Only the three keys of the extension table can be registered. A full name that the ZQFILE_
    // prefix would match, a service name, an empty key and a lowercase key are rejected, and
    // Extension() returns an empty function for them.
    for (const QString& key : {u"ZQFILE_DATEI_HASH"_s, u"GET_SETTINGS"_s, QString(), u"hauptmenue"_s}) {
        EXPECT_FALSE(d.RegisterExtension(key, h)) << key.toStdString();
        EXPECT_FALSE(bool(d.Extension(key))) << key.toStdString();
    }
}

TEST_F(DispatcherTest, FileFunctionsAnswerThroughTheFileExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path inside a fresh temporary directory that was never created, so the check runs on a
    // file known not to exist.
    const QString missing = dir.path() + u"/fehlt.txt"_s;
    CZQCommandDispatcher d(services());
    // Registers the real file functions instead of a recording extension.
    ZQDispatch_RegisterFileFunctions(d);
    const ZQDispatchResult r = d.Process(funk(u"FILE_CHECK"_s, {missing, QString()}));
    // Calling the file function directly with the renamed name must give exactly the answer the
    // dispatcher sent, so the dispatcher passes it through unchanged.
    const QString direct = ZQFile_ServerFunktion(u"ZQFILE_DATEI_PRUEFEN"_s, {missing, QString()});
    EXPECT_FALSE(direct.isEmpty());
    EXPECT_EQ(r.Funktion_Antwort, direct);
}

// --- Answers of failing handlers ------------------------------------------------------

struct FailCase {
    QString name;
    QString answer;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name.toStdString();
}

class FailingHandlerTest : public DispatcherTest, public ::testing::WithParamInterface<FailCase> {};

// A handler answering the preset error keeps it, unless its row belongs to the ordered
// rows: those fall through to the extension chain, which knows none of their names.
TEST_P(FailingHandlerTest, PresetErrorAnswer)
{
    const FailCase& c = GetParam();
    ZQDispatchServices s = services();
    // The same failing handler is assigned to six services through one chained assignment.
    const ZQDispatchServices::Handler fails = [](const QStringList&) { return dispatch::Fehler; };
    s.Get_Settings = s.Ordner_Pruefen = s.Debug = s.Testfunktionen = s.Location = s.Notification = fails;
    s.BTTCPFunctions = [](const QString&, const QStringList&) { return dispatch::Fehler; };
    CZQCommandDispatcher d(s);
    bool extensionCalled = false;
    // The ZQFILE_ extension is registered but must stay untouched, because none of the names in
    // the table starts with that prefix.
    d.RegisterExtension(u"ZQFILE_"_s, [&](const QString&, const QStringList&) {
        extensionCalled = true;
        return u"x"_s;
    });
    const ZQDispatchResult r = d.Process(funk(c.name, {u"a"_s}));
    EXPECT_EQ(r.Funktion_Antwort, c.answer);
    EXPECT_TRUE(r.sendAnswer);
    EXPECT_FALSE(extensionCalled);
}

// GET_SETTINGS, LOCATION and NOTIFICATION keep the preset "!FEHLER!". ORDNER_PRUEFEN, DEBUG,
// BT_SCAN and TESTFUNC belong to the ordered rows, fall through to the extensions and end as
// "!FEHLER_NO_RESULT!".
INSTANTIATE_TEST_SUITE_P(Table, FailingHandlerTest,
                         ::testing::Values(FailCase{u"GET_SETTINGS"_s, u"!FEHLER!"_s},
                                           FailCase{u"ORDNER_PRUEFEN"_s, u"!FEHLER_NO_RESULT!"_s},
                                           FailCase{u"DEBUG"_s, u"!FEHLER_NO_RESULT!"_s},
                                           FailCase{u"BT_SCAN"_s, u"!FEHLER_NO_RESULT!"_s},
                                           FailCase{u"TESTFUNC"_s, u"!FEHLER_NO_RESULT!"_s},
                                           FailCase{u"LOCATION"_s, u"!FEHLER!"_s},
                                           FailCase{u"NOTIFICATION"_s, u"!FEHLER!"_s}),
                         [](const auto& info) { return info.param.name.toStdString(); });

TEST_F(DispatcherTest, MissingServicesBehaveAsNoHandler)
{
    // With no services at all, the box commands, the FENSTER_ prefix, GET_SETTINGS,
    // PRUEF_RESOURCES, LOCATION and NOTIFICATION answer "!FEHLER!", while the others answer
    // "!FEHLER_NO_RESULT!".
    CZQCommandDispatcher d; // nothing behind it
    struct {
        QString name;
        QString answer;
    } const cases[] = {
        {u"AUSWAHL"_s, u"!FEHLER!"_s},
        {u"EINGABE"_s, u"!FEHLER!"_s},
        {u"MELDUNG"_s, u"!FEHLER!"_s},
        {u"FENSTER_X"_s, u"!FEHLER!"_s},
        {u"GET_SETTINGS"_s, u"!FEHLER!"_s},
        {u"PRUEF_RESOURCES"_s, u"!FEHLER!"_s},
        {u"ORDNER_INHALT"_s, u"!FEHLER_NO_RESULT!"_s},
        {u"FILE_UPLOAD"_s, u"!FEHLER_NO_RESULT!"_s},
        {u"BT_X"_s, u"!FEHLER_NO_RESULT!"_s},
        {u"LOCATION"_s, u"!FEHLER!"_s},
        {u"NOTIFICATION"_s, u"!FEHLER!"_s},
        {u"HAUPTMENUE"_s, u"!FEHLER_NO_RESULT!"_s},
    };
    for (const auto& c : cases) {
        // Five parameters are enough for every box command, so no parameter error can hide the
        // effect of the absent service.
        const ZQDispatchResult r = d.Process(funk(c.name, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
        EXPECT_EQ(r.Funktion_Antwort, c.answer) << c.name.toStdString();
        EXPECT_TRUE(r.sendAnswer) << c.name.toStdString();
    }
    // An absent service is answered without any report.
    EXPECT_TRUE(reports().isEmpty()) << reportText().toStdString();
}

TEST_F(DispatcherTest, EmptyAnswerBecomesNoResult)
{
    ZQDispatchServices s = services();
    // A handler that returns an empty string is answered with dispatch::FehlerNoResult, so an
    // empty answer is never sent.
    s.Get_Settings = [](const QStringList&) { return QString(); };
    CZQCommandDispatcher d(s);
    const ZQDispatchResult r = d.Process(funk(u"GET_SETTINGS"_s, {u"a"_s}));
    EXPECT_EQ(r.Funktion_Antwort, dispatch::FehlerNoResult);
    EXPECT_TRUE(r.sendAnswer);
}

TEST_F(DispatcherTest, ThrowingHandlerIsReportedAndKeepsThePresetAnswer)
{
    ZQDispatchServices s = services();
    // Index 3 on a one-entry list throws EZQParameterFehlt from inside the handler.
    s.Set_Settings = [](const QStringList& params) { return ZQParam(params, 3); };
    CZQCommandDispatcher d(s);
    const QString packet = funk(u"SET_SETTINGS"_s, {u"LOGIN"_s});
    const ZQDispatchResult r = d.Process(packet);
    EXPECT_EQ(r.Funktion_Antwort, dispatch::Fehler);
    EXPECT_TRUE(r.sendAnswer);
    ASSERT_EQ(reports().size(), 1);
    const QString text = reportText();
    // The report names the exception class and function, then the message, then the field list.
    // Count: 3 counts FUNK, SET_SETTINGS and the block, again without the empty field after the
    // last separator.
    EXPECT_TRUE(text.startsWith(u"Exception (Class: EZQParameterFehlt): Funktion: SET_SETTINGS"_s +
                                appinfo::LineMarker + u"Parameter nicht vorhanden"_s + appinfo::LineMarker +
                                appinfo::LineMarker + u"Array-Inhalt von 'cmd_list[]' (Count: 3)"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"TCP-Daten:"_s + appinfo::LineMarker + u"tcp_data = FUNK<$2$>SET_SETTINGS"_s))
        << text.toStdString();
    EXPECT_TRUE(reports().last().title.contains(dispatch::Caller));
}

// --- Secrets ----------------------------------------------------------------------------

QString crashFileText(const QString& path)
{
    // A crash file that cannot be opened yields an empty text, which then fails the "*****" check.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first two bytes are dropped and the rest is read as UTF-16 in host byte order; an odd
    // trailing byte is ignored by the division.
    const QByteArray raw = file.readAll().mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
}

TEST_F(DispatcherTest, EverySecretSettingReachesItsHandlerAndMarksTheAnswer)
{
    // Every row of the secret-settings table is sent with its setting as the first parameter. Its
    // command decides which recording service has to appear in `calls`.
    for (const logmask::SecretSetting& row : logmask::SecretSettings()) {
        const QString command = row.command.toString();
        const QString label = command + u' ' + row.setting.toString();
        calls.clear();
        auto owner = makeDispatcher();
        const ZQDispatchResult r = owner->Process(funk(command, {row.setting.toString(), u"a"_s, u"b"_s, u"c"_s}));
        // The handler's tag is the row's command in the recording services.
        EXPECT_TRUE(calls.contains(command == u"GET_SETTINGS"_s ? u"Get_Settings"_s : u"Set_Settings"_s))
            << label.toStdString() << ": " << calls.join(u',').toStdString();
        // The result marks the answer with the kind of secret its row names, so later logging can
        // mask it.
        EXPECT_EQ(r.answerSecret, row.answer) << label.toStdString();
    }
    auto owner = makeDispatcher();
    // A setting outside the table leaves the answer unmarked.
    const ZQDispatchResult plain = owner->Process(funk(u"GET_SETTINGS"_s, {u"LOCAL_TIME"_s}));
    EXPECT_EQ(plain.answerSecret, logmask::AnswerSecret::None);
}

TEST_F(DispatcherTest, ReportsAndLogsDumpPacketsWithoutTheirSecrets)
{
    // The recording log collects every debug line written while the cases run.
    RecordingLog log;
    ZQDebug_Register(&log);
    struct Case {
        const char* title;
        QString packet;
        QString secret;
        QString shownDump;
    };
    const QList<Case> cases{
        // A handler that fails: the dump of step 8.
        {"failing_handler", funk(u"SET_SETTINGS"_s, {u"TCP_RECONNECT"_s, u"AKTIV"_s, QString(), u"SEC-4711"_s}),
         u"SEC-4711"_s, u"tcp_data = FUNK<$2$>SET_SETTINGS<$2$>TCP_RECONNECT<$3$>AKTIV<$3$><$3$>*****<$3$><$2$>"_s},
        // An unknown packet kind: the dump of step 4.
        {"unknown_kind", u"REPEAT"_s + S + funk(u"SET_SETTINGS"_s, {u"DB_SYSTEM"_s, u"PW"_s, u"hunter2"_s}),
         u"hunter2"_s, u"tcp_data = REPEAT<$2$>FUNK<$2$>SET_SETTINGS<$2$>DB_SYSTEM<$3$>PW<$3$>*****<$3$><$2$>"_s},
    };
    ZQDispatchServices s = services();
    // ZQParam index 9 throws for both packets, so the failing-handler case produces a report; the
    // unknown-kind case is reported before any handler runs.
    s.Set_Settings = [](const QStringList& params) { return ZQParam(params, 9); };
    for (const Case& c : cases) {
        CZQCommandDispatcher d(s);
        d.Process(c.packet);
        ASSERT_FALSE(reports().isEmpty()) << c.title;
        const QString text = reportText();
        EXPECT_FALSE(text.contains(c.secret)) << c.title << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.shownDump)) << c.title << ": " << text.toStdString();
        // The field list before "TCP-Daten:" must contain the mask as well, not only the raw dump.
        EXPECT_TRUE(text.left(text.indexOf(u"TCP-Daten:"_s)).contains(logmask::Mask))
            << c.title << ": the command list is masked too";
        const QStringList files = crashFiles();
        ASSERT_FALSE(files.isEmpty()) << c.title;
        // The newest crash file in the error directory must hold the same masked dump.
        const QString report = crashFileText(FErrorDir.path() + u'/' + files.last());
        EXPECT_TRUE(report.contains(u"*****"_s)) << c.title;
        EXPECT_FALSE(report.contains(c.secret)) << c.title;
    }
    // The log is unregistered before its lines are read, so the check covers exactly what the
    // cases wrote.
    ZQDebug_Register(nullptr);
    const QStringList lines = log.lines();
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        for (const Case& c : cases)
            EXPECT_FALSE(line.contains(c.secret)) << line.toStdString();
}

TEST_F(DispatcherTest, ProcessingMarkAndJumpHistorySpanTheHandlerOnly)
{
    // The jump-history level is taken before Process, since other code may already have pushed
    // entries.
    const int before = ZQJumpH_Level();
    auto owner = makeDispatcher();
    auto& d = *owner;
    d.Process(funk(u"GET_SETTINGS"_s, {u"a"_s}));
    EXPECT_TRUE(processingSeenByHandler);
    // Inside the handler the processing flag is set and the jump history is one level deeper. Both
    // are undone once Process returns.
    EXPECT_EQ(jumpLevelInHandler, before + 1);
    EXPECT_EQ(ZQJumpH_Level(), before);
    EXPECT_EQ(calls, (QStringList{u"Processing:true"_s, u"Get_Settings"_s, u"Processing:false"_s}));
    // The thread dump still lists the dispatcher's entry for the function after the level was
    // popped.
    EXPECT_TRUE(ZQJumpH_DumpThread(QString(), false, true)
                    .contains(u"CTCP_vantor_SendeVorgang.tcp_process|Func|GET_SETTINGS"_s));

    // Also when the handler fails.
    calls.clear();
    ZQDispatchServices s = services();
    // This handler throws without recording anything, so only the two processing marks remain in
    // `calls`.
    s.Debug = [](const QStringList&) -> QString { throw EZQException(u"kaputt"_s); };
    CZQCommandDispatcher failing(s);
    failing.Process(funk(u"DEBUG"_s, {u"START"_s}));
    EXPECT_EQ(calls, (QStringList{u"Processing:true"_s, u"Processing:false"_s}));
    EXPECT_FALSE(processing);
    EXPECT_EQ(ZQJumpH_Level(), before);
}

TEST_F(DispatcherTest, AbortPassesWithoutReportAfterClearingTheMark)
{
    ZQDispatchServices s = services();
    // EZQAbort passes through Process unreported; the mark and the jump level are restored before
    // it leaves.
    s.Debug = [](const QStringList&) -> QString { throw EZQAbort(); };
    CZQCommandDispatcher d(s);
    const int before = ZQJumpH_Level();
    EXPECT_THROW(d.Process(funk(u"DEBUG"_s, {u"START"_s})), EZQAbort);
    EXPECT_FALSE(processing);
    EXPECT_EQ(ZQJumpH_Level(), before);
    EXPECT_TRUE(reports().isEmpty());
}

// --- Boxes ----------------------------------------------------------------------------

struct MeldungCase {
    // Parameters for MELDUNG, the answer expected, and the box fields expected; an empty list
    // means no box may appear.
    const char* label;
    QStringList params;
    QString answer;
    QStringList boxArgs; // empty: no box
};

void PrintTo(const MeldungCase& c, std::ostream* os)
{
    *os << c.label;
}

class MeldungTest : public DispatcherTest, public ::testing::WithParamInterface<MeldungCase> {};

TEST_P(MeldungTest, ParameterCountDecidesTheBox)
{
    const MeldungCase& c = GetParam();
    auto owner = makeDispatcher();
    auto& d = *owner;
    // Fewer than four parameters answer "!FEHLER!" without a box or a report. Four fill title,
    // text, buttons and standard with an empty image, a non-numeric standard becomes 0, a fifth
    // becomes the image and any further ones are ignored.
    const ZQDispatchResult r = d.Process(funk(u"MELDUNG"_s, c.params));
    EXPECT_EQ(r.Funktion_Antwort, c.answer);
    EXPECT_TRUE(r.sendAnswer);
    // An empty boxArgs marks a case in which no box may be shown at all.
    if (c.boxArgs.isEmpty()) {
        EXPECT_TRUE(boxes.isEmpty());
    } else {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().kind, u"Meldung"_s);
        EXPECT_EQ(boxes.first().args, c.boxArgs);
    }
    // The resets come first whatever the parameters.
    EXPECT_EQ(calls.mid(1, 2), (QStringList{u"ResetEventQueue"_s, u"ResetKeepAlive"_s}));
    EXPECT_TRUE(reports().isEmpty()) << reportText().toStdString();
}

// The cases step through two to six parameters plus one with a non-numeric standard button.
INSTANTIATE_TEST_SUITE_P(Cases, MeldungTest,
                         ::testing::Values(MeldungCase{"TwoParameters", {u"Titel"_s, u"Text"_s}, u"!FEHLER!"_s, {}},
                                           MeldungCase{
                                               "ThreeParameters", {u"Titel"_s, u"Text"_s, u"JN"_s}, u"!FEHLER!"_s, {}},
                                           MeldungCase{"Four",
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"2"_s},
                                                       u"1"_s,
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"2"_s, QString()}},
                                           MeldungCase{"FourNotANumber",
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"zwei"_s},
                                                       u"1"_s,
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"0"_s, QString()}},
                                           MeldungCase{"Five",
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"1"_s, u"WARNUNG"_s},
                                                       u"1"_s,
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"1"_s, u"WARNUNG"_s}},
                                           MeldungCase{"Six",
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"1"_s, u"INFO"_s, u"mehr"_s},
                                                       u"1"_s,
                                                       {u"Titel"_s, u"Text"_s, u"JN"_s, u"1"_s, u"INFO"_s}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DispatcherTest, TheInputAndSelectionBoxesGetFiveParametersInTheirOrderAfterTheEventsWereDropped)
{
    // Five distinct values show that each parameter lands in its own field in order.
    const QStringList params{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    for (const QString& command : {u"EINGABE"_s, u"AUSWAHL"_s}) {
        SCOPED_TRACE(command.toStdString());
        boxes.clear();
        calls.clear();
        auto owner = makeDispatcher();
        auto& d = *owner;
        boxAnswer = u"Wert"_s;
        const ZQDispatchResult r = d.Process(funk(command, params));
        EXPECT_EQ(r.Funktion_Antwort, u"Wert"_s);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().kind, command == u"EINGABE"_s ? u"Eingabe"_s : u"Auswahl"_s);
        EXPECT_EQ(boxes.first().args, params);
        // The event queue and the keep-alive timer are reset inside the processing mark, before
        // the box is shown.
        EXPECT_EQ(calls, (QStringList{u"Processing:true"_s, u"ResetEventQueue"_s, u"ResetKeepAlive"_s,
                                      u"Processing:false"_s}));
    }
}

TEST_F(DispatcherTest, EmptyInputIsAnsweredAsLeer)
{
    // A box that returns an empty string has it sent as "<LEER>".
    boxAnswer = QString();
    auto owner = makeDispatcher();
    auto& d = *owner;
    EXPECT_EQ(d.Process(funk(u"EINGABE"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})).Funktion_Antwort, u"<LEER>"_s);
}

TEST_F(DispatcherTest, BoxWithTooFewParametersIsReportedAndNotShown)
{
    auto owner = makeDispatcher();
    auto& d = *owner;
    // With two parameters EINGABE raises the parameter error, which keeps "!FEHLER!", shows no box
    // and is reported.
    const ZQDispatchResult r = d.Process(funk(u"EINGABE"_s, {u"a"_s, u"b"_s}));
    EXPECT_EQ(r.Funktion_Antwort, dispatch::Fehler);
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(reportText().contains(u"Funktion: EINGABE"_s + appinfo::LineMarker + u"Parameter nicht vorhanden"_s))
        << reportText().toStdString();
}

// --- Status and release ---------------------------------------------------------------

TEST_F(DispatcherTest, StatusShowsTheTextAndReadsAgain)
{
    auto owner = makeDispatcher();
    auto& d = *owner;
    // STATUS sends no answer. It asks for the next packet to be read and answers with the
    // read-again marker wrapped in 0x0001.
    const ZQDispatchResult r = d.Process(funk(u"STATUS"_s, {u"Daten werden geladen"_s}));
    EXPECT_TRUE(r.readAgain);
    EXPECT_FALSE(r.sendAnswer);
    EXPECT_EQ(r.Funktion_Antwort, QChar(0x0001) + u"*READ_TCP_AGAIN*"_s + QChar(0x0001));
    // The status gets the first parameter as text and neither an action text nor a callback.
    const RECM_StatusData status = ZQMain_GetStatus();
    EXPECT_EQ(status.text, u"Daten werden geladen"_s);
    EXPECT_TRUE(status.action_text.isEmpty());
    EXPECT_FALSE(bool(status.action_cb));
    // The keep-alive timer is reset once, while waiting events are kept.
    EXPECT_EQ(calls.filter(u"ResetKeepAlive"_s).size(), 1);
    EXPECT_TRUE(calls.filter(u"ResetEventQueue"_s).isEmpty());
}

struct ReleaseCase {
    // A release command with its parameters, and the title, text and restart flag expected at the
    // session-end hook.
    const char* label;
    QString name;
    QStringList params;
    QString titel;
    QString text;
    bool restart;
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.label;
}

class ReleaseTest : public DispatcherTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseTest, EndsTheSessionWithoutAnswer)
{
    const ReleaseCase& c = GetParam();
    // A preset value shows that release clears the reconnect id to an empty string.
    reconnect = u"not touched"_s;
    auto owner = makeDispatcher();
    auto& d = *owner;
    const ZQDispatchResult r = d.Process(funk(c.name, c.params));
    EXPECT_TRUE(r.sessionEnded);
    EXPECT_FALSE(r.sendAnswer);
    EXPECT_FALSE(r.readAgain);
    // RELEASE_KILL and MELDUNG_RELEASE are reported under the function name "RELEASE" as well.
    EXPECT_EQ(r.Funktion, u"RELEASE"_s);
    ASSERT_TRUE(reconnect.has_value());
    EXPECT_EQ(*reconnect, QString());
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->titel, c.titel);
    EXPECT_EQ(ended->text, c.text);
    EXPECT_EQ(ended->restart, c.restart);
    EXPECT_FALSE(processing);
    EXPECT_TRUE(reports().isEmpty()) << reportText().toStdString();
}

// RELEASE_KILL never restarts. For RELEASE and MELDUNG_RELEASE a third parameter "1" prevents the
// restart, while "0" or no third parameter restarts. Missing title or text parameters arrive as
// empty strings.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseTest,
    ::testing::Values(
        ReleaseCase{"Kill", u"RELEASE_KILL"_s, {u"Ende"_s, u"Tschüss"_s}, u"Ende"_s, u"Tschüss"_s, false},
        ReleaseCase{"KillWithFlagZero", u"RELEASE_KILL"_s, {u"E"_s, u"T"_s, u"0"_s}, u"E"_s, u"T"_s, false},
        ReleaseCase{"ReleaseFlagOne", u"RELEASE"_s, {u"E"_s, u"T"_s, u"1"_s}, u"E"_s, u"T"_s, false},
        ReleaseCase{"ReleaseFlagZero", u"RELEASE"_s, {u"E"_s, u"T"_s, u"0"_s}, u"E"_s, u"T"_s, true},
        ReleaseCase{"ReleasePlain", u"RELEASE"_s, {u"E"_s, u"T"_s}, u"E"_s, u"T"_s, true},
        ReleaseCase{"ReleaseNoParameters", u"RELEASE"_s, {}, QString(), QString(), true},
        ReleaseCase{"MeldungRelease", u"MELDUNG_RELEASE"_s, {u"E"_s}, u"E"_s, QString(), true},
        ReleaseCase{"MeldungReleaseFlag", u"MELDUNG_RELEASE"_s, {u"E"_s, u"T"_s, u"1"_s}, u"E"_s, u"T"_s, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DispatcherTest, OtherCommandsLeaveTheSessionAlone)
{
    auto owner = makeDispatcher();
    auto& d = *owner;
    // Only the command name ends a session; "RELEASE" as a parameter of another command changes
    // nothing.
    const ZQDispatchResult r = d.Process(funk(u"GET_SETTINGS"_s, {u"RELEASE"_s}));
    EXPECT_FALSE(r.sessionEnded);
    EXPECT_FALSE(ended.has_value());
    EXPECT_FALSE(reconnect.has_value());
}

} // namespace

/*
 * Tests the session client's packet handling on the shell fixture. command() builds wire packets,
 * and process() runs each one through a throwaway send operation and returns the answer that
 * operation would send. The hook override records every session end. Parameterised cases check
 * which send types may pass in each line state. The fixture tests cover communication numbers, the
 * single active operation slot, secure-id resumption, session state logging, command dispatch and
 * the extension route. Session ends are recorded under a mutex because one test runs a handler on
 * a worker thread.
 */
#include "commands/sessionclient.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/language.h"
#include "protocol/wire.h"
#include "tests/support/fakeboxes.h"
#include "tests/support/settingsenv.h"
#include "tests/support/shellfixture.h"

#include <future>

using namespace Qt::Literals::StringLiterals;

namespace {

using Typ = CTCP_vantor_Send_Typ;
const QChar S = wire::FieldSep;
const QChar P = wire::ErrorSep;

// Builds the four-field frame the client parses. For example, command("STATUS", {"Bitte warten"})
// gives FUNK, S, STATUS, S, Bitte warten, S; several parameters are joined by P inside the third
// field.
QString command(const QString& name, const QStringList& params)
{
    return u"FUNK"_s + S + name + S + wire::JoinFields(params, P) + S;
}

class SessionClientTest : public ShellFixture {
protected:
    void customiseHooks(ZQShellHooks& hooks) override
    {
        // The restart flag is stored as the report's third field, which the tests read back as
        // critical.
        hooks.OnBeendeSession = [this](const QString& titel, const QString& text, bool restart) {
            // Locked because a handler may run on a worker thread, as in the std::async case
            // below, while sessionEnds() reads from the test thread.
            QMutexLocker lock(&FMutex);
            FSessionEnds.append({titel, text, restart});
        };
    }
    QList<Report> sessionEnds()
    {
        // Returns a copy taken under the lock, so callers never iterate the list while a hook
        // appends to it.
        QMutexLocker lock(&FMutex);
        return FSessionEnds;
    }
    // The answer the operation would send for a packet.
    QString process(CTCP_vantor_Client& client, const QString& packet, Typ type = Typ::tstOCDaten)
    {
        // Each call builds a fresh operation bound to the client. Its Funktion is kept so tests
        // can see the handler name the packet was routed to.
        CTCP_vantor_SendeVorgang op(client, u"x"_s, type, false);
        client.Process(op, packet);
        FLastFunktion = op.Funktion;
        return op.Funktion_Antwort;
    }

    QList<Report> FSessionEnds;
    QString FLastFunktion;
};

// One line state for TcpConnected: the three control flags plus whether the session is ending.
struct ConnectedCase {
    const char* name;
    bool connected;
    bool reconnect;
    bool reconnected;
    bool ending;
    // Expected for tstOCDaten, tstPing, tstConnect, tstReconnect, tstRelease.
    std::array<bool, 5> expected;
};

class ConnectedTest : public ::testing::TestWithParam<ConnectedCase> {};

// For each state the five send types are checked in the order of expected, and a failure message
// names the type that disagreed.
TEST_P(ConnectedTest, OrdinaryTrafficWaitsForAcceptedResumes)
{
    const ConnectedCase& c = GetParam();
    CTCP_ControlVar v;
    v.connected = c.connected;
    v.reconnect = c.reconnect;
    v.reconnected = c.reconnected;
    const Typ types[] = {Typ::tstOCDaten, Typ::tstPing, Typ::tstConnect, Typ::tstReconnect, Typ::tstRelease};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(CTCP_vantor_Client::TcpConnected(v, types[i], c.ending), c.expected[i])
            << ZQSendTypName(types[i]).toStdString();
}

// In NewLineResumePending a resume was requested but not yet accepted, so only connect, reconnect
// and release may pass. With the line down nothing passes, and while ending only release does.
INSTANTIATE_TEST_SUITE_P(
    States, ConnectedTest,
    ::testing::Values(ConnectedCase{"NoResume", true, false, false, false, {true, true, true, true, true}},
                      ConnectedCase{"NewLineResumePending", true, true, false, false, {false, false, true, true, true}},
                      ConnectedCase{"ResumeAccepted", true, true, true, false, {true, true, true, true, true}},
                      ConnectedCase{"LineDown", false, true, true, false, {false, false, false, false, false}},
                      ConnectedCase{"Ending", true, false, false, true, {false, false, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers start at 1; once MaxCommID has been handed out, the next number is 1 again, then 2.
TEST_F(SessionClientTest, CommunicationNumbersWrapAfterTheLargest)
{
    CTCP_vantor_Client client;
    EXPECT_EQ(client.GetNewCommID(), 1);
    int last = 1;
    while (last < CTCP_vantor_Client::MaxCommID)
        last = client.GetNewCommID();
    EXPECT_EQ(client.GetNewCommID(), 1);
    EXPECT_EQ(client.GetNewCommID(), 2);
}

// The slot holds one operation at a time. A second operation can neither take it nor release it,
// and only the holder's release frees it for the next.
TEST_F(SessionClientTest, OnlyTheHolderReleasesTheSlot)
{
    CTCP_vantor_Client client;
    CTCP_vantor_SendeVorgang a(client, u"a"_s, Typ::tstOCDaten, false);
    CTCP_vantor_SendeVorgang b(client, u"b"_s, Typ::tstOCDaten, false);
    EXPECT_FALSE(client.KommuniziertGerade());
    ASSERT_TRUE(client.SetActiveVorgang(&b, true));
    EXPECT_FALSE(client.SetActiveVorgang(&a, true));
    EXPECT_FALSE(client.SetActiveVorgang(&a, false));
    EXPECT_EQ(client.GetActiveVorgang(), &b);
    EXPECT_TRUE(client.KommuniziertGerade());
    EXPECT_TRUE(client.SetActiveVorgang(&b, false));
    EXPECT_FALSE(client.KommuniziertGerade());
    EXPECT_TRUE(client.SetActiveVorgang(&a, true));
    EXPECT_TRUE(client.SetActiveVorgang(&a, false));
}

// With no secure id, a disconnect is expected to end the session exactly once, with the localised
// title and text and a restart request.
TEST_F(SessionClientTest, DisconnectWithoutSecureIdEndsTheSession)
{
    CTCP_vantor_Client client;
    client.Disconnect();
    ASSERT_EQ(sessionEnds().size(), 1);
    EXPECT_EQ(sessionEnds().first().title, ZQSprache_GetText(u"DISCONNECTED"_s) + u" (OnDisc)"_s);
    EXPECT_EQ(sessionEnds().first().text, ZQSprache_GetText(u"LOGOUT_DISC"_s));
    EXPECT_TRUE(sessionEnds().first().critical); // restart requested
}

TEST_F(SessionClientTest, SecureIdSwitchesResumptionOnAndOff)
{
    CTCP_vantor_Client client;
    // AKTIV with the secure id as fourth parameter turns resumption on and stores that id.
    EXPECT_EQ(process(client, command(u"SET_SETTINGS"_s, {u"TCP_RECONNECT"_s, u"AKTIV"_s, u""_s, u"SEC1"_s})), u"OK"_s);
    EXPECT_TRUE(client.GetTryReconnect());
    EXPECT_EQ(client.GetReconnectSecID(), u"SEC1"_s);
    // Too few parameters: the preset error answer, resumption stays.
    EXPECT_EQ(process(client, command(u"SET_SETTINGS"_s, {u"TCP_RECONNECT"_s, u"AKTIV"_s})), u"!FEHLER!"_s);
    EXPECT_EQ(client.GetReconnectSecID(), u"SEC1"_s);
    // INAKTIV needs no secure id and switches resumption off.
    EXPECT_EQ(process(client, command(u"SET_SETTINGS"_s, {u"TCP_RECONNECT"_s, u"INAKTIV"_s})), u"OK"_s);
    EXPECT_FALSE(client.GetTryReconnect());
}

TEST_F(SessionClientTest, SessionStateFollowsTheControlStateAndIsLoggedOnChange)
{
    RecordingLog log;
    ZQDebug_Register(&log);
    CTCP_vantor_Client client;
    EXPECT_EQ(client.State(), ZQSessionState::Offline);
    // Resumption allowed while no line is up: a break waiting to be resumed.
    client.SetReconnect(u"SEC"_s);
    EXPECT_EQ(client.State(), ZQSessionState::Interrupted);
    // Replacing the secure id keeps the Interrupted state, and an empty id returns the client to
    // Offline.
    client.SetReconnect(u"SEC2"_s);
    client.SetReconnect(QString());
    EXPECT_EQ(client.State(), ZQSessionState::Offline);
    ZQDebug_Register(nullptr);
    // Only state-change lines are compared, and by their endings, so any prefix the log adds does
    // not matter.
    const QStringList changes = log.lines().filter(u"Sitzungszustand: "_s);
    // Only real changes are logged: the second secure id changed nothing.
    ASSERT_EQ(changes.size(), 2) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(changes.at(0).endsWith(u"Sitzungszustand: Getrennt -> Unterbrochen"_s)) << changes.at(0).toStdString();
    EXPECT_TRUE(changes.at(1).endsWith(u"Sitzungszustand: Unterbrochen -> Getrennt"_s)) << changes.at(1).toStdString();
}

TEST_F(SessionClientTest, DispatchedAnswersAsTheOperationSeesThem)
{
    CTCP_vantor_Client client;
    struct Case {
        const char* name;
        QString packet;
        QString answer;
    };
    // A status answer asks the operation to read again. A packet that is no function call, or has
    // no separators, gets no answer. With an extra field, GET_SETTINGS is expected to report an
    // empty setting name instead of answering LOCAL_TIME.
    const Case cases[] = {
        {"Status", command(u"STATUS"_s, {u"Bitte warten"_s}), QChar(1) + u"*READ_TCP_AGAIN*"_s + QChar(1)},
        {"MessageWithTwoParameters", command(u"MELDUNG"_s, {u"T"_s, u"X"_s}), u"!FEHLER!"_s},
        {"Unknown", command(u"GIBTS_NICHT"_s, {u"1"_s}), u"!FEHLER_NO_RESULT!"_s},
        {"IdleReply", u"*"_s + S + u"0"_s + S, QString()},
        {"NoSeparator", u"OK"_s, QString()},
        {"FourFields", u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"LOCAL_TIME"_s + S + u"x"_s + S,
         u"!FEHLER!"_s + P + u"Einstellung ''"_s + u" unbekannt."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(process(client, c.packet), c.answer);
    }
    // After every packet has been handled, the processing flag is expected to be cleared again.
    EXPECT_FALSE(client.GetIsTCPFunkProcessing());
}

TEST_F(SessionClientTest, ReleaseKillEndsTheSessionWithoutAnswer)
{
    CTCP_vantor_Client client;
    // Resumption is switched on first, so the test can show that RELEASE_KILL turns it off again.
    process(client, command(u"SET_SETTINGS"_s, {u"TCP_RECONNECT"_s, u"AKTIV"_s, u""_s, u"SEC1"_s}));
    EXPECT_EQ(process(client, command(u"RELEASE_KILL"_s, {u"Ende"_s, u"Tschüss"_s})), QString());
    EXPECT_FALSE(client.GetTryReconnect());
    ASSERT_EQ(sessionEnds().size(), 1);
    EXPECT_EQ(sessionEnds().first().title, u"Ende"_s);
    EXPECT_EQ(sessionEnds().first().text, u"Tschüss"_s);
    EXPECT_FALSE(sessionEnds().first().critical); // no restart
}

TEST_F(SessionClientTest, FileCheckReachesTheFileOperationsUnderItsOwnName)
{
    CTCP_vantor_Client client;
    QString seen;
    // The handler registered for ZQFILE_ records the name it is called with and answers J, which
    // must come back unchanged.
    ASSERT_TRUE(client.RegisterExtension(u"ZQFILE_"_s, [&seen](const QString& name, const QStringList&) {
        seen = name;
        return u"J"_s;
    }));
    EXPECT_EQ(process(client, command(u"FILE_CHECK"_s, {u"/tmp/x"_s})), u"J"_s);
    EXPECT_EQ(seen, u"ZQFILE_DATEI_PRUEFEN"_s);
    EXPECT_EQ(FLastFunktion, u"ZQFILE_DATEI_PRUEFEN"_s);
}

TEST_F(SessionClientTest, DeviceAuthenticationAnswersThroughTheSessionsMessageBox)
{
    QStringList shown;
    FakeBoxes boxes;
    boxes.onMeldung = [&shown](const ZQMeldungRequest& r) {
        shown << r.titel << r.text << r.buttons;
        return u"OK"_s;
    };
    ZQSessionClientServices services;
    services.boxes = &boxes;
    CTCP_vantor_Client client(std::move(services));
    // FunctionCheck and an unknown function are answered directly, without showing any box.
    EXPECT_EQ(process(client, command(u"FINGERAUTH"_s, {u"FunctionCheck"_s, u""_s, u""_s})), u"<Error:nv_fuer_os>"_s);
    EXPECT_EQ(process(client, command(u"FINGERAUTH"_s, {u"Scan"_s})), u"Funktion 'Scan' nicht definiert!"_s);
    EXPECT_TRUE(shown.isEmpty());
    // A command's handler runs on its operation's task, never on the main thread.
    const QString answer = std::async(std::launch::async, [&] {
                               return process(client, command(u"FINGERAUTH"_s, {u"DoAuth"_s, u"Anmelden?"_s, u"C1"_s}));
                           }).get();
    EXPECT_EQ(answer, u"USE_PASSWORD"_s);
    // shown collects title, text and buttons, so the expected three entries are one box request;
    // its OK reply leads to USE_PASSWORD.
    EXPECT_EQ(shown, QStringList({u"<Error:no_success#devauth>"_s, u"<Error:nv_fuer_os>"_s, u"OK"_s}));
}

TEST_F(SessionClientTest, SessionTimeoutReachesTheKeepAliveTimer)
{
    CTCP_vantor_Client client;
    // A non-numeric timeout still answers OK. The keep-alive timer is then expected to reach its
    // timeout within 2000 ms of event pumping.
    EXPECT_EQ(process(client, command(u"SET_SETTINGS"_s, {u"ZQ_SESSION_TIMEOUT"_s, u"abc"_s})), u"OK"_s);
    pumpUntil([&] { return client.PingTimer()->ZeitBisTimeout() <= 0; }, 2000);
    EXPECT_LE(client.PingTimer()->ZeitBisTimeout(), 0);
}

} // namespace

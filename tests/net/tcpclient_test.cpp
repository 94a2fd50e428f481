/*
 * Exercises CTCP_Client from several sides: target ordering, address choice driven by settings,
 * certificate pinning and the connect sequence. Some tests make pure calls or use unreachable
 * ports, others run against a demo server process or against stalling peers. TcpClientTest gives
 * each test its own temporary environment: a work folder, a central settings folder and a
 * deployment file that ZQDeployment_Reload rereads. TearDown puts the environment variables back
 * and then reloads again. Each test writes its settings and deployment before it constructs the
 * client it checks. The connect tests inspect ConnProt, whose entries run newest first.
 */
#include "core/diagnostics/knownfolders.h"
#include "core/storage/deployment.h"
#include "core/storage/settings.h"
#include "net/tcpclient.h"
#include "tests/support/demoserverprocess.h"
#include "tests/support/shellfixture.h"
#include "tests/support/stallingpeer.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row: the remembered index, the number of targets and the expected attempt order.
struct OrderCase {
    int init;
    int targets;
    QList<int> order;
};

class TargetOrderTest : public ::testing::TestWithParam<OrderCase> {};

// The expected order starts with the remembered index, runs through indices 3 upwards, then 0 to
// 2, skipping the remembered one wherever it falls. For init 5 and 7 targets that gives 5, 3, 4,
// 6, 0, 1, 2. With a single target only the remembered index 4 comes back, and none of the fixed
// indices.
TEST_P(TargetOrderTest, RememberedNodeThenClusterNodesThenFirstConnectServers)
{
    EXPECT_EQ(CTCP_Client::TargetOrder(GetParam().init, GetParam().targets), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetOrderTest,
    ::testing::Values(OrderCase{5, 7, {5, 3, 4, 6, 0, 1, 2}}, OrderCase{3, 7, {3, 4, 5, 6, 0, 1, 2}},
                      OrderCase{6, 7, {6, 3, 4, 5, 0, 1, 2}}, OrderCase{7, 8, {7, 3, 4, 5, 6, 0, 1, 2}},
                      OrderCase{3, 8, {3, 4, 5, 6, 7, 0, 1, 2}}, OrderCase{4, 1, {4}},
                      // A first-connect server that worked is not tried twice.
                      OrderCase{0, 7, {0, 3, 4, 5, 6, 1, 2}}, OrderCase{2, 7, {2, 3, 4, 5, 6, 0, 1}}));

// Settings, deployment and work folder of a private environment.
class TcpClientTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FDir.isValid());
        knownfolders::setWorkFolder(FDir.path() + u"/work"_s);
        QDir().mkpath(FDir.path() + u"/work"_s);
        // Saved before being overwritten, so TearDown can put back exactly the values that were
        // there when the test started.
        FSavedCentral = qgetenv("PELMORA_CENTRAL_DIR");
        FSavedDeployment = qgetenv("PELMORA_DEPLOYMENT");
        qputenv("PELMORA_CENTRAL_DIR", QFile::encodeName(FDir.path() + u"/central"_s));
        // Default deployment for every test: the host with a fixed IPv4 address and two
        // serial/fingerprint pairs. One pair is written upper case with colons, the other lower
        // case without colons, and PinTest matches both forms.
        writeDeployment("[Server]\nHost=127.0.0.1\nFixedIPv4=127.0.0.1\n"
                        "[Certificates]\nSerial1=AA:BB:CC\nMD5_1=11:22:33\nSerial2=ddeeff\nMD5_2=445566\n");
    }
    void TearDown() override
    {
        knownfolders::setWorkFolder(QString());
        restore("PELMORA_CENTRAL_DIR", FSavedCentral);
        restore("PELMORA_DEPLOYMENT", FSavedDeployment);
        // Reloading after the variables are restored makes later code read the outer deployment
        // again; reloading before restoring would keep this test's temporary file.
        ZQDeployment_Reload();
        ShellFixture::TearDown();
    }

    static void restore(const char* name, const QByteArray& value)
    {
        // A null saved value is treated as an absent variable, so the variable is removed instead
        // of being set to an empty string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Truncates and writes the file, points PELMORA_DEPLOYMENT at it and reloads, so a client
    // constructed afterwards sees the new content. If the open fails, the test is marked failed
    // and the helper returns before writing anything.
    void writeDeployment(const QByteArray& content)
    {
        const QString path = FDir.path() + u"/deployment.ini"_s;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        qputenv("PELMORA_DEPLOYMENT", QFile::encodeName(path));
        ZQDeployment_Reload();
    }

    // Stores the remembered node as a local-only setting. The constructor reads it, as
    // LastClusterTest shows through ConnIndexInit, and a successful cluster move writes it back.
    void setLastCluster(const QString& value)
    {
        ASSERT_TRUE(ZQIni_Write(u"TCPClient"_s, u"vantor"_s, u"LastCluster"_s, ZQIni_LocalOnly, value));
    }

    // Private temporary folder that holds the work, central and deployment files; it is removed
    // together with the fixture.
    QTemporaryDir FDir;
    QByteArray FSavedCentral;
    QByteArray FSavedDeployment;
};

// stored is the raw LastCluster text, init the expected start index, and learned whether that text
// adds an eighth target.
struct LastClusterCase {
    QString stored;
    int init;
    bool learned;
};

class LastClusterTest : public TcpClientTest, public ::testing::WithParamInterface<LastClusterCase> {};

TEST_P(LastClusterTest, StartsAtTheRememberedNode)
{
    setLastCluster(GetParam().stored);
    CTCP_Client client(u"vantor"_s);
    EXPECT_EQ(client.ConnIndexInit(), GetParam().init);
    // A stored address;port pair is appended as index 7, so the table grows from 7 to 8 entries.
    EXPECT_EQ(client.ConnIPs().size(), GetParam().learned ? 8 : 7);
    if (GetParam().learned) {
        EXPECT_EQ(client.AddressFor(7), u"node9.example.org"_s);
        EXPECT_EQ(client.PortFor(7), 20199);
    }
}

// Index 3 is the fallback. An index past the table (9), a first-connect index (0), non-numeric
// text, an empty value, a host with invalid characters or the port 99999 all give 3. The index 5
// is kept.
INSTANTIATE_TEST_SUITE_P(Values, LastClusterTest,
                         ::testing::Values(LastClusterCase{u"9"_s, 3, false}, LastClusterCase{u"0"_s, 3, false},
                                           LastClusterCase{u"x"_s, 3, false}, LastClusterCase{u"5"_s, 5, false},
                                           LastClusterCase{QString(), 3, false},
                                           LastClusterCase{u"node9.example.org;20199"_s, 7, true},
                                           // Not a node anybody could have learned.
                                           LastClusterCase{u"bad host!;20199"_s, 3, false},
                                           LastClusterCase{u"node9.example.org;99999"_s, 3, false}));

TEST_F(TcpClientTest, DefaultPortTablesByIdentity)
{
    CTCP_Client vantor(u"vantor"_s);
    // Each identity's table follows one pattern from its base port (20120 here, 20110 for zqtcp):
    // index 0 is the base, indices 1 and 2 are base+8 and base+9, and indices 3 to 6 are base+1 to
    // base+4.
    EXPECT_EQ(vantor.ConnPorts(), (QList<int>{20120, 20128, 20129, 20121, 20122, 20123, 20124}));
    CTCP_Client zqtcp(u"zqtcp"_s);
    EXPECT_EQ(zqtcp.ConnPorts(), (QList<int>{20110, 20118, 20119, 20111, 20112, 20113, 20114}));
    // An explicit table with only three ports is refused with EZQTCP_Exception.
    EXPECT_THROW(CTCP_Client(u"vantor"_s, {1, 2, 3}), EZQTCP_Exception);
}

TEST_F(TcpClientTest, NormalModeUsesTheDefaultHostWithEachPort)
{
    CTCP_Client client(u"vantor"_s);
    client.PrepareTargets();
    EXPECT_FALSE(client.ConnZQIntern());
    // In normal mode every index uses the deployment host and only the port changes; index 4 gets
    // 20122 from the default table.
    EXPECT_EQ(client.AddressFor(4), u"127.0.0.1"_s);
    EXPECT_EQ(client.PortFor(4), 20122);
}

TEST_F(TcpClientTest, InternalModeUsesEachAddressWithTheDefaultPort)
{
    // A host that starts with InternalPrefix switches on internal mode. Index 3 then takes the
    // Internal3 address and the index 0 port 20120, not its own 20121.
    writeDeployment("[Server]\nHost=127.0.0.1\nInternalPrefix=127.\nInternal3=127.0.0.3\n");
    CTCP_Client client(u"vantor"_s);
    client.PrepareTargets();
    EXPECT_TRUE(client.ConnZQIntern());
    EXPECT_EQ(client.AddressFor(3), u"127.0.0.3"_s);
    EXPECT_EQ(client.PortFor(3), 20120);
}

TEST_F(TcpClientTest, IPv6IsGivenUpWhenTheDefaultHostHasNoIPv6Address)
{
    ASSERT_TRUE(ZQIni_Write(u"vantor"_s, u"Verbindung"_s, u"IPv6"_s, ZQIni_LocalOnly, u"J"_s));
    ASSERT_TRUE(ZQIni_Write(u"vantor"_s, u"VERWENDE_ZENTRAL_INIS"_s, u"Verbindung"_s, ZQIni_LocalOnly, u"0"_s));
    CTCP_Client client(u"vantor"_s);
    client.PrepareTargets();
    EXPECT_FALSE(client.UseIPv6());
}

TEST_F(TcpClientTest, WithoutNameResolutionLocalhostBecomesItsAddress)
{
    writeDeployment("[Server]\nHost=localhost\nFixedIPv4=127.0.0.1\n");
    ASSERT_TRUE(ZQIni_Write(u"vantor"_s, u"Verbindung"_s, u"DNS"_s, ZQIni_LocalOnly, u"N"_s));
    ASSERT_TRUE(ZQIni_Write(u"vantor"_s, u"VERWENDE_ZENTRAL_INIS"_s, u"Verbindung"_s, ZQIni_LocalOnly, u"0"_s));
    CTCP_Client client(u"vantor"_s);
    client.PrepareTargets();
    EXPECT_TRUE(client.DontUseDNS());
    // With name resolution switched off, the host localhost is replaced by the FixedIPv4 value for
    // index 0.
    EXPECT_EQ(client.AddressFor(0), u"127.0.0.1"_s);
}

struct PinCase {
    QString serial;
    QString md5;
    bool accepted;
};

class PinTest : public TcpClientTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinTest, BothValuesMustMatchOnePair)
{
    // With a deployment file its pins count, whatever the host.
    EXPECT_EQ(ZQCert_PinAccepted(GetParam().serial, GetParam().md5, u"server.example.org"_s), GetParam().accepted);
}

// With the fixture's deployment, a serial and a fingerprint are accepted only together and only
// from the same pair. Colons and letter case do not matter. An empty fingerprint or an empty pair
// is refused.
INSTANTIATE_TEST_SUITE_P(Pairs, PinTest,
                         ::testing::Values(PinCase{u"AABBCC"_s, u"112233"_s, true},
                                           PinCase{u"aa:bb:cc"_s, u"11:22:33"_s, true},
                                           PinCase{u"DD:EE:FF"_s, u"44:55:66"_s, true},
                                           // Serial of one pair, fingerprint of the other.
                                           PinCase{u"AABBCC"_s, u"445566"_s, false},
                                           PinCase{u"AABBCC"_s, QString(), false},
                                           PinCase{QString(), QString(), false}));

struct PinRuleCase {
    // Becomes the test name suffix through the name generator at the end of the instantiation.
    const char* name;
    // nullptr: no deployment file at all.
    const char* deployment;
    QString host;
    // Whether the built-in demo serial and fingerprint are accepted for host.
    bool demoPinsApply;
};

class PinRuleTest : public TcpClientTest, public ::testing::WithParamInterface<PinRuleCase> {};

TEST_P(PinRuleTest, DemoPinsOnlyWithoutADeploymentAndOnlyForThisMachine)
{
    if (GetParam().deployment) {
        writeDeployment(GetParam().deployment);
    } else {
        // Pointing the variable at a file that does not exist is how these tests produce the
        // no-deployment case.
        qputenv("PELMORA_DEPLOYMENT", QFile::encodeName(FDir.path() + u"/missing.ini"_s));
        ZQDeployment_Reload();
    }
    const QString demoSerial = u"5A17C0DE01"_s;
    const QString demoMd5 = u"DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93"_s;
    EXPECT_EQ(ZQCert_PinAccepted(demoSerial, demoMd5, GetParam().host), GetParam().demoPinsApply);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PinRuleTest,
    ::testing::Values(PinRuleCase{"NoFileLocalhost", nullptr, u"localhost"_s, true},
                      PinRuleCase{"NoFileLoopbackAddress", nullptr, u"127.0.0.1"_s, true},
                      PinRuleCase{"NoFileLoopbackRange", nullptr, u"127.8.9.10"_s, true},
                      PinRuleCase{"NoFileIPv6Loopback", nullptr, u"::1"_s, true},
                      PinRuleCase{"NoFileMappedLoopback", nullptr, u"::ffff:127.0.0.1"_s, true},
                      PinRuleCase{"NoFileRemoteName", nullptr, u"vantor.example.org"_s, false},
                      PinRuleCase{"NoFileRemoteAddress", nullptr, u"10.0.0.1"_s, false},
                      PinRuleCase{"NoFileLookalike", nullptr, u"127.0.0.1.example.org"_s, false},
                      // A deployment file without pins trusts no server, not even this machine.
                      PinRuleCase{"FileWithoutPins", "[Server]\nHost=localhost\n", u"localhost"_s, false},
                      PinRuleCase{"FileWithOnlyASerial", "[Certificates]\nSerial1=5A17C0DE01\n", u"localhost"_s, false},
                      PinRuleCase{"FileWithDemoPins",
                                  "[Certificates]\nSerial1=5A17C0DE01\nMD5_1=DF09FD2E6669B6EDC0AC1161D67F8193\n",
                                  u"vantor.example.org"_s, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpClientTest, NothingReachableGivesTheLastErrorAndAProtocol)
{
    // Nothing listens on these loopback ports.
    CTCP_Client client(u"vantor"_s, {1, 2, 3, 4, 5, 6, 7});
    const QString result = client.ClientVerbinden(false, 0.2);
    EXPECT_TRUE(result.startsWith(u"EZQSocketError"_s + QChar(0x008A))) << result.toStdString();
    const QString prot = client.ConnProt();
    // The order 3, 4, 5, 6, 0, 1, 2 makes the seventh attempt index 2. In the table 1 to 7 that
    // index has port 3, hence Port:3 in the entry for the last attempt.
    EXPECT_TRUE(prot.contains(u"(7 / 7 /Host:127.0.0.1 /Port:3)"_s)) << prot.toStdString();
    // Entries run newest first, so the opening entry with start index 3 stands at the end of the
    // protocol.
    EXPECT_TRUE(prot.endsWith(u"-- First-Connect (S-Idx:3) --"_s));
    EXPECT_FALSE(client.Connected());
}

} // namespace

// ---- against the demo server --------------------------------------------------------------

namespace {

// Runs a demo server on seven free ports and trusts its certificate through demoserver::kDemoPins
// in the deployment.
class DemoServerTest : public TcpClientTest {
protected:
    void SetUp() override
    {
        TcpClientTest::SetUp();
        writeDeployment("[Server]\nHost=localhost\nFixedIPv4=127.0.0.1\n" + demoserver::kDemoPins.toUtf8());
    }

    // Starts the server with the given arguments. On failure the reason goes into the test output
    // and false is returned, so callers can stop with ASSERT_TRUE.
    bool start(const QStringList& arguments)
    {
        QString failure;
        const bool ok = FServer.StartOnFreeBase(arguments, &failure);
        EXPECT_TRUE(ok) << failure.toStdString();
        return ok;
    }

    // The server's seven ports in index order. Used as the client's port table, they make every
    // target reach the demo server.
    QList<int> ports() const
    {
        QList<int> table;
        for (int i = 0; i < 7; ++i)
            table << FServer.Port(i);
        return table;
    }

    // Texts of the transcript lines whose event is recv, in transcript order.
    QStringList received() const
    {
        QStringList messages;
        for (const demoserver::TranscriptLine& line : FServer.Transcript())
            if (line.event == u"recv"_s)
                messages << line.text;
        return messages;
    }

    demoserver::ServerProcess FServer;
};

TEST_F(DemoServerTest, ConnectsToTheRememberedNodeAndSendsTheClusterRequest)
{
    ASSERT_TRUE(start({u"--cluster"_s, u"keep"_s}));
    setLastCluster(u"5"_s);
    CTCP_Client client(u"vantor"_s, ports());
    // Each device entry ends with QChar(4). The request places OSName in front of these entries,
    // joined by the 0x008A marker, as field 8 shows.
    client.ConnectClusterInfos = u"Sprache=de"_s + QChar(4) + u"OS_Name=Linux"_s + QChar(4);
    EXPECT_EQ(client.ClientVerbinden(false, 5.0), u"OK"_s);
    EXPECT_TRUE(client.Connected());
    // With --cluster keep the client stays on the remembered node 5, and no cluster selection
    // remains pending.
    EXPECT_EQ(client.ConnIndexCurrent(), 5);
    EXPECT_EQ(client.ConnCluster(), 5);
    EXPECT_FALSE(client.ConnClusterSelect());
    EXPECT_EQ(client.SSLInfo().x509_serial, u"5A17C0DE01"_s);
    EXPECT_TRUE(client.SSLInfo().protocol.startsWith(u"TLSv1."_s));
    ASSERT_TRUE(FServer.WaitForEvent(u"recv"_s));
    const QStringList messages = received();
    ASSERT_FALSE(messages.isEmpty());
    // Nine fields, the device list lines ending with {04}.
    const QStringList fields = messages.first().split(u"{02}"_s);
    // The transcript shows each field separator as {02}. The separator after the last field yields
    // a tenth, empty piece.
    ASSERT_EQ(fields.size(), 10) << messages.first().toStdString();
    EXPECT_EQ(fields.at(0), u"CL_SEL"_s);
    EXPECT_EQ(fields.at(1), u"v1"_s);
    EXPECT_EQ(fields.at(2), u"localhost"_s);
    EXPECT_EQ(fields.at(3), QString::number(FServer.Port(5)));
    EXPECT_EQ(fields.at(4), u"1.6.1.18555"_s);
    EXPECT_EQ(fields.at(5), u"pelmora"_s);
    EXPECT_EQ(fields.at(8), u"OSName=Linux{8A}Sprache=de{04}OS_Name=Linux{04}"_s);
    EXPECT_TRUE(fields.at(9).isEmpty());
}

TEST_F(DemoServerTest, MovesToTheNamedNodeAndRemembersIt)
{
    ASSERT_TRUE(start({u"--cluster"_s, u"node:6"_s}));
    CTCP_Client client(u"vantor"_s, ports());
    EXPECT_EQ(client.ClientVerbinden(false, 5.0), u"OK"_s);
    EXPECT_EQ(client.ConnCluster(), 6);
    EXPECT_EQ(client.CurrentPort(), FServer.Port(6));
    // After the server names node 6, the client reconnects there and stores 6 as LastCluster, so
    // the next client starts at 6.
    EXPECT_EQ(ZQIni_Read(u"TCPClient"_s, u"vantor"_s, u"LastCluster"_s, ZQIni_LocalOnly, QString()), u"6"_s);
    EXPECT_TRUE(client.ConnProt().contains(u" -- CLUSTER-ANFRAGE -- "_s + QChar(0x008A) + u" >> TRYCLUSTER"_s));
}

TEST_F(DemoServerTest, LearnsAnUnknownNodeAndConnectsThere)
{
    // A node the client's table does not know; nothing listens on port 1.
    ASSERT_TRUE(start({u"--cluster"_s, u"new:127.0.0.1:1"_s}));
    CTCP_Client client(u"vantor"_s, ports());
    const QString result = client.ClientVerbinden(false, 2.0);
    // The named address and port are appended as index 7, so the table has 8 entries even though
    // the connect fails.
    EXPECT_EQ(client.ConnIPs().size(), 8);
    EXPECT_EQ(client.AddressFor(7), u"127.0.0.1"_s);
    EXPECT_EQ(client.PortFor(7), 1);
    EXPECT_TRUE(client.ConnProt().contains(u"-- Cluster-Direct-Connect: 7 -- "_s));
    // Nothing listens there, so the direct connect fails and cluster selection returns.
    EXPECT_NE(result, u"OK"_s);
    EXPECT_EQ(client.ConnCluster(), -1);
    EXPECT_TRUE(client.ConnClusterSelect());
}

TEST_F(DemoServerTest, WithAProxyTheAttemptsGoProxyThenDirect)
{
    ASSERT_TRUE(start({u"--cluster"_s, u"keep"_s}));
    // An HTTP proxy that refuses every connection: the first attempt fails there, the
    // second goes direct and succeeds.
    for (const auto& [key, value] :
         {std::pair{u"Type"_s, u"1"_s}, std::pair{u"IP"_s, u"127.0.0.1"_s}, std::pair{u"Port"_s, u"1"_s}})
        ASSERT_TRUE(ZQIni_Write(u"vantor"_s, u"Proxy"_s, key, ZQIni_LocalOnly, value));
    ASSERT_TRUE(ZQIni_Write(u"vantor"_s, u"VERWENDE_ZENTRAL_INIS"_s, u"Proxy"_s, ZQIni_LocalOnly, u"0"_s));
    CTCP_Client client(u"vantor"_s, ports());
    ASSERT_TRUE(client.Proxy().Configured());
    EXPECT_EQ(client.ClientVerbinden(false, 3.0), u"OK"_s);
    const QString prot = client.ConnProt();
    // Newest first: the direct success stands before the failed proxy attempt.
    const qsizetype success = prot.indexOf(u">> Connect > no error"_s);
    const qsizetype proxyFailure = prot.indexOf(u">> EZQ"_s);
    ASSERT_GE(success, 0) << prot.toStdString();
    ASSERT_GE(proxyFailure, 0) << prot.toStdString();
    // A smaller offset means a newer entry, so the direct success must come before the proxy
    // failure in the text.
    EXPECT_LT(success, proxyFailure);
}

TEST_F(DemoServerTest, MalformedClusterAnswerIsReported)
{
    ASSERT_TRUE(start({u"--cluster"_s, u"garbage"_s}));
    CTCP_Client client(u"vantor"_s, ports());
    const QString result = client.ClientVerbinden(false, 2.0);
    EXPECT_TRUE(client.ConnProt().contains(u"Unerwartete Antwort auf ClusterSelect-Anfrage erhalten!"_s));
    // The result carries the protocol's text behind the ERROR_Cluster_Request: prefix.
    EXPECT_TRUE(result.startsWith(u"ERROR_Cluster_Request:Unerwartete Antwort"_s)) << result.toStdString();
}

TEST_F(DemoServerTest, DeploymentWithoutPinsNeverConnects)
{
    ASSERT_TRUE(start({u"--cluster"_s, u"keep"_s}));
    // Replaces the fixture's deployment, which held the demo pins, with one that holds none.
    writeDeployment("[Server]\nHost=localhost\nFixedIPv4=127.0.0.1\n");
    CTCP_Client client(u"vantor"_s, ports());
    const QString result = client.ClientVerbinden(false, 2.0);
    EXPECT_TRUE(result.startsWith(u"EZQCertificateError"_s + QChar(0x008A) + u"Keine Serverzertifikate hinterlegt"_s))
        << result.toStdString();
    EXPECT_TRUE(result.contains(u"[Certificates]"_s));
    EXPECT_FALSE(client.Connected());
    // Not even a connection: the server saw no byte.
    QThread::msleep(200);
    // The pause gives the server time to log an open event if a connection had been made at all.
    EXPECT_TRUE(FServer.Events(u"open"_s).isEmpty()) << FServer.RawTranscript().join(u'\n').toStdString();
}

TEST_F(DemoServerTest, WithoutADeploymentARemoteNodeIsSkippedAndThisMachineTried)
{
    ASSERT_TRUE(start({u"--cluster"_s, u"keep"_s}));
    // No deployment file: the demo pins stand for this machine only. A remembered node
    // elsewhere is refused before any byte, and the next targets are still tried.
    qputenv("PELMORA_DEPLOYMENT", QFile::encodeName(FDir.path() + u"/missing.ini"_s));
    ZQDeployment_Reload();
    setLastCluster(u"remote.example.org;20120"_s);
    CTCP_Client client(u"vantor"_s, ports());
    EXPECT_EQ(client.ClientVerbinden(false, 2.0), u"OK"_s);
    EXPECT_TRUE(client.ConnProt().contains(u"Keine Serverzertifikate für remote.example.org hinterlegt."_s))
        << client.ConnProt().toStdString();
    // Index 7 is the learned remote node; the successful connection was made on another index.
    EXPECT_NE(client.ConnIndexCurrent(), 7);
}

TEST_F(DemoServerTest, ServerWithAnotherCertificateSeesNothing)
{
    const QString certs = QStringLiteral(PELMORA_TEST_CERT_DIR);
    ASSERT_TRUE(
        start({u"--cluster"_s, u"keep"_s, u"--cert"_s, certs + u"/other.crt"_s, u"--key"_s, certs + u"/other.key"_s}));
    // Every index points at the same port, so each attempt meets the server with the other
    // certificate.
    CTCP_Client client(u"vantor"_s, {FServer.Port(0), FServer.Port(0), FServer.Port(0), FServer.Port(0),
                                     FServer.Port(0), FServer.Port(0), FServer.Port(0)});
    const QString result = client.ClientVerbinden(false, 2.0);
    EXPECT_EQ(result, u"EZQCertificateError"_s + QChar(0x008A) + u"Serverzertifikat ungültig!"_s);
    EXPECT_FALSE(client.Connected());
    // The TLS handshake happened, but not one message reached the server.
    EXPECT_TRUE(FServer.WaitForEvent(u"tls"_s));
    EXPECT_TRUE(received().isEmpty());
}

// ---- peers that never finish the handshake ------------------------------------------------

TEST_F(TcpClientTest, TricklingHandshakeEndsAtTheDeadline)
{
    StallingPeer peer(true);
    const int p = peer.Port();
    CTCP_Client client(u"vantor"_s, {p, p, p, p, p, p, p});
    QString result;
    // The lambda writes result by reference. Reading it after join sees its final value.
    std::thread connecting([&] { result = client.ClientVerbinden(false, 0.5); });
    // The bytes keep coming, yet the first attempt ends at its deadline; the remaining
    // targets are not the point here.
    while (!client.ConnProt().contains(u"Zeitüberschreitung beim TLS-Verbindungsaufbau"_s))
        QThread::msleep(20);
    // Cancelling spares the remaining six targets, each of which would wait for the same deadline.
    client.ClientTrennen();
    connecting.join();
    EXPECT_TRUE(peer.Accepted());
    EXPECT_FALSE(client.Connected());
    // A cancelled connect returns !RELEASE!, not the timeout error.
    EXPECT_EQ(result, u"!RELEASE!"_s);
}

TEST_F(TcpClientTest, ClosingFromAnotherThreadCancelsAConnectUnderWay)
{
    StallingPeer peer(false);
    const int p = peer.Port();
    CTCP_Client client(u"vantor"_s, {p, p, p, p, p, p, p});
    std::atomic<bool> done{false};
    QString result;
    std::thread connecting([&] {
        // Long enough that only the cancellation can end it within the test's time.
        result = client.ClientVerbinden(false, 600.0);
        done = true;
    });
    // Cancelling only after the peer has accepted makes sure the connect is under way and not yet
    // to start.
    while (!peer.Accepted())
        QThread::msleep(10);
    client.ClientTrennen();
    connecting.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(result, u"!RELEASE!"_s);
    EXPECT_FALSE(client.Connected());
}

} // namespace

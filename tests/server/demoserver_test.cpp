/*
 * Starts the demo server as a child process through ServerProcess, talks to it over TLS with
 * TlsClient and checks its cluster answers, listening ports, TLS versions, certificate,
 * transcript, signal handling and command-line refusals. Most tests get their own server on a free
 * port base from startServer, while the command-line tests run the binary directly with QProcess
 * because it is expected to exit. Expectations are raw wire bytes, built with the wire helpers and
 * read back with ReadUntil and a predicate on the bytes seen so far. Transcript checks first wait
 * for a named event, then read the whole transcript and compare its lines.
 */
#include "protocol/wire.h"
#include "tests/server/tlstestclient.h"
#include "tests/support/demoserverprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace demoserver;

// Directory holding other.crt and other.key, used by the certificate test and the command-line
// refusals; the path comes from a build-time macro.
const QString kTestCertDir = QStringLiteral(PELMORA_TEST_CERT_DIR);

// The pins the client carries for the bundled demo certificate, as openssl prints them.
const QString kDemoSerial = u"5A17C0DE01"_s;
// Written in the form md5Fingerprint produces: each digest byte as two uppercase hex digits,
// joined by colons.
const QString kDemoMd5 = u"DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93"_s;
// The test certificate shares the serial but not the key.
const QString kOtherMd5 = u"96:E3:40:E9:A9:B1:2B:C1:F8:6D:FC:3B:15:38:0B:6A"_s;

// Turns message text into the bytes sent or expected on the connection.
QByteArray bytes(const QString& text)
{
    return wire::Encode(text);
}

// The client details are fixed; only host and port vary, and the tests pass the port the client
// actually connected to.
QByteArray clusterRequest(const QString& host, quint16 port)
{
    wire::ClusterRequest r;
    r.host = host;
    r.port = port;
    r.clientVersion = u"1.6.1.18555"_s;
    r.programName = u"pelmora"_s;
    r.computerName = u"testhost"_s;
    r.userName = u"tester"_s;
    r.osName = u"Linux"_s;
    // In the transcript this shows up joined to the OS name, as "OSName=Linux{8A}Model=Test{04}".
    r.deviceInfoText = u"Model=Test\x04"_s;
    return bytes(wire::Message(wire::ClusterRequestText(r)));
}

// The literal is split because "\x020" would be read as one hex escape; split like this it stays
// \x02 followed by the digit 0.
const QByteArray kIdleReply("*\x02"
                            "0\x02\x01");
// The first reply to this message starts with kFirstSetting; the session number after "DEMO-"
// varies, so only that prefix is compared.
const QByteArray kInit = bytes(wire::Message(wire::SessionStartText(u"pelmora"_s)));
// What a session start gets first from the default sessions.
const QByteArray kFirstSetting("FUNK\x02SET_SETTINGS\x02ZQ_SESSION_ID\x03"
                               "DEMO-");

// ReadUntil predicate: a reply counts as complete once its last byte is \x01.
bool endsMessage(const QByteArray& data)
{
    return data.endsWith('\x01');
}

// A full cluster answer "CL_CONN\x02host\x02port\x02" has three \x02; the incomplete and silent
// answers never reach three.
bool hasThreeSeparators(const QByteArray& data)
{
    return data.count('\x02') >= 3;
}

// --- the server process ---------------------------------------------------------------

std::unique_ptr<ServerProcess> startServer(const QStringList& arguments)
{
    // On failure the reason is recorded as a test failure and nullptr is returned, which the
    // caller's ASSERT_TRUE(server) stops on.
    auto server = std::make_unique<ServerProcess>();
    QString failure;
    if (!server->StartOnFreeBase(arguments, &failure)) {
        ADD_FAILURE() << failure.toStdString();
        return nullptr;
    }
    return server;
}

QString serialHex(X509* cert)
{
    // Converts the ASN.1 serial to a BIGNUM so BN_bn2hex can print it in hex; both the BIGNUM and
    // the hex buffer are freed before returning.
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(cert), nullptr);
    char* hex = BN_bn2hex(bn);
    const QString text = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    BN_free(bn);
    return text;
}

QString md5Fingerprint(X509* cert)
{
    // Sized for the largest digest OpenSSL supports; X509_digest writes the real length (16 for
    // MD5) into length.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(cert, EVP_md5(), digest, &length);
    QStringList parts;
    for (unsigned int i = 0; i < length; ++i)
        parts.append(QString::number(digest[i], 16).toUpper().rightJustified(2, u'0'));
    return parts.join(u':');
}

// --- cluster answers ------------------------------------------------------------------

struct ClusterCase {
    // Passed as the value of --cluster.
    const char* mode;
    // The value is an index into the server's port table, not a port number.
    int connectIndex; // table index the client connects to and names in its request
    // Built from the running server, because the ports depend on the base it was started on.
    std::function<QByteArray(const ServerProcess&)> expected;
};

QByteArray answer(const QByteArray& address, quint16 port, bool complete = true)
{
    // For example, answer("localhost", 30004) gives "CL_CONN\x02localhost\x0230004\x02"; with
    // complete false the trailing \x02 is dropped.
    return "CL_CONN\x02" + address + '\x02' + QByteArray::number(port) + (complete ? "\x02" : "");
}

TEST(DemoServerCluster, AnswersEachModeExactlyThenKeepsSilentAndServesTheSession)
{
    // "keep" expects an empty host and port 0, node:N names table index N whatever the client
    // connected to, new: names a literal address, and silent expects no bytes at all.
    const ClusterCase cases[] = {
        {"keep", 0,
         [](const ServerProcess&) {
             return QByteArray("CL_CONN\x02\x02"
                               "0\x02");
         }},
        {"self", 1, [](const ServerProcess& s) { return answer("localhost", s.Port(1)); }},
        {"node:4", 0, [](const ServerProcess& s) { return answer("localhost", s.Port(4)); }},
        {"node:0", 6, [](const ServerProcess& s) { return answer("localhost", s.Port(0)); }},
        {"new:10.9.8.7:4711", 0, [](const ServerProcess&) { return answer("10.9.8.7", 4711); }},
        // The port follows the last colon, whatever the host holds.
        {"new:fd00::7:4712", 3, [](const ServerProcess&) { return answer("fd00::7", 4712); }},
        {"garbage", 2, [](const ServerProcess& s) { return answer("localhost", s.Port(2), false); }},
        {"silent", 0, [](const ServerProcess&) { return QByteArray(); }},
    };
    // Each case needs its own server because the mode is a command-line argument.
    for (const ClusterCase& c : cases) {
        SCOPED_TRACE(c.mode);
        auto server = startServer({u"--cluster"_s, QString::fromLatin1(c.mode)});
        ASSERT_TRUE(server);
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(c.connectIndex))) << client.Error().toStdString();
        ASSERT_TRUE(client.Send(clusterRequest(u"localhost"_s, server->Port(c.connectIndex))));

        // The silent and incomplete answers never satisfy the predicate, so for them the
        // comparison rests on what has arrived when the 1500 ms limit runs out.
        const QByteArray got = client.ReadUntil(hasThreeSeparators, 1500);
        EXPECT_EQ(got, c.expected(*server));
        // The client may wait out a second of silence after the answer.
        EXPECT_EQ(client.ReadFor(1100), QByteArray());
        EXPECT_FALSE(client.Closed());

        // The connection stays usable for the session.
        ASSERT_TRUE(client.Send(kInit));
        // Shows that the connection that carried the cluster request still starts a session.
        EXPECT_TRUE(client.ReadUntil(endsMessage, 3000).startsWith(kFirstSetting));
    }
}

TEST(DemoServerCluster, ListensOnEveryPortOfTheTableAndNowhereBetween)
{
    auto server = startServer({u"--cluster"_s, u"self"_s});
    ASSERT_TRUE(server);
    // With ports 30000 to 30003 in the first four slots this is "30000,30001,30002,30003"; the
    // server's startup output must list them in that order.
    const QByteArray firstPorts = QByteArray::number(server->Port(0)) + ',' + QByteArray::number(server->Port(1)) +
                                  ',' + QByteArray::number(server->Port(2)) + ',' + QByteArray::number(server->Port(3));
    EXPECT_TRUE(server->Output().contains(firstPorts)) << server->Output().toStdString();
    // In "self" mode every one of the seven table ports answers with its own port number.
    for (int index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(index))) << client.Error().toStdString();
        ASSERT_TRUE(client.Send(clusterRequest(u"localhost"_s, server->Port(index))));
        EXPECT_EQ(client.ReadUntil(hasThreeSeparators, 3000), answer("localhost", server->Port(index)));
    }
    // Offsets 5 to 7 are no role of the table.
    for (int offset : {5, 6, 7}) {
        TlsClient client;
        // The connection must fail, because nothing listens between the table's ports.
        EXPECT_FALSE(client.Connect(static_cast<quint16>(server->Base() + offset))) << offset;
    }
    // Each connection is recorded under the port it arrived on.
    ASSERT_TRUE(server->WaitForEvent(u"send"_s));
    QStringList recvPorts;
    for (const TranscriptLine& line : server->Transcript())
        if (line.event == u"recv"_s)
            recvPorts.append(line.port);
    QStringList expectedPorts;
    for (int index = 0; index < 7; ++index)
        expectedPorts.append(QString::number(server->Port(index)));
    EXPECT_EQ(recvPorts, expectedPorts);
}

TEST(DemoServerCluster, ExplicitPortListReplacesTheTable)
{
    ServerProcess server;
    QList<quint16> ports;
    QString failure;
    ASSERT_TRUE(server.Start(
        {u"--cluster"_s, u"node:6"_s},
        [&ports] {
            // Seven distinct ports in no particular shape, descending.
            const int top = static_cast<int>(QRandomGenerator::global()->bounded(30000, 60000));
            // Clearing keeps ports matching only the list from the latest call of this generator.
            ports.clear();
            QStringList list;
            for (int i = 0; i < 7; ++i) {
                ports.append(static_cast<quint16>(top - 37 * i));
                list.append(QString::number(ports.last()));
            }
            return QStringList{u"--ports"_s, list.join(u',')};
        },
        &failure))
        << failure.toStdString();
    TlsClient client;
    // The client connects on index 2, but node:6 makes the answer name the seventh and lowest
    // listed port.
    ASSERT_TRUE(client.Connect(ports.at(2))) << client.Error().toStdString();
    ASSERT_TRUE(client.Send(clusterRequest(u"localhost"_s, ports.at(2))));
    EXPECT_EQ(client.ReadUntil(hasThreeSeparators, 3000), answer("localhost", ports.at(6)));
}

TEST(DemoServerCluster, OnlyAConnectionsFirstMessageIsTakenAsClusterRequest)
{
    auto server = startServer({u"--cluster"_s, u"self"_s});
    ASSERT_TRUE(server);
    {
        // A session may start without a cluster request; a later one is an ordinary
        // request the session does not know.
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        ASSERT_TRUE(client.Send(kInit));
        EXPECT_TRUE(client.ReadUntil(endsMessage, 3000).startsWith(kFirstSetting));
        ASSERT_TRUE(client.Send(clusterRequest(u"localhost"_s, server->Port(0))));
        // After a session has started, the late cluster request gets only the idle reply and is
        // logged as an "unexpected" event.
        EXPECT_EQ(client.ReadUntil(endsMessage, 3000), kIdleReply);
        ASSERT_TRUE(server->WaitForEvent(u"unexpected"_s));
    }
    {
        // A request too short to name the client's endpoint is answered with the
        // server's own address and the port it arrived on.
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(5)));
        ASSERT_TRUE(client.Send(QByteArray("CL_SEL\x02\x01")));
        EXPECT_EQ(client.ReadUntil(hasThreeSeparators, 3000), answer("127.0.0.1", server->Port(5)));
    }
}

// --- TLS ------------------------------------------------------------------------------

TEST(DemoServerTls, NegotiatesTls12And13AndRefusesTls11)
{
    // No arguments, so this is the server's default TLS configuration.
    auto server = startServer({});
    ASSERT_TRUE(server);
    struct Case {
        const char* name;
        TlsVersions versions;
        const char* expectedVersion; // nullptr: refused
    };
    // "DEFAULT:@SECLEVEL=0" is an OpenSSL cipher string that lowers the client's own security
    // level, so its library still offers TLS 1.0 and 1.1 and any refusal must come from the
    // server.
    const Case cases[] = {
        {"TLS 1.2", {TLS1_2_VERSION, TLS1_2_VERSION, nullptr}, "TLSv1.2"},
        {"TLS 1.3", {TLS1_3_VERSION, TLS1_3_VERSION, nullptr}, "TLSv1.3"},
        {"TLS 1.1", {TLS1_1_VERSION, TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0"}, nullptr},
        {"TLS 1.0 to 1.1", {TLS1_VERSION, TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsClient client;
        const bool connected = client.Connect(server->Port(0), c.versions);
        if (c.expectedVersion) {
            ASSERT_TRUE(connected) << client.Error().toStdString();
            EXPECT_EQ(client.Version(), QString::fromLatin1(c.expectedVersion));
        } else {
            EXPECT_FALSE(connected);
            // The refusal comes from the server, as an alert, not from our own library.
            EXPECT_EQ(ERR_GET_REASON(client.LastError()), SSL_R_TLSV1_ALERT_PROTOCOL_VERSION)
                << client.Error().toStdString();
        }
    }
    // The refusals are counted only once at least one has been logged.
    ASSERT_TRUE(server->WaitForEvent(u"tls-failed"_s));
    int failed = 0;
    int established = 0;
    for (const TranscriptLine& line : server->Transcript()) {
        failed += line.event == u"tls-failed"_s;
        established += line.event == u"tls"_s;
    }
    // Only the TLS 1.2 and TLS 1.3 cases complete a handshake.
    EXPECT_EQ(established, 2);
    // Both refusals are recorded (the second may still be on its way).
    for (int i = 0; i < 50 && failed < 2; ++i) {
        // Polls up to 50 times at 20 ms, about one second, recounting over the full transcript
        // each time.
        QThread::msleep(20);
        failed = 0;
        for (const TranscriptLine& line : server->Transcript())
            failed += line.event == u"tls-failed"_s;
    }
    EXPECT_EQ(failed, 2);
}

TEST(DemoServerTls, PresentsTheCertificateTheClientPins)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString md5;
    };
    const Case cases[] = {
        {"bundled demo certificate", {}, kDemoMd5},
        {"certificate given on the command line",
         {u"--cert"_s, kTestCertDir + u"/other.crt"_s, u"--key"_s, kTestCertDir + u"/other.key"_s},
         kOtherMd5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = startServer(c.arguments);
        ASSERT_TRUE(server);
        TlsClient client;
        // Both cases use index 3, so the check is not limited to the first port.
        ASSERT_TRUE(client.Connect(server->Port(3))) << client.Error().toStdString();
        X509* cert = client.Certificate();
        ASSERT_NE(cert, nullptr);
        // Same serial for both: only the fingerprint tells a foreign certificate apart.
        EXPECT_EQ(serialHex(cert), kDemoSerial);
        EXPECT_EQ(md5Fingerprint(cert), c.md5);
        // X509_check_host and X509_check_ip_asc return 1 only on a match, so the certificate must
        // name both localhost and the loopback address.
        EXPECT_EQ(X509_check_host(cert, "localhost", 0, 0, nullptr), 1);
        EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.1", 0), 1);
        // Valid for years to come, so the pins outlive many releases.
        int days = 0;
        int seconds = 0;
        // With nullptr as the start, the difference is measured from now to notAfter; it must
        // exceed 5475 days.
        ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(cert)), 1);
        EXPECT_GT(days, 365 * 15);
    }
    // Guards that the two pins differ, so the second case really tells the certificates apart.
    EXPECT_NE(kDemoMd5, kOtherMd5);
}

// --- transcript -----------------------------------------------------------------------

TEST(DemoServerTranscript, RecordsEveryEventAndMessageWithVisibleControls)
{
    // The start line checked below then ends with the default "cluster keep" and the idle flag.
    auto server = startServer({u"--idle"_s});
    ASSERT_TRUE(server);
    const quint16 port = server->Port(1);
    quint16 clientPort = 0;
    {
        TlsClient client;
        ASSERT_TRUE(client.Connect(port));
        // The client's local port is kept because the "open" line names the client endpoint.
        clientPort = client.LocalPort();
        ASSERT_TRUE(client.Send(clusterRequest(u"localhost"_s, port)));
        // "keep" mode answers with an empty host and port 0.
        ASSERT_EQ(client.ReadUntil(hasThreeSeparators, 3000), QByteArray("CL_CONN\x02\x02"
                                                                         "0\x02"));
        // Two messages and an empty one in one write; Latin-1 text, a line mark and a brace.
        ASSERT_TRUE(client.Send(kInit + QByteArray("\x01OC\x02"
                                                   "a{b\xE9\x8A\x02\x01")));
        // Only INIT gets a reply; the OC message gets no send line, and the empty message between
        // them leaves no line at all.
        EXPECT_EQ(client.ReadUntil([](const QByteArray& d) { return d.endsWith('\x01'); }, 3000), kIdleReply);
        // A long message is cut by characters, before its controls are spelled out.
        ASSERT_TRUE(client.Send('a' + QByteArray(199, '\x02') + QByteArray(800, 'b') + '\x01'));
        // A message split over two writes, then an unfinished one.
        ASSERT_TRUE(client.Send("REL"));
        // The pause lets "REL" go out as a write of its own before the rest follows.
        QThread::msleep(100);
        ASSERT_TRUE(client.Send(QByteArray("EASE\x01UNFIN")));
        // Gives the unfinished "UNFIN" time to reach the server before the client closes, so the
        // close logs it as a partial message.
        QThread::msleep(100);
    }
    ASSERT_TRUE(server->WaitForEvent(u"close"_s));

    const std::vector<TranscriptLine> lines = server->Transcript();
    // The first line belongs to no connection, so its port is "-".
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines.front().port, u"-"_s);
    EXPECT_EQ(lines.front().event, u"start"_s);
    EXPECT_TRUE(lines.front().text.endsWith(u" cluster keep, idle"_s)) << lines.front().text.toStdString();

    const QString portText = QString::number(port);
    struct Expected {
        QString event;
        QString text;
    };
    const QString request = u"CL_SEL{02}v1{02}localhost{02}"_s + portText +
                            u"{02}1.6.1.18555{02}pelmora{02}testhost{02}tester{02}OSName=Linux{8A}Model=Test{04}{02}"_s;
    // The long message has 1000 characters: 'a', 199 \x02 and 800 'b'. It is cut to its first 200
    // characters, 'a' plus 199 "{02}", before spelling, then the count is appended; Latin-1 é is
    // kept, while \x8A and the brace are spelled as codes.
    const std::vector<Expected> expected = {
        {u"open"_s, u"127.0.0.1:"_s + QString::number(clientPort)},
        {u"tls"_s, QString()}, // protocol and cipher, checked below
        {u"recv"_s, request},
        {u"send"_s, u"CL_CONN{02}{02}0{02}"_s},
        {u"recv"_s, u"INIT{02}pelmora{02}"_s},
        {u"send"_s, u"*{02}0{02}{01}"_s},
        {u"recv"_s, u"OC{02}a{7B}b\u00E9{8A}{02}"_s},
        {u"recv"_s, u'a' + u"{02}"_s.repeated(199) + u" \u2026(1000 chars)"_s},
        {u"recv"_s, u"RELEASE"_s},
        {u"partial"_s, u"UNFIN"_s},
        {u"close"_s, u"peer closed the connection"_s},
    };
    // One extra line for the start line, which is checked separately above.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        const TranscriptLine& line = lines[i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(line.port, portText);
        // Every event must belong to the same connection as the first line after start.
        EXPECT_EQ(line.connection, lines[1].connection);
        EXPECT_EQ(line.event, expected[i].event);
        if (expected[i].event == u"tls"_s)
            EXPECT_TRUE(line.text.startsWith(u"TLSv1.3 "_s)) << line.text.toStdString();
        else
            EXPECT_EQ(line.text, expected[i].text);
    }
}

// --- life cycle and command line ------------------------------------------------------

TEST(DemoServerLifecycle, StopsCleanlyOnSignalWhileConnectionsAreOpen)
{
    // Each signal gets a fresh server that has an open session when the signal arrives.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        auto server = startServer({});
        ASSERT_TRUE(server);
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        ASSERT_TRUE(client.Send(kInit));
        ASSERT_TRUE(client.ReadUntil(endsMessage, 3000).startsWith(kFirstSetting));

        ::kill(static_cast<pid_t>(server->Process().processId()), signal);
        // Up to five seconds for the server to exit by itself; a normal exit with code 0 is
        // required.
        ASSERT_TRUE(server->Process().waitForFinished(5000));
        EXPECT_EQ(server->Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server->Process().exitCode(), 0);
        EXPECT_TRUE(server->Process().readAllStandardOutput().contains("vantor-demo stopped"));
        // Reads for two seconds so the client can notice that the server closed the connection.
        client.ReadFor(2000);
        EXPECT_TRUE(client.Closed());

        const std::vector<TranscriptLine> lines = server->Transcript();
        ASSERT_GE(lines.size(), 2u);
        // The open connection is closed with the stopping reason just before the final "stop"
        // line.
        EXPECT_EQ(lines[lines.size() - 2].event, u"close"_s);
        EXPECT_EQ(lines[lines.size() - 2].text, u"server stopping"_s);
        EXPECT_EQ(lines.back().event, u"stop"_s);
    }
}

TEST(DemoServerCommandLine, RefusesBadArgumentsWithAReason)
{
    // Argument errors are expected to exit with 2 and certificate or key problems with 1, each
    // with its reason on standard error.
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* reason;
    };
    const QString other = kTestCertDir + u"/other"_s;
    const Case cases[] = {
        {{u"--cluster"_s, u"node:7"_s}, 2, "unknown mode: node:7"},
        {{u"--cluster"_s, u"node:-1"_s}, 2, "unknown mode"},
        {{u"--cluster"_s, u"new:somehost"_s}, 2, "unknown mode"},
        {{u"--cluster"_s, u"new:somehost:0"_s}, 2, "unknown mode"},
        {{u"--cluster"_s, u"new::4711"_s}, 2, "unknown mode"},
        {{u"--cluster"_s, u"later"_s}, 2, "unknown mode"},
        {{u"--ports"_s, u"1,2,3"_s}, 2, "needs 7 ports"},
        {{u"--ports"_s, u"30001,30002,30003,30004,30005,30006,30006"_s}, 2, "listed twice"},
        {{u"--ports"_s, u"30001,30002,30003,30004,30005,30006,70000"_s}, 2, "not a port"},
        {{u"--port-base"_s, u"65527"_s}, 2, "--port-base must lie"},
        {{u"--port-base=0"_s}, 2, "--port-base must lie"},
        {{u"--port-base"_s, u"30000"_s, u"--ports"_s, u"1,2,3,4,5,6,7"_s}, 2, "exclude each other"},
        {{u"--frobnicate"_s}, 2, "unknown option"},
        {{u"--cert"_s}, 2, "needs a value"},
        {{u"--key"_s, other + u".key"_s, u"--port-base"_s, u"30000"_s}, 1, "does not belong"},
        {{u"--cert"_s, other + u".missing"_s, u"--port-base"_s, u"30000"_s}, 1, "cannot load the certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        // The binary is started directly because it must exit before ever becoming ready.
        process.start(kServerBinary, c.arguments);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QByteArray error = process.readAllStandardError();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        // The ready line must never appear, so a refused start is never mistaken for a running
        // server.
        EXPECT_FALSE(process.readAllStandardOutput().contains(kReadyLine));
    }
}

TEST(DemoServerCommandLine, ATakenPortEndsTheStartWithItsOwnExitCode)
{
    // Someone else listens on the port of index 0.
    const int blocker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the kernel for a free one on loopback; getsockname then reads which
    // port was given.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length);
    const int taken = ntohs(address.sin_port);

    QProcess process;
    // Using the taken port as the base makes the server's index 0 collide with the listening
    // socket.
    process.start(kServerBinary, {u"--port-base"_s, QString::number(taken)});
    // The blocker stays open until the server has finished, so the port is taken for the whole
    // start.
    const bool finished = process.waitForFinished(5000);
    ::close(blocker);
    ASSERT_TRUE(finished);
    // Code 3 is apart from the 1 and 2 of the argument refusals, so a caller can tell a taken port
    // from bad arguments.
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(process.readAllStandardError().contains(QByteArray("port " + QByteArray::number(taken))));
}

} // namespace

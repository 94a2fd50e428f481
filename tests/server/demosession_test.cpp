#include "tests/server/tlstestclient.h"
#include "tests/support/demoserverprocess.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// The default sessions of vantor-demo, driven over TLS byte by byte: the settings that
// start a session, polls, the release, resuming on a new connection, repeated requests
// and the benchmark hooks. Texts are spelled with {XX} for the control characters, as
// the transcript spells them.

namespace {

using namespace demoserver;

const QString kIdle = u"*{02}0{02}"_s;
const QString kSettingsOk = u"FUNK{02}SET_SETTINGS{02}OK{02}"_s;
const QString kRelease =
    u"FUNK{02}RELEASE{02}Sitzung unbekannt{03}Die Sitzung ist auf dem Server nicht mehr vorhanden.{03}{02}"_s;

struct Identity {
    QString id;
    QString secureId;
};

std::unique_ptr<ServerProcess> startServer(const QStringList& arguments = {})
{
    auto server = std::make_unique<ServerProcess>();
    QString failure;
    if (!server->StartOnFreeBase(arguments, &failure)) {
        ADD_FAILURE() << failure.toStdString();
        return nullptr;
    }
    return server;
}

QString capture(const QString& pattern, const QString& text)
{
    const QRegularExpressionMatch match = QRegularExpression(u'^' + pattern + u'$').match(text);
    EXPECT_TRUE(match.hasMatch()) << text.toStdString() << " does not match " << pattern.toStdString();
    return match.captured(1);
}

// After the session settings: the demo application's commands, each answered "OK"
// ("STATUS" needs no answer), then the idle reply.
void finishStart(TlsClient& client)
{
    QString next = client.NextSpelled();
    const QString head = u"FUNK{02}"_s;
    while (next.startsWith(head)) {
        const QString name = next.mid(head.size(), next.indexOf(u"{02}"_s, head.size()) - head.size());
        if (name != u"STATUS"_s) {
            EXPECT_TRUE(client.SendSpelled(head + name + u"{02}OK{02}"_s));
        }
        next = client.NextSpelled();
    }
    EXPECT_EQ(next, kIdle);
}

// Sends INIT and answers the settings up to the one named by answered (0: none), all
// checked on the way; returns the session's identity.
Identity startSession(TlsClient& client, int answered = 4)
{
    Identity identity;
    EXPECT_TRUE(client.SendSpelled(u"INIT{02}pelmora{02}"_s));
    identity.id = capture(u"FUNK\\{02\\}SET_SETTINGS\\{02\\}ZQ_SESSION_ID\\{03\\}(DEMO-\\d+)\\{03\\}\\{02\\}"_s,
                          client.NextSpelled());
    if (answered < 1)
        return identity;
    EXPECT_TRUE(client.SendSpelled(kSettingsOk));
    identity.secureId = capture(
        u"FUNK\\{02\\}SET_SETTINGS\\{02\\}TCP_RECONNECT\\{03\\}AKTIV\\{03\\}\\{03\\}([0-9A-F]{32})\\{03\\}\\{02\\}"_s,
        client.NextSpelled());
    if (answered < 2)
        return identity;
    EXPECT_TRUE(client.SendSpelled(kSettingsOk));
    EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}ZQ_SESSION_TIMEOUT{03}600{03}{02}"_s);
    if (answered < 3)
        return identity;
    EXPECT_TRUE(client.SendSpelled(kSettingsOk));
    EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}LOGIN{03}demo{03}{02}"_s);
    if (answered < 4)
        return identity;
    EXPECT_TRUE(client.SendSpelled(kSettingsOk));
    finishStart(client);
    return identity;
}

// The new secure id of an accepting reply, empty when the reply is none.
QString acceptedSecureId(const QString& reply)
{
    const QString prefix = u"RECONNECT{02}OK{02}"_s;
    return reply.startsWith(prefix) ? reply.mid(prefix.size()) : QString();
}

// The recv and send lines of the transcript as "recv TEXT" / "send TEXT".
QStringList exchange(const ServerProcess& server)
{
    QStringList lines;
    for (const TranscriptLine& line : server.Transcript())
        if (line.event == u"recv"_s || line.event == u"send"_s)
            lines.append(line.event + u' ' + line.text);
    return lines;
}

class DemoSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FServer = startServer();
        ASSERT_TRUE(FServer);
    }

    void connect(TlsClient& client) { ASSERT_TRUE(client.Connect(FServer->Port(0))) << client.Error().toStdString(); }

    std::unique_ptr<ServerProcess> FServer;
};

// --- session start, polls, release ------------------------------------------------------

TEST_F(DemoSessionTest, StartSendsTheFourSettingsEachAfterTheAnswerToTheLastThenTheIdleReply)
{
    TlsClient client;
    connect(client);
    const Identity first = startSession(client);

    // Each command left only after the answer to the one before it had arrived.
    const QStringList expected = {
        u"recv INIT{02}pelmora{02}"_s,
        u"send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}"_s + first.id + u"{03}{02}{01}"_s,
        u"recv "_s + kSettingsOk,
        u"send FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}"_s + first.secureId + u"{03}{02}{01}"_s,
        u"recv "_s + kSettingsOk,
        u"send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_TIMEOUT{03}600{03}{02}{01}"_s,
        u"recv "_s + kSettingsOk,
        u"send FUNK{02}SET_SETTINGS{02}LOGIN{03}demo{03}{02}{01}"_s,
        u"recv "_s + kSettingsOk,
    };
    const QStringList lines = exchange(*FServer);
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    // Then the demo application, and the idle reply at its end.
    ASSERT_GT(lines.size(), expected.size() + 1);
    EXPECT_TRUE(lines.at(expected.size()).startsWith(u"send FUNK{02}FENSTER_ERSTELLEN{02}"_s));
    EXPECT_EQ(lines.last(), u"send "_s + kIdle + u"{01}"_s);
    EXPECT_EQ(FServer->Events(u"session-start"_s), QStringList{first.id});

    // Every session has an identity of its own.
    TlsClient other;
    connect(other);
    const Identity second = startSession(other);
    EXPECT_NE(second.id, first.id);
    EXPECT_NE(second.secureId, first.secureId);
    EXPECT_EQ(FServer->Events(u"session-id"_s), (QStringList{first.id, second.id}));
}

TEST_F(DemoSessionTest, PollsGetTheIdleReplyAndLeaveTheAwaitedAnswerInPlace)
{
    TlsClient client;
    connect(client);
    startSession(client, 0);
    // The client polls while it works on a command; the answer comes afterwards.
    for (const QString& poll : {u"*{02}0{02}"_s, u"*{02}17{02}"_s, u"*{02}RESIZE_3{02}"_s}) {
        SCOPED_TRACE(poll.toStdString());
        ASSERT_TRUE(client.SendSpelled(poll));
        EXPECT_EQ(client.NextSpelled(), kIdle);
    }
    ASSERT_TRUE(client.SendSpelled(kSettingsOk));
    EXPECT_TRUE(client.NextSpelled().startsWith(u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}"_s));
}

TEST_F(DemoSessionTest, ReleaseGetsOneReplyAndEndsTheSession)
{
    TlsClient client;
    connect(client);
    const Identity identity = startSession(client);
    ASSERT_TRUE(client.SendMessage(wire::ReleaseText()));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    // Whatever follows on the connection belongs to no session.
    ASSERT_TRUE(client.SendSpelled(u"*{02}1{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);

    const QStringList lines = exchange(*FServer);
    const qsizetype release = lines.indexOf(u"recv RELEASE"_s);
    ASSERT_GE(release, 0);
    EXPECT_EQ(lines.mid(release), (QStringList{u"recv RELEASE"_s, u"send "_s + kIdle + u"{01}"_s, u"recv *{02}1{02}"_s,
                                               u"send "_s + kIdle + u"{01}"_s}));
    EXPECT_EQ(FServer->Events(u"release"_s), QStringList{identity.id});
    EXPECT_EQ(FServer->Events(u"no-session"_s), QStringList{u"*{02}1{02}"_s});

    // A released session cannot be resumed.
    TlsClient again;
    connect(again);
    EXPECT_EQ(resume(again, identity.id, identity.secureId), kRelease);
}

TEST_F(DemoSessionTest, UnknownRequestsAndStrayAnswersGetTheIdleReplySoTheClientGoesOn)
{
    TlsClient client;
    connect(client);
    startSession(client);
    for (const QString& request :
         {u"FUNK{02}GET_SETTINGS{02}OK{02}"_s, u"SOMETHING{02}"_s, u"OC{02}CLICK{02}7{02}"_s}) {
        SCOPED_TRACE(request.toStdString());
        ASSERT_TRUE(client.SendSpelled(request));
        EXPECT_EQ(client.NextSpelled(), kIdle);
    }
    // An ordinary user event is no fault; the other two are worth a look.
    EXPECT_EQ(FServer->Events(u"unexpected"_s), (QStringList{u"FUNK{02}GET_SETTINGS{02}OK{02}"_s, u"SOMETHING{02}"_s}));
}

TEST_F(DemoSessionTest, EchoesOnlyWhileTheConnectionHasNoSession)
{
    TlsClient client;
    connect(client);
    const QStringList texts = {u"ECHO{02}hello{02}"_s, u"ECHO{02}{02}"_s,
                               u"ECHO{02}"_s + QString(5000, u'e') + u"{02}"_s};
    for (const QString& text : texts) {
        ASSERT_TRUE(client.SendSpelled(text));
        EXPECT_EQ(client.NextSpelled(), text);
    }
    startSession(client);
    ASSERT_TRUE(client.SendSpelled(u"ECHO{02}hello{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
}

// --- resuming -------------------------------------------------------------------------

TEST_F(DemoSessionTest, ResumeOnANewConnectionContinuesTheInterruptedSequence)
{
    Identity identity;
    {
        TlsClient client;
        connect(client);
        // The connection breaks while the client works on the third setting.
        identity = startSession(client, 2);
    }
    TlsClient client;
    connect(client);
    const QString secureId = acceptedSecureId(resume(client, identity.id, identity.secureId));
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{32}$"_s).match(secureId).hasMatch()) << secureId.toStdString();
    // A secure id opens the session once.
    EXPECT_NE(secureId, identity.secureId);

    // The answer to the third setting arrives as a repeat and brings the fourth.
    ASSERT_TRUE(client.SendSpelled(u"REPEAT{02}"_s + kSettingsOk));
    EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}LOGIN{03}demo{03}{02}"_s);
    ASSERT_TRUE(client.SendSpelled(kSettingsOk));
    finishStart(client);

    EXPECT_EQ(FServer->Events(u"resume"_s), QStringList{identity.id});
    EXPECT_EQ(FServer->Events(u"repeat"_s), QStringList{kSettingsOk});

    // A second break: the new secure id is the one that counts, and repeats may stack.
    client.CloseSocket();
    TlsClient third;
    connect(third);
    EXPECT_FALSE(acceptedSecureId(resume(third, identity.id, secureId)).isEmpty());
    ASSERT_TRUE(third.SendSpelled(u"REPEAT{02}REPEAT{02}*{02}4{02}"_s));
    EXPECT_EQ(third.NextSpelled(), kIdle);
    EXPECT_EQ(FServer->Events(u"repeat"_s), (QStringList{kSettingsOk, u"*{02}4{02}"_s}));
}

TEST_F(DemoSessionTest, ResumeIsRefusedWithTheReleaseAndTheSessionIsGone)
{
    struct Case {
        const char* name;
        bool knownSession;
        // The secure id the client offers, given the current and the first one.
        std::function<QString(const QString& current, const QString& first)> offered;
    };
    const Case cases[] = {
        {"unknown session", false, [](const QString& current, const QString&) { return current; }},
        {"wrong secure id", true, [](const QString&, const QString&) { return QString(32, u'0'); }},
        {"no secure id stored", true, [](const QString&, const QString&) { return QString(); }},
        {"secure id of the previous resumption", true, [](const QString&, const QString& first) { return first; }},
        {"secure id with more after it", true,
         [](const QString& current, const QString&) { return QString(current).append(u'0'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsClient client;
        connect(client);
        const Identity identity = startSession(client);
        client.CloseSocket();
        // Every case resumes once successfully, so "current" is a secure id the server
        // issued itself and "first" one that it no longer accepts.
        TlsClient between;
        connect(between);
        const QString current = acceptedSecureId(resume(between, identity.id, identity.secureId));
        ASSERT_FALSE(current.isEmpty());
        between.CloseSocket();

        TlsClient attempt;
        connect(attempt);
        const QString id = c.knownSession ? identity.id : identity.id + u'9';
        EXPECT_EQ(resume(attempt, id, c.offered(current, identity.secureId)), kRelease);
        EXPECT_TRUE(attempt.ClosedByPeer());
        EXPECT_TRUE(attempt.Pending().isEmpty());

        // A refused attempt leaves nothing to resume, not even for the right secure id.
        if (c.knownSession) {
            TlsClient late;
            connect(late);
            EXPECT_EQ(resume(late, identity.id, current), kRelease);
        }
    }
    EXPECT_EQ(FServer->Events(u"resume-refused"_s).size(), 1 + 2 * 4);
}

TEST_F(DemoSessionTest, AResumedSessionNoLongerServesItsOldConnection)
{
    TlsClient old;
    connect(old);
    const Identity identity = startSession(old);
    // The client gave up on a connection the server still holds open.
    TlsClient client;
    connect(client);
    ASSERT_FALSE(acceptedSecureId(resume(client, identity.id, identity.secureId)).isEmpty());

    ASSERT_TRUE(old.SendSpelled(u"*{02}2{02}"_s));
    EXPECT_TRUE(old.ClosedByPeer());
    EXPECT_TRUE(old.Pending().isEmpty());
    ASSERT_TRUE(FServer->WaitForEvent(u"session-moved"_s));

    ASSERT_TRUE(client.SendSpelled(u"*{02}2{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
}

// --- benchmark hooks --------------------------------------------------------------------

TEST_F(DemoSessionTest, BenchCommandAsksForTheLocalTimeAndItsAnswerEndsTheExchange)
{
    TlsClient client;
    connect(client);
    startSession(client);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(client.SendSpelled(u"OC{02}BENCH_CMD{02}"_s));
        EXPECT_EQ(client.NextSpelled(), u"FUNK{02}GET_SETTINGS{02}LOCAL_TIME{03}{02}"_s);
        ASSERT_TRUE(client.SendSpelled(u"FUNK{02}GET_SETTINGS{02}20260101_1200_00123_1{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
    }
    // A second hook while the first command's answer is outstanding does not replace it.
    ASSERT_TRUE(client.SendSpelled(u"OC{02}BENCH_CMD{02}"_s));
    ASSERT_EQ(client.NextSpelled(), u"FUNK{02}GET_SETTINGS{02}LOCAL_TIME{03}{02}"_s);
    ASSERT_TRUE(client.SendSpelled(u"OC{02}BENCH_DOWNLOAD{02}10{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    ASSERT_TRUE(client.SendSpelled(u"FUNK{02}GET_SETTINGS{02}x{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    EXPECT_EQ(FServer->Events(u"busy"_s).size(), 1);
}

TEST_F(DemoSessionTest, UserEventsGetWhatTheDemoApplicationDoesForThem)
{
    struct Reply {
        QString starts; // the command the demo sends
        QString answer; // what the client answers
        QString contains = {};
    };
    struct Case {
        QString event;
        std::vector<Reply> replies;
    };
    const QString ok = u"OK"_s;
    const Case cases[] = {
        {u"OC{02}Start_aufgaben{02}{02}"_s,
         {{u"FUNK{02}OBJEKT_AENDERN{02}Start{03}info{03}"_s, ok, u"Offene Aufgaben"_s}}},
        {u"OC{02}Start_kunden{02}{02}"_s,
         {{u"FUNK{02}FENSTER_ANZEIGEN{02}Kunden{03}"_s, ok}, {u"FUNK{02}OBJEKT_SET_FOKUS{02}Kunden{03}zurueck"_s, ok}}},
        {u"OC{02}FENSTER:Kunden:*NAVI:BACK{02}"_s,
         {{u"FUNK{02}FENSTER_ANZEIGEN{02}Start{03}"_s, ok}, {u"FUNK{02}OBJEKT_SET_FOKUS{02}Start{03}kunden"_s, ok}}},
        {u"OC{02}FENSTER:Start:*FTASTE:F5@Start_betrag{02}"_s,
         {{u"FUNK{02}OBJEKT_AENDERN{02}Start{03}info{03}"_s, ok, u"Aktualisiert um"_s}}},
        {u"OC{02}Start_betrag{02}99.5{02}{02}"_s,
         {{u"FUNK{02}OBJEKT_AENDERN{02}Start{03}echo{03}"_s, ok, u"Betrag = 99.5"_s}}},
        {u"OC{02}Start_benachrichtigen{02}0{02}{02}"_s,
         {{u"FUNK{02}OBJEKT_AENDERN{02}Start{03}echo{03}"_s, ok, u"aus"_s}}},
        {u"OC{02}Start_speichern{02}{02}"_s,
         {{u"FUNK{02}MELDUNG{02}Neuer Auftrag{03}"_s, u"YES"_s},
          {u"FUNK{02}OBJEKT_AENDERN{02}Start{03}antwort_meldung{03}"_s, ok, u"Ja"_s}}},
        {u"OC{02}Start_name_aendern{02}{02}"_s,
         {{u"FUNK{02}EINGABE{02}"_s, u"Erika"_s},
          {u"FUNK{02}OBJEKT_AENDERN{02}Start{03}antwort_eingabe{03}"_s, ok, u"Erika"_s}}},
        // Nothing to show: the client goes on.
        {u"OC{02}W9_x{02}{02}"_s, {}},
    };
    TlsClient client;
    connect(client);
    startSession(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        ASSERT_TRUE(client.SendSpelled(c.event));
        for (const Reply& r : c.replies) {
            const QString next = client.NextSpelled();
            EXPECT_TRUE(next.startsWith(r.starts)) << next.toStdString();
            EXPECT_TRUE(next.contains(r.contains)) << next.toStdString();
            const QString name = r.starts.section(u"{02}"_s, 1, 1);
            ASSERT_TRUE(client.SendSpelled(u"FUNK{02}"_s + name + u"{02}"_s + r.answer + u"{02}"_s));
        }
        EXPECT_EQ(client.NextSpelled(), kIdle);
    }
}

TEST_F(DemoSessionTest, BenchDownloadStreamsTheBytesInBlocksThenTheDownloadCommand)
{
    TlsClient client;
    connect(client);
    startSession(client);
    constexpr qint64 kBlock = 48 * 1024;
    const qint64 sizes[] = {0, 1, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 100};
    QStringList hashes;
    for (const qint64 size : sizes) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(client.SendSpelled(u"OC{02}BENCH_DOWNLOAD{02}"_s + QString::number(size) + u"{02}"_s));
        EXPECT_EQ(client.NextSpelled(), u"FILESEND_START{02}"_s + QString::number(size) + u"{02}49152{02}"_s);
        QByteArray received;
        int blocks = 0;
        QString packet;
        for (;;) {
            const std::optional<QString> next = client.NextMessage();
            ASSERT_TRUE(next);
            packet = *next;
            const QStringList fields = wire::SplitFields(packet);
            if (fields.value(0) != u"FILESEND_DATEN"_s)
                break;
            ASSERT_EQ(fields.size(), 2);
            const auto block =
                QByteArray::fromBase64Encoding(fields.at(1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            ASSERT_TRUE(block);
            // Every block but the last is full.
            EXPECT_EQ(received.size(), blocks * kBlock);
            EXPECT_GE(block.decoded.size(), 1);
            EXPECT_LE(block.decoded.size(), kBlock);
            received += block.decoded;
            ++blocks;
        }
        EXPECT_EQ(received.size(), size);
        EXPECT_EQ(blocks, (size + kBlock - 1) / kBlock);
        EXPECT_EQ(Visible(packet), u"FILESEND_ENDE{02}"_s);
        EXPECT_EQ(client.NextSpelled(), u"FUNK{02}FILE_DOWNLOAD{02}bench.bin{03}{02}"_s);
        ASSERT_TRUE(client.SendSpelled(u"FUNK{02}FILE_DOWNLOAD{02}OK{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
        hashes.append(QString::number(size) + u' ' +
                      QString::fromLatin1(QCryptographicHash::hash(received, QCryptographicHash::Sha256).toHex()));
        if (size > 1000) {
            EXPECT_NE(received, QByteArray(size, received.at(0))) << "the bytes are not random";
        }
    }
    // The transcript names size and hash, so a benchmark can prove the bytes arrived whole.
    EXPECT_EQ(FServer->Events(u"download"_s), hashes);

    for (const QString& bad : {u"-1"_s, u"many"_s, QString()}) {
        SCOPED_TRACE(bad.toStdString());
        ASSERT_TRUE(client.SendSpelled(u"OC{02}BENCH_DOWNLOAD{02}"_s + bad + u"{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
    }
}

TEST_F(DemoSessionTest, UploadIsCountedAndHashedAndOnlyItsClosingRequestIsAnswered)
{
    TlsClient client;
    connect(client);
    startSession(client);
    struct Case {
        const char* name;
        std::vector<QByteArray> blocks;
        // Blocks of an attempt that broke off and was streamed again from the start.
        std::vector<QByteArray> brokenOff;
        bool repeated = false;
    };
    QByteArray mixed(70000, Qt::Uninitialized);
    for (qsizetype i = 0; i < mixed.size(); ++i)
        mixed[i] = static_cast<char>((i * 7919) % 256);
    const Case cases[] = {
        {"empty file", {}, {}, false},
        {"one block", {QByteArray(1024, 'a')}, {}, false},
        {"blocks of every size", {mixed.left(1024), mixed.mid(1024, 11264), mixed.mid(12288, 3)}, {}, false},
        {"repeated after a break", {mixed}, {mixed.left(5000)}, true},
    };
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray all;
        if (!c.brokenOff.empty()) {
            QByteArray partial = wire::Encode(wire::UploadStartMessage());
            for (const QByteArray& block : c.brokenOff)
                partial += wire::Encode(wire::UploadDataMessage(block));
            ASSERT_TRUE(client.Send(partial));
        }
        QByteArray stream = wire::Encode(wire::UploadStartMessage());
        for (const QByteArray& block : c.blocks) {
            stream += wire::Encode(wire::UploadDataMessage(block));
            all += block;
        }
        const QString request = Wire(u"FUNK{02}FILE_UPLOAD{02}FILESTREAM{02}"_s);
        stream += wire::Encode(wire::UploadEndMessages(c.repeated ? wire::RepeatText(request) : request));
        ASSERT_TRUE(client.Send(stream));
        EXPECT_EQ(client.NextSpelled(), kIdle);
        expected.append(QString::number(all.size()) + u' ' +
                        QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Sha256).toHex()));
    }
    EXPECT_EQ(FServer->Events(u"upload"_s), expected);

    // Nothing but the closing requests got a reply: one send per upload.
    const QStringList lines = exchange(*FServer);
    const qsizetype first = lines.indexOf(u"recv FILESEND_START"_s);
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines.mid(first).filter(QRegularExpression(u"^send "_s)).size(), qsizetype(std::size(cases)));
}

} // namespace

/*
 * Tests CTCP_vantor_SendeVorgang against a scripted peer and a fake session, so each test
 * describes a conversation instead of timing a socket. ScriptedPeer gathers writes into whole
 * messages and passes each one to the test's onRequest script. It then queues that script's reply
 * for ReadSome. FakeSession owns the peer, models the connected, resume-wanted and resume-accepted
 * flags, and answers dispatched commands by name. The fixture's send() runs Sende on a worker
 * thread while the main thread pumps hand-offs. Afterwards the tests read the peer's writes and
 * requests, the session's processed packets and the recorded session-end reports.
 */
#include "net/sendevorgang.h"

#include "core/base/appinfo.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/knownfolders.h"
#include "core/storage/deployment.h"
#include "net/tcpclient.h"
#include "protocol/wire.h"
#include "tests/support/filemode.h"
#include "tests/support/settingsenv.h"
#include "tests/support/shellfixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

using Typ = CTCP_vantor_Send_Typ;
// S and E are the wire's field separator and end mark; every scripted message below is built from
// them.
const QChar S = wire::FieldSep;
const QChar E = wire::EndOfMessage;
// Reply the scripts use to let an exchange finish after one round; tests expect it among the
// processed packets, so it is dispatched like any other packet.
const QString kIdle = u"*"_s + S + u"0"_s + S;

// A peer that records every write as it was made and hands out scripted replies. The
// script reacts to complete requests (text ending with the end mark), so a test states
// the conversation instead of timing it.
class ScriptedPeer : public IZQWireConnection {
public:
    // Called with each complete request; returns what the server sends back (may be
    // empty), or nullopt to drop the connection instead.
    std::function<std::optional<QByteArray>(const QString& request)> onRequest;

    // Waits up to timeoutSeconds for queued reply bytes, then returns at most maxLen of them and
    // removes them from the queue. Queued bytes are served before a closed line is reported, so a
    // reply queued ahead of a drop is still read in full.
    QByteArray ReadSome(double timeoutSeconds, int maxLen) override
    {
        std::unique_lock lock(FMutex);
        const bool arrived = FCond.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                            [&] { return !FIn.isEmpty() || FClosed; });
        if (!FIn.isEmpty()) {
            const QByteArray part = FIn.left(maxLen);
            FIn.remove(0, part.size());
            return part;
        }
        // The line's state is reported only once the queue is empty: a closed line throws the
        // graceful-close error, an open one a read timeout, which the release tests use to prove
        // nothing is left.
        if (FClosed)
            throw EZQConnClosedGracefully(u"Verbindung wurde serverseitig getrennt!"_s);
        Q_UNUSED(arrived);
        throw EZQReadTimeout(u"Read timed out."_s);
    }

    // Puts bytes back at the front of the queue, ahead of anything queued, and wakes a waiting
    // reader; tests also call it from helper threads to deliver a packet after a delay.
    void Unread(const QByteArray& data) override
    {
        {
            std::lock_guard lock(FMutex);
            FIn.prepend(data);
        }
        FCond.notify_all();
    }

    // Called with every write as it is made.
    std::function<void(const QString& data)> onWrite;

    // Byte writes are decoded with the wire codec so they are recorded and scripted exactly like
    // text writes.
    void WriteBytes(const QByteArray& data) override { Write(wire::Decode(data)); }

    void Write(const QString& data) override
    {
        // The hook runs before the lock and before the closed check, so it may change fixture
        // state, as the session-end test does on the first write.
        if (onWrite)
            onWrite(data);
        std::optional<QByteArray> reply;
        {
            std::lock_guard lock(FMutex);
            // Writing to a dropped line fails like a socket error until Reopen clears the flag.
            if (FClosed)
                throw EZQSocketError(u"Keine Verbindung"_s);
            FWrites.append(data);
            FPartial += data;
            // A write without the end mark stays in FPartial, so the block writes of one request
            // reach the script only once the request is complete.
            if (!data.endsWith(E))
                return;
        }
        // A request may span several writes; the script sees the whole of it, per
        // message (an upload's end write carries two).
        QStringList messages;
        {
            std::lock_guard lock(FMutex);
            // Empty pieces are skipped, so a write made only of end marks yields no request.
            messages = FPartial.split(E, Qt::SkipEmptyParts);
            FPartial.clear();
        }
        for (const QString& message : messages) {
            // The script runs outside the lock so it may call back into the peer (CloseAfterReply,
            // Unread, other threads); without a script every request gets an empty reply.
            reply = onRequest ? onRequest(message) : std::optional<QByteArray>(QByteArray());
            std::lock_guard lock(FMutex);
            FRequests.append(message);
            // A nullopt reply closes the line, but the loop still records and scripts the later
            // messages of the same write.
            if (!reply) {
                FClosed = true;
            } else {
                // The reply is queued before the pending close takes effect; the flag is cleared
                // on use, so only the first reply after CloseAfterReply is followed by a break.
                FIn += *reply;
                // The reply arrives, then the line breaks.
                if (FCloseAfterReply.exchange(false))
                    FClosed = true;
            }
        }
        // One wake-up for all messages of this write, after all their replies are queued.
        FCond.notify_all();
    }

    // The default serial and fingerprint equal the first pinned pair in the fixture's
    // deployment.ini, so exchanges pass the certificate check unless a test changes them.
    CTCP_SSL_Info SSLInfo() const override
    {
        std::lock_guard lock(FMutex);
        return FSsl;
    }
    // The failed-session-start test looks for this text in the session-end report.
    QString ConnProt() const override { return u"Protokoll"_s; }
    QString PeerHost() const override { return u"127.0.0.1"_s; }

    // Clears the closed flag and drops unread bytes; recorded writes, requests and any partial
    // message are kept, so looping tests measure from a "before" offset.
    void Reopen()
    {
        std::lock_guard lock(FMutex);
        FClosed = false;
        FIn.clear();
    }
    // Called from onRequest: the line breaks behind the reply being made.
    void CloseAfterReply() { FCloseAfterReply = true; }
    // Replaces only serial and fingerprint; the protocol field stays as set in FSsl.
    void SetCertificate(const QString& serial, const QString& md5)
    {
        std::lock_guard lock(FMutex);
        FSsl.x509_serial = serial;
        FSsl.x509_fingerprint = md5;
    }
    // One entry per Write call as made, which is what the block-size tests measure.
    QStringList Writes() const
    {
        std::lock_guard lock(FMutex);
        return FWrites;
    }
    // Every message written, in order, without its end mark, however the writes grouped
    // them.
    QStringList Messages() const
    {
        std::lock_guard lock(FMutex);
        return FWrites.join(QString()).split(E, Qt::SkipEmptyParts);
    }
    // Whole messages without end mark, in the order they reached the script; unlike Messages it
    // lacks a message still waiting for its end mark.
    QStringList Requests() const
    {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

private:
    // Guards every field below except FCloseAfterReply, which is atomic because the script sets it
    // while Write runs outside the lock.
    mutable std::mutex FMutex;
    std::condition_variable FCond;
    // Reply bytes not yet read by the exchange.
    QByteArray FIn;
    // Text of the request being assembled across writes until its end mark.
    QString FPartial;
    bool FClosed = false;
    std::atomic<bool> FCloseAfterReply{false};
    QStringList FWrites;
    QStringList FRequests;
    // Positional initialisation following CTCP_SSL_Info's field order; only the protocol, serial
    // and fingerprint positions are filled.
    CTCP_SSL_Info FSsl{u"TLSv1.3"_s,
                       {},
                       {},
                       {},
                       u"5A:17:C0:DE:01"_s,
                       {},
                       {},
                       {},
                       {},
                       {},
                       u"DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93"_s,
                       {}};
};

// Wire-encodes one message followed by its end mark, the form in which scripted replies are
// queued.
QByteArray msg(const QString& text)
{
    return wire::Encode(text + E);
}

// The session side: the slot, the connection flags and a dispatcher that answers by
// command name.
class FakeSession : public IZQSendSession {
public:
    // The session's only connection; tests script it through FSession.peer.
    ScriptedPeer peer;
    // connected is the line itself, reconnect says a resume is wanted and reconnected says the
    // server accepted it; helper threads flip them, hence atomics.
    std::atomic<bool> connected{true};
    std::atomic<bool> reconnect{false};
    std::atomic<bool> reconnected{false};
    // Counts Disconnect calls; tests use it to tell a repeat after a break from an exchange that
    // left the line alone.
    std::atomic<int> disconnects{0};
    // Runs on Disconnect, after the connection counts as lost.
    std::function<void()> onDisconnect;
    // Command name → answer; "!AGAIN!" answers with the read-again mark.
    QHash<QString, QString> answers;

    bool GetTcpConnected(Typ t) override
    {
        const bool resumeAware = t != Typ::tstConnect && t != Typ::tstReconnect && t != Typ::tstRelease;
        // Session start, resume and release need only the line; every other type also needs an
        // accepted resume while one is wanted. Example: connected true, reconnect true,
        // reconnected false gives true for tstReconnect but false for tstOCDaten, so an event
        // waits while the resume uses the new line.
        return connected && (!resumeAware || !reconnect || reconnected);
    }
    // One exchange holds the slot at a time: taking fails while another holds it, and releasing
    // succeeds only for the holder.
    bool SetActiveVorgang(CTCP_vantor_SendeVorgang* v, bool setzen) override
    {
        std::lock_guard lock(FMutex);
        if (setzen) {
            if (FActive)
                return false;
            FActive = v;
            return true;
        }
        if (FActive != v)
            return false;
        FActive = nullptr;
        return true;
    }
    CTCP_vantor_SendeVorgang* GetActiveVorgang() override
    {
        std::lock_guard lock(FMutex);
        return FActive;
    }
    // Command ids start at 1 and grow by one per call.
    int GetNewCommID() override { return ++FComm; }
    QString GetReconnectSecID() override
    {
        std::lock_guard lock(FMutex);
        return FSecureId;
    }
    // A non-empty id turns resume on and counts it as already accepted; an empty id turns resume
    // off. Tests read the stored id back through GetReconnectSecID.
    void SetReconnect(const QString& id) override
    {
        std::lock_guard lock(FMutex);
        FSecureId = id;
        reconnect = !id.isEmpty();
        reconnected = reconnect.load();
    }
    bool GetTryReconnect() override { return reconnect; }
    // The line and the resume are marked lost before the hook runs, so a hook that restores them
    // from another thread cannot be undone by this call.
    void Disconnect() override
    {
        ++disconnects;
        connected = false;
        reconnected = false;
        if (onDisconnect)
            onDisconnect();
    }
    IZQWireConnection& Connection() override { return peer; }
    CTCP_vantor_PingTimer* PingTimer() override { return nullptr; }
    // Runs with every dispatched packet, e.g. to read a finished download.
    std::function<void(CTCP_vantor_SendeVorgang&)> onProcess;
    // Records the packet and lets onProcess inspect the exchange, for example its downloaded file.
    // Then sets the answer from answers by command name, "OK" by default and empty for a packet
    // that is no command.
    void Process(CTCP_vantor_SendeVorgang& op, const QString& packet) override
    {
        {
            std::lock_guard lock(FMutex);
            FProcessed.append(packet);
        }
        if (onProcess)
            onProcess(op);
        const std::optional<wire::CommandPacket> command = wire::ParseCommand(packet);
        op.Funktion = command ? command->name : QString();
        QString answer = command ? answers.value(command->name, u"OK"_s) : QString();
        // The read-again mark is framed by end marks; the status tests expect no request to follow
        // such an answer, only another read.
        if (answer == u"!AGAIN!"_s)
            answer = E + u"*READ_TCP_AGAIN*"_s + E;
        op.Funktion_Antwort = answer;
        // Only the AutoLogin setting is flagged as a password answer, which the log test expects
        // to see masked.
        if (command && command->name == u"GET_SETTINGS"_s && command->params.value(0) == u"AutoLogin"_s)
            op.SetAntwortGeheim(logmask::AnswerSecret::Password);
    }

    // Puts an exchange into the slot directly, bypassing SetActiveVorgang's checks, to simulate a
    // slot already taken.
    void Occupy(CTCP_vantor_SendeVorgang* other)
    {
        std::lock_guard lock(FMutex);
        FActive = other;
    }
    QStringList Processed() const
    {
        std::lock_guard lock(FMutex);
        return FProcessed;
    }

private:
    mutable std::mutex FMutex;
    CTCP_vantor_SendeVorgang* FActive = nullptr;
    int FComm = 0;
    QString FSecureId;
    QStringList FProcessed;
};

// A temporary work folder and deployment file, the fake session, and a record of session-end
// reports shared with the shell hooks.
class SendeVorgangTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FDir.isValid());
        knownfolders::setWorkFolder(FDir.path() + u"/work/"_s);
        // The deployment file is found through this variable; its old value is kept so TearDown
        // can restore or unset it.
        FSavedDeployment = qgetenv("PELMORA_DEPLOYMENT");
        const QString path = FDir.path() + u"/deployment.ini"_s;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two pinned certificate pairs; the first is the one ScriptedPeer presents by default.
        f.write("[Certificates]\nSerial1=5A:17:C0:DE:01\nMD5_1=DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93\n"
                "Serial2=0badcafe\nMD5_2=00112233445566778899aabbccddeeff\n");
        f.close();
        qputenv("PELMORA_DEPLOYMENT", QFile::encodeName(path));
        // Reloaded so the new deployment file is in force before any exchange starts.
        ZQDeployment_Reload();
        // Default script: every request gets the idle reply, so an exchange ends after one round.
        FSession.peer.onRequest = [](const QString&) { return msg(kIdle); };
    }
    void TearDown() override
    {
        knownfolders::setWorkFolder(QString());
        // A null saved value means the variable was unset before, so it is unset again rather than
        // set empty.
        FSavedDeployment.isNull() ? qunsetenv("PELMORA_DEPLOYMENT") : qputenv("PELMORA_DEPLOYMENT", FSavedDeployment);
        ZQDeployment_Reload();
        ShellFixture::TearDown();
    }
    void customiseHooks(ZQShellHooks& hooks) override
    {
        // Each session end is recorded under the fixture mutex and sets FEnding; after that only a
        // release goes out, as the last test shows.
        hooks.OnBeendeSession = [this](const QString& titel, const QString& text, bool restart) {
            QMutexLocker lock(&FMutex);
            FSessionEnds.append({titel, text, restart});
            FEnding = true;
        };
    }
    // Every broken line is resumed a moment later: a new connection, then the server's
    // acceptance.
    void resumeEveryBreak()
    {
        // Turning resume on makes non-resume exchanges wait for reconnected after a break.
        FSession.SetReconnect(u"SEC"_s);
        FSession.onDisconnect = [this] {
            // A detached thread restores the line and the accepted resume 50 ms later, while the
            // exchange waits.
            std::thread([this] {
                QThread::msleep(50);
                FSession.peer.Reopen();
                FSession.connected = true;
                FSession.reconnected = true;
            }).detach();
        };
    }
    // Finds download temp files anywhere under the test folder, so tests can check none are left
    // behind.
    QStringList tmpFiles() const
    {
        QStringList found;
        QDirIterator it(FDir.path(), {u"TCP_TMP_*"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    QList<Report> sessionEnds()
    {
        QMutexLocker lock(&FMutex);
        return FSessionEnds;
    }
    // Runs the exchange on a worker thread while this (main) thread serves hand-offs.
    bool send(const QString& data, Typ type)
    {
        // done and result are shared with the worker; result is read only after join.
        std::atomic<bool> done{false};
        bool result = false;
        std::thread worker([&] {
            // FPrepare may attach a file stream to the exchange before Sende runs.
            CTCP_vantor_SendeVorgang op(FSession, data, type, false);
            if (FPrepare)
                FPrepare(op);
            result = op.Sende();
            FLastFile = op.file_stream_datei;
            op.file_stream_datei.clear(); // the test reads the download before it goes
            done = true;
        });
        // The main thread must pump until the worker ends, since the exchange hands work to it;
        // after 20 s the test fails but still joins the worker.
        const bool finished = pumpUntil([&] { return done.load(); }, 20000);
        worker.join();
        EXPECT_TRUE(finished);
        return result;
    }

    QTemporaryDir FDir;
    QByteArray FSavedDeployment;
    FakeSession FSession;
    std::function<void(CTCP_vantor_SendeVorgang&)> FPrepare;
    QString FLastFile;
    QList<Report> FSessionEnds;
};

// A fast request's length and the sizes of the writes expected for it.
struct BlockCase {
    const char* name;
    int length;
    QList<int> writes; // lengths of the writes, end mark included
};

class BlockTest : public SendeVorgangTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockTest, FastRequestsGoOutInFirstBlocksWithTheEndMarkOnTheLast)
{
    // A request of the given length; Requests must show it as exactly one whole message however it
    // was split.
    const QString request = QString(GetParam().length, u'x');
    ASSERT_TRUE(send(request, Typ::tstOCDaten));
    QList<int> lengths;
    for (const QString& w : FSession.peer.Writes())
        lengths.append(static_cast<int>(w.size()));
    EXPECT_EQ(lengths, GetParam().writes);
    EXPECT_TRUE(FSession.peer.Writes().last().endsWith(E));
    EXPECT_EQ(FSession.peer.Requests(), QStringList{request});
}

// 3000 characters plus the end mark make 3001, cut into 1024, 1024 and 953. 1024 characters go in
// one write of 1025, so the end mark joins the last block rather than standing alone. 1025
// characters give 1024 and 2, and one character gives 2.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockTest,
                         ::testing::Values(BlockCase{"ThreeThousand", 3000, {1024, 1024, 953}},
                                           BlockCase{"ExactlyOneBlock", 1024, {1025}},
                                           BlockCase{"OneMoreThanABlock", 1025, {1024, 2}}, BlockCase{"Tiny", 1, {2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendeVorgangTest, EmptyDataIsRefusedAtCreation)
{
    // Empty data throws EZQException from the constructor itself.
    EXPECT_THROW(CTCP_vantor_SendeVorgang(FSession, QString(), Typ::tstOCDaten, false), EZQException);
}

// Runs an empty file and a 2503-byte file with non-text bytes through the upload; the peer is
// reopened and earlier messages are skipped per case.
TEST_F(SendeVorgangTest, UploadFramesTheFileInBase64BlocksAndEndsWithTheRequest)
{
    struct Case {
        QByteArray content;
        int dataMessages;
    };
    // The second file needs three data messages: 2503 bytes in blocks of at most 1024 are 1024,
    // 1024 and 455.
    for (const Case& c : {Case{QByteArray(), 0}, Case{QByteArray(2500, 'a') + QByteArray("\x01\x02\xff", 3), 3}}) {
        FSession.peer.Reopen();
        const QString path = FDir.path() + u"/up.bin"_s;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        out.close();
        const qsizetype before = FSession.peer.Messages().size();
        // The file is opened inside the worker's exchange and its ownership moved into it; the
        // empty path argument is passed as is.
        FPrepare = [&](CTCP_vantor_SendeVorgang& op) {
            auto file = std::make_unique<QFile>(path);
            ASSERT_TRUE(file->open(QIODevice::ReadOnly));
            op.SetStreamData(CTCP_vantor_FileStream_Typ::tfstUpload, std::move(file), QString());
        };
        const QString request = u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S;
        ASSERT_TRUE(send(request, Typ::tstFunkAntwort))
            << (sessionEnds().isEmpty() ? std::string() : sessionEnds().first().text.toStdString());
        const QStringList messages = FSession.peer.Messages().mid(before);
        // FILESEND_START, the data messages, FILESEND_ENDE and the request itself, so the empty
        // file gives exactly three.
        ASSERT_EQ(messages.size(), c.dataMessages + 3);
        EXPECT_EQ(messages.first(), u"FILESEND_START"_s);
        QByteArray received;
        for (int i = 1; i <= c.dataMessages; ++i) {
            // Each data message is the 15-character prefix checked here followed by one Base64
            // block.
            ASSERT_TRUE(messages.at(i).startsWith(u"FILESEND_DATEN:"_s));
            // Blocks of the first size: the upload was fast and short.
            const QByteArray block = ZQBase64_DecodeBytes(messages.at(i).mid(15).toLatin1());
            EXPECT_LE(block.size(), CZQBlockPacer::FirstBlock);
            received += block;
        }
        EXPECT_EQ(received, c.content);
        EXPECT_EQ(messages.at(c.dataMessages + 1), u"FILESEND_ENDE"_s);
        EXPECT_EQ(messages.last(), request);
    }
    EXPECT_TRUE(sessionEnds().isEmpty());
}

// A 204800-byte upload; the check is on how many writes carry its 203 messages.
TEST_F(SendeVorgangTest, UploadMessagesShareWritesButKeepTheirBlocks)
{
    const QByteArray content(200 * 1024, 'z');
    const QString path = FDir.path() + u"/big.bin"_s;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    FPrepare = [&](CTCP_vantor_SendeVorgang& op) {
        op.SetStreamData(CTCP_vantor_FileStream_Typ::tfstUpload, std::make_unique<QFile>(path), QString());
    };
    // FILESEND_ messages get no reply, so only the final request ends the exchange.
    FSession.peer.onRequest = [](const QString& r) -> QByteArray {
        return r.startsWith(u"FILESEND_"_s) ? QByteArray() : msg(kIdle);
    };
    ASSERT_TRUE(send(u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S, Typ::tstFunkAntwort));
    const QStringList messages = FSession.peer.Messages();
    // One message per block of 1024 bytes (a short upload never leaves the first size),
    // handed to the line many at a time.
    EXPECT_EQ(messages.size(), 200 + 3);
    // For 203 messages fewer than 20 writes are allowed, so data messages must be batched into
    // shared writes.
    EXPECT_LT(FSession.peer.Writes().size(), messages.size() / 10);
}

// Without SetStreamData the upload fails before any write and ends the session with the OnSend
// title.
TEST_F(SendeVorgangTest, UploadWithoutAnOpenStreamFailsAndEndsTheSession)
{
    EXPECT_FALSE(send(u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S, Typ::tstFunkAntwort));
    EXPECT_TRUE(FSession.peer.Writes().isEmpty());
    ASSERT_EQ(sessionEnds().size(), 1);
    EXPECT_EQ(sessionEnds().first().title, u"Verbindung zum Server getrennt(OnSend)"_s);
}

// The first reply holds two bare "*" packets ahead of the command; only the command and the later
// idle reply reach Process.
TEST_F(SendeVorgangTest, AlivePingsBeforeTheReplyAreNotDispatched)
{
    // QChar(3) follows each parameter of a FUNK command here and in the commands below.
    const QString command = u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"x"_s + QChar(3) + S;
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) {
        return ++round == 1 ? QByteArray(msg(u"*"_s) + msg(u"*"_s) + msg(command)) : msg(kIdle);
    };
    ASSERT_TRUE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    EXPECT_EQ(FSession.Processed(), (QStringList{command, kIdle}));
}

TEST_F(SendeVorgangTest, StatusCommandIsNotAnsweredAndTheNextPacketIsRead)
{
    const QString status = u"FUNK"_s + S + u"STATUS"_s + S + u"Bitte warten"_s + QChar(3) + S;
    const QString next = u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"LOCAL_TIME"_s + QChar(3) + S;
    FSession.answers.insert(u"STATUS"_s, u"!AGAIN!"_s);
    FSession.answers.insert(u"GET_SETTINGS"_s, u"20261212"_s);
    int round = 0;
    // Round 1 returns the status alone and schedules the next packet 50 ms later through Unread,
    // so it arrives only while the client is reading again.
    FSession.peer.onRequest = [&](const QString&) {
        ++round;
        // The status comes alone; the next packet only once the client reads again.
        if (round == 1) {
            std::thread([this, status, next] {
                QThread::msleep(50);
                FSession.peer.Unread(msg(next));
            }).detach();
            return msg(status);
        }
        return msg(kIdle);
    };
    ASSERT_TRUE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    // The status gets no request of its own: the poll and the GET_SETTINGS answer are the only
    // requests.
    EXPECT_EQ(FSession.Processed(), (QStringList{status, next, kIdle}));
    EXPECT_EQ(FSession.peer.Requests(),
              (QStringList{u"OC"_s + S + u"1"_s + S, u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"20261212"_s + S}));
}

TEST_F(SendeVorgangTest, CommandAnswersBecomeTheNextRequestOfTheRightType)
{
    const QString command = u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"LOCAL_TIME"_s + QChar(3) + S;
    FSession.answers.insert(u"GET_SETTINGS"_s, u"A"_s);
    // For a data request and for a ping alike, the command's answer goes out as the next request:
    // FUNK, command name, answer, each followed by S.
    for (const Typ type : {Typ::tstOCDaten, Typ::tstPing}) {
        int round = 0;
        FSession.peer.onRequest = [&](const QString&) { return ++round == 1 ? msg(command) : msg(kIdle); };
        const qsizetype before = FSession.peer.Requests().size();
        ASSERT_TRUE(send(u"*"_s + S + u"3"_s + S, type));
        EXPECT_EQ(FSession.peer.Requests().mid(before),
                  (QStringList{u"*"_s + S + u"3"_s + S, u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"A"_s + S}));
    }
}

// The answer carries U+0001; it is refused before any part is written, and the session-end text
// names the character.
TEST_F(SendeVorgangTest, AnswerHoldingTheEndMarkIsRefusedInsteadOfSplittingTheStream)
{
    const QString command = u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"LOCAL_TIME"_s + QChar(3) + S;
    FSession.answers.insert(u"GET_SETTINGS"_s, u"vorne"_s + QChar(1) + u"hinten"_s);
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) { return ++round == 1 ? msg(command) : msg(kIdle); };
    EXPECT_FALSE(send(u"*"_s + S + u"3"_s + S, Typ::tstOCDaten));
    // Only the poll went out; no part of the answer reached the line.
    EXPECT_EQ(FSession.peer.Requests(), QStringList{u"*"_s + S + u"3"_s + S});
    ASSERT_EQ(sessionEnds().size(), 1);
    EXPECT_TRUE(sessionEnds().first().text.contains(u"U+0001"_s)) << sessionEnds().first().text.toStdString();
}

TEST_F(SendeVorgangTest, PollThatFindsTheSlotTakenIsDroppedAsSuccess)
{
    // Another exchange holds the slot, so the ping finds it taken, succeeds and writes nothing.
    CTCP_vantor_SendeVorgang other(FSession, u"x"_s, Typ::tstOCDaten, false);
    FSession.Occupy(&other);
    EXPECT_TRUE(send(u"*"_s + S + u"1"_s + S, Typ::tstPing));
    EXPECT_TRUE(FSession.peer.Writes().isEmpty());
    // The slot is freed before other is destroyed, so the fixture's session keeps no pointer to
    // it.
    FSession.Occupy(nullptr);
}

struct CertCase {
    const char* name;
    QString serial;
    QString md5;
    bool accepted;
};

class CertificateTest : public SendeVorgangTest, public ::testing::WithParamInterface<CertCase> {};

TEST_P(CertificateTest, OnlyAPinnedPairIsAccepted)
{
    // An accepted pair lets the request go out; a refused one stops it before any write and ends
    // the session with the certificate error as its last line.
    FSession.peer.SetCertificate(GetParam().serial, GetParam().md5);
    EXPECT_EQ(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten), GetParam().accepted);
    EXPECT_EQ(FSession.peer.Writes().isEmpty(), !GetParam().accepted);
    if (!GetParam().accepted) {
        ASSERT_EQ(sessionEnds().size(), 1);
        EXPECT_TRUE(sessionEnds().first().text.endsWith(u"Letzter Kommunikationsfehler:"_s + appinfo::LineMarker +
                                                        u"Serverzertifikat ungültig!"_s));
    }
}

// Serial and fingerprint must match as one pinned pair: the third case takes the first pair's
// serial with the second's fingerprint and is refused.
INSTANTIATE_TEST_SUITE_P(Pairs, CertificateTest,
                         ::testing::Values(CertCase{"First", u"5A:17:C0:DE:01"_s,
                                                    u"DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93"_s, true},
                                           CertCase{"SecondLowerCase", u"0badcafe"_s,
                                                    u"00112233445566778899aabbccddeeff"_s, true},
                                           CertCase{"SerialOfFirstFingerprintOfSecond", u"5A:17:C0:DE:01"_s,
                                                    u"00112233445566778899AABBCCDDEEFF"_s, false},
                                           CertCase{"Unknown", u"01"_s, u"02"_s, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendeVorgangTest, CertificateIsNotCheckedForPollsAndReleases)
{
    // No pinned pair matches this certificate, yet a ping and a release both succeed and no
    // session ends.
    FSession.peer.SetCertificate(u"01"_s, u"02"_s);
    EXPECT_TRUE(send(u"*"_s + S + u"1"_s + S, Typ::tstPing));
    EXPECT_TRUE(send(u"RELEASE"_s, Typ::tstRelease));
    EXPECT_TRUE(sessionEnds().isEmpty());
}

TEST_F(SendeVorgangTest, BrokenExchangeWaitsForTheResumeAndRepeatsItsRequest)
{
    // Round 1 brings a command and round 2, the client's answer, drops the line. The resume sets
    // connected after 200 ms and reconnected 200 ms later, so the repeat must wait for the second
    // flag. The answer then goes out again behind one REPEAT prefix, after exactly one disconnect.
    FSession.SetReconnect(u"SEC"_s);
    const QString answer = u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"A"_s + S;
    const QString command = u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"LOCAL_TIME"_s + QChar(3) + S;
    FSession.answers.insert(u"GET_SETTINGS"_s, u"A"_s);
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) -> std::optional<QByteArray> {
        ++round;
        if (round == 1)
            return msg(command);
        if (round == 2)
            return std::nullopt; // the line breaks while the answer waits for its reply
        return msg(kIdle);
    };
    // The resume: a new connection, then the server's acceptance.
    FSession.onDisconnect = [this] {
        std::thread([this] {
            QThread::msleep(200);
            FSession.peer.Reopen();
            FSession.connected = true;
            QThread::msleep(200);
            FSession.reconnected = true;
        }).detach();
    };
    ASSERT_TRUE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    EXPECT_EQ(FSession.disconnects.load(), 1);
    EXPECT_EQ(FSession.peer.Requests(), (QStringList{u"OC"_s + S + u"1"_s + S, answer, u"REPEAT"_s + S + answer}));
    EXPECT_TRUE(sessionEnds().isEmpty());
}

TEST_F(SendeVorgangTest, AnEventThatFindsTheLineDownWaitsForTheResumeAndGoesOnceWithoutRepeat)
{
    struct Case {
        const char* name;
        bool lineUp; // the new line is there, the server has not yet accepted the resume
    };
    // The event is made while the line is down, or up with the resume not yet accepted; it waits,
    // goes out once without REPEAT, and causes no disconnect of its own.
    for (const Case& c : {Case{"line down", false}, Case{"resume under way", true}}) {
        SCOPED_TRACE(c.name);
        FSession.SetReconnect(u"SEC"_s);
        // Per-case reset of the flags, the disconnect count and the line.
        FSession.connected = c.lineUp;
        FSession.reconnected = false;
        FSession.disconnects = 0;
        FSession.peer.Reopen();
        const qsizetype before = FSession.peer.Requests().size();
        // The resume finishes a moment after the user's event was made.
        std::thread resume([this] {
            QThread::msleep(300);
            FSession.connected = true;
            FSession.reconnected = true;
        });
        const bool ok = send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten);
        resume.join();
        ASSERT_TRUE(ok);
        // Nothing of it reached the server before, so it is no repeat; and the resume's
        // new line was left alone.
        EXPECT_EQ(FSession.peer.Requests().mid(before), QStringList{u"OC"_s + S + u"1"_s + S});
        EXPECT_EQ(FSession.disconnects.load(), 0);
    }
    EXPECT_TRUE(sessionEnds().isEmpty());
}

TEST_F(SendeVorgangTest, BrokenExchangeWithoutResumptionEndsTheSessionWithTheError)
{
    // With no resume wanted, a dropped line fails the exchange after one disconnect; the report
    // starts with the security notice followed by the receive error.
    FSession.peer.onRequest = [](const QString&) -> std::optional<QByteArray> { return std::nullopt; };
    EXPECT_FALSE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    EXPECT_EQ(FSession.disconnects.load(), 1);
    ASSERT_EQ(sessionEnds().size(), 1);
    EXPECT_EQ(sessionEnds().first().title, u"Verbindung zum Server getrennt(OnSend)"_s);
    EXPECT_TRUE(sessionEnds().first().text.startsWith(
        u"Aus Sicherheitsgründen wurde Ihre Sitzung automatisch beendet!"_s + appinfo::LineMarker +
        u"Letzter Kommunikationsfehler:"_s + appinfo::LineMarker + u"Unerwarteter Fehler beim Empfangen der Daten."_s));
}

TEST_F(SendeVorgangTest, FailedSessionStartIsNotRetried)
{
    // A session start is not repeated even with resume on: no disconnect, and the report carries
    // the connect error and the peer's ConnProt text.
    FSession.SetReconnect(u"SEC"_s);
    FSession.peer.onRequest = [](const QString&) -> std::optional<QByteArray> { return std::nullopt; };
    EXPECT_FALSE(send(u"INIT"_s + S + u"pelmora"_s + S, Typ::tstConnect));
    EXPECT_EQ(FSession.disconnects.load(), 0);
    ASSERT_EQ(sessionEnds().size(), 1);
    EXPECT_TRUE(
        sessionEnds().first().text.contains(u"Unerwarteter Fehler bei Verbindungsanfrage."_s + appinfo::LineMarker));
    EXPECT_TRUE(
        sessionEnds().first().text.contains(u"Verbindungsaufbau-Protokoll:"_s + appinfo::LineMarker + u"Protokoll"_s));
}

TEST_F(SendeVorgangTest, ResumeAnswersTheSecureIdRequestAndStoresTheNewId)
{
    struct Case {
        const char* name;
        QString stored;
        QString sentId;
    };
    // A stored id is sent as is; with none stored the client sends "<NO_SEC_ID>" instead.
    for (const Case& c : {Case{"Stored", u"OLD"_s, u"OLD"_s}, Case{"None", QString(), u"<NO_SEC_ID>"_s}}) {
        SCOPED_TRACE(c.name);
        FSession.peer.Reopen();
        FSession.SetReconnect(c.stored);
        int round = 0;
        FSession.peer.onRequest = [&](const QString&) -> std::optional<QByteArray> {
            ++round;
            // The first reply bundles a bare "*", a RECONNECT STATUS and the secure-id request;
            // the second accepts the resume.
            if (round == 1)
                return msg(u"*"_s) + msg(u"RECONNECT"_s + S + u"STATUS"_s + S + u"Moment"_s) +
                       msg(u"RECONNECT"_s + S + u"GET_SECURE_ID"_s + S);
            return msg(u"RECONNECT"_s + S + u"OK"_s + S + u"NEW"_s + S + u"ID"_s);
        };
        const qsizetype before = FSession.peer.Requests().size();
        const QString request = wire::SessionResumeText(u"S1"_s, u"1.6.1.18555"_s);
        ASSERT_TRUE(send(request, Typ::tstReconnect));
        EXPECT_EQ(FSession.peer.Requests().mid(before), (QStringList{request, c.sentId}));
        // The new id is everything after OK and its separator, including the separator inside
        // "NEW" S "ID".
        EXPECT_EQ(FSession.GetReconnectSecID(), u"NEW"_s + S + u"ID"_s);
        // Resume packets are handled inside the exchange; none reach Process.
        EXPECT_TRUE(FSession.Processed().isEmpty());
    }
}

TEST_F(SendeVorgangTest, ResumeRefusedWithAnotherReplyFailsWithoutEndingTheSession)
{
    // A reply that is no RECONNECT packet fails the resume but reports no session end.
    FSession.peer.onRequest = [](const QString&) { return msg(u"Ign"_s + S + u"x"_s + S); };
    EXPECT_FALSE(send(wire::SessionResumeText(u"S1"_s, u"1.6.1.18555"_s), Typ::tstReconnect));
    EXPECT_TRUE(sessionEnds().isEmpty());
}

// 20000 bytes arrive in data packets of 8192, 8192 and 3616 bytes ahead of the command; the
// finished file is read and then deleted by the test.
TEST_F(SendeVorgangTest, DownloadIsStreamedIntoATemporaryFileBeforeTheCommand)
{
    QByteArray content;
    for (int i = 0; i < 20000; ++i)
        content.append(static_cast<char>(i * 7));
    const QString command =
        u"FUNK"_s + S + u"FILE_DOWNLOAD"_s + S + u"x.bin"_s + QChar(3) + u"FILESTREAM"_s + QChar(3) + S;
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) {
        if (++round > 1)
            return msg(kIdle);
        QByteArray out = msg(u"FILESEND_START"_s + S + QString::number(content.size()) + S + u"8192"_s + S);
        for (qsizetype at = 0; at < content.size(); at += 8192)
            out += msg(u"FILESEND_DATEN"_s + S + ZQBase64_EncodeBytes(content.mid(at, 8192)) + S);
        out += msg(u"FILESEND_ENDE"_s + S) + msg(command);
        return out;
    };
    FSession.answers.insert(u"FILE_DOWNLOAD"_s, u"OK"_s);
    ASSERT_TRUE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    // Stream packets are not dispatched; the command is the first packet Process sees.
    EXPECT_EQ(FSession.Processed().first(), command);
    ASSERT_TRUE(FLastFile.contains(u"/TCP_TMP_"_s)) << FLastFile.toStdString();
    QFile downloaded(FLastFile);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), content);
    downloaded.remove();
}

TEST_F(SendeVorgangTest, DownloadPacketWithoutAStartIsAnErrorOfTheExchange)
{
    // A data packet with no FILESEND_START before it is reported as invalid stream data.
    FSession.peer.onRequest = [](const QString&) { return msg(u"FILESEND_DATEN"_s + S + u"QUJD"_s + S); };
    EXPECT_FALSE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    ASSERT_FALSE(sessionEnds().isEmpty());
    EXPECT_TRUE(sessionEnds().first().text.endsWith(u"Ungültige TCP-Daten beim Vorgang 'FILESEND..' erhalten!!!"_s));
}

TEST_F(SendeVorgangTest, UndecodableDownloadDataIsAReceiveErrorOfTheExchange)
{
    // The data block cannot be decoded, which is reported as a receive error rather than invalid
    // stream data.
    FSession.peer.onRequest = [](const QString&) {
        return QByteArray(msg(u"FILESEND_START"_s + S + u"3"_s + S + u"3"_s + S) +
                          msg(u"FILESEND_DATEN"_s + S + u"@@@@"_s + S));
    };
    EXPECT_FALSE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    ASSERT_FALSE(sessionEnds().isEmpty());
    EXPECT_TRUE(sessionEnds().first().text.contains(u"Letzter Kommunikationsfehler:"_s + appinfo::LineMarker +
                                                    u"Unerwarteter Fehler beim Empfangen der Daten."_s))
        << sessionEnds().first().text.toStdString();
}

TEST_F(SendeVorgangTest, StoredPasswordNeverReachesTheLog)
{
    RecordingLog log;
    ZQDebug_Register(&log);
    const QString command = u"FUNK"_s + S + u"GET_SETTINGS"_s + S + u"AutoLogin"_s + QChar(3) + S;
    // The answer is name, LineMarker, password; the request carries all of it, but the log shows
    // only the name and five stars.
    FSession.answers.insert(u"GET_SETTINGS"_s, u"anna"_s + appinfo::LineMarker + u"Geheim123"_s);
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) { return ++round == 1 ? msg(command) : msg(kIdle); };
    ASSERT_TRUE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    // Unregistered before the log is read, since log lives on this test's stack.
    ZQDebug_Register(nullptr);
    EXPECT_TRUE(FSession.peer.Requests().last().contains(u"Geheim123"_s));
    const QString all = log.lines().join(u'\n');
    EXPECT_TRUE(all.contains(u"anna"_s + appinfo::LineMarker + u"*****"_s)) << all.toStdString();
    EXPECT_FALSE(all.contains(u"Geheim123"_s));
}

// Builds a download: START with the content size and block size 8192, then DATEN packets, and ENDE
// only for a whole file. With upTo the data stops there and ENDE is left out, as in a cut stream.
// Example: 40000 bytes give four packets of 8192 and one of 7232; upTo 16384 gives two packets and
// no end.
QByteArray downloadPackets(const QByteArray& content, qsizetype upTo = -1)
{
    QByteArray out = msg(u"FILESEND_START"_s + S + QString::number(content.size()) + S + u"8192"_s + S);
    const qsizetype end = upTo < 0 ? content.size() : upTo;
    for (qsizetype at = 0; at < end; at += 8192)
        out += msg(u"FILESEND_DATEN"_s + S +
                   ZQBase64_EncodeBytes(content.mid(at, std::min<qsizetype>(8192, end - at))) + S);
    if (upTo < 0)
        out += msg(u"FILESEND_ENDE"_s + S);
    return out;
}

TEST_F(SendeVorgangTest, DownloadCutMidStreamIsDroppedAndArrivesWholeWithTheRepeat)
{
    // Round 1 queues the first 16384 bytes and then breaks the line; after the resume, the
    // repeated poll gets the whole file and the command.
    resumeEveryBreak();
    QByteArray content;
    for (int i = 0; i < 40000; ++i)
        content.append(static_cast<char>(i * 13 + 5));
    const QString command = u"FUNK"_s + S + u"FILE_DOWNLOAD"_s + S + u"x.bin"_s + QChar(3) + S;
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) -> QByteArray {
        ++round;
        if (round == 1) {
            FSession.peer.CloseAfterReply();
            return downloadPackets(content, 16384);
        }
        if (round == 2)
            return downloadPackets(content) + msg(command);
        return msg(kIdle);
    };
    QByteArray downloaded;
    FSession.onProcess = [&](CTCP_vantor_SendeVorgang& op) {
        QFile f(op.file_stream_datei);
        if (f.open(QIODevice::ReadOnly))
            downloaded = f.readAll();
    };
    ASSERT_TRUE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    EXPECT_EQ(FSession.disconnects.load(), 1);
    // The second request is the poll again, behind one REPEAT prefix.
    EXPECT_EQ(FSession.peer.Requests().value(1), u"REPEAT"_s + S + u"OC"_s + S + u"1"_s + S);
    EXPECT_EQ(QCryptographicHash::hash(downloaded, QCryptographicHash::Sha256),
              QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    EXPECT_EQ(FSession.Processed().value(0), command);
    // The partial file of the broken line is gone; only the whole one is left.
    EXPECT_EQ(tmpFiles(), QStringList{FLastFile});
    EXPECT_TRUE(sessionEnds().isEmpty());
}

TEST_F(SendeVorgangTest, UploadCutTwiceStillCarriesItsData)
{
    // The first two FILE_UPLOAD requests each break the line after the data went out; FILESEND_
    // messages get empty replies.
    resumeEveryBreak();
    const QByteArray content = QByteArray(3000, 'u') + QByteArray("\x00\x01\xfe", 3);
    const QString path = FDir.path() + u"/up.bin"_s;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    FPrepare = [&](CTCP_vantor_SendeVorgang& op) {
        op.SetStreamData(CTCP_vantor_FileStream_Typ::tfstUpload, std::make_unique<QFile>(path), QString());
    };
    int uploads = 0;
    FSession.peer.onRequest = [&](const QString& request) -> std::optional<QByteArray> {
        if (request.startsWith(u"FILESEND_"_s))
            return QByteArray();
        if (request.endsWith(u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S) && ++uploads <= 2)
            return std::nullopt;
        return msg(kIdle);
    };
    const QString request = u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S;
    ASSERT_TRUE(send(request, Typ::tstFunkAntwort));
    // Two breaks, two disconnects, each followed by a resume.
    EXPECT_EQ(FSession.disconnects.load(), 2);
    // The last round: the whole file again, behind two repeat marks.
    const QStringList messages = FSession.peer.Messages();
    const qsizetype start = messages.lastIndexOf(u"FILESEND_START"_s);
    ASSERT_GE(start, 0);
    QByteArray received;
    qsizetype i = start + 1;
    for (; i < messages.size() && messages.at(i).startsWith(u"FILESEND_DATEN:"_s); ++i)
        received += ZQBase64_DecodeBytes(messages.at(i).mid(15).toLatin1());
    EXPECT_EQ(received, content);
    // The final request carries one REPEAT prefix per break.
    EXPECT_EQ(messages.mid(i), (QStringList{u"FILESEND_ENDE"_s, u"REPEAT"_s + S + u"REPEAT"_s + S + request}));
    EXPECT_TRUE(sessionEnds().isEmpty());
}

TEST_F(SendeVorgangTest, RepeatsOfOneExchangeAreCappedThenTheSessionEnds)
{
    // Every request drops the line and every break is resumed, so the exchange repeats until the
    // cap and then ends the session with the receive error; the requests are the original plus
    // MaxRepeats repeats.
    resumeEveryBreak();
    FSession.peer.onRequest = [](const QString&) -> std::optional<QByteArray> { return std::nullopt; };
    EXPECT_FALSE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    const QStringList requests = FSession.peer.Requests();
    ASSERT_EQ(requests.size(), CTCP_vantor_SendeVorgang::MaxRepeats + 1);
    EXPECT_TRUE(requests.last().startsWith(u"REPEAT"_s + S + u"REPEAT"_s + S + u"REPEAT"_s + S + u"OC"_s));
    ASSERT_EQ(sessionEnds().size(), 1);
    EXPECT_TRUE(sessionEnds().first().text.contains(u"Unerwarteter Fehler beim Empfangen der Daten."_s))
        << sessionEnds().first().text.toStdString();
}

// Each case sends a size or block size the client must refuse, or data that contradicts the
// announced size; each ends the session with the invalid-stream message and leaves no temp file.
TEST_F(SendeVorgangTest, DownloadSizesTheServerGetsWrongAreRefusedCleanly)
{
    struct Case {
        const char* name;
        QByteArray packets;
    };
    const QByteArray three = ZQBase64_EncodeBytes("abc").toLatin1();
    // Huge does not fit 64 bits; Negative, NotANumber and EmptySize give no usable size;
    // MoreThanAnnounced sends 3 bytes for 2; LessThanAnnounced ends after 3 of 10.
    const Case cases[] = {
        {"Huge", msg(u"FILESEND_START"_s + S + u"99999999999999999999"_s + S + u"8192"_s + S)},
        {"BeyondTheLimit", msg(u"FILESEND_START"_s + S + u"9223372036854775807"_s + S + u"8192"_s + S)},
        {"Negative", msg(u"FILESEND_START"_s + S + u"-5"_s + S + u"8192"_s + S)},
        {"HugeBlock", msg(u"FILESEND_START"_s + S + u"3"_s + S + u"99999999999999999999"_s + S)},
        {"MoreThanAnnounced", msg(u"FILESEND_START"_s + S + u"2"_s + S + u"8192"_s + S) +
                                  msg(u"FILESEND_DATEN"_s + S + QString::fromLatin1(three) + S)},
        {"NotANumber", msg(u"FILESEND_START"_s + S + u"1e9"_s + S + u"8192"_s + S)},
        {"EmptySize", msg(u"FILESEND_START"_s + S + S + u"8192"_s + S)},
        {"LessThanAnnounced", msg(u"FILESEND_START"_s + S + u"10"_s + S + u"8192"_s + S) +
                                  msg(u"FILESEND_DATEN"_s + S + QString::fromLatin1(three) + S) +
                                  msg(u"FILESEND_ENDE"_s + S)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports, FEnding, the line and the connected flag are reset, since the previous case
        // ended the session.
        FSessionEnds.clear();
        FEnding = false;
        FSession.peer.Reopen();
        FSession.connected = true;
        // Every request gets the same packets, so any retry meets the same error.
        FSession.peer.onRequest = [&](const QString&) -> QByteArray { return c.packets; };
        EXPECT_FALSE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
        ASSERT_EQ(sessionEnds().size(), 1);
        EXPECT_TRUE(sessionEnds().first().text.endsWith(u"Ungültige TCP-Daten beim Vorgang 'FILESEND..' erhalten!!!"_s))
            << sessionEnds().first().text.toStdString();
        EXPECT_TRUE(tmpFiles().isEmpty());
    }
}

// With size 0 the three bytes sent are kept, and the file holds exactly "abc".
TEST_F(SendeVorgangTest, DownloadWithoutAKnownSizeTakesWhatComes)
{
    // A size of 0 announces nothing: the data is not held against it.
    const QString command = u"FUNK"_s + S + u"FILE_DOWNLOAD"_s + S + u"x.bin"_s + QChar(3) + S;
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) -> QByteArray {
        if (++round > 1)
            return msg(kIdle);
        return msg(u"FILESEND_START"_s + S + u"0"_s + S + u"8192"_s + S) +
               msg(u"FILESEND_DATEN"_s + S + ZQBase64_EncodeBytes("abc") + S) + msg(u"FILESEND_ENDE"_s + S) +
               msg(command);
    };
    QByteArray downloaded;
    FSession.onProcess = [&](CTCP_vantor_SendeVorgang& op) {
        QFile f(op.file_stream_datei);
        if (f.open(QIODevice::ReadOnly))
            downloaded = f.readAll();
    };
    ASSERT_TRUE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    EXPECT_EQ(downloaded, "abc");
    QFile::remove(FLastFile);
    EXPECT_TRUE(sessionEnds().isEmpty());
}

TEST_F(SendeVorgangTest, DownloadFileIsCreatedNewAndForTheOwnerOnly)
{
    // With umask 0 the file mode comes only from how the client creates the file; 0600 means
    // read-write for the owner alone.
    const mode_t saved = ::umask(0);
    const QString command = u"FUNK"_s + S + u"FILE_DOWNLOAD"_s + S + u"x.bin"_s + QChar(3) + S;
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) -> QByteArray {
        if (++round == 1)
            return downloadPackets("abc") + msg(command);
        return msg(kIdle);
    };
    mode_t mode = 0;
    // The mode is read from Process while the exchange still has its download file.
    FSession.onProcess = [&](CTCP_vantor_SendeVorgang& op) { mode = FileMode(op.file_stream_datei); };
    const bool ok = send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten);
    ::umask(saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(mode, 0600u);
}

TEST_F(SendeVorgangTest, StatusCommandKeepsTheLineForItsExchange)
{
    // The status answer makes the client wait for another packet. 100 ms later the helper thread
    // checks the slot is still held, then queues the idle reply.
    const QString status = u"FUNK"_s + S + u"STATUS"_s + S + u"Bitte warten"_s + QChar(3) + S;
    FSession.answers.insert(u"STATUS"_s, u"!AGAIN!"_s);
    std::atomic<bool> heldWhileWaiting{false};
    std::thread server;
    int round = 0;
    FSession.peer.onRequest = [&](const QString&) {
        if (++round == 1) {
            server = std::thread([&] {
                QThread::msleep(100);
                heldWhileWaiting = FSession.GetActiveVorgang() != nullptr;
                FSession.peer.Unread(msg(kIdle));
            });
            return msg(status);
        }
        return msg(kIdle);
    };
    const bool sent = send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten);
    // Joined before asserting, since the thread captures this frame's locals by reference.
    server.join();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(heldWhileWaiting.load());
    // After the exchange the slot is free again.
    EXPECT_EQ(FSession.GetActiveVorgang(), nullptr);
}

TEST_F(SendeVorgangTest, RepeatedSecureIdRequestsAreAnsweredAndNoSecureIdIsLogged)
{
    RecordingLog log;
    ZQDebug_Register(&log);
    FSession.SetReconnect(u"SECRET-OLD-7f3a"_s);
    int asked = 0;
    // Four secure-id requests in a row, each answered with the stored id; the final OK stores the
    // new one, and no id text reaches the log.
    FSession.peer.onRequest = [&](const QString&) -> std::optional<QByteArray> {
        if (++asked <= 4)
            return msg(u"RECONNECT"_s + S + u"GET_SECURE_ID"_s + S);
        return msg(u"RECONNECT"_s + S + u"OK"_s + S + u"SECRET-NEW-91bc"_s);
    };
    const QString request = wire::SessionResumeText(u"S1"_s, u"1.6.1.18555"_s);
    ASSERT_TRUE(send(request, Typ::tstReconnect));
    ZQDebug_Register(nullptr);
    EXPECT_EQ(FSession.peer.Requests(), (QStringList{request, u"SECRET-OLD-7f3a"_s, u"SECRET-OLD-7f3a"_s,
                                                     u"SECRET-OLD-7f3a"_s, u"SECRET-OLD-7f3a"_s}));
    EXPECT_EQ(FSession.GetReconnectSecID(), u"SECRET-NEW-91bc"_s);
    const QString all = log.lines().join(u'\n');
    EXPECT_FALSE(all.contains(u"SECRET-"_s)) << all.toStdString();
}

TEST_F(SendeVorgangTest, RequestCutByTheSessionEndIsFinishedBeforeTheRelease)
{
    // The first write sets FEnding while the request still has blocks to go; the client finishes
    // it, so the server sees one whole request.
    const QString request = u"OC"_s + S + QString(3000, u'x') + S;
    FSession.peer.onWrite = [this](const QString&) { FEnding = true; };
    // The end comes with the first block; the server's reply to the request and the
    // rest of a stale packet are still to come when the release goes out.
    FSession.peer.onRequest = [](const QString& r) -> QByteArray {
        // Besides the idle reply, non-release requests also queue an unterminated FUNK fragment,
        // which the release must discard.
        return r == u"RELEASE"_s ? msg(kIdle) : QByteArray(msg(kIdle) + wire::Encode(u"FUNK"_s + S));
    };
    EXPECT_FALSE(send(request, Typ::tstOCDaten));
    // The hook is cleared so it no longer runs for the release's writes.
    FSession.peer.onWrite = {};
    ASSERT_TRUE(send(u"RELEASE"_s, Typ::tstRelease));
    // Two whole messages: the request was finished, RELEASE stands on its own.
    EXPECT_EQ(FSession.peer.Requests(), (QStringList{request, u"RELEASE"_s}));
    // The stale bytes were dropped; the release took its own reply.
    EXPECT_THROW(FSession.peer.ReadSome(0.05, 1000), EZQReadTimeout);
}

TEST_F(SendeVorgangTest, ReleaseReadsTheServersOneReply)
{
    // With FEnding set only a release may go out; two replies are queued and the release takes
    // just one.
    FEnding = true;
    FSession.peer.onRequest = [](const QString&) -> QByteArray { return msg(kIdle) + msg(u"Ign"_s + S + u"x"_s + S); };
    ASSERT_TRUE(send(u"RELEASE"_s, Typ::tstRelease));
    // One reply was taken off the line, the next one is still there.
    EXPECT_EQ(wire::Decode(FSession.peer.ReadSome(0.1, 1000)), u"Ign"_s + S + u"x"_s + S + E);
}

TEST_F(SendeVorgangTest, EndingApplicationStopsEverythingButTheRelease)
{
    // FEnding set directly: the data request fails without writing, the release still goes out,
    // and no session-end report is made.
    FEnding = true;
    EXPECT_FALSE(send(u"OC"_s + S + u"1"_s + S, Typ::tstOCDaten));
    EXPECT_TRUE(FSession.peer.Writes().isEmpty());
    send(u"RELEASE"_s, Typ::tstRelease);
    EXPECT_EQ(FSession.peer.Requests(), QStringList{u"RELEASE"_s});
    EXPECT_TRUE(sessionEnds().isEmpty());
}

} // namespace

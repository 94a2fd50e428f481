// What the client's exchange costs on top of the line, measured on loopback against the
// demo server:
//   (a) one command exchange (request, command, answer, idle reply) next to the same
//       number of raw TLS echo round trips;
//   (b) a 64 MB upload and download through the exchange next to a raw TLS copy of the
//       same amount up and back down on loopback.
//
// Usage: session_bench [vantor-demo binary] [iterations]

#include "commands/dispatcher.h"
#include "core/crypto/crypto.h"
#include "core/storage/deployment.h"
#include "core/tasks/shell.h"
#include "net/sendevorgang.h"
#include "net/tcpclient.h"
#include "protocol/wire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Typ = CTCP_vantor_Send_Typ;
// The field separator of the wire format, used to build command texts such as "OC" S "BENCH_CMD" S
// below.
const QChar S = wire::FieldSep;
// 64 MiB is the size of the generated upload, the requested download and the raw TLS copy, so all
// rates in part (b) cover the same amount.
constexpr qint64 kFileSize = 64LL * 1024 * 1024;

// The parts of a session the exchange needs, over one real connection; commands are
// answered by the real dispatcher without its pause before idle replies, which exists
// for the user's eyes, not for the line.
class BenchSession : public IZQSendSession {
public:
    // The session uses the one connected client. Wait does nothing, so the dispatcher goes on at
    // once wherever it would pause.
    explicit BenchSession(CTCP_Client& client) : FClient(client)
    {
        ZQDispatchServices services;
        services.Wait = [](int) {};
        // Every settings query gets the same fixed answer, whatever its parameters.
        services.Get_Settings = [](const QStringList&) { return u"20261212_1200_00000_1"_s; };
        services.File_Download = [](const QStringList&) { return u"OK"_s; };
        // The demo application's own questions at the start are answered at once.
        services.Boxes = &FBoxes;
        FDispatcher = std::make_unique<CZQCommandDispatcher>(std::move(services));
    }
    // The send type is ignored; only the single client connection counts.
    bool GetTcpConnected(Typ) override { return FClient.Connected(); }
    // Only one operation can be active at a time. Setting fails while any operation is active, and
    // clearing fails unless v is the active one. For example, with A active, both
    // SetActiveVorgang(B, true) and SetActiveVorgang(B, false) return false and A stays active.
    bool SetActiveVorgang(CTCP_vantor_SendeVorgang* v, bool setzen) override
    {
        // The lock makes the check and the change of FActive one step, also against
        // GetActiveVorgang.
        std::lock_guard lock(FMutex);
        if (setzen ? FActive != nullptr : FActive != v)
            return false;
        FActive = setzen ? v : nullptr;
        return true;
    }
    CTCP_vantor_SendeVorgang* GetActiveVorgang() override
    {
        std::lock_guard lock(FMutex);
        return FActive;
    }
    // Pre-increment, so the first ID handed out is 1, then 2, 3, and so on.
    int GetNewCommID() override { return ++FComm; }
    // Reconnection is off: there is no reconnect ID, setting one is ignored, GetTryReconnect says
    // no, and there is no ping timer.
    QString GetReconnectSecID() override { return {}; }
    void SetReconnect(const QString&) override {}
    bool GetTryReconnect() override { return false; }
    void Disconnect() override { FClient.ClientTrennen(); }
    IZQWireConnection& Connection() override { return FClient; }
    CTCP_vantor_PingTimer* PingTimer() override { return nullptr; }
    // Runs each incoming packet through the real dispatcher. It copies the function name into the
    // operation, and the answer text only when the dispatcher asks for an answer to be sent;
    // otherwise the answer is empty.
    void Process(CTCP_vantor_SendeVorgang& op, const QString& packet) override
    {
        const ZQDispatchResult r = FDispatcher->Process(packet);
        op.Funktion = r.Funktion;
        op.Funktion_Antwort = r.sendAnswer ? r.Funktion_Antwort : QString();
        if (r.Funktion == u"FILE_DOWNLOAD"_s)
            FDownloaded = op.file_stream_datei;
    }
    // Holds the stream file of the last FILE_DOWNLOAD command that passed through Process.
    QString FDownloaded;

private:
    CTCP_Client& FClient;
    // Answers every box at once without a user: "YES" to messages, "Bench" to inputs and "CANCEL"
    // to selections, and it reports no box as open.
    struct AnswerAtOnce final : IZQBoxes {
        QString Meldung(const ZQMeldungRequest&) override { return QStringLiteral("YES"); }
        QString Eingabe(const ZQEingabeRequest&) override { return QStringLiteral("Bench"); }
        QString Auswahl(const ZQAuswahlRequest&) override { return QStringLiteral("CANCEL"); }
        bool IsOpen() const override { return false; }
    } FBoxes;
    // FBoxes is declared before FDispatcher, so it is destroyed after the dispatcher that holds a
    // pointer to it.
    std::unique_ptr<CZQCommandDispatcher> FDispatcher;
    std::mutex FMutex;
    CTCP_vantor_SendeVorgang* FActive = nullptr;
    // The last communication ID handed out; it is 0 before the first call.
    int FComm = 0;
};

// A bare TLS connection to the demo server: the line without the client.
class RawTls {
public:
    // Connects over TCP to the loopback port and runs the TLS handshake. It returns false if
    // either step fails, and the destructor releases whatever was created up to then.
    bool Open(quint16 port)
    {
        FCtx = SSL_CTX_new(TLS_client_method());
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return false;
        // TCP_NODELAY sends small messages at once, so Nagle's algorithm does not hold back the
        // echo round trips.
        int one = 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        FSsl = SSL_new(FCtx);
        SSL_set_fd(FSsl, FFd);
        return SSL_connect(FSsl) == 1;
    }
    // Frees in reverse order of creation: the TLS object, then the socket, then the context, each
    // only if it was created.
    ~RawTls()
    {
        if (FSsl)
            SSL_free(FSsl);
        if (FFd >= 0)
            ::close(FFd);
        if (FCtx)
            SSL_CTX_free(FCtx);
    }
    // Writes in pieces of at most 1 MiB (1 << 20), since SSL_write takes an int length; a 64 MiB
    // buffer needs at least 64 calls. It returns false on the first error.
    bool WriteAll(const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const int n = SSL_write(FSsl, data.constData() + done,
                                    static_cast<int>(std::min<qsizetype>(data.size() - done, 1 << 20)));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Reads and discards data until at least count bytes have arrived; surplus bytes from the last
    // read count too. It returns false if the connection fails first.
    bool ReadBytes(qint64 count)
    {
        char buffer[65536];
        for (qint64 got = 0; got < count;) {
            const int n = SSL_read(FSsl, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }
    // Reads until the end mark; returns the bytes before it.
    QByteArray ReadMessage()
    {
        QByteArray out;
        char buffer[65536];
        for (;;) {
            // Searches everything read so far before reading more, so a message that has already
            // arrived in full needs no further read. Bytes after the mark are dropped.
            const qsizetype mark = out.indexOf('\x01');
            if (mark >= 0)
                return out.left(mark);
            const int n = SSL_read(FSsl, buffer, sizeof buffer);
            // On an error or a closed connection the result is empty, and the timed echo loop
            // treats that as a failure.
            if (n <= 0)
                return {};
            out.append(buffer, n);
        }
    }

private:
    SSL_CTX* FCtx = nullptr;
    SSL* FSsl = nullptr;
    int FFd = -1;
};

// Declared ahead so rawTlsCopySeconds can use it; it is defined below.
double seconds(const QElapsedTimer& t);

// The line itself: a TLS server in this process with the demo certificate that takes
// what the client sends and sends the same amount back, no protocol on top.
double rawTlsCopySeconds(qint64 bytes)
{
    SSL_CTX* serverCtx = SSL_CTX_new(TLS_server_method());
    const QByteArray cert = QByteArrayLiteral(VANTOR_DEMO_CERT_DIR) + "/demo.crt";
    const QByteArray key = QByteArrayLiteral(VANTOR_DEMO_CERT_DIR) + "/demo.key";
    if (SSL_CTX_use_certificate_chain_file(serverCtx, cert.constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(serverCtx, key.constData(), SSL_FILETYPE_PEM) != 1)
        return -1;
    // addr is zeroed, so the listener binds loopback port 0 and the system picks a free port;
    // getsockname reads that port back for the client.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    // Accepts the one connection and reads until the given number of bytes has arrived. It then
    // writes the same count back from its read buffer in pieces of at most 64 KiB, stops early on
    // any error, and frees its TLS object and socket in every case.
    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        SSL* ssl = SSL_new(serverCtx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::vector<char> buffer(1 << 16);
            qint64 got = 0;
            while (got < bytes) {
                const int n = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()));
                if (n <= 0)
                    break;
                got += n;
            }
            for (qint64 sent = 0; sent < bytes;) {
                const int n =
                    SSL_write(ssl, buffer.data(), static_cast<int>(std::min<qint64>(buffer.size(), bytes - sent)));
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        SSL_free(ssl);
        ::close(fd);
    });
    RawTls raw;
    QElapsedTimer t;
    // The timer covers connect, handshake, the whole upload and the whole download back.
    t.start();
    double result = -1;
    // Each step runs only if the one before succeeded, so the result stays -1 on any failure.
    if (raw.Open(ntohs(addr.sin_port)) && raw.WriteAll(QByteArray(bytes, 'a')) && raw.ReadBytes(bytes))
        result = seconds(t);
    // Join before closing the listener and freeing the context, which the thread uses by
    // reference.
    server.join();
    ::close(listener);
    SSL_CTX_free(serverCtx);
    return result;
}

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

void line(const char* what, double value, const char* unit)
{
    std::printf("%-44s %12.3f %s\n", what, value, unit);
}

// Runs one complete exchange of a command text over the session, by default as tstOCDaten. It
// returns true only if the operation's Sende succeeded.
bool exchange(BenchSession& session, const QString& data, Typ type = Typ::tstOCDaten)
{
    CTCP_vantor_SendeVorgang op(session, data, type, false);
    return op.Sende();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString server = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VANTOR_DEMO_BINARY);
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 2000;

    auto hooks = std::make_shared<ZQShellHooks>();
    // The hooks answer OnBeenden with false and only print the end of a session to stderr.
    hooks->OnBeenden = [] { return false; };
    hooks->OnBeendeSession = [](const QString& titel, const QString& text, bool) {
        std::fprintf(stderr, "session ended: %s %s\n", qPrintable(titel), qPrintable(text));
    };
    ZQMain_SetHooks(hooks);

    QTemporaryDir dir;
    // A random port base from 30000 to 59999 for the demo server; the deployment file below lists
    // ports derived from it.
    const int base = static_cast<int>(QRandomGenerator::global()->bounded(30000, 60000));
    QProcess demo;
    demo.start(server, {u"--port-base"_s, QString::number(base)});
    // The demo's first output counts as the sign that it is ready; the bench gives up if none
    // comes within 10 s.
    if (!demo.waitForStarted() || !demo.waitForReadyRead(10000)) {
        std::fprintf(stderr, "vantor-demo did not start\n");
        return 1;
    }
    const QString deployment = dir.filePath(u"deployment.ini"_s);
    QFile d(deployment);
    if (!d.open(QIODevice::WriteOnly))
        return 1;
    d.write(
        QStringLiteral("[Server]\nHost=127.0.0.1\nFixedIPv4=127.0.0.1\nPorts=%1,%2,%3,%4,%5,%6,%7\n"
                       "[Certificates]\nSerial1=5A17C0DE01\nMD5_1=DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93\n")
            .arg(base)
            .arg(base + 8)
            .arg(base + 9)
            .arg(base + 1)
            .arg(base + 2)
            .arg(base + 3)
            .arg(base + 4)
            .toUtf8());
    d.close();
    // Both variables are set before ZQDeployment_Reload, so the reload and the client created
    // after it see this file.
    qputenv("PELMORA_DEPLOYMENT", QFile::encodeName(deployment));
    qputenv("PELMORA_CENTRAL_DIR", QFile::encodeName(dir.filePath(u"central"_s)));
    ZQDeployment_Reload();

    CTCP_Client client(u"vantor"_s);
    const QString connected = client.ClientVerbinden(false, 3.0);
    if (connected != u"OK"_s) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(connected));
        return 1;
    }
    BenchSession session(client);
    // The session start goes first, as a tstConnect exchange, and the bench stops if it fails.
    if (!exchange(session, wire::SessionStartText(u"pelmora"_s), Typ::tstConnect))
        return 1;

    // (a) Round trips.
    const QString benchCmd = u"OC"_s + S + u"BENCH_CMD"_s + S;
    // 50 untimed exchanges warm up both sides; their results are not checked.
    for (int i = 0; i < 50; ++i)
        exchange(session, benchCmd);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < iterations; ++i)
        if (!exchange(session, benchCmd))
            return 1;
    // Average milliseconds per exchange: 2000 exchanges in 1.2 s give 0.6 ms.
    const double exchangeMs = seconds(t) * 1000.0 / iterations;

    RawTls raw;
    // The raw connection goes to port base, the first port in the deployment file.
    if (!raw.Open(static_cast<quint16>(base)))
        return 1;
    const QByteArray echo = "ECHO\x02x\x02\x01";
    for (int i = 0; i < 50; ++i) {
        raw.WriteAll(echo);
        raw.ReadMessage();
    }
    t.restart();
    // Runs twice as many echoes as exchanges, so the time divided by iterations is the cost of two
    // echo round trips, matching one exchange. For example, 2000 iterations mean 4000 echoes.
    for (int i = 0; i < iterations * 2; ++i) {
        if (!raw.WriteAll(echo) || raw.ReadMessage().isEmpty())
            return 1;
    }
    const double echoPairMs = seconds(t) * 1000.0 / iterations;

    std::printf("round trips, %d iterations\n", iterations);
    line("client command exchange (2 round trips)", exchangeMs, "ms");
    line("raw TLS echo, 2 round trips", echoPairMs, "ms");
    line("client overhead per exchange", exchangeMs - echoPairMs, "ms");

    // (b) Files.
    const QString path = dir.filePath(u"upload.bin"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // 64 blocks of 1 MiB of random bytes. fillRange counts quint32 words, hence block.size() /
        // 4 = 262144 per block.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 done = 0; done < kFileSize; done += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            f.write(block);
        }
    }
    // A FUNK FILE_UPLOAD command with the FILESTREAM marker whose stream source is the file. The
    // operation takes ownership of the opened file, which the block above has already written and
    // closed.
    CTCP_vantor_SendeVorgang upload(session, u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S,
                                    Typ::tstFunkAntwort, false);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return 1;
    upload.SetStreamData(CTCP_vantor_FileStream_Typ::tfstUpload, std::move(file), QString());
    t.restart();
    if (!upload.Sende())
        return 1;
    const double uploadS = seconds(t);

    t.restart();
    // Asks the demo by command for kFileSize bytes; the time covers the whole exchange.
    if (!exchange(session, u"OC"_s + S + u"BENCH_DOWNLOAD"_s + S + QString::number(kFileSize) + S))
        return 1;
    const double downloadS = seconds(t);

    // Runs after the client's transfers, so the two never share the loopback at once.
    const double rawCopyS = rawTlsCopySeconds(kFileSize);
    if (rawCopyS <= 0)
        return 1;

    // Rates in MiB per second: 64 MiB in 0.5 s gives 128 MB/s. The combined rates divide the 128
    // MiB of both directions by the summed time.
    const double mb = static_cast<double>(kFileSize) / (1024.0 * 1024.0);
    std::printf("\nfiles, %.0f MB\n", mb);
    line("client upload", mb / uploadS, "MB/s");
    line("client download", mb / downloadS, "MB/s");
    line("client upload + download", 2 * mb / (uploadS + downloadS), "MB/s");
    line("raw TLS copy up + down (loopback)", 2 * mb / rawCopyS, "MB/s");

    // Disconnects before stopping the demo, then waits up to 3 s for the demo to end.
    client.ClientTrennen();
    demo.terminate();
    demo.waitForFinished(3000);
    return 0;
}

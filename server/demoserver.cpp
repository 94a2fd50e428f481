/*
 * Runs the TLS demo server. Start builds one TLS context and binds a loopback listener for every
 * port of the table, and Run polls those listeners together with the read end of a stop pipe,
 * giving each accepted socket its own thread. Each thread completes the handshake, feeds the
 * received bytes into a packet assembler, and hands each complete message either to the cluster
 * answer (first message only) or to the connection's session. A stop is one byte written to the
 * pipe; each Connection is given the pipe's read end, so the same write ends the accept loop and
 * the connection reads, after which Run joins every thread. Start must succeed before Run is
 * called.
 */
#include "server/demoserver.h"

#include "protocol/wire.h"
#include "server/connection.h"
#include "server/sessionlink.h"
#include "server/transcript.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

// Bounds the memory one connection can make the server hold for an unfinished message.
constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;
// A client that connects but never completes the handshake frees its thread after ten seconds.
constexpr int kHandshakeTimeoutMs = 10000;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// For any family other than IPv4 or IPv6, for example storage left zeroed by a failed getpeername,
// this gives an empty text and portOf gives 0, so the peer reads ":0".
QString addressText(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

quint16 portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

} // namespace

// FOptions is declared, and so initialized, before FSessions, so SessionsFor already sees the
// moved-in options when no factory is given.
DemoServer::DemoServer(DemoOptions options, SessionFactory sessions)
    : FOptions(std::move(options)), FSessions(sessions ? std::move(sessions) : SessionsFor(FOptions)),
      FTranscript(FOptions.transcriptFile)
{
}

// Threads are joined before the stop pipe and the TLS context are released, because connection
// threads still use both.
DemoServer::~DemoServer()
{
    for (Worker& worker : FWorkers)
        if (worker.thread.joinable())
            worker.thread.join();
    for (const Listener& listener : FListeners)
        ::close(listener.fd);
    for (int fd : FStopPipe)
        if (fd >= 0)
            ::close(fd);
    SSL_CTX_free(FContext);
}

std::optional<DemoServer::StartError> DemoServer::Start()
{
    if (!FTranscript.IsOpen())
        return StartError{u"cannot open the transcript "_s + FTranscript.Path() + u": "_s + systemError(errno)};
    // The pipe is non-blocking, so RequestStop never blocks, even in a signal handler on a full
    // pipe.
    if (::pipe2(FStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return StartError{u"cannot create the stop pipe: "_s + systemError(errno)};

    // Clears errors left from earlier calls, so that TakeTlsErrors reports only the failures of
    // this setup.
    ERR_clear_error();
    FContext = SSL_CTX_new(TLS_server_method());
    if (!FContext)
        return StartError{u"cannot create the TLS context: "_s + TakeTlsErrors()};
    // The older protocols are broken; a client that offers nothing newer is refused.
    SSL_CTX_set_min_proto_version(FContext, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(FContext, TLS1_3_VERSION);
    // A client that drops the socket without close_notify ends its connection normally.
    SSL_CTX_set_options(FContext, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    if (SSL_CTX_use_certificate_chain_file(FContext, QFile::encodeName(FOptions.certFile).constData()) != 1)
        return StartError{u"cannot load the certificate "_s + FOptions.certFile + u": "_s + TakeTlsErrors()};
    const QString mismatch =
        u"the key "_s + FOptions.keyFile + u" does not belong to the certificate "_s + FOptions.certFile;
    // A key that does not match the certificate already fails here; its reason code is turned into
    // the plain mismatch message.
    if (SSL_CTX_use_PrivateKey_file(FContext, QFile::encodeName(FOptions.keyFile).constData(), SSL_FILETYPE_PEM) != 1) {
        // Loading already compares the key with the certificate; say so in plain words.
        if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH) {
            ERR_clear_error();
            return StartError{mismatch};
        }
        return StartError{u"cannot load the key "_s + FOptions.keyFile + u": "_s + TakeTlsErrors()};
    }
    // Checks once more that the loaded key and certificate belong together.
    if (SSL_CTX_check_private_key(FContext) != 1) {
        ERR_clear_error();
        return StartError{mismatch};
    }

    // Each port gets an IPv4 listener and, with --ipv6, an IPv6 one. The first failure ends Start;
    // listeners opened so far stay in FListeners and are closed by the destructor.
    for (const quint16 port : FOptions.ports) {
        if (auto error = openListener(u"127.0.0.1"_s, AF_INET, port))
            return error;
        if (FOptions.listenIPv6)
            if (auto error = openListener(u"::1"_s, AF_INET6, port))
                return error;
    }
    // Server-wide lines use port 0 and connection 0, which serve never uses, because
    // FNextConnection starts at 1.
    FTranscript.Write(0, 0, u"start"_s,
                      ListeningDescription() + u" cluster "_s + ClusterModeName(FOptions.cluster) + u", "_s +
                          SessionModeName(FOptions));
    return std::nullopt;
}

std::optional<DemoServer::StartError> DemoServer::openListener(const QString& address, int family, quint16 port)
{
    // Non-blocking, so acceptOn can keep accepting until nothing is left and never blocks the poll
    // loop.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return StartError{u"cannot create a socket: "_s + systemError(errno)};
    const int on = 1;
    // A restarted server must get its ports back while old connections linger in TIME_WAIT.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_addr = in6addr_loopback;
        length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof v4;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        // errno is saved first because close may overwrite it.
        const int code = errno;
        ::close(fd);
        // addressInUse lets the caller tell a taken port from other failures.
        return StartError{u"cannot listen on "_s + address + u" port "_s + QString::number(port) + u": "_s +
                              systemError(code),
                          code == EADDRINUSE};
    }
    // The order of FListeners is the order of the poll entries in Run, where fds[i] is
    // FListeners[i].
    FListeners.push_back({fd, address, port});
    return std::nullopt;
}

QString DemoServer::ListeningDescription() const
{
    QStringList ports;
    for (const quint16 port : FOptions.ports)
        ports.append(QString::number(port));
    return (FOptions.listenIPv6 ? u"127.0.0.1 and ::1"_s : u"127.0.0.1"_s) + u" ports "_s + ports.join(u',');
}

void DemoServer::RequestStop()
{
    const char byte = 's';
    // Never drained: the pipe stays readable, so every poll that watches it wakes up.
    [[maybe_unused]] const ssize_t ignored = ::write(FStopPipe[1], &byte, 1);
}

void DemoServer::Run()
{
    // The listeners come first in FListeners order, and the stop pipe comes last, so fds.back() is
    // always the pipe.
    std::vector<pollfd> fds;
    for (const Listener& listener : FListeners)
        fds.push_back({listener.fd, POLLIN, 0});
    fds.push_back({FStopPipe[0], POLLIN, 0});

    for (;;) {
        for (pollfd& p : fds)
            p.revents = 0;
        // The one-second timeout lets finished workers be reaped even when no client connects.
        const int rc = ::poll(fds.data(), fds.size(), 1000);
        // A signal interrupts poll with EINTR and the loop simply goes round; the byte the handler
        // wrote then wakes the next poll.
        if (rc < 0 && errno != EINTR)
            break;
        // The stop is checked before any accept, so no connection is taken once it is seen.
        if (fds.back().revents != 0)
            break;
        for (size_t i = 0; i + 1 < fds.size(); ++i)
            if (fds[i].revents & POLLIN)
                acceptOn(FListeners[i]);
        reapFinishedWorkers();
    }

    // Also when the loop broke on its own: connection threads only end on the stop signal.
    RequestStop();
    for (Worker& worker : FWorkers)
        worker.thread.join();
    FWorkers.clear();
    FTranscript.Write(0, 0, u"stop"_s, QString());
}

void DemoServer::acceptOn(const Listener& listener)
{
    for (;;) {
        // Loops until accept4 fails, because a single readiness event can cover several waiting
        // clients.
        const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // EAGAIN: nothing more waiting; other errors concern only that client
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The listener is captured by value, so the reference serve gets points to the lambda's
        // copy, which lives as long as the thread.
        FWorkers.push_back({std::thread([this, fd, listener, done] {
                                serve(fd, listener);
                                *done = true;
                            }),
                            done});
    }
}

// Joins only threads whose flag is set; such a thread has left serve, so the join does not wait on
// a live connection.
void DemoServer::reapFinishedWorkers()
{
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
        if (*it->done) {
            it->thread.join();
            it = FWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

void DemoServer::serve(int fd, const Listener& listener)
{
    // Atomic because every connection thread draws its id here. The ids start at 1, keeping 0 for
    // the server's own transcript lines.
    const quint64 id = FNextConnection++;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    Connection::Endpoint endpoint{listener.address, listener.port,
                                  addressText(peer) + u':' + QString::number(portOf(peer))};
    FTranscript.Write(listener.port, id, u"open"_s, endpoint.peer);

    SSL* ssl = SSL_new(FContext);
    if (!ssl) {
        FTranscript.Write(listener.port, id, u"close"_s, u"cannot create the TLS session: "_s + TakeTlsErrors());
        ::close(fd);
        return;
    }
    SSL_set_fd(ssl, fd);
    Connection connection(fd, ssl, FStopPipe[0], id, std::move(endpoint), FTranscript);

    QString error;
    // A failed or timed-out handshake ends the thread before any session is created.
    if (!connection.Handshake(kHandshakeTimeoutMs, error)) {
        connection.Note(u"tls-failed"_s, error);
        connection.Note(u"close"_s, u"no TLS session"_s);
        return;
    }
    connection.Note(u"tls"_s, connection.TlsDescription());

    const std::unique_ptr<IDemoSession> session = FSessions(connection);
    wire::PacketAssembler assembler(kMaxMessage);
    bool first = true;
    QString reason;
    // Each non-data case sets a reason, and the continue re-tests this condition, which ends the
    // loop.
    while (reason.isEmpty()) {
        QByteArray data;
        switch (connection.ReadSome(data, error)) {
        case Connection::ReadStatus::Data:
            break;
        case Connection::ReadStatus::Closed:
            reason = u"peer closed the connection"_s;
            continue;
        case Connection::ReadStatus::Stopped:
            reason = u"server stopping"_s;
            continue;
        case Connection::ReadStatus::Failed:
            reason = u"read failed: "_s + error;
            continue;
        }
        try {
            assembler.Feed(data);
            // Once the session asks to close, the remaining complete messages are not delivered;
            // their bytes stay in the assembler.
            while (!connection.CloseRequested()) {
                const std::optional<QByteArrayView> message = assembler.NextRaw();
                if (!message)
                    break;
                connection.Note(u"recv"_s, Transcript::Abbreviated(*message));
                // Only a connection's first message can be a cluster request: the client
                // makes it right after connecting, before anything else.
                if (first && message->startsWith(wire::Encode(u"CL_SEL"_s + wire::FieldSep)))
                    answerClusterRequest(wire::Decode(*message), connection);
                else
                    session->OnMessageBytes(*message, connection);
                first = false;
            }
        } catch (const EZQException& e) {
            reason = e.className() + u": "_s + e.message();
        } catch (const std::exception& e) {
            reason = QString::fromLocal8Bit(e.what());
        }
        if (reason.isEmpty() && connection.CloseRequested())
            reason = connection.CloseReason().isEmpty() ? u"closed by the server"_s : connection.CloseReason();
    }
    // Bytes of an unfinished message are written to the transcript before the close line.
    if (assembler.Pending() > 0)
        connection.Note(u"partial"_s, wire::Decode(assembler.TakeRemainder()));
    connection.ShutdownTls();
    connection.Note(u"close"_s, reason);
}

void DemoServer::answerClusterRequest(const QString& request, Connection& connection)
{
    ClusterContext context{connection.Where().localAddress, connection.Where().localPort, FOptions.ports};
    // An empty answer means the mode withholds it, which leaves the client waiting for silence.
    const std::optional<QString> answer = ClusterAnswerFor(FOptions.cluster, request, context);
    // The answer has no end mark: the client reads until a second of silence or the
    // third separator, and the server sends nothing more until the next request.
    if (answer)
        connection.SendRaw(*answer);
    else
        connection.Note(u"note"_s, u"cluster answer withheld"_s);
}

} // namespace demo

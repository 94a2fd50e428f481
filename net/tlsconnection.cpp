// The client's one TLS connection: the certificate pins, the TCP connect directly or
// through the proxy, the handshake and the pin check, the description of the session,
// and the raw reads and writes with their waits.

#include "net/tcpclient.h"

#include "core/storage/deployment.h"
#include "net/tcpclient_internal.h"
#include "protocol/wire.h"

#include <QDateTime>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

using namespace Qt::Literals::StringLiterals;
using tcpclient_detail::LM;
using tcpclient_detail::logTcp;

namespace {

// Returned after the error class and the line marker when a deployment file exists but yields no
// pin pair; ConnectOnce marks that case fatal, so no other target is tried.
const QString kNoPinsText =
    u"Keine Serverzertifikate hinterlegt: die Verbindung wird abgelehnt. Die Installation muss in deployment.ini unter [Certificates] Serial1 und MD5_1 angeben."_s;

// Turns an errno value into the system's message, decoded from the local 8-bit encoding.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Drains OpenSSL's per-thread error queue, oldest entry first, into one line joined by "; ", so
// two queued codes give "A; B" and an empty queue gives an empty string. Callers clear the queue
// before each TLS call, so the text belongs to that call alone.
QString sslErrors()
{
    QString text;
    // ERR_get_error returns 0 once the queue is empty, which ends the loop.
    while (const unsigned long code = ERR_get_error()) {
        // ERR_error_string_n cuts each entry to the buffer and always terminates it, so 256 bytes
        // bound one entry.
        char buf[256] = {};
        ERR_error_string_n(code, buf, sizeof buf);
        if (!text.isEmpty())
            text += u"; "_s;
        text += QString::fromLatin1(buf);
    }
    return text;
}

// Turns O_NONBLOCK on or off and keeps every other status flag; false when either fcntl call
// fails.
bool setBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// Reads an ASN.1 certificate time as UTC and shows it in local time as "yyyy/MM/dd HH:mm:ss"; a
// null or unparsable time gives an empty string.
QString asn1Time(const ASN1_TIME* time)
{
    struct tm tm {};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0, hence the two offsets.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC)
        .toLocalTime()
        .toString(u"yyyy'/'MM'/'dd' 'HH:mm:ss"_s);
}

// One-line form of an X.509 name, written into the local buffer so nothing needs freeing; longer
// names are cut at the buffer, and a null name gives an empty string.
QString nameLine(const X509_NAME* name)
{
    char buf[1024] = {};
    return name ? QString::fromUtf8(X509_NAME_oneline(name, buf, sizeof buf)) : QString();
}

// Added to the connect time-out: TCP connect and TLS handshake share one deadline, and
// the handshake always has at least this much of it.
constexpr int kHandshakeMs = 3000;

} // namespace

// ---- certificate pins -------------------------------------------------------------------

QString ZQCert_Normalised(const QString& value)
{
    // Both pins and presented values pass through here, so upper- or lower-case hex, with or
    // without colons, compare equal: " AB:CD:01 " becomes "abcd01".
    return QString(value).remove(u':').trimmed().toLower();
}

bool ZQCert_IsLoopback(const QString& host)
{
    const QString h = host.trimmed().toLower();
    if (h == u"localhost"_s || h == u"::1"_s)
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, h.toLatin1().constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, h.toLatin1().constData(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        // An IPv4-mapped address keeps the IPv4 part in bytes 12 to 15, byte 12 being its first
        // octet.
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

// Reads at most two pairs, Serial1/MD5_1 and Serial2/MD5_2, from the file when one exists and from
// ZQDeployment_Value otherwise. A pair counts only when both halves are non-empty after
// normalising: Serial1, MD5_1 and a lone Serial2 give one pin.
QList<ZQCertPin> ZQCert_Pins(const QString& host)
{
    // The demo pins are public (so is the demo server's key): they may only ever
    // stand for a server on this very machine, and only when no deployment exists.
    const bool builtIn = !ZQDeployment_FileFound();
    if (builtIn && !ZQCert_IsLoopback(host))
        return {};
    const auto pinValue = [builtIn](const QString& key) {
        return ZQCert_Normalised(builtIn ? ZQDeployment_Value(u"Certificates"_s, key)
                                         : ZQDeployment_FileValue(u"Certificates"_s, key));
    };
    QList<ZQCertPin> pins;
    // The pairs are looked up anew on each call; nothing is cached here.
    for (int pair = 1; pair <= 2; ++pair) {
        const QString serial = pinValue(u"Serial"_s + QString::number(pair));
        const QString md5 = pinValue(u"MD5_"_s + QString::number(pair));
        if (!serial.isEmpty() && !md5.isEmpty())
            pins.append({serial, md5});
    }
    return pins;
}

// Serial and fingerprint must match the same pin pair; a serial from one pair and a fingerprint
// from the other is rejected.
bool ZQCert_PinAccepted(const QString& serial, const QString& md5Fingerprint, const QString& host)
{
    const QString s = ZQCert_Normalised(serial);
    const QString f = ZQCert_Normalised(md5Fingerprint);
    // describeTls leaves both fields empty when it finds no certificate, so a session without one
    // is rejected here before any pin is compared.
    if (s.isEmpty() || f.isEmpty())
        return false;
    for (const ZQCertPin& pin : ZQCert_Pins(host))
        if (s == pin.serial && f == pin.md5)
            return true;
    return false;
}

// ---- the connection itself --------------------------------------------------------------

int CTCP_Client::waitFor(short events, int timeoutMs)
{
    // Waits once on the current connection's socket and returns poll's result (>0 ready, 0
    // time-out, <0 error). An interrupted poll starts again with the whole time-out. Callers hold
    // FIoMutex, so FConn is set. Cancellation is not checked; closeConnection's shutdown is what
    // wakes this wait.
    pollfd p{FConn->fd, events, 0};
    int rc;
    do
        rc = ::poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc;
}

// Makes one attempt at FHost:FPort. It returns an empty string on success, otherwise the error
// class, the line marker and a message, and sets fatal only where no other target would fare
// better. Every early return destroys conn, which closes the socket and frees the TLS objects. A
// ClientTrennen or stop after generation ends any wait with the cancelled error.
QString CTCP_Client::ConnectOnce(bool viaProxy, int connectTimeoutMs, quint64 generation, bool& fatal)
{
    // Without a pin the server cannot be told from any other: not a byte goes out. A
    // deployment without pins trusts no server at all, so no other target is tried; the
    // built-in demo pins only stand for this machine, so another host is just a target
    // that cannot be reached.
    if (ZQCert_Pins(FHost).isEmpty()) {
        logTcp(u"CTCP_Client.ClientVerbinden"_s,
               u"Keine Serverzertifikate für "_s + FHost + u": Verbindung abgelehnt"_s);
        if (ZQDeployment_FileFound()) {
            fatal = true;
            return u"EZQCertificateError"_s + LM + kNoPinsText;
        }
        return u"EZQCertificateError"_s + LM + u"Keine Serverzertifikate für "_s + FHost + u" hinterlegt."_s;
    }
    auto conn = std::make_unique<Connection>();
    // One deadline for the TCP connect and the TLS handshake together: a peer that
    // trickles handshake bytes cannot hold the attempt open.
    const auto start = std::chrono::steady_clock::now();
    // Example: connectTimeoutMs 5000 lets the TCP connect run to start+5000 ms and the handshake
    // to start+8000 ms; a connect that took 4900 ms leaves the handshake 3100 ms. The max keeps a
    // zero or negative time-out from making the deadline already past.
    const auto connectDeadline = start + std::chrono::milliseconds(std::max(connectTimeoutMs, 1));
    const auto deadline = connectDeadline + std::chrono::milliseconds(kHandshakeMs);
    auto cancelled = []() -> QString { return u"EZQSocketError"_s + LM + u"Verbindungsaufbau abgebrochen"_s; };

    if (viaProxy) {
        // The tunnel gets the same cancellation test, so ClientTrennen also ends a proxy connect.
        // When the proxy rejects the SOCKS method, SwitchSocksAuthentication changes the proxy's
        // setting for later attempts before this one fails.
        ZQTunnelResult tunnel = FTCPProxy->OpenTunnel(FHost, static_cast<quint16>(FPort), connectTimeoutMs,
                                                      [this, generation] { return cancelledSince(generation); });
        if (!tunnel.tunnel) {
            if (tunnel.socksMethodRejected)
                FTCPProxy->SwitchSocksAuthentication();
            return tunnel.errorClass + LM + tunnel.errorText;
        }
        // The descriptor is only borrowed: the tunnel owns it, and Connection's destructor closes
        // fd only when no tunnel is set.
        conn->fd = tunnel.tunnel->Socket();
        conn->tunnel = std::move(tunnel.tunnel);
        // Programs started later (the updater, an opened document) must not inherit it.
        ::fcntl(conn->fd, F_SETFD, FD_CLOEXEC);
    } else {
        // Only the first address returned is tried, in the single family FUseIPv6 selects; host
        // and port go in as text, the host as Latin-1.
        addrinfo hints{};
        hints.ai_family = FUseIPv6 ? AF_INET6 : AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        const int rc =
            ::getaddrinfo(FHost.toLatin1().constData(), QByteArray::number(FPort).constData(), &hints, &result);
        if (rc != 0 || !result)
            return u"EZQResolveError"_s + LM + u"Technischer OS-Fehlercode = "_s + QString::number(rc) +
                   u" (getaddrinfo):"_s + LM + QString::fromLocal8Bit(::gai_strerror(rc));
        // Non-blocking from creation, so connect returns EINPROGRESS instead of blocking past the
        // deadline. It is stored in conn at once, so every later return closes it.
        const int fd = ::socket(result->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            ::freeaddrinfo(result);
            return u"EZQSocketError"_s + LM + errnoText(errno);
        }
        conn->fd = fd;
        int crc = ::connect(fd, result->ai_addr, result->ai_addrlen);
        ::freeaddrinfo(result);
        if (crc != 0 && errno != EINPROGRESS)
            return u"EZQSocketError"_s + LM + errnoText(errno);
        // An unfinished connect is waited on for writability up to connectDeadline only; SO_ERROR
        // then tells whether it succeeded.
        if (crc != 0) {
            const int prc = pollUntil(fd, POLLOUT, connectDeadline, generation);
            if (prc == -2)
                return cancelled();
            if (prc == 0)
                return u"EZQSocketError"_s + LM + u"Zeitüberschreitung beim Verbindungsaufbau"_s;
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            // A negative poll result carries its cause in errno; otherwise the socket's pending
            // error is the cause.
            if (prc < 0 || error != 0)
                return u"EZQSocketError"_s + LM + errnoText(prc < 0 ? errno : error);
        }
    }
    // TCP_NODELAY sends small protocol messages at once instead of holding them to coalesce; the
    // proxy's socket is made non-blocking here as well.
    const int one = 1;
    ::setsockopt(conn->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Reads and writes wait with poll, so the socket itself never blocks.
    setBlocking(conn->fd, false);

    // A fresh context per attempt, owned by the Connection and freed with it.
    conn->ctx = SSL_CTX_new(TLS_client_method());
    conn->ssl = conn->ctx ? SSL_new(conn->ctx) : nullptr;
    if (!conn->ssl) {
        // Without a TLS handler no target can be reached: give up at once.
        fatal = true;
        return u"EZQSocketError"_s + LM + sslErrors();
    }
    // SSL 3.0, TLS 1.0 and 1.1 are broken: only 1.2 and 1.3 are offered.
    SSL_set_min_proto_version(conn->ssl, TLS1_2_VERSION);
    // The chain is not verified; the certificate is judged only by the pin check after the
    // handshake.
    SSL_set_verify(conn->ssl, SSL_VERIFY_NONE, nullptr);
    // A server that just drops the connection has closed it, not broken TLS; a pinned
    // session is never renegotiated (a new handshake could bring another certificate).
    SSL_set_options(conn->ssl, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    if (SSL_set_fd(conn->ssl, conn->fd) != 1)
        return u"EZQSocketError"_s + LM + sslErrors();
    if (!FHost.contains(u':') && FHost.count(u'.') != 3)
        SSL_set_tlsext_host_name(conn->ssl, FHost.toLatin1().constData());
    // Each WANT_READ or WANT_WRITE waits in that direction until the shared deadline; the queue is
    // cleared before every step, so a failure reports only its own errors.
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_connect(conn->ssl);
        if (rc == 1)
            break;
        const int err = SSL_get_error(conn->ssl, rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
            return u"EZQSocketError"_s + LM + u"TLS-Verbindungsaufbau fehlgeschlagen: "_s + sslErrors();
        const int prc = pollUntil(conn->fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), deadline,
                                  generation);
        if (prc == -2)
            return cancelled();
        if (prc <= 0)
            return u"EZQSocketError"_s + LM + u"Zeitüberschreitung beim TLS-Verbindungsaufbau"_s;
    }

    // The cluster request carries computer, user and device data: a server that is not
    // ours must not see a byte of it, so the pin is checked before the connection is
    // handed out.
    CTCP_SSL_Info info;
    // describeTls gives the serial as upper-case hex without colons and the fingerprint as
    // colon-separated upper-case hex; the pin check normalises both.
    describeTls(conn->ssl, info);
    if (!ZQCert_PinAccepted(info.x509_serial, info.x509_fingerprint, FHost)) {
        logTcp(u"CTCP_Client.ClientVerbinden"_s, u"Serverzertifikat ungültig! serial="_s + LM + info.x509_serial + LM +
                                                     u" fingerpint="_s + LM + info.x509_fingerprint);
        return u"EZQCertificateError"_s + LM + u"Serverzertifikat ungültig!"_s;
    }
    {
        // I/O lock first, then descriptor lock, the same order closeConnection uses. The handover
        // clears bytes left from an earlier connection, registers the descriptor for
        // closeConnection's shutdown and destroys any previous Connection while both locks are
        // held.
        std::lock_guard lock(FIoMutex);
        std::lock_guard fdLock(FFdMutex);
        FShutdownFd = conn->fd;
        FPendingIn.clear();
        FConn = std::move(conn);
        FConnected.store(true);
    }
    // Runs after the block because it takes FIoMutex itself.
    TCPClientUpdateSSL_Infos();
    return {};
}

// On a missing SSL object or peer certificate a note is appended to info.active and every other
// field is left as it was. SSL_get1_peer_certificate takes a reference, released by X509_free at
// the end. Key type and public key hash are always "-".
void CTCP_Client::describeTls(SSL* ssl, CTCP_SSL_Info& info)
{
    X509* cert = ssl ? SSL_get1_peer_certificate(ssl) : nullptr;
    if (!ssl) {
        info.active += u" !! FEHLER BEI DER AUSWERTUNG: Client.IOHandler ist kein SSL-Handler!"_s;
        return;
    }
    if (!cert) {
        info.active += u" !! FEHLER BEI DER AUSWERTUNG: Client.IOHandler.SSLSocket.PeerCert ist nicht definiert!"_s;
        return;
    }
    info.protocol = QString::fromLatin1(SSL_get_version(ssl));
    char description[256] = {};
    info.cipher =
        QString::fromLatin1(SSL_CIPHER_description(SSL_get_current_cipher(ssl), description, sizeof description))
            .simplified();
    if (SSL_SESSION* session = SSL_get_session(ssl)) {
        unsigned int length = 0;
        const unsigned char* id = SSL_SESSION_get_id(session, &length);
        info.session_id = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(id), static_cast<qsizetype>(length)).toHex().toUpper());
    }
    // Serial: ASN.1 integer to BIGNUM to upper-case hex with no separators; both intermediate
    // allocations are freed.
    if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr)) {
        if (char* hex = BN_bn2hex(bn)) {
            info.x509_serial = QString::fromLatin1(hex);
            OPENSSL_free(hex);
        }
        BN_free(bn);
    }
    info.x509_subject = nameLine(X509_get_subject_name(cert));
    info.x509_issuer = nameLine(X509_get_issuer_name(cert));
    info.x509_gueltig_ab = asn1Time(X509_get0_notBefore(cert));
    info.x509_gueltig_bis = asn1Time(X509_get0_notAfter(cert));
    info.x509_keytype = u"-"_s;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    // MD5 over the certificate, bytes as upper-case hex joined by ':', so bytes 0xab 0x01 give
    // "AB:01".
    if (X509_digest(cert, EVP_md5(), md, &mdLength) == 1)
        info.x509_fingerprint = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(md), static_cast<qsizetype>(mdLength)).toHex(':').toUpper());
    info.x509_publickeyhash = u"-"_s;
    X509_free(cert);
}

// Builds the record from scratch, so fields of an earlier session never linger; with no connection
// it holds only the note describeTls appends. FIoMutex keeps FConn from being replaced during the
// description, and the record is swapped in whole under FInfoMutex for readers on other threads.
void CTCP_Client::TCPClientUpdateSSL_Infos()
{
    CTCP_SSL_Info info;
    info.active = ConnectSSL ? u"True"_s : u"False"_s;
    logTcp(u"CTCP_Client.TCPClientUpdateSSL_Infos"_s, u"RESET >> active="_s + info.active);
    {
        std::lock_guard io(FIoMutex);
        describeTls(FConn ? FConn->ssl : nullptr, info);
    }
    logTcp(u"CTCP_Client.TCPClientUpdateSSL_Infos"_s, u" >> active="_s + info.active + u" protocol="_s + info.protocol +
                                                          u" serial="_s + info.x509_serial + u" fingerprint="_s +
                                                          info.x509_fingerprint);
    std::lock_guard lock(FInfoMutex);
    FSSLInfo = info;
}

// Cancellation is checked and the remaining time recomputed before each slice, so a cancel is seen
// within ConnectPollSliceMs. Example: 120 ms left gives slices of 50, 50 and 20 ms, then 0. An
// interrupted poll just tries again.
int CTCP_Client::pollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline,
                           quint64 generation) const
{
    for (;;) {
        if (cancelledSince(generation))
            return -2;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd p{fd, events, 0};
        // Any non-zero result, ready or error, ends the wait at once.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<qint64>(left, ConnectPollSliceMs)));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc != 0)
            return rc;
    }
}

// Two steps: the shutdown under FFdMutex alone wakes a reader waiting in waitFor while it holds
// FIoMutex, so that lock can then be taken to release the Connection. Only the call that actually
// turns FConnected from true to false refreshes the TLS description; later calls only log.
void CTCP_Client::closeConnection()
{
    logTcp(u"CTCP_Client.ClientTrennen"_s, u"bestehende Verbindung trennen??"_s);
    // A reader waits in poll with the I/O lock held; shutting the socket down ends that
    // wait at once, so closing never waits out a read time-out. The descriptor is shut
    // down and closed under one lock, so its number cannot be reused in between.
    {
        std::lock_guard fdLock(FFdMutex);
        if (FShutdownFd >= 0)
            ::shutdown(FShutdownFd, SHUT_RDWR);
        // With -1 stored, a later call cannot shut down a number the system has since handed to
        // another descriptor.
        FShutdownFd = -1;
    }
    // The Connection is destroyed inside both locks, so its descriptor closes before a new one can
    // be registered.
    std::unique_ptr<Connection> old;
    {
        std::lock_guard lock(FIoMutex);
        std::lock_guard fdLock(FFdMutex);
        old = std::move(FConn);
        FPendingIn.clear();
        if (old)
            logTcp(u"CTCP_Client.ClientTrennen"_s, u" >> Ja und IOHandler freigeben"_s);
        old.reset();
    }
    if (FConnected.exchange(false))
        TCPClientUpdateSSL_Infos();
}

// Pending bytes are served first without touching the socket. Otherwise it reads until at least
// one byte arrives, waiting with poll until the deadline; a zero or negative time-out still makes
// one read before the time-out is thrown.
QByteArray CTCP_Client::ReadSome(double timeoutSeconds, int maxLen)
{
    std::unique_lock lock(FIoMutex);
    if (!FPendingIn.isEmpty()) {
        // maxLen of 0 or less is taken as 1.
        QByteArray part = FPendingIn.left(std::max(1, maxLen));
        FPendingIn.remove(0, part.size());
        return part;
    }
    if (!FConn)
        throw EZQSocketError(u"Keine Verbindung"_s);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, timeoutSeconds) * 1000.0));
    // The buffer is cut to the count read, so at most maxLen bytes come back.
    QByteArray buffer(std::max(1, maxLen), Qt::Uninitialized);
    for (;;) {
        ssize_t n;
        int err = 0;
        if (FConn->ssl) {
            ERR_clear_error();
            n = SSL_read(FConn->ssl, buffer.data(), static_cast<int>(buffer.size()));
            if (n <= 0)
                err = SSL_get_error(FConn->ssl, static_cast<int>(n));
        } else {
            n = ::recv(FConn->fd, buffer.data(), static_cast<size_t>(buffer.size()), 0);
            if (n < 0)
                err = (errno == EAGAIN || errno == EWOULDBLOCK) ? SSL_ERROR_WANT_READ : SSL_ERROR_SYSCALL;
            else if (n == 0)
                err = SSL_ERROR_ZERO_RETURN;
        }
        if (n > 0) {
            buffer.truncate(n);
            return buffer;
        }
        // close_notify, or a syscall error with errno 0 or ECONNRESET, means the peer is gone; the
        // lock is released first because closeConnection takes FIoMutex itself.
        if (err == SSL_ERROR_ZERO_RETURN || (err == SSL_ERROR_SYSCALL && (errno == 0 || errno == ECONNRESET))) {
            lock.unlock();
            closeConnection();
            throw EZQConnClosedGracefully(u"Verbindung wurde serverseitig getrennt!"_s);
        }
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
            throw EZQSocketError(u"Lesefehler: "_s +
                                 (err == SSL_ERROR_SYSCALL || !FConn->ssl ? errnoText(errno) : sslErrors()));
        // A TLS read may need the socket writable, so WANT_WRITE waits for POLLOUT. Other errors
        // throw and leave the connection open.
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            throw EZQReadTimeout(u"Read timed out."_s);
        const int rc = waitFor(err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, left);
        if (rc == 0)
            throw EZQReadTimeout(u"Read timed out."_s);
    }
}

// Gathers exactly max(1, readLen) bytes over ReadSome calls that share one deadline. Example:
// readLen 10 and only 4 bytes before the deadline: the 4 bytes go back to the front of FPendingIn
// and the next read gets them first. Other exceptions drop what was gathered.
QString CTCP_Client::Read(double timeoutSeconds, int readLen)
{
    const int wanted = std::max(1, readLen);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, timeoutSeconds) * 1000.0));
    QByteArray data;
    try {
        while (data.size() < wanted) {
            const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            // With nothing gathered yet, ReadSome gets 0 seconds and makes its one attempt before
            // it throws.
            if (left <= 0 && !data.isEmpty())
                throw EZQReadTimeout(u"Read timed out."_s);
            data += ReadSome(std::max(left, 0.0), static_cast<int>(wanted - data.size()));
        }
    } catch (const EZQReadTimeout&) {
        // What arrived stays for the next read, as in a stream.
        std::lock_guard lock(FIoMutex);
        // Prepended, so these bytes stay ahead of anything a concurrent Unread added.
        FPendingIn.prepend(data);
        throw;
    }
    return wire::Decode(data);
}

// Prepends, so the last bytes given back are read first; empty input takes no lock.
void CTCP_Client::Unread(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    std::lock_guard lock(FIoMutex);
    FPendingIn.prepend(data);
}

// wire::Encode turns the text into bytes, which then go out through WriteBytes.
void CTCP_Client::Write(const QString& data)
{
    WriteBytes(wire::Encode(data));
}

// Holds FIoMutex until every byte is out, looping over partial writes. EPIPE, ECONNRESET or a TLS
// close closes the connection and throws EZQConnClosedGracefully; other errors throw
// EZQSocketError.
void CTCP_Client::WriteBytes(const QByteArray& data)
{
    std::unique_lock lock(FIoMutex);
    if (!FConn)
        throw EZQSocketError(u"Keine Verbindung"_s);
    qsizetype done = 0;
    while (done < data.size()) {
        ssize_t n;
        int err = 0;
        // At most 1 MiB per call, so the length fits the int that SSL_write takes.
        const int chunk = static_cast<int>(std::min<qsizetype>(data.size() - done, 1 << 20));
        if (FConn->ssl) {
            ERR_clear_error();
            n = SSL_write(FConn->ssl, data.constData() + done, chunk);
            if (n <= 0)
                err = SSL_get_error(FConn->ssl, static_cast<int>(n));
        } else {
            // MSG_NOSIGNAL makes a closed peer return EPIPE instead of raising SIGPIPE.
            n = ::send(FConn->fd, data.constData() + done, static_cast<size_t>(chunk), MSG_NOSIGNAL);
            if (n < 0)
                err = (errno == EAGAIN || errno == EWOULDBLOCK) ? SSL_ERROR_WANT_WRITE : SSL_ERROR_SYSCALL;
        }
        if (n > 0) {
            done += n;
            continue;
        }
        if (err == SSL_ERROR_ZERO_RETURN || (err == SSL_ERROR_SYSCALL && (errno == EPIPE || errno == ECONNRESET))) {
            lock.unlock();
            closeConnection();
            throw EZQConnClosedGracefully(u"Verbindung wurde serverseitig getrennt!"_s);
        }
        // Each wait for the socket allows up to 60 s and starts afresh, so a peer that keeps
        // taking bytes is never cut off.
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
            throw EZQSocketError(u"Schreibfehler: "_s +
                                 (err == SSL_ERROR_SYSCALL || !FConn->ssl ? errnoText(errno) : sslErrors()));
        // A peer that takes nothing for a minute is gone.
        if (waitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, 60000) == 0)
            throw EZQSocketError(u"Zeitüberschreitung beim Senden"_s);
    }
}

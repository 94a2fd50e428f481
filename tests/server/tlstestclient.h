#pragma once

// A plain OpenSSL client for the demo server tests: it speaks the wire bytes directly,
// so what the tests check is what the server sent, not what a client made of it.

#include "protocol/wire.h"

#include <QByteArray>
#include <QString>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>

namespace demoserver {

using namespace Qt::Literals::StringLiterals;

// The protocol text that "{XX}" spells (as scripts and the transcript write it), which
// keeps tests clear of "\x02A" and other hex escapes that swallow the next letter.
inline QString Wire(const QString& spelled)
{
    QString out;
    for (qsizetype i = 0; i < spelled.size(); ++i) {
        bool ok = false;
        const uint code = spelled.at(i) == u'{' && i + 3 < spelled.size() && spelled.at(i + 3) == u'}'
                              ? spelled.mid(i + 1, 2).toUInt(&ok, 16)
                              : 0;
        if (ok) {
            out += QChar(static_cast<char16_t>(code));
            i += 3;
        } else {
            out += spelled.at(i);
        }
    }
    return out;
}

// A protocol text as the transcript spells it: control characters, U+007F..U+009F and
// "{" as "{XX}". Written out here, not taken from the server, so the two can disagree.
inline QString Visible(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == u'{')
            out += u'{' + QString::number(u, 16).toUpper().rightJustified(2, u'0') + u'}';
        else
            out += c;
    }
    return out;
}

struct TlsVersions {
    int min = TLS1_2_VERSION;
    int max = TLS1_3_VERSION;
    // The library refuses anything below TLS 1.2 on its own at the default security
    // level; level 0 makes it really offer an old protocol, so the server's refusal shows.
    const char* ciphers = nullptr;
};

class TlsClient {
public:
    TlsClient() = default;
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;
    ~TlsClient()
    {
        if (FCert)
            X509_free(FCert);
        if (FSsl)
            SSL_free(FSsl);
        if (FCtx)
            SSL_CTX_free(FCtx);
        if (FFd >= 0)
            ::close(FFd);
    }

    bool Connect(quint16 port, const TlsVersions& versions = {})
    {
        // A server that closes where it should not must fail the test, not kill it with
        // SIGPIPE on the next write (which would leave its servers running).
        static const bool ignoringPipe = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
        Q_UNUSED(ignoringPipe);
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            FError = u"connect failed"_s;
            return false;
        }
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) | O_NONBLOCK);
        FCtx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(FCtx, versions.min);
        SSL_CTX_set_max_proto_version(FCtx, versions.max);
        SSL_CTX_set_options(FCtx, SSL_OP_IGNORE_UNEXPECTED_EOF);
        if (versions.ciphers)
            SSL_CTX_set_cipher_list(FCtx, versions.ciphers);
        FSsl = SSL_new(FCtx);
        SSL_set_fd(FSsl, FFd);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            ERR_clear_error();
            const int rc = SSL_connect(FSsl);
            if (rc == 1)
                break;
            const int reason = SSL_get_error(FSsl, rc);
            if ((reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) &&
                waitFor(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
                continue;
            FLastError = ERR_peek_error();
            char text[256] = "handshake failed";
            if (FLastError)
                ERR_error_string_n(FLastError, text, sizeof text);
            FError = QString::fromLatin1(text);
            return false;
        }
        FCert = SSL_get1_peer_certificate(FSsl);
        return true;
    }

    bool Send(const QByteArray& data)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        size_t done = 0;
        while (done < static_cast<size_t>(data.size())) {
            size_t written = 0;
            const int rc =
                SSL_write_ex(FSsl, data.constData() + done, static_cast<size_t>(data.size()) - done, &written);
            if (rc == 1) {
                done += written;
                continue;
            }
            const int reason = SSL_get_error(FSsl, rc);
            if ((reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) &&
                waitFor(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
                continue;
            return false;
        }
        return true;
    }

    // One message: text and end mark.
    bool SendMessage(const QString& text) { return Send(wire::Encode(wire::Message(text))); }
    // One message spelled with "{XX}" (see Wire).
    bool SendSpelled(const QString& spelled) { return SendMessage(Wire(spelled)); }

    // Reads until complete(data) holds, the peer closes or the time is up.
    QByteArray ReadUntil(const std::function<bool(const QByteArray&)>& complete, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        QByteArray data;
        while (!complete(data) && readMore(data, deadline)) {
        }
        return data;
    }

    QByteArray ReadFor(int timeoutMs)
    {
        return ReadUntil([](const QByteArray&) { return false; }, timeoutMs);
    }

    // The next message without its end mark; nullopt when none completes in time or the
    // peer closes first. Keeps what follows it for the next call (do not mix with ReadUntil).
    std::optional<QString> NextMessage(int timeoutMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const qsizetype end = FPending.indexOf('\x01');
            if (end >= 0) {
                const QString message = wire::Decode(QByteArrayView(FPending).first(end));
                FPending.remove(0, end + 1);
                return message;
            }
            if (!readMore(FPending, deadline))
                return std::nullopt;
        }
    }

    // The next message spelled with "{XX}", or "<nothing>" (easy to compare and print).
    QString NextSpelled(int timeoutMs = 5000)
    {
        const std::optional<QString> message = NextMessage(timeoutMs);
        return message ? Visible(*message) : u"<nothing>"_s;
    }

    // True when the server closes the connection (rather than sending) within the time.
    bool ClosedByPeer(int timeoutMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (readMore(FPending, deadline)) {
        }
        return FClosed;
    }
    // Bytes read but not handed out by NextMessage.
    const QByteArray& Pending() const { return FPending; }

    void CloseSocket()
    {
        ::close(FFd);
        FFd = -1;
    }

    bool Closed() const { return FClosed; }
    const QString& Error() const { return FError; }
    unsigned long LastError() const { return FLastError; }
    X509* Certificate() const { return FCert; }
    QString Version() const { return QString::fromLatin1(SSL_get_version(FSsl)); }
    quint16 LocalPort() const
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    // Appends what arrives; false at the deadline or when the connection ended.
    bool readMore(QByteArray& into, std::chrono::steady_clock::time_point deadline)
    {
        char buffer[16384];
        for (;;) {
            size_t got = 0;
            const int rc = SSL_read_ex(FSsl, buffer, sizeof buffer, &got);
            if (rc == 1) {
                into.append(buffer, static_cast<qsizetype>(got));
                return true;
            }
            const int reason = SSL_get_error(FSsl, rc);
            if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) {
                FClosed = true;
                return false;
            }
            if (!waitFor(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
                return false;
        }
    }

    bool waitFor(short events, std::chrono::steady_clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{FFd, events, 0};
        return ::poll(&fd, 1, static_cast<int>(left)) > 0;
    }

    int FFd = -1;
    SSL_CTX* FCtx = nullptr;
    SSL* FSsl = nullptr;
    X509* FCert = nullptr;
    bool FClosed = false;
    QString FError;
    unsigned long FLastError = 0;
    QByteArray FPending;
};

// The resume handshake up to the server's last word, which is returned.
inline QString resume(TlsClient& client, const QString& sessionId, const QString& secureId)
{
    EXPECT_TRUE(client.SendMessage(wire::SessionResumeText(sessionId, QStringLiteral("1.6.1.18555"))));
    const QString first = client.NextSpelled();
    if (first != QStringLiteral("RECONNECT{02}STATUS{02}Sitzung wird wiederhergestellt"))
        return first;
    EXPECT_EQ(client.NextSpelled(), QStringLiteral("RECONNECT{02}GET_SECURE_ID{02}"));
    EXPECT_TRUE(client.SendMessage(wire::SecureIdText(secureId)));
    return client.NextSpelled();
}

} // namespace demoserver

// Protocol texts in failure messages, with their control characters made visible (a
// brace stays as it is: most texts compared are spelled with {XX} already).
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << demoserver::Visible(value).replace(QStringLiteral("{7B}"), QStringLiteral("{")).toStdString() << '"';
}

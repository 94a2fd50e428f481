/*
 * Drives one accepted TLS session over a non-blocking socket. Each OpenSSL call that reports it
 * wants to read or write is followed by waitFor, a poll on the socket and the server's stop
 * descriptor, and is then repeated, so a stop ends any wait. Handshake waits against one overall
 * deadline, writeBytes against a fixed limit per wait, and ReadSome without limit. Every send is
 * logged to the shared Transcript before its bytes go out, and a failed write calls Close so the
 * serving loop ends the connection.
 */
#include "server/connection.h"

#include "protocol/wire.h"

#include <openssl/err.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

// A peer that stops reading for this long while we send has gone away.
constexpr int kWriteWaitMs = 30000;

// Clamps at zero: a passed deadline then makes poll return at once, instead of passing a negative
// timeout, which poll treats as waiting forever.
int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

// Pops every entry of this thread's OpenSSL error queue, each formatted into at most 255
// characters, and joins them with "; "; an empty queue gives an empty string.
QString TakeTlsErrors()
{
    QStringList parts;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        parts.append(QString::fromLatin1(buffer));
    }
    return parts.join(u"; "_s);
}

Connection::Connection(int fd, SSL* ssl, int stopFd, quint64 id, Endpoint endpoint, Transcript& transcript)
    : FFd(fd), FSsl(ssl), FStopFd(stopFd), FId(id), FEndpoint(std::move(endpoint)), FTranscript(transcript)
{
}

Connection::~Connection()
{
    SSL_free(FSsl);
    ::close(FFd);
}

// The deadline is taken once, so a poll interrupted by a signal is retried with only the time
// still left; a negative timeoutMs waits without limit. The stop descriptor is checked before the
// timeout and readiness, so a stopping server wins even when the socket is ready too.
Connection::Wait Connection::waitFor(short events, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{FFd, events, 0}, {FStopFd, POLLIN, 0}};
        const int rc = ::poll(fds, 2, timeoutMs < 0 ? -1 : remainingMs(deadline));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (fds[1].revents != 0)
            return Wait::Stopped;
        if (rc == 0)
            return Wait::TimedOut;
        // Errors and hang-ups are reported by the next TLS call, with its own reason.
        return Wait::Ready;
    }
}

bool Connection::Handshake(int timeoutMs, QString& error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // SSL_get_error names the right reason only if the error queue was empty before the call;
        // the other TLS calls below clear it for the same reason.
        ERR_clear_error();
        const int rc = SSL_accept(FSsl);
        if (rc == 1)
            return true;
        const int reason = SSL_get_error(FSsl, rc);
        short events = 0;
        if (reason == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (reason == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else if (reason == SSL_ERROR_SSL) {
            error = TakeTlsErrors();
            return false;
        } else if (reason == SSL_ERROR_SYSCALL) {
            // With errno zero the socket reached end of file without a TLS alert, so the peer hung
            // up.
            error = errno ? systemError(errno) : u"peer closed the connection during the handshake"_s;
            ERR_clear_error();
            return false;
        } else {
            error = u"handshake ended with TLS error "_s + QString::number(reason);
            ERR_clear_error();
            return false;
        }
        // Waits in the direction the handshake asked for. Example: timeoutMs 5000 with 4800 ms
        // spent leaves a 200 ms wait; once the deadline has passed the wait is 0 and returns
        // TimedOut unless the socket is already ready.
        switch (waitFor(events, remainingMs(deadline))) {
        case Wait::Ready:
            break;
        case Wait::Stopped:
            error = u"server stopping"_s;
            return false;
        case Wait::TimedOut:
            error = u"handshake timed out"_s;
            return false;
        case Wait::Failed:
            error = systemError(errno);
            return false;
        }
    }
}

// Returns after the first successful read, at most 16 KiB, so the caller parses and calls again. A
// close_notify and a bare end of file both count as Closed; TLS may need to write before it can
// read, hence the POLLOUT case.
Connection::ReadStatus Connection::ReadSome(QByteArray& into, QString& error)
{
    char buffer[16 * 1024];
    for (;;) {
        ERR_clear_error();
        size_t got = 0;
        const int rc = SSL_read_ex(FSsl, buffer, sizeof buffer, &got);
        if (rc == 1) {
            into.append(buffer, static_cast<qsizetype>(got));
            return ReadStatus::Data;
        }
        const int reason = SSL_get_error(FSsl, rc);
        short events = 0;
        if (reason == SSL_ERROR_ZERO_RETURN) {
            return ReadStatus::Closed;
        } else if (reason == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (reason == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else if (reason == SSL_ERROR_SYSCALL && errno == 0) {
            return ReadStatus::Closed;
        } else {
            error = reason == SSL_ERROR_SSL ? TakeTlsErrors() : systemError(errno);
            ERR_clear_error();
            return ReadStatus::Failed;
        }
        // With timeout -1 waitFor never reports TimedOut; it is handled like Ready and the read is
        // retried.
        switch (waitFor(events, -1)) {
        case Wait::Ready:
        case Wait::TimedOut:
            break;
        case Wait::Stopped:
            return ReadStatus::Stopped;
        case Wait::Failed:
            error = systemError(errno);
            return ReadStatus::Failed;
        }
    }
}

bool Connection::SendMessage(const QString& text)
{
    return SendRaw(wire::Message(text));
}

// The transcript gets the text before the write, so a failed send still shows what was attempted,
// followed by a send-failed line.
bool Connection::SendRaw(const QString& text)
{
    FTranscript.Write(FEndpoint.localPort, FId, u"send"_s, text);
    return writeBytes(wire::Encode(text));
}

// Taken by value, so the end mark is appended to this copy only; the transcript gets an
// abbreviated form.
bool Connection::SendMessageBytes(QByteArray message)
{
    message.append(wire::EndOfMessage.toLatin1());
    FTranscript.Write(FEndpoint.localPort, FId, u"send"_s, Transcript::Abbreviated(QByteArrayView(message)));
    return writeBytes(message);
}

// Loops until every byte is accepted, advancing by the count SSL_write_ex reports; an empty array
// returns true with no TLS call. Each wait is limited to kWriteWaitMs on its own, so a peer that
// keeps reading slowly never times out. On failure Close keeps an earlier reason if one was
// already set.
bool Connection::writeBytes(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        ERR_clear_error();
        size_t written = 0;
        const int rc = SSL_write_ex(FSsl, data, left, &written);
        if (rc == 1) {
            data += written;
            left -= written;
            continue;
        }
        const int reason = SSL_get_error(FSsl, rc);
        QString failure;
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
            switch (waitFor(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, kWriteWaitMs)) {
            case Wait::Ready:
                continue;
            case Wait::Stopped:
                failure = u"server stopping"_s;
                break;
            case Wait::TimedOut:
                failure = u"peer does not read"_s;
                break;
            case Wait::Failed:
                failure = systemError(errno);
                break;
            }
        } else {
            failure = reason == SSL_ERROR_SSL ? TakeTlsErrors() : systemError(errno);
        }
        ERR_clear_error();
        FTranscript.Write(FEndpoint.localPort, FId, u"send-failed"_s, failure);
        Close(u"send failed"_s);
        return false;
    }
    return true;
}

// Polls only the stop descriptor: true when the whole time passed, false when the stop descriptor
// became readable or poll failed otherwise; ms 0 is a single check.
bool Connection::Pause(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd stop{FStopFd, POLLIN, 0};
        const int rc = ::poll(&stop, 1, remainingMs(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        return rc == 0;
    }
}

void Connection::ShutdownTls()
{
    // One attempt without waiting: the peer may be gone already, and a stopping server
    // must not linger for its answer.
    ERR_clear_error();
    // Skipped when the handshake never completed, since there is then no session to close.
    if (SSL_is_init_finished(FSsl))
        SSL_shutdown(FSsl);
    // Clears what the shutdown queued so it does not appear in a later TakeTlsErrors.
    ERR_clear_error();
}

QString Connection::TlsDescription() const
{
    return QString::fromLatin1(SSL_get_version(FSsl)) + u' ' + QString::fromLatin1(SSL_get_cipher_name(FSsl));
}

void Connection::Note(const QString& event, const QString& text)
{
    FTranscript.Write(FEndpoint.localPort, FId, event, text);
}

} // namespace demo

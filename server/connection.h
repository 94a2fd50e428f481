#pragma once

#include "server/transcript.h"

#include <QByteArray>
#include <QString>

#include <openssl/ssl.h>

// One accepted TLS connection of the demo server. The socket is non-blocking and every
// wait is a poll() that also watches the server's stop descriptor, so a stopping server
// never hangs in a read or write. All members are for the connection's own thread: an
// SSL object must not be read and written from two threads.
namespace demo {

class Connection {
public:
    struct Endpoint {
        QString localAddress;
        quint16 localPort = 0;
        QString peer; // "address:port"
    };

    // Takes ownership of fd and ssl (already attached to fd).
    Connection(int fd, SSL* ssl, int stopFd, quint64 id, Endpoint endpoint, Transcript& transcript);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class ReadStatus { Data, Closed, Stopped, Failed };

    // The server side of the TLS handshake; false with the reason in error.
    bool Handshake(int timeoutMs, QString& error);
    // Waits without limit for the next bytes and appends them to into.
    ReadStatus ReadSome(QByteArray& into, QString& error);

    // Sends text followed by the end-of-message mark.
    bool SendMessage(const QString& text);
    // Sends text as it is (the cluster answer has no end mark).
    bool SendRaw(const QString& text);
    // A message already in its bytes (one byte per character): large payloads skip the
    // round trip through text. The end mark is added here.
    bool SendMessageBytes(QByteArray message);

    // Asks the serving loop to end the connection once the current message is handled;
    // the reason goes to the transcript. Messages that arrived behind it stay unhandled.
    void Close(const QString& reason = QString())
    {
        FCloseRequested = true;
        if (FCloseReason.isEmpty())
            FCloseReason = reason;
    }
    bool CloseRequested() const { return FCloseRequested; }
    const QString& CloseReason() const { return FCloseReason; }
    // Waits ms milliseconds; false when the server stops meanwhile.
    bool Pause(int ms);
    // Best-effort close_notify before the socket closes.
    void ShutdownTls();

    quint64 Id() const { return FId; }
    const Endpoint& Where() const { return FEndpoint; }
    // Protocol and cipher of the established session.
    QString TlsDescription() const;
    // A transcript line for this connection.
    void Note(const QString& event, const QString& text);

private:
    bool writeBytes(const QByteArray& bytes);
    enum class Wait { Ready, Stopped, TimedOut, Failed };
    Wait waitFor(short events, int timeoutMs);

    int FFd;
    SSL* FSsl;
    int FStopFd;
    quint64 FId;
    Endpoint FEndpoint;
    Transcript& FTranscript;
    bool FCloseRequested = false;
    QString FCloseReason;
};

// The library's error queue as one line, emptied.
QString TakeTlsErrors();

} // namespace demo

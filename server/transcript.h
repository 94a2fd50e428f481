#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <mutex>

namespace demo {

// The demo server's record of what it saw, for people and tests to read back. One line
// per event, appended and flushed at once so that a reader sees it while the server runs:
//
//   2026-12-12T13:55:43.123 20120 #3 recv INIT{02}pelmora{02}
//   <local time>            <port> <connection> <event> <text>
//
// Events: "start"/"stop" (port "-", connection #0), "open" (peer address), "tls"
// (protocol and cipher), "tls-failed" (reason), "recv" (a message without its end mark),
// "send" (exactly what went out, end mark included), "partial" (bytes of an unfinished
// message when the connection ended), "close" (reason). Control characters, U+007F to
// U+009F and "{" appear as "{XX}" in upper-case hex, so a line never breaks and can be
// mapped back to the message unambiguously. A text longer than 300 characters is cut to
// its first 200 and " …(N chars)", so that streaming megabytes costs the transcript no
// more than a line per message. Thread-safe.
class Transcript {
public:
    // An empty path records nothing.
    explicit Transcript(const QString& path);
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // False when the file could not be opened.
    bool IsOpen() const { return FFile != nullptr || FPath.isEmpty(); }
    const QString& Path() const { return FPath; }

    // port 0 is written as "-".
    void Write(quint16 port, quint64 connection, const QString& event, const QString& text);

    static QString Visible(const QString& text);
    // The text, or its beginning and length when it is too long for a line.
    static QString Abbreviated(const QString& text);
    // The same for a message in its bytes; only the part shown becomes text.
    static QString Abbreviated(QByteArrayView message);

private:
    QString FPath;
    std::FILE* FFile = nullptr;
    std::mutex FMutex;
};

} // namespace demo

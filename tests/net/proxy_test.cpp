/*
 * Tests CTCP_Proxy, which reads its settings from the Proxy section of a settings file, local or
 * handed to a central file. It keeps the password only in a stored form, and opens tunnels through
 * HTTP CONNECT, SOCKS 4, 4A or 5. Settings cases write a section and construct a proxy, which
 * reads it at once. Tunnel cases point the proxy at local doubles that record what the client
 * sent, or at tinyproxy and dante started on free loopback ports when installed. expectEcho then
 * sends awkward bytes through each tunnel to an echo target.
 */
#include "net/proxy.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/knownfolders.h"
#include "core/tasks/shell.h"
#include "tests/support/qtprint.h"
#include "tests/support/settingsenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// LM separates the lines of GetProxyInfo's text and of the resolver's error text.
constexpr QChar LM = QChar(0x8A);

// ---------------------------------------------------------------------------------
// Sockets

class Fd {
public:
    // Owns one descriptor and closes it on reset or destruction; -1 means none.
    explicit Fd(int fd = -1) : FFd(fd) {}
    // Moving takes the descriptor and leaves -1 behind, so only one Fd ever closes it.
    Fd(Fd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(std::exchange(other.FFd, -1));
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return FFd; }
    // Closes any descriptor held before taking the new one.
    void reset(int fd = -1)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd;
};

// A listening socket on 127.0.0.1; the system picks the port.
Fd listenLoopback(quint16* port)
{
    // SOCK_CLOEXEC keeps the descriptor out of the daemon processes the tests start.
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed port lets bind choose one, and getsockname reads it back into address. Any
    // failure gives an empty Fd and leaves *port unchanged.
    if (fd.get() < 0 || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd.get(), 16) != 0 || ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return Fd();
    *port = ntohs(address.sin_port);
    return fd;
}

// A loopback port that nothing listens on right now (for daemons that want a number).
quint16 freePort()
{
    quint16 port = 0;
    // The returned Fd is a temporary, so the listener closes at the end of this statement and only
    // its number remains.
    listenLoopback(&port);
    return port;
}

Fd connectTo(const QByteArray& host, quint16 port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Only IPv4 stream addresses are asked for, and the first result is used.
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &list) != 0)
        return Fd();
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const bool connected = fd.get() >= 0 && ::connect(fd.get(), list->ai_addr, list->ai_addrlen) == 0;
    ::freeaddrinfo(list);
    // A failure in resolving or in connecting gives an empty Fd.
    return connected ? std::move(fd) : Fd();
}

bool sendAll(int fd, QByteArrayView data)
{
    while (!data.isEmpty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process; a partial send is continued from where it stopped.
        const ssize_t n = ::send(fd, data.data(), size_t(data.size()), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data = data.sliced(n);
    }
    return true;
}

bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// Exactly size bytes, or what arrived before the peer closed or the time ran out.
QByteArray receive(int fd, qsizetype size, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray data;
    char buffer[4096];
    while (data.size() < size) {
        // The time limit covers the whole call, not each wait: left shrinks as data arrives.
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !waitReadable(fd, left))
            break;
        // Never asks for more than is still missing, so bytes beyond size stay in the socket.
        const ssize_t n = ::recv(fd, buffer, size_t(std::min<qsizetype>(size - data.size(), sizeof buffer)), 0);
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

// Bytes up to and including the terminator.
QByteArray receiveUntil(int fd, QByteArrayView terminator, int timeoutMs = 5000)
{
    QByteArray data;
    while (!data.endsWith(terminator)) {
        // One byte at a time, so nothing after the terminator is taken from the socket; after a
        // proxy's header the tunnel's own data follows on the same connection. Each byte gets the
        // full time-out.
        const QByteArray byte = receive(fd, 1, timeoutMs);
        if (byte.isEmpty())
            break;
        data += byte;
    }
    return data;
}

// Copies in both directions until one side closes or stop is set.
void relay(int a, int b, const std::atomic<bool>& stop)
{
    char buffer[4096];
    while (!stop) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // The 50 ms poll lets the loop notice stop.
        if (::poll(p, 2, 50) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR also lead to a recv, whose zero or negative result ends the
            // relay.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(p[1 - i].fd, QByteArrayView(buffer, n)))
                return;
        }
    }
}

// The tunnel's target: sends back whatever it receives, on every connection.
class EchoServer {
public:
    // Accepts on its own thread; each connection echoes on its own thread until the peer closes or
    // the server stops.
    EchoServer()
    {
        FListen = listenLoopback(&FPort);
        FThread = std::thread([this] { run(); });
    }
    ~EchoServer()
    {
        // Setting FStop first lets every loop see it within its 50 ms wait. Connections are joined
        // after the accept thread, the only one that adds to FConnections, has ended.
        FStop = true;
        FThread.join();
        for (auto& connection : FConnections)
            connection.join();
    }
    quint16 port() const { return FPort; }
    int finished() const { return FFinished; }

private:
    void run()
    {
        while (!FStop) {
            if (!waitReadable(FListen.get(), 50))
                continue;
            const int client = ::accept4(FListen.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            FConnections.emplace_back([this, client] {
                Fd connection(client);
                char buffer[4096];
                while (!FStop) {
                    if (!waitReadable(connection.get(), 50))
                        continue;
                    const ssize_t n = ::recv(connection.get(), buffer, sizeof buffer, 0);
                    if (n <= 0 || !sendAll(connection.get(), QByteArrayView(buffer, n)))
                        break;
                }
                // Counts connections whose echo loop has ended.
                ++FFinished;
            });
        }
    }

    Fd FListen;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FFinished{0};
    std::thread FThread;
    std::vector<std::thread> FConnections;
};

// A message with bytes that a text-minded layer would spoil goes through the tunnel
// and comes back from the echo target; the socket is handed over in blocking mode.
void expectEcho(const ZQTunnelResult& result)
{
    // errorClass and errorText are printed when no tunnel came back.
    ASSERT_TRUE(result.tunnel) << result.errorClass.toStdString() << ": " << result.errorText.toStdString();
    EXPECT_TRUE(result.errorClass.isEmpty());
    const int socket = result.tunnel->Socket();
    // The tunnel's socket must be in blocking mode.
    const int flags = ::fcntl(socket, F_GETFL);
    ASSERT_GE(flags, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    // The explicit length of 14 keeps the zero byte, which a C-string length would cut off; the
    // 10000 further bytes make the message longer than one receive buffer.
    const QByteArray message = QByteArray("CL_SELECT\x02\x00\xff\r\n", 14) + QByteArray(10000, '\x8a');
    ASSERT_TRUE(sendAll(socket, message));
    // receive waits for exactly the sent size, for up to five seconds.
    EXPECT_EQ(receive(socket, message.size()), message);
}

// ---------------------------------------------------------------------------------
// Test doubles that stand in for a proxy and record what the client sent

// An HTTP proxy that takes one CONNECT, answers 200 and then is the target itself.
class RecordingHttpProxy {
public:
    // Serves only the first connection it accepts.
    RecordingHttpProxy()
    {
        FListen = listenLoopback(&FPort);
        FThread = std::thread([this] { run(); });
    }
    ~RecordingHttpProxy()
    {
        FStop = true;
        FThread.join();
    }
    quint16 port() const { return FPort; }
    QByteArray request() const
    {
        std::lock_guard lock(FMutex);
        return FRequest;
    }
    bool clientClosed() const { return FClientClosed; }

private:
    void run()
    {
        // Waits in 50 ms steps, so a destructor that comes before any client still ends the
        // thread.
        while (!FStop && !waitReadable(FListen.get(), 50)) {
        }
        if (FStop)
            return;
        Fd client(::accept4(FListen.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // The header is read up to the blank line and no further, so the client's first tunnel
        // bytes stay for the echo loop.
        const QByteArray request = receiveUntil(client.get(), "\r\n\r\n");
        {
            std::lock_guard lock(FMutex);
            FRequest = request;
        }
        // From here on the proxy is the target itself and echoes everything.
        sendAll(client.get(), "HTTP/1.0 200 Connection established\r\n\r\n");
        char buffer[4096];
        while (!FStop) {
            if (!waitReadable(client.get(), 50))
                continue;
            const ssize_t n = ::recv(client.get(), buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            sendAll(client.get(), QByteArrayView(buffer, n));
        }
        // True only when the client closed first; a stop by the destructor leaves it false.
        FClientClosed = !FStop;
    }

    Fd FListen;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FClientClosed{false};
    mutable std::mutex FMutex;
    QByteArray FRequest;
    std::thread FThread;
};

// A SOCKS 4 / 4A proxy for one connection: records the request, connects to the
// destination itself (resolving a 4A host name) and relays.
class Socks4Responder {
public:
    // The fields keep -1 or empty until a request is read; version and command are one byte each.
    struct Request {
        int version = -1;
        int command = -1;
        quint16 port = 0;
        QByteArray address; // the four address bytes
        QByteArray userId;
        QByteArray hostName; // 4A only
    };

    Socks4Responder()
    {
        FListen = listenLoopback(&FPort);
        FThread = std::thread([this] { run(); });
    }
    ~Socks4Responder()
    {
        FStop = true;
        FThread.join();
    }
    quint16 port() const { return FPort; }
    Request request() const
    {
        std::lock_guard lock(FMutex);
        return FRequest;
    }

private:
    void run()
    {
        while (!FStop && !waitReadable(FListen.get(), 50)) {
        }
        if (FStop)
            return;
        Fd client(::accept4(FListen.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // The fixed part: version, command, port in network byte order and four address bytes.
        const QByteArray head = receive(client.get(), 8);
        if (head.size() != 8)
            return;
        Request request;
        request.version = quint8(head[0]);
        request.command = quint8(head[1]);
        request.port = quint16(quint8(head[2]) << 8 | quint8(head[3]));
        request.address = head.mid(4, 4);
        // The user id ends with a zero byte, which chopped(1) removes.
        request.userId = receiveUntil(client.get(), QByteArrayView("\0", 1)).chopped(1);
        // 0.0.0.x with x not 0 announces a host name after the user id.
        const bool named = request.address.startsWith(QByteArray(3, '\0')) && request.address[3] != '\0';
        if (named)
            request.hostName = receiveUntil(client.get(), QByteArrayView("\0", 1)).chopped(1);
        {
            std::lock_guard lock(FMutex);
            FRequest = request;
        }

        QByteArray host = request.hostName;
        if (!named) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, request.address.constData(), text, sizeof text);
            host = text;
        }
        // A 4A host name is resolved here by connectTo; a plain address is first turned into
        // dotted text.
        Fd target = connectTo(host, request.port);
        // 0x5a grants and 0x5b rejects, the SOCKS 4 reply codes.
        const char granted = target.get() >= 0 ? '\x5a' : '\x5b';
        // The reply is eight bytes: a zero version byte, the code, then the request's port and
        // address copied back.
        const QByteArray reply = QByteArray(1, '\0') + granted + head.mid(2, 6);
        sendAll(client.get(), reply);
        // Relays until either side closes or the responder stops.
        if (target.get() >= 0)
            relay(client.get(), target.get(), FStop);
    }

    Fd FListen;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    Request FRequest;
    std::thread FThread;
};

// ---------------------------------------------------------------------------------
// Real proxy daemons

// A proxy program in the foreground on a loopback port, stopped when it goes.
class Daemon {
public:
    // Stopping in the destructor keeps a daemon from outliving its test.
    ~Daemon() { stop(); }

    // Empty on success, otherwise why the daemon did not come up.
    QString start(const QString& program, const QStringList& arguments, quint16 port, const QString& logFile)
    {
        FProcess.setProgram(program);
        FProcess.setArguments(arguments);
        // Standard output and standard error go to the same log, the latter appended, so the
        // failure text shows both.
        FProcess.setStandardOutputFile(logFile);
        FProcess.setStandardErrorFile(logFile, QIODevice::Append);
        FProcess.start();
        if (!FProcess.waitForStarted(5000))
            return program + u" did not start: "_s + FProcess.errorString();
        QElapsedTimer timer;
        timer.start();
        // Up to ten seconds for the port to accept a connection; each probe's Fd is dropped at
        // once, which closes the probe.
        while (timer.elapsed() < 10000) {
            if (connectTo("127.0.0.1", port).get() >= 0)
                return {};
            // Also notices a daemon that gave up (bad configuration, port taken).
            if (FProcess.waitForFinished(50))
                break;
        }
        QFile log(logFile);
        log.open(QIODevice::ReadOnly);
        // Only the last 4000 bytes of the log go into the message.
        return program + u" is not listening on port "_s + QString::number(port) + u":\n"_s +
               QString::fromLocal8Bit(log.readAll().right(4000));
    }

    void stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        // terminate asks first; kill follows only if five seconds pass without the process ending.
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

private:
    QProcess FProcess;
};

QString findDaemon(const QString& name)
{
    // Searches only these directories, sbin ones included, not PATH.
    return QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/usr/bin"_s, u"/sbin"_s, u"/bin"_s});
}

// ---------------------------------------------------------------------------------
// Settings environment

// Keeps what the debug log would show.

void writeBytes(const QString& file, const QByteArray& bytes)
{
    // Truncate replaces the whole file; a failed open records a fatal failure and returns from
    // this helper.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The value lines of one section of a settings file.
QStringList sectionLines(const QString& file, const QString& section)
{
    QStringList lines;
    bool inside = false;
    // A line starting with '[' opens a section and decides whether the following lines belong;
    // empty lines are skipped.
    for (const QString& line : QString::fromUtf8(readBytes(file)).split(u'\n')) {
        if (line.startsWith(u'['))
            inside = line == u'[' + section + u']';
        else if (inside && !line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString settingValue(const QString& file, const QString& key)
{
    // Only the Proxy section is searched, and the first line with the key wins.
    for (const QString& line : sectionLines(file, u"Proxy"_s))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    // <missing> tells an absent key from an empty value.
    return u"<missing>"_s;
}

// Proxy settings in a private environment.
class ProxyTest : public SettingsEnvironment {
protected:
    // The Proxy section of the local file, kept local (not handed to the central file).
    void writeProxySection(const QByteArray& lines)
    {
        // Proxy=0 under VERWENDE_ZENTRAL_INIS keeps the section in the local file. The whole file
        // is replaced on each call, so each case starts from only what it writes.
        writeBytes(local(), "[VERWENDE_ZENTRAL_INIS]\nProxy=0\n[Proxy]\n" + lines);
    }

    std::unique_ptr<CTCP_Proxy> proxy(int type, const QString& ip, int port, const QString& user = {},
                                      const QString& password = {})
    {
        // Every key is written, even empty ones, and the proxy is constructed only after writing,
        // since it reads the settings when constructed.
        writeProxySection("Type=" + QByteArray::number(type) + "\nIP=" + ip.toUtf8() +
                          "\nPort=" + QByteArray::number(port) + "\nUser=" + user.toUtf8() +
                          "\nPassword=" + password.toUtf8() + '\n');
        return std::make_unique<CTCP_Proxy>();
    }

    // Only the debug log lines of the TCP area, those starting with 'TCP | '.
    QStringList tcpLog() const { return FLog.lines().filter(QRegularExpression(u"^TCP \\| "_s)); }
};

// ---------------------------------------------------------------------------------
// Reading the settings

TEST_F(ProxyTest, SettingsChooseProtocolAndText)
{
    struct Case {
        const char* name;
        QByteArray section;
        CTCP_ProxyProtokoll protokoll;
        QString text;
        bool socksUserPass;
    };
    // Type 4 is SOCKSv4 only when IP has exactly three dots, whatever the characters, otherwise
    // 4A. A user, or a password other than *****, turns on SOCKS authentication, never for HTTP.
    // An empty IP, or a port missing, 0 or not a number, gives the address error. Other numeric
    // types give 'Ungültiges Protokoll (n)' even without IP. A type missing, 0 or not a number
    // means no proxy and an empty text.
    const Case cases[] = {
        {"SOCKS 4 with a dotted quad", "Type=4\nIP=192.168.17.4\nPort=1080\n", tpp_socksv4, u"SOCKSv4"_s, false},
        {"SOCKS 4 with a host name is 4A", "Type=4\nIP=proxy.example.org\nPort=1080\n", tpp_socksv4A, u"SOCKSv4A"_s,
         false},
        {"three dots count, not the digits", "Type=4\nIP=gw.proxy.example.org\nPort=1080\n", tpp_socksv4, u"SOCKSv4"_s,
         false},
        {"two dots are 4A", "Type=4\nIP=10.1.7\nPort=1080\n", tpp_socksv4A, u"SOCKSv4A"_s, false},
        {"four dots are 4A", "Type=4\nIP=gw.proxy.example.co.uk\nPort=1080\n", tpp_socksv4A, u"SOCKSv4A"_s, false},
        {"SOCKS 4 carries a user id", "Type=4\nIP=10.1.7.9\nPort=1080\nUser=anna\n", tpp_socksv4, u"SOCKSv4"_s, true},
        {"HTTP", "Type=1\nIP=proxy.example.org\nPort=3128\n", tpp_http, u"HTTP"_s, false},
        {"HTTP user does not touch SOCKS auth", "Type=1\nIP=p\nPort=3128\nUser=anna\nPassword=x\n", tpp_http, u"HTTP"_s,
         false},
        {"SOCKS 5", "Type=5\nIP=10.0.0.9\nPort=1080\n", tpp_socksv5, u"SOCKSv5"_s, false},
        {"SOCKS 5 user without password", "Type=5\nIP=10.0.0.9\nPort=1080\nUser=anna\n", tpp_socksv5, u"SOCKSv5"_s,
         true},
        {"SOCKS 5 password without user", "Type=5\nIP=10.0.0.9\nPort=1080\nPassword=geheim\n", tpp_socksv5,
         u"SOCKSv5"_s, true},
        {"SOCKS 5 with ***** has no password", "Type=5\nIP=10.0.0.9\nPort=1080\nPassword=*****\n", tpp_socksv5,
         u"SOCKSv5"_s, false},
        {"HTTP with empty IP", "Type=1\nIP=\nPort=3128\n", tpp_none, u"Angabe Adresse oder Port ungültig."_s, false},
        {"SOCKS 5 with port at its comment default", "Type=5\nIP=10.0.0.9\n", tpp_none,
         u"Angabe Adresse oder Port ungültig."_s, false},
        {"SOCKS 4 with port 0", "Type=4\nIP=10.0.0.9\nPort=0\n", tpp_none, u"Angabe Adresse oder Port ungültig."_s,
         false},
        {"port that is no number", "Type=1\nIP=p\nPort=3128a\n", tpp_none, u"Angabe Adresse oder Port ungültig."_s,
         false},
        {"type 3", "Type=3\nIP=p\nPort=3128\n", tpp_none, u"Ungültiges Protokoll (3)"_s, false},
        {"type 3 wins over an empty IP", "Type=3\n", tpp_none, u"Ungültiges Protokoll (3)"_s, false},
        {"negative type", "Type=-1\nIP=p\nPort=3128\n", tpp_none, u"Ungültiges Protokoll (-1)"_s, false},
        {"type at its comment default", "", tpp_none, QString(), false},
        {"type 0", "Type=0\nIP=p\nPort=3128\n", tpp_none, QString(), false},
        {"type that is no number", "Type=SOCKS5\nIP=p\nPort=1080\n", tpp_none, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeProxySection(c.section);
        // Each case constructs a new proxy, which reads the section just written.
        const CTCP_Proxy proxy;
        EXPECT_EQ(proxy.Protokoll(), c.protokoll);
        EXPECT_EQ(proxy.ProtokollText(), c.text);
        // In every case Configured is true exactly when a usable protocol was chosen.
        EXPECT_EQ(proxy.Configured(), c.protokoll != tpp_none);
        EXPECT_EQ(proxy.SocksUserPassAuth(), c.socksUserPass);
    }
}

TEST_F(ProxyTest, MissingKeysGetTheirDefaultsAndTheLogShowsTheSettings)
{
    {
        // Constructing with no Proxy section writes every key with its comment default into the
        // local file.
        const CTCP_Proxy proxy;
        EXPECT_FALSE(proxy.Configured());
        EXPECT_EQ(proxy.Port(), 0);
    }
    EXPECT_EQ(sectionLines(local(), u"Proxy"_s), (QStringList{
                                                     u"Type=** 0=deaktiviert, 1=HTTP-Proxy, 4=SOCKS4, 5=SOCKS5 **"_s,
                                                     u"IP="_s,
                                                     u"Port=** Standardports: 3128=HTTP, 1080=SOCKS4/SOCKS5 **"_s,
                                                     u"User="_s,
                                                     u"Password="_s,
                                                 }));
    EXPECT_EQ(tcpLog(), QStringList{u"TCP | CTCP_Proxy.Create | ---Proxy: Prot(0) IP() Port(0) User()"_s});

    // The log names the settings as read, even when they make no usable proxy, and never
    // the password.
    writeProxySection("Type=7\nIP=gw.example.org\nPort=8080\nUser=anna\nPassword=geheim\n");
    const CTCP_Proxy proxy;
    EXPECT_EQ(proxy.Address(), u"gw.example.org"_s);
    EXPECT_EQ(proxy.Port(), 8080);
    EXPECT_EQ(proxy.User(), u"anna"_s);
    EXPECT_EQ(tcpLog().value(1),
              u"TCP | CTCP_Proxy.Create | ---Proxy: Prot(7) IP(gw.example.org) Port(8080) User(anna)"_s);
    // No log line anywhere contains the password.
    EXPECT_TRUE(FLog.lines().filter(u"geheim"_s).isEmpty());
}

TEST_F(ProxyTest, SectionHandedToTheCentralFileIsReadAndWrittenThere)
{
    // Proxy=1 hands the section to the central file. The values come from there, the plain
    // password is replaced there by a stored form, and the local file gets no password.
    writeBytes(local(), "[VERWENDE_ZENTRAL_INIS]\nProxy=1\n");
    writeBytes(central(), "[Proxy]\nType=1\nIP=central.example.org\nPort=8080\nUser=anna\nPassword=geheim\n");
    const CTCP_Proxy proxy;
    EXPECT_EQ(proxy.Protokoll(), tpp_http);
    EXPECT_EQ(proxy.Address(), u"central.example.org"_s);
    EXPECT_EQ(proxy.Port(), 8080);
    EXPECT_EQ(proxy.User(), u"anna"_s);
    const QString stored = settingValue(central(), u"Password"_s);
    EXPECT_NE(stored, u"geheim"_s);
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_TRUE(settingValue(local(), u"Password"_s).isEmpty() ||
                settingValue(local(), u"Password"_s) == u"<missing>"_s);
}

TEST_F(ProxyTest, PasswordPlaceholderStaysUntouched)
{
    // The placeholder ***** counts as no password: authentication stays off and the file is left
    // byte for byte as it was.
    const QByteArray file =
        "[VERWENDE_ZENTRAL_INIS]\nProxy=0\n[Proxy]\nType=5\nIP=10.0.0.9\nPort=1080\nUser=\nPassword=*****\n";
    writeBytes(local(), file);
    const CTCP_Proxy proxy;
    EXPECT_FALSE(proxy.SocksUserPassAuth());
    EXPECT_EQ(readBytes(local()), file);
}

TEST_F(ProxyTest, PlainPasswordIsReplacedByItsStoredFormOnce)
{
    proxy(5, u"10.0.0.9"_s, 1080, u"anna"_s, u"geheim"_s);
    const QString stored = settingValue(local(), u"Password"_s);
    EXPECT_NE(stored, u"geheim"_s);
    EXPECT_FALSE(stored.isEmpty());
    // The stored form must be valid Base64 of at least 16 bytes.
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_EQ(decoded.decodingStatus, QByteArray::Base64DecodingStatus::Ok);
    // One AES block at least: an encryption, not just an encoding of the text.
    EXPECT_GE(decoded.decoded.size(), 16);

    // The stored form reads back as itself: the file is left alone from now on.
    const QByteArray afterFirst = readBytes(local());
    // A second proxy reading the stored form leaves the file byte for byte unchanged.
    const CTCP_Proxy again;
    EXPECT_EQ(readBytes(local()), afterFirst);
    EXPECT_TRUE(FLog.lines().filter(u"geheim"_s).isEmpty());
}

TEST_F(ProxyTest, GetProxyInfo)
{
    struct Case {
        const char* name;
        QByteArray section;
        QString info;
    };
    // Each line of the info ends with LM. The protocol part shows the error text for an invalid
    // type and is empty with nothing set, and 'Port:' has no space before the number.
    const Case cases[] = {
        {"HTTP on 3128", "Type=1\nIP=proxy.example.org\nPort=3128\n",
         u"Protocol: HTTP"_s + LM + u"Address: proxy.example.org"_s + LM + u"Port:3128"_s + LM},
        {"SOCKS 4A", "Type=4\nIP=socks.example.org\nPort=1080\n",
         u"Protocol: SOCKSv4A"_s + LM + u"Address: socks.example.org"_s + LM + u"Port:1080"_s + LM},
        {"invalid type", "Type=3\nIP=10.0.0.1\nPort=81\n",
         u"Protocol: Ungültiges Protokoll (3)"_s + LM + u"Address: 10.0.0.1"_s + LM + u"Port:81"_s + LM},
        {"nothing set", "", u"Protocol: "_s + LM + u"Address: "_s + LM + u"Port:0"_s + LM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeProxySection(c.section);
        EXPECT_EQ(CTCP_Proxy().GetProxyInfo(), c.info);
    }
}

TEST_F(ProxyTest, SwitchSocksAuthenticationFlipsOnlyForSocks)
{
    struct Case {
        const char* name;
        int type;
        QString ip;
        QString user;
        std::vector<bool> sequence; // before, after one switch, after two
    };
    // Each switch flips SOCKS user name and password authentication for a usable SOCKS 4, 4A or 5
    // proxy, whatever its start; for HTTP, no proxy or unusable settings it stays false.
    const Case cases[] = {
        {"SOCKS 5 with a user", 5, u"10.0.0.9"_s, u"anna"_s, {true, false, true}},
        {"SOCKS 5 without credentials", 5, u"10.0.0.9"_s, QString(), {false, true, false}},
        {"SOCKS 4A", 4, u"socks.example.org"_s, u"anna"_s, {true, false, true}},
        {"HTTP", 1, u"proxy.example.org"_s, u"anna"_s, {false, false, false}},
        {"no proxy", 0, QString(), u"anna"_s, {false, false, false}},
        {"unusable SOCKS settings", 5, QString(), u"anna"_s, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = proxy(c.type, c.ip, 1080, c.user);
        EXPECT_EQ(p->SocksUserPassAuth(), c.sequence[0]);
        p->SwitchSocksAuthentication();
        EXPECT_EQ(p->SocksUserPassAuth(), c.sequence[1]);
        p->SwitchSocksAuthentication();
        EXPECT_EQ(p->SocksUserPassAuth(), c.sequence[2]);
    }
}

// ---------------------------------------------------------------------------------
// The HTTP CONNECT request as the proxy sees it

TEST_F(ProxyTest, HttpConnectIsHttp10WithBasicAuthorisationWhenAUserIsGiven)
{
    struct Case {
        const char* name;
        QString target;
        QString user;
        QString password;
        QByteArray requestLine;   // %1 is the target port
        QByteArray authorisation; // empty: no such header
    };
    // An IPv6 target is put in brackets before the port. Basic authorisation is the Base64 of
    // user, colon and password, with a colon in the password kept as it is and an empty password
    // leaving the user and colon. Without a user no header is sent, even with a password.
    const Case cases[] = {
        {"IPv4 target, user and password", u"127.0.0.1"_s, u"anna"_s, u"ge:heim"_s, "CONNECT 127.0.0.1:%1 HTTP/1.0",
         "Proxy-Authorization: Basic " + QByteArray("anna:ge:heim").toBase64()},
        {"IPv6 target in brackets", u"::1"_s, u"anna"_s, QString(), "CONNECT [::1]:%1 HTTP/1.0",
         "Proxy-Authorization: Basic " + QByteArray("anna:").toBase64()},
        {"host name, no user", u"server.example.org"_s, QString(), QString(), "CONNECT server.example.org:%1 HTTP/1.0",
         ""},
        {"password without user sends nothing", u"127.0.0.1"_s, QString(), u"geheim"_s, "CONNECT 127.0.0.1:%1 HTTP/1.0",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHttpProxy recorder;
        // The recorder answers its first CONNECT with 200 whatever the target, so any target and
        // port pass.
        auto p = proxy(1, u"127.0.0.1"_s, recorder.port(), c.user, c.password);
        ZQTunnelResult result = p->OpenTunnel(c.target, 20117, 5000);
        expectEcho(result);
        const QList<QByteArray> lines = recorder.request().split('\n');
        ASSERT_FALSE(lines.isEmpty());
        // Only the first line is compared, trimmed of its CR; %1 becomes 20117, the target port
        // asked for.
        EXPECT_EQ(lines.first().trimmed(), QByteArray(c.requestLine).replace("%1", "20117"));
        QByteArray authorisation;
        // The last Proxy-Authorization line wins; with none the array stays empty, as expected for
        // no header.
        for (const QByteArray& line : lines)
            if (line.startsWith("Proxy-Authorization:"))
                authorisation = line.trimmed();
        EXPECT_EQ(authorisation, c.authorisation);
    }
}

TEST_F(ProxyTest, StoredPasswordReadsBackAsThePlainPassword)
{
    // The first start uses the plain password and stores it; the second start must send
    // the same password from the stored form.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        RecordingHttpProxy recorder;
        if (start == 0) {
            // The first start writes the plain password, which has a non-ASCII character, and the
            // proxy replaces it with the stored form.
            proxy(1, u"127.0.0.1"_s, recorder.port(), u"anna"_s, u"Sch\u00f6n-42"_s);
        } else {
            // The UTF-8 bytes of the plain password are gone from the file.
            ASSERT_FALSE(readBytes(local()).contains("Sch\xc3\xb6n-42"));
            const QByteArray stored = settingValue(local(), u"Password"_s).toUtf8();
            // Same settings, only the port of this run's recorder.
            writeProxySection("Type=1\nIP=127.0.0.1\nPort=" + QByteArray::number(recorder.port()) +
                              "\nUser=anna\nPassword=" + stored + '\n');
        }
        const CTCP_Proxy p;
        expectEcho(p.OpenTunnel(u"127.0.0.1"_s, 443, 5000));
        // The header must carry the UTF-8 of the user and the original password, so the stored
        // form reads back to the same text.
        const QByteArray expected =
            "Proxy-Authorization: Basic " + QString(u"anna:Sch\u00f6n-42"_s).toUtf8().toBase64() + "\r\n";
        EXPECT_TRUE(recorder.request().contains(expected)) << recorder.request().toStdString();
    }
}

TEST_F(ProxyTest, DroppingTheTunnelClosesTheConnection)
{
    RecordingHttpProxy recorder;
    auto p = proxy(1, u"127.0.0.1"_s, recorder.port());
    ZQTunnelResult result = p->OpenTunnel(u"127.0.0.1"_s, 443, 5000);
    expectEcho(result);
    EXPECT_FALSE(recorder.clientClosed());
    // Dropping the tunnel must close its socket. The recorder then sees recv end and sets
    // clientClosed, and the loop gives it up to five seconds.
    result.tunnel.reset();
    QElapsedTimer timer;
    timer.start();
    while (!recorder.clientClosed() && timer.elapsed() < 5000)
        ::usleep(10000);
    EXPECT_TRUE(recorder.clientClosed());
}

// ---------------------------------------------------------------------------------
// Failures without a working proxy

TEST_F(ProxyTest, FailuresAreClassified)
{
    quint16 silentPort = 0;
    // The kernel completes connections into the backlog, but nothing accepts and no byte ever
    // comes back, so the proxy handshake runs into the time-out.
    const Fd silent = listenLoopback(&silentPort); // accepts in the kernel, never answers
    struct Case {
        const char* name;
        int type;
        QString ip;
        quint16 port;
        QString errorClass;
    };
    // freePort gives a port that nothing listens on, so connecting is refused; the .invalid domain
    // never resolves.
    const Case cases[] = {
        {"HTTP proxy not listening", 1, u"127.0.0.1"_s, freePort(), u"EZQSocketError"_s},
        {"SOCKS 5 proxy not listening", 5, u"127.0.0.1"_s, freePort(), u"EZQSocketError"_s},
        {"proxy name unknown", 1, u"does-not-exist.invalid"_s, 3128, u"EZQResolveError"_s},
        {"SOCKS 4A proxy name unknown", 4, u"does-not-exist.invalid"_s, 1080, u"EZQResolveError"_s},
        {"SOCKS 5 proxy never answers", 5, u"127.0.0.1"_s, silentPort, u"EZQSocketError"_s},
        {"HTTP proxy never answers", 1, u"127.0.0.1"_s, silentPort, u"EZQSocketError"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = proxy(c.type, c.ip, c.port);
        QElapsedTimer timer;
        timer.start();
        // The 400 ms time-out must bound the whole attempt; the 3 s limit leaves room for slow
        // resolving.
        const ZQTunnelResult result = p->OpenTunnel(u"127.0.0.1"_s, 443, 400);
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_FALSE(result.tunnel);
        EXPECT_EQ(result.errorClass, c.errorClass) << result.errorText.toStdString();
        EXPECT_FALSE(result.errorText.isEmpty());
        // socksMethodRejected stays false for failures that are not a refused SOCKS method.
        EXPECT_FALSE(result.socksMethodRejected);
    }

    // Without a proxy there is nothing to tunnel through.
    auto none = proxy(0, u"127.0.0.1"_s, 3128);
    // With type 0 there is no proxy; OpenTunnel gives no tunnel and still names an error class.
    const ZQTunnelResult result = none->OpenTunnel(u"127.0.0.1"_s, 443, 400);
    EXPECT_FALSE(result.tunnel);
    EXPECT_FALSE(result.errorClass.isEmpty());
}

// ---------------------------------------------------------------------------------
// SOCKS 4 and 4A on the wire

TEST_F(ProxyTest, Socks4SendsTheAddressAndSocks4ALetsTheProxyResolve)
{
    struct Case {
        const char* name;
        QString proxyAddress;
        QByteArray address;
        QByteArray hostName;
    };
    // The proxy address picks the variant. A dotted quad makes SOCKS 4, which sends the target's
    // address resolved by the client. localhost makes 4A, which sends 0.0.0.x and the target's
    // name for the proxy to resolve.
    const Case cases[] = {
        {"dotted quad: SOCKS 4, resolved here", u"127.0.0.1"_s, QByteArray("\x7f\x00\x00\x01", 4), ""},
        {"host name: SOCKS 4A, resolved by the proxy", u"localhost"_s, QByteArray(), "localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoServer target;
        Socks4Responder responder;
        // SOCKS 4 carries only the user id, so the password is not sent.
        auto p = proxy(4, c.proxyAddress, responder.port(), u"anna"_s, u"unused"_s);
        expectEcho(p->OpenTunnel(u"localhost"_s, target.port(), 5000));
        const Socks4Responder::Request request = responder.request();
        EXPECT_EQ(request.version, 4);
        EXPECT_EQ(request.command, 1);
        // The port is what the responder parsed; the relay only reaches the echo target if it is
        // that target's port.
        EXPECT_EQ(request.port, target.port());
        EXPECT_EQ(request.userId, "anna");
        EXPECT_EQ(request.hostName, c.hostName);
        // For 4A the exact last byte is not fixed, only that the first three are zero and the
        // fourth is not.
        if (!c.address.isEmpty())
            EXPECT_EQ(request.address, c.address);
        else
            EXPECT_TRUE(request.address.startsWith(QByteArray(3, '\0')) && request.address[3] != '\0');
    }
}

// ---------------------------------------------------------------------------------
// tinyproxy: HTTP CONNECT with Basic authorisation

class TinyproxyTest : public ProxyTest {
protected:
    // Skips when tinyproxy is not found. Otherwise it writes a config for a free loopback port
    // with Basic authentication and starts the daemon in the foreground, failing setup if it does
    // not listen.
    void SetUp() override
    {
        ProxyTest::SetUp();
        const QString program = findDaemon(u"tinyproxy"_s);
        if (program.isEmpty())
            GTEST_SKIP() << "tinyproxy is not installed; the HTTP proxy cases need it";
        ASSERT_TRUE(FDir.isValid());
        FPort = freePort();
        const QString config = FDir.path() + u"/tinyproxy.conf"_s;
        // The BasicAuth line sets the one user name and password that tinyproxy accepts.
        writeBytes(config, "Port " + QByteArray::number(FPort) +
                               "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nLogLevel Info\n"
                               "BasicAuth pelmora s3cret-x\n");
        const QString error =
            FDaemon.start(program, {u"-d"_s, u"-c"_s, config}, FPort, FDir.path() + u"/tinyproxy.log"_s);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    QTemporaryDir FDir;
    quint16 FPort = 0;
    Daemon FDaemon;
    // The echo target that every tunnel in these tests is opened to.
    EchoServer FTarget;
};

TEST_F(TinyproxyTest, ConnectTunnelNeedsTheRightCredentials)
{
    struct Case {
        const char* name;
        QString user;
        QString password;
        bool works;
    };
    const Case cases[] = {
        {"right password", u"pelmora"_s, u"s3cret-x"_s, true},
        {"wrong password", u"pelmora"_s, u"s3cret"_s, false},
        {"no user", QString(), QString(), false},
    };
    // A wrong password and a missing user both fail as EZQProxyError, with the proxy's status code
    // in errorText.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = proxy(1, u"127.0.0.1"_s, FPort, c.user, c.password);
        const ZQTunnelResult result = p->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000);
        if (c.works) {
            expectEcho(result);
        } else {
            EXPECT_FALSE(result.tunnel);
            EXPECT_EQ(result.errorClass, u"EZQProxyError"_s);
            // tinyproxy refuses with 401 where the standard says 407; either is the
            // proxy's answer, passed on in the text.
            EXPECT_TRUE(result.errorText.contains(QRegularExpression(u"\\b40[17]\\b"_s)))
                << result.errorText.toStdString();
            EXPECT_FALSE(result.socksMethodRejected);
        }
    }
}

TEST_F(TinyproxyTest, TunnelsWorkFromSeveralThreadsAtOnce)
{
    // One proxy object opens four tunnels from four threads at once, and each result must echo.
    auto p = proxy(1, u"127.0.0.1"_s, FPort, u"pelmora"_s, u"s3cret-x"_s);
    std::vector<ZQTunnelResult> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = p->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        expectEcho(result);
}

// ---------------------------------------------------------------------------------
// Dante: SOCKS 4 and SOCKS 5

class DanteTest : public ProxyTest {
protected:
    // Skips when danted is not found; each test starts the daemon itself through startDante, which
    // picks the method.
    void SetUp() override
    {
        ProxyTest::SetUp();
        FProgram = findDaemon(u"danted"_s);
        if (FProgram.isEmpty())
            GTEST_SKIP() << "danted (dante-server) is not installed; the SOCKS proxy cases need it";
        ASSERT_TRUE(FDir.isValid());
    }

    // method: "none" or "username" (system accounts).
    void startDante(const QByteArray& method)
    {
        FPort = freePort();
        const QString config = FDir.path() + u"/danted.conf"_s;
        writeBytes(config, "logoutput: stderr\n"
                           "internal: 127.0.0.1 port = " +
                               QByteArray::number(FPort) +
                               "\nexternal: 127.0.0.1\n"
                               "clientmethod: none\n"
                               "socksmethod: " +
                               method +
                               "\nuser.privileged: root\n"
                               "user.unprivileged: nobody\n"
                               "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                               "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n");
        // Started through Daemon, with its output in danted.log.
        const QString error =
            FDaemon.start(FProgram, {u"-f"_s, config, u"-N"_s, u"2"_s}, FPort, FDir.path() + u"/danted.log"_s);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    QString FProgram;
    QTemporaryDir FDir;
    quint16 FPort = 0;
    Daemon FDaemon;
    EchoServer FTarget;
};

TEST_F(DanteTest, WithoutAuthentication)
{
    // ASSERT_NO_FATAL_FAILURE stops the test when an assertion failed inside startDante.
    ASSERT_NO_FATAL_FAILURE(startDante("none"));
    struct Case {
        const char* name;
        int type;
        QString user;
        QString password;
    };
    // With socksmethod none every case must work: SOCKS 5 with or without offered credentials, and
    // SOCKS 4 with or without a user id.
    const Case cases[] = {
        {"SOCKS 5, no credentials", 5, QString(), QString()},
        // Offering user name and password still lets a proxy choose no authentication.
        {"SOCKS 5, credentials offered", 5, u"anna"_s, u"geheim"_s},
        {"SOCKS 4", 4, QString(), QString()},
        {"SOCKS 4 with a user id", 4, u"anna"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = proxy(c.type, u"127.0.0.1"_s, FPort, c.user, c.password);
        expectEcho(p->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000));
    }
}

// A throw-away system account: dante checks user name and password against the
// system's accounts.
class DanteUserTest : public DanteTest {
protected:
    void SetUp() override
    {
        DanteTest::SetUp();
        // A skip in DanteTest::SetUp returns here, since GTEST_SKIP only leaves the function it is
        // in.
        if (IsSkipped())
            return;
        const QString useradd = findDaemon(u"useradd"_s);
        const QString chpasswd = findDaemon(u"chpasswd"_s);
        // Creating an account needs root and both tools; without them the test is skipped.
        if (::geteuid() != 0 || useradd.isEmpty() || chpasswd.isEmpty())
            GTEST_SKIP() << "SOCKS 5 user name and password need a system account: run as root with useradd "
                            "and chpasswd to create a throw-away one";
        // The process id makes the account name unique for each run.
        FUser = u"pelmorapx"_s + QString::number(::getpid());
        QProcess add;
        // useradd -M makes no home directory, -N no group of its own, and the shell is nologin.
        add.start(useradd, {u"-M"_s, u"-N"_s, u"-s"_s, u"/usr/sbin/nologin"_s, FUser});
        ASSERT_TRUE(add.waitForFinished(10000) && add.exitCode() == 0) << add.readAllStandardError().toStdString();
        // Set right after creation, so TearDown removes the account even if setting the password
        // fails.
        FCreated = true;
        QProcess password;
        password.start(chpasswd, {});
        password.waitForStarted();
        // chpasswd reads 'user:password' lines from its standard input; closing the channel ends
        // the input.
        password.write((FUser + u':' + FPassword + u'\n').toUtf8());
        password.closeWriteChannel();
        ASSERT_TRUE(password.waitForFinished(10000) && password.exitCode() == 0)
            << password.readAllStandardError().toStdString();
        ASSERT_NO_FATAL_FAILURE(startDante("username"));
    }

    void TearDown() override
    {
        // The daemon is stopped before its account is removed.
        FDaemon.stop();
        if (FCreated) {
            QProcess remove;
            remove.start(findDaemon(u"userdel"_s), {FUser});
            remove.waitForFinished(10000);
        }
        DanteTest::TearDown();
    }

    QString FUser;
    // The account's password, which the right-credentials case sends.
    const QString FPassword = u"Tunnel-Pw.42"_s;
    bool FCreated = false;
};

TEST_F(DanteUserTest, UserNameAndPassword)
{
    auto right = proxy(5, u"127.0.0.1"_s, FPort, FUser, FPassword);
    expectEcho(right->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000));

    // A wrong password is a refusal of the user, not of the method.
    auto wrong = proxy(5, u"127.0.0.1"_s, FPort, FUser, u"falsch"_s);
    const ZQTunnelResult result = wrong->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000);
    EXPECT_FALSE(result.tunnel);
    EXPECT_EQ(result.errorClass, u"EZQProxyError"_s);
    EXPECT_FALSE(result.errorText.isEmpty());
    EXPECT_FALSE(result.socksMethodRejected) << result.errorText.toStdString();
}

TEST_F(DanteUserTest, RejectedMethodIsSwitchedForTheNextAttempt)
{
    // The sequence of the connect loop: each rejection of the method switches it.
    auto p = proxy(5, u"127.0.0.1"_s, FPort, FUser, FPassword);
    expectEcho(p->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000));

    // After one switch the client offers no authentication, which dante with socksmethod username
    // refuses, so socksMethodRejected is set. A second switch restores user name and password, and
    // the tunnel works again.
    p->SwitchSocksAuthentication();
    const ZQTunnelResult rejected = p->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000);
    EXPECT_FALSE(rejected.tunnel);
    EXPECT_TRUE(rejected.socksMethodRejected);
    EXPECT_EQ(rejected.errorClass, u"EZQProxyError"_s);
    EXPECT_FALSE(rejected.errorText.isEmpty());

    p->SwitchSocksAuthentication();
    expectEcho(p->OpenTunnel(u"127.0.0.1"_s, FTarget.port(), 5000));
}

// ---------------------------------------------------------------------------------
// Name resolution

TEST(ZQDNS, ResolvesToTheFirstIPv4Address)
{
    // A name gives its first IPv4 address; an IPv4 literal comes back as it is.
    EXPECT_EQ(ZQDNS_GetIPv4(u"localhost"_s), u"127.0.0.1"_s);
    EXPECT_EQ(ZQDNS_GetIPv4(u"127.0.0.1"_s), u"127.0.0.1"_s);
    EXPECT_EQ(ZQDNS_GetIPv4(u"10.20.30.40"_s), u"10.20.30.40"_s);
}

TEST(ZQDNS, FailuresGiveTheOsErrorText)
{
    // An error is a single text: the getaddrinfo error code, then, after an LM character, the
    // system's text for that code.
    const QRegularExpression form(
        u"^<Error:TCode#Technischer OS-Fehlercode = (-?\\d+) \\(getaddrinfo\\):\u008a(.+)>$"_s,
        QRegularExpression::DotMatchesEverythingOption);
    // An unknown name, an IPv6 literal and an empty name all fail.
    for (const QString& name : {u"does-not-exist.invalid"_s, u"::1"_s, QString()}) {
        SCOPED_TRACE(name.toStdString());
        const QString text = ZQDNS_GetIPv4(name);
        EXPECT_TRUE(text.startsWith(u"<Error:TCode#Technischer OS-Fehlercode = "_s)) << text.toStdString();
        const QRegularExpressionMatch match = form.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        // The text must be gai_strerror of the very code it shows.
        EXPECT_EQ(match.captured(2), QString::fromLocal8Bit(::gai_strerror(match.captured(1).toInt())));
    }
}

} // namespace

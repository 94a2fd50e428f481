// The client's server table and the order of its targets: setting up and resolving the
// addresses, the connect's attempt loop over the targets, the remembered node, the
// protocol text, and closing and cancelling from outside. The TLS connection itself is
// in tlsconnection.cpp, the cluster request in clusterselect.cpp.

#include "net/tcpclient.h"

#include "core/crypto/crypto.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/language.h"
#include "core/storage/deployment.h"
#include "core/storage/settings.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/threading/clock.h"
#include "core/threading/threads.h"
#include "net/tcpclient_internal.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <csignal>
#include <mutex>

using namespace Qt::Literals::StringLiterals;
using tcpclient_detail::isHostOrAddress;
using tcpclient_detail::LM;
using tcpclient_detail::logTcp;
using tcpclient_detail::validPort;

namespace {

// Each entry is the port of the target with the same index; the constructor throws unless the list
// in use has exactly FirstConnectServers + ClusterNodes entries.
const QList<int> kVantorPorts{20120, 20128, 20129, 20121, 20122, 20123, 20124};
const QList<int> kZqtcpPorts{20110, 20118, 20119, 20111, 20112, 20113, 20114};

} // namespace

// Builds the target table from the deployment: index 0 is the main host and the following indices
// are the internal entries. The ports come from the argument or from a built-in table. A node
// remembered in the settings may be appended as one extra target. No name resolution happens here.
CTCP_Client::CTCP_Client(const QString& kenn, const QList<int>& ports)
    : FKennung(kenn), FTCPProxy(std::make_unique<CTCP_Proxy>())
{
    ZQJumpScope scope(u"CTCP_Client.Create"_s);
    // OpenSSL writes with write(): a peer that went away must give an error, not end
    // the process with SIGPIPE.
    static std::once_flag ignoreSigpipe;
    // call_once makes the signal setting happen once per process, however many clients are
    // created.
    std::call_once(ignoreSigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });
    FConnIPs << ZQDeployment_Value(u"Server"_s, u"Host"_s);
    // The main host plus FirstConnectServers + ClusterNodes - 1 internal entries give exactly the
    // count the check below demands.
    for (int i = 1; i <= FirstConnectServers + ClusterNodes - 1; ++i)
        FConnIPs << ZQDeployment_Value(u"Server"_s, u"Internal"_s + QString::number(i));
    // Ports passed in always win. Otherwise a case-insensitive "zqtcp" picks the zqtcp table and
    // any other kenn picks the vantor table.
    FConnPorts =
        !ports.isEmpty() ? ports : (kenn.compare(u"zqtcp"_s, Qt::CaseInsensitive) == 0 ? kZqtcpPorts : kVantorPorts);
    // A deployment may move the whole table (a server sharing its host, a test run); the
    // count check below refuses a table of the wrong shape.
    if (const QString moved = ZQDeployment_Value(u"Server"_s, u"Ports"_s);
        ports.isEmpty() && kenn.compare(u"vantor"_s, Qt::CaseInsensitive) == 0 && !moved.trimmed().isEmpty()) {
        // The deployment list replaces the table only when no ports were passed and kenn is
        // vantor. A list of the wrong length, such as two ports, is refused by the count check.
        FConnPorts.clear();
        for (const QString& port : moved.split(u',', Qt::SkipEmptyParts))
            FConnPorts << port.trimmed().toInt();
    }
    // Both checks run before a remembered node is appended, so that extra entry at index
    // FirstConnectServers + ClusterNodes is not counted.
    if (FConnIPs.size() != FirstConnectServers + ClusterNodes)
        throw EZQTCP_Exception(u"Hinterlegte Adressen entsprechen nicht der Anzahl der Server!"_s);
    if (FConnPorts.size() != FirstConnectServers + ClusterNodes)
        throw EZQTCP_Exception(u"Hinterlegte Ports entsprechen nicht der Anzahl der Ports!"_s);

    // Start state: the cluster request is still due, no node has been learned, and there is no
    // cluster to connect to directly.
    FConnClusterSelect = true;
    FLearned = 0;
    FConnCluster = -1;
    ConnectClusterInfos.clear();

    // DNS is switched off only by a value other than "J"; a missing setting keeps it on.
    FDontUseDNS = ZQIni_Read(u"vantor"_s, u"Verbindung"_s, u"DNS"_s, ZQIni_LocalOrCentral, u"J"_s) != u"J"_s;

    // The stored value is either a table index or "host;port" of a learned node, the two forms
    // StoreLastCluster writes.
    const QString last = ZQIni_Read(u"TCPClient"_s, FKennung, u"LastCluster"_s, ZQIni_LocalOnly, QString());
    bool isNumber = false;
    FConnIndexInit = last.toInt(&isNumber);
    // Only indices from FirstConnectServers to the last cluster node are accepted as a start.
    // Anything else, including non-numeric text, falls back to FirstConnectServers.
    if (!isNumber || FConnIndexInit < FirstConnectServers || FConnIndexInit > FirstConnectServers + ClusterNodes - 1)
        FConnIndexInit = FirstConnectServers;
    // indexOf > 0 needs text before the ';'. A usable pair makes the appended node the start
    // target, and FLearned adds it to the target count.
    if (last.indexOf(u';') > 0) {
        const QString host = last.section(u';', 0, 0).trimmed();
        const int port = last.section(u';', 1, 1).trimmed().toInt();
        // Only a node that could have been learned is taken back.
        if (isHostOrAddress(host) && validPort(port)) {
            FConnIPs << host;
            FConnPorts << port;
            FLearned = 1;
            FConnIndexInit = FirstConnectServers + ClusterNodes;
        }
    }

    // IPv6 is on only with an explicit "J"; the default is "N".
    FUseIPv6 = ZQIni_Read(u"vantor"_s, u"Verbindung"_s, u"IPv6"_s, ZQIni_LocalOrCentral, u"N"_s) == u"J"_s;

    _ZQOpenSSL_Init();
    TCPClientUpdateSSL_Infos();
    // Name resolution waits for the first connect, which runs on a task: the client is
    // created on the main thread, and a slow resolver must not freeze the window.
}

// The flag makes this run once. The first address's IPv4 form, matched against the internal
// prefix, decides how AddressFor and PortFor map indices.
void CTCP_Client::PrepareTargets()
{
    if (FTargetsPrepared)
        return;
    FTargetsPrepared = true;
    const QString ip = ZQDNS_GetIPv4(FConnIPs.first());
    FConnZQIntern = ip.startsWith(ZQDeployment_Value(u"Server"_s, u"InternalPrefix"_s));
    PrepareAddresses();
}

CTCP_Client::~CTCP_Client()
{
    // Closing here means a destroyed client leaves no connection open.
    closeConnection();
}

// Rewrites FConnIPs in place. ClientVerbinden calls it again before every target. Entries already
// turned into IPv6 text contain ':' and are not resolved again.
void CTCP_Client::PrepareAddresses()
{
    const QString fixed = ZQDeployment_Value(u"Server"_s, u"FixedIPv4"_s);
    const QString defaultHost = ZQDeployment_Value(u"Server"_s, u"Host"_s);
    for (qsizetype i = 0; i < FConnIPs.size(); ++i) {
        QString entry = FConnIPs.at(i);
        // Only entries without ':' are resolved. The text of the first AF_INET6 result replaces
        // the entry.
        if (FUseIPv6 && !entry.contains(u':')) {
            addrinfo hints{};
            hints.ai_family = AF_INET6;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* result = nullptr;
            QString resolved;
            QString failure;
            if (::getaddrinfo(entry.toLatin1().constData(), nullptr, &hints, &result) != 0 || !result) {
                failure = u"Keine IPv6-Adresse nach Auflösung (1)"_s;
            } else {
                char text[INET6_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr, text, sizeof text);
                resolved = QString::fromLatin1(text);
                // An all-zero address counts as no address, in either its long or its short
                // spelling.
                if (resolved == u"0:0:0:0:0:0:0:0"_s)
                    failure = u"Keine IPv6-Adresse nach Auflösung (2)"_s;
                else if (resolved == u"::"_s)
                    failure = u"Keine IPv6-Adresse nach Auflösung (3)"_s;
            }
            // The result list is freed even when its address was rejected.
            if (result)
                ::freeaddrinfo(result);
            if (failure.isEmpty()) {
                entry = resolved;
            } else {
                logTcp(u"CTCP_Client.PrepareAddresses"_s, failure + u" ("_s + entry + u")"_s);
                if (i == 0)
                    FUseIPv6 = false;
                else if (entry.count(u'.') == 3)
                    entry = u"::ffff:"_s + entry;
            }
        }
        // Without DNS, the configured host name is swapped for the fixed IPv4 address and
        // "localhost" for the loopback address.
        if (FDontUseDNS) {
            if (entry == defaultHost)
                entry = fixed;
            if (entry == u"localhost"_s)
                entry = u"127.0.0.1"_s;
        }
        FConnIPs[i] = entry;
    }
}

// A learned node always uses its own address. On the internal network each table index has its own
// host; outside it, every index goes to the main host. PortFor is the reverse: one port
// internally, per-index ports outside.
QString CTCP_Client::AddressFor(int index) const
{
    if (index >= FirstConnectServers + ClusterNodes)
        return FConnIPs.value(index);
    return FConnZQIntern ? FConnIPs.value(index) : FConnIPs.value(0);
}

int CTCP_Client::PortFor(int index) const
{
    if (index >= FirstConnectServers + ClusterNodes)
        return FConnPorts.value(index);
    return FConnZQIntern ? FConnPorts.value(0) : FConnPorts.value(index);
}

// The first target is init, then the order restarts at index 3 and wraps, skipping init. For
// example, init=3 with targets=5 gives 3,4,0,1,2, and init=1 with targets=3 gives 1,0,2.
QList<int> CTCP_Client::TargetOrder(int init, int targets)
{
    QList<int> order;
    int current = init;
    const int last = targets - 1;
    for (int t = 1; t <= targets; ++t) {
        if (t == 2 && current == init)
            current = 2;
        if (t >= 2) {
            // Wrapping first, then skipping the remembered node, so that no target is
            // tried twice whatever node was remembered.
            current += 1;
            if (current > last)
                current = 0;
            if (current == init)
                current += 1;
            if (current > last)
                current = 0;
        }
        order << current;
    }
    return order;
}

// On the main thread only the program end counts; a worker also stops when its task's end flag is
// set.
bool CTCP_Client::StopRequested() const
{
    if (ZQMain_Beenden())
        return true;
    if (!ZQTask_IsMainThread())
        if (TZQTask* task = TZQTask::CurrentTask())
            return task->GetEndFlag();
    return false;
}

void CTCP_Client::ProtPrepend(const QString& text)
{
    // FInfoMutex guards the protocol, host, port and SSL info that other threads read. Newer
    // entries go in front.
    std::lock_guard lock(FInfoMutex);
    FConnProt.prepend(text);
}

QString CTCP_Client::ConnProt() const
{
    std::lock_guard lock(FInfoMutex);
    return FConnProt;
}

QString CTCP_Client::PeerHost() const
{
    std::lock_guard lock(FInfoMutex);
    return FHost;
}

int CTCP_Client::CurrentPort() const
{
    std::lock_guard lock(FInfoMutex);
    return FPort;
}

CTCP_SSL_Info CTCP_Client::SSLInfo() const
{
    std::lock_guard lock(FInfoMutex);
    return FSSLInfo;
}

void CTCP_Client::ConnProtokollReset()
{
    std::lock_guard lock(FInfoMutex);
    FConnProt.clear();
}

void CTCP_Client::ClientReset()
{
    // The next connect walks the first-connect order and sends the cluster request again.
    FConnCluster = -1;
    FConnClusterSelect = true;
}

// Returns "OK", "!RELEASE!" when stopped or cancelled, or the last attempt's error text. With a
// known cluster it tries only that node; otherwise it tries every target in TargetOrder.
QString CTCP_Client::ClientVerbinden(bool StatusAusgabe, double timeoutSeconds)
{
    ZQJumpScope scope(u"CTCP_Client.ClientVerbinden"_s);
    PrepareTargets();
    // A ClientTrennen from another thread from now on stops this connect like a stop
    // request: the caller is tearing the connection down.
    const quint64 generation = FTrennenGeneration.load();
    // The generation is read once, so any ClientTrennen after this point makes stop() true.
    const auto stop = [&] { return cancelledSince(generation); };
    QString result = u"NO_SERVER"_s;
    int targets = FirstConnectServers + ClusterNodes + FLearned;
    FConnIndexCurrent = FConnIndexInit;
    if (FConnCluster == -1) {
        std::lock_guard lock(FInfoMutex);
        FConnProt = u"-- First-Connect (S-Idx:"_s + QString::number(FConnIndexCurrent) + u") --"_s;
    } else {
        ProtPrepend(u"-- Cluster-Direct-Connect: "_s + QString::number(FConnCluster) + u" -- "_s + LM + LM);
        FConnIndexCurrent = FConnCluster;
        targets = 1;
    }
    const QList<int> order = FConnCluster == -1 ? TargetOrder(FConnIndexInit, targets) : QList<int>{FConnCluster};
    const bool clusterSelectPending = FConnClusterSelect;
    // Rounded to whole milliseconds, for example 2.5 s gives 2500.
    const int connectTimeoutMs = static_cast<int>(std::nearbyint(timeoutSeconds * 1000.0));

    for (int t = 1; t <= targets; ++t) {
        if (stop())
            return u"!RELEASE!"_s;
        FConnIndexCurrent = order.at(t - 1);
        PrepareAddresses();
        {
            std::lock_guard lock(FInfoMutex);
            FHost = AddressFor(FConnIndexCurrent);
            FPort = PortFor(FConnIndexCurrent);
        }

        bool connected = false;
        // Each target gets up to three attempts. When a proxy is configured, attempts 1 and 3 go
        // through it and attempt 2 goes direct.
        for (int attempt = 1; attempt <= 3 && !connected; ++attempt) {
            closeConnection();
            if (stop())
                return u"!RELEASE!"_s;
            const bool viaProxy = FTCPProxy->Configured() && attempt != 2;
            const QString status = u"("_s + QString::number(t) + u" / "_s + QString::number(targets) + u" /Host:"_s +
                                   FHost + u" /Port:"_s + QString::number(FPort) + u")"_s;
            if (StatusAusgabe)
                ZQMain_SetStatusZusatz(ZQSprache_GetText(u"CONNECTING"_s, status));
            logTcp(u"CTCP_Client.ClientVerbinden"_s, status + (viaProxy ? u" via Proxy"_s : QString()));
            bool fatal = false;
            const QString attemptResult = ConnectOnce(viaProxy, connectTimeoutMs, generation, fatal);
            connected = attemptResult.isEmpty();
            result = connected ? u"Connect > no error"_s : attemptResult;
            ProtPrepend(status + LM + u">> "_s + result + LM + LM);
            // A fatal attempt ends the whole connect and leaves the remaining targets untried.
            if (fatal)
                return result;
            if (!connected)
                pauseBeforeNextAttempt(generation);
        }
        if (StatusAusgabe)
            ZQMain_SetStatusZusatz(u"*"_s);
        if (stop())
            return u"!RELEASE!"_s;
        if (!connected)
            continue;
        result = u"OK"_s;

        // Only a cluster node other than the start is remembered; first-connect servers below
        // FirstConnectServers never are.
        if (FConnIndexCurrent >= FirstConnectServers && FConnIndexCurrent != FConnIndexInit)
            StoreLastCluster();

        if (FConnClusterSelect) {
            const QString answer = TCPClientClusterSelect();
            ProtPrepend(u" -- CLUSTER-ANFRAGE -- "_s + LM + u" >> "_s + answer + LM + LM);
            // Any answer other than OK closes the line. Answers other than TRYCLUSTER also move on
            // to the next target.
            if (answer != u"OK"_s)
                closeConnection();
            if (answer != u"OK"_s && answer != u"TRYCLUSTER"_s) {
                result = u"ERROR_Cluster_Request:"_s + answer;
                logTcp(u"CTCP_Client.ClientVerbinden"_s, u"FEHLER>> "_s + result);
                continue;
            }
            // Cleared before the nested connect so that it does not send the request again. If the
            // nested connect fails, the state goes back to first-connect.
            FConnClusterSelect = false;
            if (answer == u"TRYCLUSTER"_s) {
                result = ClientVerbinden(StatusAusgabe, timeoutSeconds);
                if (result != u"OK"_s) {
                    FConnCluster = -1;
                    FConnClusterSelect = true;
                }
                return result;
            }
        }
        break;
    }
    // A connect that needed no cluster request pins the reached node as the direct cluster. Every
    // success makes the reached index the next start.
    if (result == u"OK"_s) {
        if (!clusterSelectPending && FConnCluster == -1)
            FConnCluster = FConnIndexCurrent;
        FConnIndexInit = FConnIndexCurrent;
    }
    return result;
}

void CTCP_Client::StoreLastCluster()
{
    QString value;
    // Table indices are stored as numbers and learned nodes as "host;port", the two forms the
    // constructor reads back.
    if (FConnIndexCurrent < FirstConnectServers + ClusterNodes) {
        value = QString::number(FConnIndexCurrent);
    } else {
        const QString host = FConnIPs.value(FConnIndexCurrent);
        const int port = FConnPorts.value(FConnIndexCurrent);
        // A node learned from the server goes into the settings only when it is one.
        if (!isHostOrAddress(host) || !validPort(port))
            return;
        value = host + u';' + QString::number(port);
    }
    ZQIni_Write(u"TCPClient"_s, FKennung, u"LastCluster"_s, ZQIni_LocalOnly, value);
}

void CTCP_Client::ClientTrennen()
{
    // A connect under way on another thread gives up at its next look.
    FTrennenGeneration.fetch_add(1);
    closeConnection();
}

bool CTCP_Client::cancelledSince(quint64 generation) const
{
    return StopRequested() || FTrennenGeneration.load() != generation;
}

void CTCP_Client::pauseBeforeNextAttempt(quint64 generation)
{
    // Waits up to about one second in ConnectPollSliceMs steps and returns early once stopped or
    // cancelled.
    for (int waited = 0; waited < 1000; waited += ConnectPollSliceMs) {
        if (cancelledSince(generation))
            return;
        ZQClock_Sleep(ConnectPollSliceMs);
    }
}

// The cluster request: right after a connect the server is asked which node should
// serve this client, and its answer either keeps the connection or names another
// target, perhaps one the table did not know yet.

#include "net/tcpclient.h"

#include "core/base/appinfo.h"
#include "core/diagnostics/jumphistory.h"
#include "net/tcpclient_internal.h"
#include "platform/systemidentity.h"
#include "protocol/wire.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;
using tcpclient_detail::isHostOrAddress;
using tcpclient_detail::LM;
using tcpclient_detail::logTcp;
using tcpclient_detail::validPort;

QString CTCP_Client::TCPClientClusterSelect()
{
    ZQJumpScope scope(u"CTCP_Client.TCPClientClusterSelect"_s);
    wire::ClusterRequest request;
    request.host = FHost;
    request.port = static_cast<quint16>(FPort);
    request.clientVersion = appinfo::ClientVersion;
    request.programName = appinfo::AppName;
    request.computerName = platform::computerName();
    request.userName = platform::userName();
    request.osName = u"Linux"_s;
    request.deviceInfoText = ConnectClusterInfos;
    try {
        Write(wire::Message(wire::ClusterRequestText(request)));
    } catch (const EZQException& e) {
        return u"Fehler beim Senden der ClusterSelect-Anfrage: "_s + e.message();
    }

    // The first bytes may take a while; after that the server promises a second of
    // silence, and the answer is complete at its third {02} anyway. A server that never
    // completes it is cut off at the reader's size limit.
    wire::ClusterAnswerReader reader;
    double timeout = 10.0;
    try {
        while (reader.Current() == wire::ClusterAnswerReader::State::NeedMore) {
            if (StopRequested())
                return u"Session-Ende"_s;
            reader.Feed(ReadSome(timeout, 256));
            timeout = 1.0;
        }
    } catch (const EZQReadTimeout&) {
    } catch (const EZQConnClosedGracefully&) {
        return u"Verbindung wurde serverseitig getrennt!"_s;
    } catch (const EZQException& e) {
        return u"Fehler beim Lesen der ClusterSelect-Antwort("_s + e.className() + u"): "_s + e.message();
    }
    if (reader.IsEmpty())
        return u"Keine Antwort auf ClusterSelect-Anfrage erhalten!"_s;
    const std::optional<wire::ClusterAnswer> parsed = reader.Answer();
    if (!parsed)
        return u"Unerwartete Antwort auf ClusterSelect-Anfrage erhalten!"_s;
    const QString address = parsed->address;
    bool isNumber = false;
    int port = parsed->port.toInt(&isNumber);
    if (!isNumber)
        port = 0;
    const QString received =
        u"** ClusterDaten erhalten (IP="_s + address + u" Port="_s + QString::number(port) + u")"_s;
    logTcp(u"CTCP_Client.TCPClientClusterSelect"_s, received);
    ProtPrepend(received + LM + LM);

    if ((address.isEmpty() && port == 0) || (address == FHost && port == FPort)) {
        FConnCluster = FConnIndexCurrent;
    } else {
        int match = -1;
        for (int i = FirstConnectServers + ClusterNodes - 1; i >= 0 && match < 0; --i) {
            const bool same = FConnZQIntern ? (address == FConnIPs.value(i) && port == FConnPorts.value(0))
                                            : (address == FConnIPs.value(0) && port == FConnPorts.value(i));
            if (same)
                match = i;
        }
        if (match < 0) {
            if (!isHostOrAddress(address) || !validPort(port))
                return u"Unerwartete Antwort auf ClusterSelect-Anfrage erhalten!"_s;
            const int learned = FirstConnectServers + ClusterNodes;
            while (FConnIPs.size() > learned) {
                FConnIPs.removeLast();
                FConnPorts.removeLast();
            }
            FConnIPs << address;
            FConnPorts << port;
            FLearned = 1;
            match = learned;
        }
        FConnCluster = match;
    }
    return FConnCluster == FConnIndexCurrent ? u"OK"_s : u"TRYCLUSTER"_s;
}

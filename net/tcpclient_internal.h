#pragma once

// Shared by the sources of CTCP_Client (tcpclient.cpp, tlsconnection.cpp,
// clusterselect.cpp) and by nothing else: the connection's own record and the few
// helpers more than one of them needs. Not to be included outside net/.

#include "core/base/appinfo.h"
#include "core/diagnostics/debuglog.h"
#include "net/proxy.h"
#include "net/tcpclient.h"

#include <QRegularExpression>
#include <QString>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <memory>

// The client's constructor and destructor own one through a unique_ptr, so every source
// of the client needs the complete type, not only the one that makes connections.
struct CTCP_Client::Connection {
    int fd = -1;
    std::unique_ptr<ZQProxyTunnel> tunnel; // owns fd when set
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;

    ~Connection()
    {
        if (ssl) {
            if (SSL_is_init_finished(ssl))
                SSL_shutdown(ssl);
            SSL_free(ssl);
            ERR_clear_error();
        }
        if (ctx)
            SSL_CTX_free(ctx);
        if (!tunnel && fd >= 0)
            ::close(fd);
    }
};

namespace tcpclient_detail {

inline constexpr QChar LM = appinfo::LineMarker;

inline void logTcp(const QString& caller, const QString& text)
{
    using namespace Qt::Literals::StringLiterals;
    ZQDebug_Write(u"TCP"_s, caller, text);
}

// A host name or an address, as a server may name a cluster node.
inline bool isHostOrAddress(const QString& host)
{
    using namespace Qt::Literals::StringLiterals;
    static const QRegularExpression hostName(
        u"^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"_s);
    if (hostName.match(host).hasMatch())
        return true;
    in6_addr v6{};
    return host.contains(u':') && ::inet_pton(AF_INET6, host.toLatin1().constData(), &v6) == 1;
}

inline bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}

} // namespace tcpclient_detail

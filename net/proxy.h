#pragma once

#include <QString>

#include <functional>
#include <memory>

// The proxy of the connection, read once from the settings file "vantor", section
// "Proxy": an HTTP CONNECT tunnel or a SOCKS 4, 4A or 5 proxy, opened with libcurl;
// TLS then runs on the tunnel's socket. And the resolver for IPv4 addresses.

enum CTCP_ProxyProtokoll { tpp_none, tpp_http, tpp_socksv4, tpp_socksv4A, tpp_socksv5 };

// An open tunnel to the target through the proxy. Owns the socket: it is closed when
// the tunnel goes. Any thread, one user at a time.
class ZQProxyTunnel {
public:
    virtual ~ZQProxyTunnel() = default;
    // The connected socket, blocking mode.
    virtual int Socket() const = 0;
};

struct ZQTunnelResult {
    std::unique_ptr<ZQProxyTunnel> tunnel; // null on failure
    QString errorClass;                    // "EZQSocketError", "EZQResolveError", "EZQProxyError"
    QString errorText;
    // The SOCKS 5 proxy refused the authentication method offered: switch it and retry.
    bool socksMethodRejected = false;
};

// Connect task; created with the connection object.
class CTCP_Proxy {
public:
    // Reads the settings (and writes a plain password back in its stored form).
    CTCP_Proxy();

    CTCP_ProxyProtokoll Protokoll() const { return FProtokoll; }
    QString ProtokollText() const { return FProtokollText; }
    QString Address() const { return FAddress; }
    int Port() const { return FPort; }
    QString User() const { return FUser; }
    bool Configured() const { return FProtokoll != tpp_none; }
    // SOCKS: user-name-and-password authentication offered (else none).
    bool SocksUserPassAuth() const { return FSocksUserPass; }

    // "Protocol: " text LM "Address: " address LM "Port:" port LM.
    QString GetProxyInfo() const;
    // SOCKS only: flips between no authentication and user name and password.
    void SwitchSocksAuthentication();

    // Opens a tunnel to host:port within timeoutMs. Any thread.
    // cancelled, when given, is asked while the tunnel is being opened; true gives up.
    ZQTunnelResult OpenTunnel(const QString& host, quint16 port, int timeoutMs,
                              const std::function<bool()>& cancelled = {}) const;

private:
    CTCP_ProxyProtokoll FProtokoll = tpp_none;
    QString FProtokollText;
    QString FAddress;
    int FPort = 0;
    QString FUser;
    QString FPasswort;
    bool FSocksUserPass = false;
};

// The first IPv4 address of host in dotted form, an error text
// "<Error:TCode#Technischer OS-Fehlercode = <code> (getaddrinfo):" LM message ">", or
// empty. Never throws. Any thread.
QString ZQDNS_GetIPv4(const QString& host);

#include "net/proxy.h"

#include "core/crypto/crypto.h"
#include "core/crypto/secrets.h"
#include "core/diagnostics/debuglog.h"
#include "core/storage/settings.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

// The SOCKS 5 method rejection is only visible through CURLINFO_PROXY_ERROR.
#if LIBCURL_VERSION_NUM < 0x074900
#error "libcurl 7.73 or newer is needed"
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFile = u"vantor"_s;
const QString kSection = u"Proxy"_s;
// What an administrator writes to say "no password" without leaving the key empty
// (an empty key would look like a forgotten entry).
const QString kNoPassword = u"*****"_s;
constexpr QChar kLineMarker = QChar(0x8A);

QString readSetting(const QString& key, const QString& defaultValue)
{
    return ZQIni_Read(kFile, kSection, key, ZQIni_LocalOrCentral, defaultValue);
}

// Anything that is not a whole number (the explanatory defaults included) counts as 0.
int asInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool isSocks(CTCP_ProxyProtokoll protokoll)
{
    return protokoll == tpp_socksv4 || protokoll == tpp_socksv4A || protokoll == tpp_socksv5;
}

// An IPv6 literal needs brackets in a URL; a name or IPv4 address does not.
QString urlHost(const QString& host)
{
    if (host.contains(u':') && !host.startsWith(u'['))
        return u'[' + host + u']';
    return host;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

// The easy handle owns the connection: its cleanup closes the socket, so the handle
// lives exactly as long as the tunnel.
class CurlTunnel final : public ZQProxyTunnel {
public:
    CurlTunnel(CurlHandle handle, int socket) : FHandle(std::move(handle)), FSocket(socket) {}
    int Socket() const override { return FSocket; }

private:
    CurlHandle FHandle;
    int FSocket;
};

ZQTunnelResult failure(const QString& errorClass, const QString& errorText)
{
    ZQTunnelResult result;
    result.errorClass = errorClass;
    result.errorText = errorText;
    return result;
}

} // namespace

CTCP_Proxy::CTCP_Proxy()
{
    const int type = asInteger(readSetting(u"Type"_s, u"** 0=deaktiviert, 1=HTTP-Proxy, 4=SOCKS4, 5=SOCKS5 **"_s));
    if (type != 0)
        FProtokollText = u"Ungültiges Protokoll ("_s + QString::number(type) + u')';
    switch (type) {
    case 1:
        FProtokoll = tpp_http;
        FProtokollText = u"HTTP"_s;
        break;
    case 4:
        FProtokoll = tpp_socksv4;
        FProtokollText = u"SOCKSv4"_s;
        break;
    case 5:
        FProtokoll = tpp_socksv5;
        FProtokollText = u"SOCKSv5"_s;
        break;
    default:
        break;
    }

    FAddress = readSetting(u"IP"_s, QString());
    FPort = asInteger(readSetting(u"Port"_s, u"** Standardports: 3128=HTTP, 1080=SOCKS4/SOCKS5 **"_s));
    FUser = readSetting(u"User"_s, QString());
    FPasswort.clear();
    ZQDebug_Write(u"TCP"_s, u"CTCP_Proxy.Create"_s,
                  u"---Proxy: Prot("_s + QString::number(type) + u") IP("_s + FAddress + u") Port("_s +
                      QString::number(FPort) + u") User("_s + FUser + u')');

    if (FProtokoll != tpp_none && (FAddress.isEmpty() || FPort == 0)) {
        FProtokoll = tpp_none;
        FProtokollText = u"Angabe Adresse oder Port ungültig."_s;
    }

    // A password typed into the file in plain text is used as it is and replaced by its
    // stored form, so it is readable in the file only until the next start.
    const QString stored = readSetting(u"Password"_s, QString());
    if (!stored.isEmpty() && stored != kNoPassword) {
        const ZQStoredPassword password = ZQCrypt_KennwortLesen(QString::fromLatin1(secrets::ProxyKey), stored, true);
        FPasswort = password.plain;
        if (!password.storedForm.isEmpty() && password.storedForm != stored)
            ZQIni_WriteStoredPassword(kFile, kSection, u"Password"_s, ZQIni_LocalOrCentral, password.storedForm);
    }

    // The proxy's own address picks the version: a dotted quad is taken for a plain
    // SOCKS 4 proxy, a name for a SOCKS 4A one, which then also resolves the targets.
    if (FProtokoll == tpp_socksv4 && FAddress.count(u'.') != 3) {
        FProtokoll = tpp_socksv4A;
        FProtokollText += u'A';
    }
    if (isSocks(FProtokoll))
        FSocksUserPass = !FUser.isEmpty() || !FPasswort.isEmpty();
}

QString CTCP_Proxy::GetProxyInfo() const
{
    return u"Protocol: "_s + FProtokollText + kLineMarker + u"Address: "_s + FAddress + kLineMarker + u"Port:"_s +
           QString::number(FPort) + kLineMarker;
}

void CTCP_Proxy::SwitchSocksAuthentication()
{
    if (isSocks(FProtokoll))
        FSocksUserPass = !FSocksUserPass;
}

ZQTunnelResult CTCP_Proxy::OpenTunnel(const QString& host, quint16 port, int timeoutMs,
                                      const std::function<bool()>& cancelled) const
{
    if (FProtokoll == tpp_none)
        return failure(u"EZQProxyError"_s, u"Kein Proxy eingerichtet."_s);

    initCurlOnce();
    // Declared before the handle so that it outlives the handle's cleanup.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return failure(u"EZQSocketError"_s, u"curl_easy_init fehlgeschlagen"_s);
    CURL* curl = handle.get();

    QString scheme;
    switch (FProtokoll) {
    case tpp_http:
        scheme = u"http://"_s;
        break;
    case tpp_socksv4:
        scheme = u"socks4://"_s;
        break;
    case tpp_socksv4A:
        scheme = u"socks4a://"_s;
        break;
    default:
        scheme = u"socks5://"_s;
        break;
    }
    const QByteArray url = (u"http://"_s + urlHost(host) + u':' + QString::number(port) + u'/').toUtf8();
    const QByteArray proxy = (scheme + urlHost(FAddress) + u':' + QString::number(FPort)).toUtf8();
    const QByteArray user = FUser.toUtf8();
    const QByteArray password = FPasswort.toUtf8();

    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    // The configured proxy is used for every target, whatever no_proxy in the
    // environment says.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    if (timeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    if (cancelled) {
        // Asked about once a second and whenever the transfer moves: a connect the caller
        // gave up on ends there instead of at its time-out.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
        curl_easy_setopt(
            curl, CURLOPT_XFERINFOFUNCTION, +[](void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return (*static_cast<const std::function<bool()>*>(data))() ? 1 : 0;
            });
    }

    // The user name and password go in separate options so that a ":" in either
    // cannot move the boundary between them.
    switch (FProtokoll) {
    case tpp_http:
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP_1_0));
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!FUser.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        }
        break;
    case tpp_socksv4:
    case tpp_socksv4A:
        // SOCKS 4 has no authentication; the user name travels as the user id.
        if (!FUser.isEmpty())
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData());
        break;
    default:
        if (FSocksUserPass) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData());
            curl_easy_setopt(curl, CURLOPT_SOCKS5_AUTH, static_cast<long>(CURLAUTH_BASIC));
        } else {
            curl_easy_setopt(curl, CURLOPT_SOCKS5_AUTH, static_cast<long>(CURLAUTH_NONE));
        }
        break;
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        long proxyError = CURLPX_OK;
        curl_easy_getinfo(curl, CURLINFO_PROXY_ERROR, &proxyError);
        long connectCode = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);

        QString errorClass = u"EZQSocketError"_s;
        if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
            proxyError == CURLPX_RESOLVE_HOST)
            errorClass = u"EZQResolveError"_s;
        else if (code == CURLE_PROXY || proxyError != CURLPX_OK || (connectCode != 0 && connectCode / 100 != 2))
            errorClass = u"EZQProxyError"_s;

        ZQTunnelResult result = failure(errorClass, errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                                                   : QString::fromUtf8(curl_easy_strerror(code)));
        result.socksMethodRejected = proxyError == CURLPX_NO_AUTH;
        return result;
    }

    // The error buffer lives on this stack; the handle outlives it in the tunnel.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return failure(u"EZQSocketError"_s, u"Tunnel ohne Socket"_s);
    // curl works non-blocking; the TLS layer on top expects a blocking socket with
    // its own poll()-based time-outs.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return failure(u"EZQSocketError"_s, u"fcntl(O_NONBLOCK) fehlgeschlagen"_s);

    ZQTunnelResult result;
    result.tunnel = std::make_unique<CurlTunnel>(std::move(handle), socket);
    return result;
}

QString ZQDNS_GetIPv4(const QString& host)
{
    QString result;
    try {
        const QByteArray name = host.toUtf8();
        addrinfo hints{};
        hints.ai_family = AF_INET;
        // One entry per address instead of one per socket type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const int code = ::getaddrinfo(name.constData(), nullptr, &hints, &list);
        if (code != 0) {
            const char* message = ::gai_strerror(code);
            result = u"<Error:TCode#Technischer OS-Fehlercode = "_s + QString::number(code) + u" (getaddrinfo):"_s +
                     kLineMarker + (message ? QString::fromLocal8Bit(message) : QString()) + u'>';
            return result;
        }
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(list, &::freeaddrinfo);
        for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
            if (entry->ai_family != AF_INET || !entry->ai_addr)
                continue;
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
                result = QString::fromLatin1(text);
            break;
        }
    } catch (...) {
        // Resolution is a hint for the connection; a failure here must not end it.
    }
    return result;
}

#pragma once

#include "core/base/exceptions.h"
#include "core/threading/projectlock.h"
#include "net/proxy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

PELMORA_DECLARE_EXCEPTION(EZQTCP_Exception, EZQException);
PELMORA_DECLARE_EXCEPTION(EZQTCP_Exception_ResolveDNS, EZQTCP_Exception);
PELMORA_DECLARE_EXCEPTION(EZQSocketError, EZQTCP_Exception);
PELMORA_DECLARE_EXCEPTION(EZQResolveError, EZQTCP_Exception);
PELMORA_DECLARE_EXCEPTION(EZQCertificateError, EZQTCP_Exception);
// Nothing arrived within the read time-out; callers treat it apart from other errors.
PELMORA_DECLARE_EXCEPTION(EZQReadTimeout, EZQTCP_Exception);
// The server closed the connection.
PELMORA_DECLARE_EXCEPTION(EZQConnClosedGracefully, EZQTCP_Exception);

struct CTCP_StatusVar {
    bool connected = false;
    bool reconnect = false;
    bool IsReconnecting = false;
    bool reconnect_secure = false;
    bool reconnect_timeout = false;
    bool reconnected = false;
};

struct CTCP_SSL_Info {
    QString active, protocol, cipher, session_id, x509_serial, x509_subject, x509_issuer, x509_gueltig_ab,
        x509_gueltig_bis, x509_keytype, x509_fingerprint, x509_publickeyhash;
};

// A pinned certificate: serial and MD5 fingerprint, ":" removed and lower case.
struct ZQCertPin {
    QString serial;
    QString md5;
};
// The pins that stand for a server on host: those of the deployment file; without a
// deployment file the built-in demo pins, and only for a loopback host. Empty means no
// server is trusted.
QList<ZQCertPin> ZQCert_Pins(const QString& host);
// A certificate is accepted when serial and fingerprint both equal one pinned pair.
bool ZQCert_PinAccepted(const QString& serial, const QString& md5Fingerprint, const QString& host);
QString ZQCert_Normalised(const QString& value);
bool ZQCert_IsLoopback(const QString& host);

// What an exchange needs of a connection: text in and out, the certificate and the
// connection protocol. The client's one connection implements it; tests put a scripted
// peer behind it.
class IZQWireConnection {
public:
    virtual ~IZQWireConnection() = default;
    // What has arrived, at least one byte and at most maxLen, within the time-out.
    // Throws EZQReadTimeout, EZQConnClosedGracefully or EZQSocketError.
    virtual QByteArray ReadSome(double timeoutSeconds, int maxLen) = 0;
    // Bytes a reader took but did not use go back in front of the next read.
    virtual void Unread(const QByteArray& data) = 0;
    virtual void Write(const QString& data) = 0;
    // Bytes as they go on the wire (each byte one character of the 8-bit text).
    virtual void WriteBytes(const QByteArray& data) = 0;
    virtual CTCP_SSL_Info SSLInfo() const = 0;
    virtual QString ConnProt() const = 0;
    // The host the connection was made to, whose pins apply.
    virtual QString PeerHost() const = 0;
};

// The one connection of the client: the server table, TLS directly or through the
// proxy, the cluster request that moves the client to its node, raw reads and writes
// of 8-bit text. Connecting, reading and writing run on worker tasks, one at a time;
// closing may come from any thread and wakes a blocked reader.
class CTCP_Client final : public IZQWireConnection {
public:
    static constexpr int FirstConnectServers = 3;
    static constexpr int ClusterNodes = 4;

    // kenn selects the default port table ("vantor" or "zqtcp") and the settings
    // section of the remembered node. ports replaces the default port table.
    explicit CTCP_Client(const QString& kenn, const QList<int>& ports = {});
    ~CTCP_Client() override;
    CTCP_Client(const CTCP_Client&) = delete;
    CTCP_Client& operator=(const CTCP_Client&) = delete;

    // "OK", "!RELEASE!" when a stop was requested, "NO_SERVER", or the last error.
    QString ClientVerbinden(bool StatusAusgabe, double timeoutSeconds);
    // Exactly readLen bytes (1 for 0) as characters 0-255. Throws EZQReadTimeout,
    // EZQConnClosedGracefully (after closing) or EZQSocketError.
    QString Read(double timeoutSeconds, int readLen);
    // What has arrived, at least one byte and at most maxLen, within the time-out.
    QByteArray ReadSome(double timeoutSeconds, int maxLen) override;
    void Unread(const QByteArray& data) override;
    void Write(const QString& data) override;
    void WriteBytes(const QByteArray& data) override;
    // Closes the connection; a connect under way on another thread gives up at once.
    void ClientTrennen();
    void ClientReset();
    // Resolves the default host (internal network or not) and prepares the addresses.
    // Done by the first connect, on its task; callable earlier, once.
    void PrepareTargets();
    void ConnProtokollReset();

    // TLS with the pin check is not optional.
    static constexpr bool ConnectSSL = true;
    // How often a connect in progress looks whether it was cancelled.
    static constexpr int ConnectPollSliceMs = 50;
    QString ConnectClusterInfos;

    // Any thread.
    bool Connected() const { return FConnected.load(); }
    CTCP_SSL_Info SSLInfo() const override;
    QString ConnProt() const override;
    QString PeerHost() const override;
    // The server table and the connect's bookkeeping: written by the task that runs
    // ClientVerbinden; read them on that task, or once it has returned.
    int ConnIndexCurrent() const { return FConnIndexCurrent; }
    int ConnIndexInit() const { return FConnIndexInit; }
    int ConnCluster() const { return FConnCluster; }
    bool ConnClusterSelect() const { return FConnClusterSelect; }
    bool ConnZQIntern() const { return FConnZQIntern; }
    bool UseIPv6() const { return FUseIPv6; }
    bool DontUseDNS() const { return FDontUseDNS; }
    QStringList ConnIPs() const { return FConnIPs; }
    QList<int> ConnPorts() const { return FConnPorts; }
    const CTCP_Proxy& Proxy() const { return *FTCPProxy; }
    // Host and port of the current or last attempt. Any thread.
    QString CurrentHost() const { return PeerHost(); }
    int CurrentPort() const;

    // The order in which targets are tried from init over n targets (see ClientVerbinden).
    static QList<int> TargetOrder(int init, int targets);
    // Host and port of index i in normal or internal mode.
    QString AddressFor(int index) const;
    int PortFor(int index) const;

private:
    struct Connection;

    void PrepareAddresses();
    bool StopRequested() const;
    void ProtPrepend(const QString& text);
    QString ConnectOnce(bool viaProxy, int connectTimeoutMs, quint64 generation, bool& fatal);
    static void describeTls(struct ssl_st* ssl, CTCP_SSL_Info& info);
    QString TCPClientClusterSelect();
    void TCPClientUpdateSSL_Infos();
    void StoreLastCluster();
    void closeConnection();
    // A stop was requested or ClientTrennen was called since generation.
    bool cancelledSince(quint64 generation) const;
    void pauseBeforeNextAttempt(quint64 generation);
    // poll on fd until ready (>0), error (<0), the deadline (0), or cancelledSince
    // generation (-2).
    int pollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline, quint64 generation) const;
    int waitFor(short events, int timeoutMs);

    QString FKennung;
    std::unique_ptr<CTCP_Proxy> FTCPProxy;
    CTCP_StatusVar FTCPStatus;
    std::atomic<bool> FConnected{false};
    CTCP_SSL_Info FSSLInfo;
    bool FDontUseDNS = false;
    bool FUseIPv6 = false;
    int FConnIndexCurrent = 0;
    int FConnIndexInit = 3;
    int FConnCluster = -1;
    bool FConnClusterSelect = true;
    bool FConnZQIntern = false;
    QString FConnProt;
    QStringList FConnIPs;
    QList<int> FConnPorts;
    int FLearned = 0;
    // Written by the connecting task under FInfoMutex; read there without it.
    QString FHost;
    int FPort = 0;

    mutable ZQMutex FIoMutex;   // one read or write at a time; the connection's life
    mutable ZQMutex FInfoMutex; // the TLS description and the protocol text
    std::unique_ptr<Connection> FConn;
    QByteArray FPendingIn; // received but not yet read (under FIoMutex)
    ZQMutex FFdMutex;      // the descriptor's shutdown and close
    int FShutdownFd = -1;
    std::atomic<quint64> FTrennenGeneration{0};
    bool FTargetsPrepared = false;
};

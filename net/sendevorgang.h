#pragma once

#include "core/base/exceptions.h"
#include "net/blockpacer.h"
#include "protocol/logmask.h"
#include "protocol/wire.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

class IZQWireConnection;
class CTCP_vantor_PingTimer;
class CTCP_vantor_SendeVorgang;

enum class CTCP_vantor_Send_Typ : quint8 {
    tstClusterSelect = 0,
    tstConnect = 1,
    tstReconnect = 2,
    tstOCDaten = 3,
    tstFunkAntwort = 4,
    tstRelease = 5,
    tstPing = 6,
    tstPingAntwort = 7,
    tstStream = 8,
};
QString ZQSendTypName(CTCP_vantor_Send_Typ type);

enum class CTCP_vantor_FileStream_Typ { tfstNone, tfstUpload, tfstDownload };

// What a send operation needs from the session client that owns the connection. The
// session client sits above the network layer (its command handlers need the command
// layer), so the operation reaches it only through this interface. Every method may be
// called from any thread; the session client runs the body on the main thread itself.
class IZQSendSession {
public:
    virtual ~IZQSendSession() = default;

    virtual bool GetTcpConnected(CTCP_vantor_Send_Typ checkType) = 0;
    // The one-operation lock: set succeeds only when the slot is free, clear only for
    // the holder.
    virtual bool SetActiveVorgang(CTCP_vantor_SendeVorgang* vorgang, bool setzen) = 0;
    virtual CTCP_vantor_SendeVorgang* GetActiveVorgang() = 0;
    virtual int GetNewCommID() = 0;
    virtual QString GetReconnectSecID() = 0;
    virtual void SetReconnect(const QString& secureId) = 0;
    virtual bool GetTryReconnect() = 0;
    // Closes the connection and starts the resume (or ends the session).
    virtual void Disconnect() = 0;

    virtual IZQWireConnection& Connection() = 0;
    // Null while there is no keep-alive timer.
    virtual CTCP_vantor_PingTimer* PingTimer() = 0;

    // Dispatches a packet that ended a read. Sets the operation's Funktion and
    // Funktion_Antwort (empty: nothing to answer). Runs on the operation's thread
    // without the active slot; may block while the user answers a box.
    virtual void Process(CTCP_vantor_SendeVorgang& vorgang, const QString& packet) = 0;
};

// One exchange with the server: writes a request, reads until the exchange is complete,
// hands every command to the session's dispatcher and sends each answer, waits for a
// resumed session and repeats its request after a broken connection. Runs on a worker
// task; only the operation holding the session's active slot writes or reads.
class CTCP_vantor_SendeVorgang {
public:
    static constexpr double ProgressAfterEmptyStatus = 3.0;
    static constexpr double ProgressAfterStatus = 10.0;
    static constexpr double ProgressInterval = CZQBlockPacer::ProgressInterval;
    // How long "session resumed" stays in its banner.
    static constexpr int RecoveredShownMillis = 2000;
    static constexpr int ReadTimeout = 30;
    static constexpr int ReadTimeoutAfterUpload = 90;
    static constexpr int ReadTimeoutResume = 180;
    // A download is read in blocks of up to this many bytes (large, for the throughput;
    // the packets themselves are what the server sent).
    static constexpr int DownloadBlockRead = 256 * 1024;
    // An upload's messages go to the line in batches of about this many characters.
    static constexpr int UploadBatchChars = 256 * 1024;
    static constexpr double DownloadBlockTimeout = 3.0;
    static constexpr int WaitStepMillis = 100;
    static constexpr int PauseBeforeRepeatMillis = 500;
    // Ordinary packets are read in pieces of what has arrived, up to this much.
    static constexpr int ReadPiece = 64 * 1024;
    // How long a release waits for the server's one reply.
    static constexpr double ReleaseReplyWait = 1.0;
    // Repeats of one exchange after resumed sessions; past them the session ends with
    // the last error instead of trying for ever.
    static constexpr int MaxRepeats = 3;

    // Create. Throws EZQException("Keine Daten für Übertragung angegeben!") for empty
    // data. With directSend the exchange runs at once.
    CTCP_vantor_SendeVorgang(IZQSendSession& session, const QString& daten, CTCP_vantor_Send_Typ stype,
                             bool directSend);
    // Destroy: resets the stream and releases the active slot if held.
    ~CTCP_vantor_SendeVorgang();
    CTCP_vantor_SendeVorgang(const CTCP_vantor_SendeVorgang&) = delete;
    CTCP_vantor_SendeVorgang& operator=(const CTCP_vantor_SendeVorgang&) = delete;

    // Runs the exchange; true on success. Never throws.
    bool Sende();
    // The result of the exchange run by a direct send.
    bool Ergebnis() const { return FErgebnis; }

    void SetStreamData(CTCP_vantor_FileStream_Typ fstype, std::unique_ptr<QFile> fs, const QString& fsDatei);
    void stream_reset();
    QString DebugBez() const;

    // What of the next answer is secret; it is logged masked accordingly.
    void SetAntwortGeheim(logmask::AnswerSecret geheim) { FAntwortGeheim = geheim; }

    CTCP_vantor_Send_Typ send_type;
    bool send_was_stream = false;
    int send_lfd = 0;
    QString send_data;
    QString send_state;
    bool fehler = false;
    QString fehler_meld;
    QString Funktion;
    QString Funktion_Antwort;
    qint64 read_Paket_Size = 0;
    CTCP_vantor_FileStream_Typ file_stream_type = CTCP_vantor_FileStream_Typ::tfstNone;
    std::unique_ptr<QFile> file_stream;
    QString file_stream_datei;

private:
    bool tcp_send();
    // Writes send_data (or the upload); false on failure (fehler_meld set).
    bool tcp_write();
    void awaitReleaseAnswer();
    void discardOrphanedData();
    static bool isStatusCommand(const QString& packet);
    bool tcp_read();
    void tcp_process(const QString& packet);

    bool sendRound(bool& wiederholung);
    bool checkCertificate();
    bool waitForSlot(bool ohneWarten);
    void releaseSlot();
    bool connected();
    bool connected(CTCP_vantor_Send_Typ type);
    void setError(const QString& meldung);
    void endSession(const QString& meldung);
    void log(const QString& text) const;
    QString maskedForLog(const QString& daten) const;
    double progressThreshold() const;
    // The receive progress: the rate and the amount once more than a KiB came, else the
    // wait for the server where nothing else shows; after 10 s without new bytes also
    // the seconds left to the time-out.
    QString receiveProgressText(qint64 received, double elapsed, bool nothingNew, const QString& sizeSuffix,
                                double secondsLeft) const;
    // One read of the reply: a complete non-download packet, or nothing after an error
    // (fehler, fehler_meld set). Leftover bytes go back to the connection.
    std::optional<QString> tcp_read_paket();
    // A complete packet when one is buffered or completes with one read of at most
    // maxLen bytes; nothing otherwise (timedOut tells a read time-out). Throws on other
    // read errors.
    std::optional<QString> nextPacket(double timeout, int maxLen, bool& timedOut);
    // The same as the message's bytes: a view into FAssembler, valid until its next call.
    std::optional<QByteArrayView> nextMessage(double timeout, int maxLen, bool& timedOut);
    // Download handling of tcp_read; false ends the read with an error. empfangen counts
    // the bytes written to the file.
    bool handleDownloadPacket(const QString& packet, wire::PacketKind kind, qint64& empfangen);
    // The Base64 data of one "FILESEND_DATEN" message (its bytes), written to the open
    // download; false ends the read with an error.
    bool writeDownloadData(QByteArrayView message, QByteArrayView base64, qint64& empfangen);
    // Logs and sets the error of invalid download data.
    bool rejectDownloadData(const QString& grund, const QString& packetStart);
    // Creates the download's temporary file in the session's tmp folder.
    std::unique_ptr<QFile> createTempFile(QString& name) const;

    QString readErrorText(const std::exception_ptr& error);
    bool downloadOpen() const;

    IZQSendSession& FSession;
    bool FErgebnis = false;
    logmask::AnswerSecret FAntwortGeheim = logmask::AnswerSecret::None;
    // send_data is the secure id: logged masked.
    bool FDatenGeheim = false;
    int FWiederholungen = 0;
    // Some of send_data went to the line in its last write: the server may have it. A
    // request that never left waits for the line and goes as it is, not as a repeat.
    bool FMayHaveReached = false;
    qint64 FDownloadGesamt = 0;
    bool FBlockLesen = true;
    qint64 FEmpfangen = 0;
    wire::PacketAssembler FAssembler;
};

#pragma once

#include "core/exceptions.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

// The text protocol between client and vantor server: one byte per character, messages
// ended by U+0001, fields separated by a list's own last character. Pure functions and
// one small assembler; no sockets, no session state. Any thread.

PELMORA_DECLARE_EXCEPTION(EZQWireError, EZQException);
PELMORA_DECLARE_EXCEPTION(EZQDecompressionError, EZQWireError);

namespace wire {

inline constexpr QChar EndOfMessage{0x0001};
inline constexpr QChar FieldSep{0x0002};
inline constexpr QChar ErrorSep{0x0003};
inline constexpr QChar DeviceInfoSep{0x0004};
inline constexpr QChar LineSep{0x008A};
inline constexpr QChar ListEntrySep{0x009B};
inline constexpr QChar ListKeySep{0x009C};

// Inflated "*ZQCOMP*" blocks larger than this are refused: a small block must not be
// able to make the client allocate without bound.
inline constexpr qsizetype MaxInflatedSize = 64 * 1024 * 1024;

// Characters above U+00FF become "?"; every byte becomes the character of that code.
QByteArray Encode(const QString& text);
QString Decode(QByteArrayView bytes);

// A field list: every field followed by the separator, the last character names it.
QStringList SplitFields(const QString& text);
QString JoinFields(const QStringList& fields, QChar separator);

// The real parameter text of a command's third field: "*ZQCOMP*" + Base64 of a zlib
// stream is inflated, anything else is returned unchanged. Throws EZQBase64Error or
// EZQDecompressionError.
QString DecodeParameterBlock(const QString& field);

// Collects received bytes and hands out complete messages (the text before each
// U+0001), skipping empty ones and keeping the rest for later.
class PacketAssembler {
public:
    // An unfinished message may grow to maxMessage bytes; more throws EZQWireError
    // (from Feed or Next).
    explicit PacketAssembler(qsizetype maxMessage = 512 * 1024 * 1024) : FMaxMessage(maxMessage) {}

    void Feed(QByteArrayView bytes);
    std::optional<QString> Next();
    // Bytes received but not yet handed out.
    qsizetype Pending() const { return FBuffer.size() - FOffset; }
    // Hands out and forgets every byte not handed out yet (complete messages included).
    QByteArray TakeRemainder();
    void Clear();

private:
    QByteArray FBuffer;
    qsizetype FOffset = 0;
    qsizetype FScanned = 0;  // no end mark before this position
    qsizetype FMaxMessage;
};

// --- Server packets -------------------------------------------------------------------

bool IsAlivePing(const QString& packet);
// The announced size of the next packet; nullopt when the packet is no announcement.
std::optional<qint64> SizeAnnouncement(const QString& packet);

enum class PacketKind {
    AlivePing,
    SizeAnnouncement,
    DownloadStart,
    DownloadData,
    DownloadEnd,
    DownloadOther,  // a "FILESEND" packet of no known kind: an error of the exchange
    Command,
    IdleReply,
    Other,
};
PacketKind Classify(const QString& packet);

struct DownloadStart {
    qint64 totalSize = 0;
    qint64 blockSize = 0;
};
// "FILESEND_START" s total s block s; nullopt when the packet is no download start.
std::optional<DownloadStart> ParseDownloadStart(const QString& packet);
// The Base64 data of "FILESEND_DATEN" s data s; nullopt when the packet is no data packet.
std::optional<QString> DownloadData(const QString& packet);

struct CommandPacket {
    QString name;
    // Never empty: without parameters there is one empty parameter.
    QStringList params;
};
// "FUNK" {02} name {02} parameters {02}. nullopt when the first field is not "FUNK".
// Throws when a compressed parameter block cannot be decoded.
std::optional<CommandPacket> ParseCommand(const QString& packet);

enum class ResumeReplyKind { Status, GetSecureId, Ok, Release, Failed };
struct ResumeReply {
    ResumeReplyKind kind = ResumeReplyKind::Failed;
    QString text;  // the status text or the new secure id
};
ResumeReply ParseResumeReply(const QString& packet);

struct ClusterAnswer {
    QString address;
    QString port;
};
// "CL_CONN" {02} address {02} port {02}, which has no end mark: complete at its third
// {02}. nullopt while incomplete or when the text is no cluster answer.
std::optional<ClusterAnswer> ParseClusterAnswer(const QString& text);
bool ClusterAnswerComplete(const QString& text);

// --- Requests (texts without the final U+0001; see Message) ---------------------------

QString Message(const QString& requestText);

struct ClusterRequest {
    QString host;
    quint16 port = 0;
    QString clientVersion;
    QString programName;
    QString computerName;
    QString userName;
    QString osName;
    QString deviceInfoText;
};
QString ClusterRequestText(const ClusterRequest& r);
QString SessionStartText(const QString& programName);
QString SessionResumeText(const QString& sessionId, const QString& clientVersion);
QString SecureIdText(const QString& secureId);
QString UserEventText(const QString& eventData);
QString CommandAnswerText(const QString& commandName, const QString& answer);
QString PollText(qint64 idleSeconds);
QString ResizePollText(qint64 sequenceNumber);
QString ReleaseText();
QString RepeatText(const QString& requestText);

// Upload framing: start message, one message per block, end message with the request.
bool IsUploadRequest(const QString& requestText);
QString UploadStartMessage();
QString UploadDataMessage(const QByteArray& block);
QString UploadEndMessages(const QString& requestText);

}  // namespace wire

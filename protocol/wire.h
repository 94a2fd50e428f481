#pragma once

#include "core/base/exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The text protocol between client and vantor server: one byte per character, messages
// ended by U+0001, fields separated by a list's own last character. Pure functions and
// one small assembler; no sockets, no session state. Any thread.

PELMORA_DECLARE_EXCEPTION(EZQWireError, EZQException);
PELMORA_DECLARE_EXCEPTION(EZQDecompressionError, EZQWireError);
// A message longer than the receiver accepts; the stream behind it is out of step.
PELMORA_DECLARE_EXCEPTION(EZQMessageTooLong, EZQWireError);

namespace wire {

inline constexpr QChar EndOfMessage{0x0001};
inline constexpr QChar FieldSep{0x0002};
inline constexpr QChar ErrorSep{0x0003};
inline constexpr QChar DeviceInfoSep{0x0004};
// Between key and value of an entry of a property list ("OBJEKT_AENDERN").
inline constexpr QChar KeyValueSep{0x0005};
inline constexpr QChar LineSep{0x008A};
inline constexpr QChar ListEntrySep{0x009B};
inline constexpr QChar ListKeySep{0x009C};

// A command's answer that tells the send operation to read the next packet without
// answering; it never goes out.
inline const QString ReadAgainMark = EndOfMessage + QStringLiteral("*READ_TCP_AGAIN*") + EndOfMessage;

// Inflated "*ZQCOMP*" blocks larger than this are refused: a small block must not be
// able to make the client allocate without bound.
inline constexpr qsizetype MaxInflatedSize = 64 * 1024 * 1024;

// The longest message text (without its U+0001) the client accepts from the server.
// Messages have no length field, so this is what keeps a peer that never sends an end
// mark from making the client allocate without bound. A download is a series of
// messages, each bounded by this on its own.
inline constexpr qsizetype MaxMessageSize = 64 * 1024 * 1024;

// The largest size the server may announce (2^53: exact in a double, and far from
// overflowing when added to or multiplied by other sizes in qint64).
inline constexpr qint64 MaxAnnouncedSize = qint64(1) << 53;

// A size or count sent by the server: decimal digits only (no sign, no blanks, no
// exponent), at most MaxAnnouncedSize; nullopt for anything else, the empty text
// included.
std::optional<qint64> ParseSize(QStringView text);

// Throws EZQWireError when text holds U+0001: the peer would take what follows for a new
// message, and every later exchange would be out of step.
void CheckMessageText(QStringView text);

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
    // A message text may be maxMessage bytes long. Feed throws EZQMessageTooLong as soon
    // as an unfinished message has grown past that, Next when a longer message arrived
    // complete in one piece. Either way the assembler then drops every pending byte:
    // nothing behind the refused message can be trusted to start a message, so the
    // caller fails the exchange and must not hand the remainder back to the connection.
    explicit PacketAssembler(qsizetype maxMessage = MaxMessageSize) : FMaxMessage(maxMessage) {}

    void Feed(QByteArrayView bytes);
    std::optional<QString> Next();
    // The next message's bytes as they arrived, without decoding: a view into the
    // assembler, valid until the next call of any other member.
    std::optional<QByteArrayView> NextRaw();
    // Bytes received but not yet handed out.
    qsizetype Pending() const { return FBuffer.size() - FOffset; }
    // Hands out and forgets every byte not handed out yet (complete messages included).
    QByteArray TakeRemainder();
    void Clear();

private:
    QByteArray FBuffer;
    qsizetype FOffset = 0;
    qsizetype FScanned = 0; // no end mark before this position
    qsizetype FTail = 0;    // start of the unfinished message: no end mark from here on
    qsizetype FMaxMessage;

    [[noreturn]] void refuse(const QString& what);
};

// --- Server packets -------------------------------------------------------------------

bool IsAlivePing(const QString& packet);
// The announced size of the next packet (0 when it is no valid size, see ParseSize);
// nullopt when the packet is no announcement.
std::optional<qint64> SizeAnnouncement(const QString& packet);

enum class PacketKind {
    AlivePing,
    SizeAnnouncement,
    DownloadStart,
    DownloadData,
    DownloadEnd,
    DownloadOther, // a "FILESEND" packet of no known kind: an error of the exchange
    Command,
    IdleReply,
    Other,
};
PacketKind Classify(const QString& packet);

struct DownloadStart {
    qint64 totalSize = 0; // both at most MaxAnnouncedSize
    qint64 blockSize = 0;

    // The bytes that count as received after this many data packets (one block each),
    // at most MaxAnnouncedSize: a long download of small packets cannot overflow.
    qint64 BytesForBlocks(qint64 blocks) const;
};
// "FILESEND_START" s total s block s; nullopt when the packet is no download start or
// either size is no valid size (ParseSize), which the caller reports as invalid data.
std::optional<DownloadStart> ParseDownloadStart(const QString& packet);
// The Base64 data of "FILESEND_DATEN" s data s; nullopt when the packet is no data packet.
std::optional<QString> DownloadData(const QString& packet);
// The same on a message's bytes (PacketAssembler::NextRaw), so that a download's data
// goes from the line to the file without becoming text; a view into message.
std::optional<QByteArrayView> DownloadDataBytes(QByteArrayView message);

struct CommandPacket {
    QString name;
    // Never empty: without parameters there is one empty parameter.
    QStringList params;
};
// The first field of a field list (a packet's kind); nullopt for less than one field.
std::optional<QStringView> FirstField(QStringView text);
// The name of a command packet without decoding its parameters; nullopt for a packet that
// is no command.
std::optional<QString> CommandName(const QString& packet);
// "FUNK" {02} name {02} parameters {02}. nullopt when the first field is not "FUNK".
// Throws when a compressed parameter block cannot be decoded.
std::optional<CommandPacket> ParseCommand(const QString& packet);

// The commands with which the server ends a session; the first is the name every one of
// them is handled as. The dispatcher's table and the resume replies take them from here.
inline constexpr QStringView ReleaseCommands[] = {u"RELEASE", u"MELDUNG_RELEASE", u"RELEASE_KILL"};
inline constexpr QStringView ReleaseCommand = ReleaseCommands[0];
// The release that never restarts the session.
inline constexpr QStringView ReleaseKillCommand = ReleaseCommands[2];

enum class ResumeReplyKind { Status, GetSecureId, Ok, Release, Failed };
struct ResumeReply {
    ResumeReplyKind kind = ResumeReplyKind::Failed;
    QString text; // the status text or the new secure id
};
ResumeReply ParseResumeReply(const QString& packet);

struct ClusterAnswer {
    QString address;
    QString port;

    bool operator==(const ClusterAnswer&) const = default;
};
// "CL_CONN" {02} address {02} port {02}, which has no end mark: complete at its third
// {02}. nullopt while incomplete or when the text is no cluster answer.
std::optional<ClusterAnswer> ParseClusterAnswer(const QString& text);
bool ClusterAnswerComplete(const QString& text);

// Collects the cluster answer from the pieces the connection reads, in time linear in
// the bytes received. The reading loop feeds every piece and stops at anything but
// NeedMore (or at a stop request or read time-out):
//
//     wire::ClusterAnswerReader reader;
//     while (reader.Current() == wire::ClusterAnswerReader::State::NeedMore)
//         reader.Feed(ReadSome(timeout, 256));
//
// Afterwards IsEmpty() means no answer came; TooLong or a nullopt Answer() is an
// unexpected answer; Answer() holds address and port.
//
// Only the new bytes of each piece are searched for {02}. The answer ends at its third
// {02}; what follows it in the same piece is no part of it (Rest()). An answer needs at
// most MaxSize bytes: once it cannot be complete within them the reader says TooLong
// and keeps no more. After Complete or TooLong further pieces are ignored. Any thread,
// one reader per connection attempt.
class ClusterAnswerReader {
public:
    static constexpr qsizetype MaxSize = 64 * 1024;
    enum class State { NeedMore, Complete, TooLong };

    State Feed(QByteArrayView piece);
    State Current() const { return FState; }
    // The answer up to and including its third {02} once Complete; before that (or when
    // TooLong) what was received, at most MaxSize bytes.
    QString Text() const;
    bool IsEmpty() const { return FBytes.isEmpty(); }
    // ParseClusterAnswer of the complete answer; nullopt unless Complete.
    std::optional<ClusterAnswer> Answer() const;
    // The bytes that followed the third {02} in the piece that completed the answer.
    const QByteArray& Rest() const { return FRest; }

private:
    QByteArray FBytes;
    QByteArray FRest;
    int FSeparators = 0;
    State FState = State::NeedMore;
};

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
// The upload request may be repeated any number of times, each "REPEAT" {02} in front.
bool IsUploadRequest(const QString& requestText);
QString UploadStartMessage();
QString UploadDataMessage(const QByteArray& block);
// The same message as wire bytes, appended to out (an upload builds its writes this way,
// without a detour through text).
void AppendUploadDataMessage(QByteArray& out, const QByteArray& block);
// The Base64 data of an upload data message (as AppendUploadDataMessage writes it, without
// the end mark); nullopt for any other message. A view into message.
std::optional<QByteArrayView> UploadDataBytes(QByteArrayView message);
// A download data message, "FILESEND_DATEN" s Base64 s, appended to out without the end
// mark (the server's side of DownloadDataBytes).
void AppendDownloadDataMessage(QByteArray& out, QByteArrayView block, char separator);
QString UploadEndMessages(const QString& requestText);

} // namespace wire

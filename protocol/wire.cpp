/*
 * Implements the byte-per-character wire protocol. Text goes to and from Latin-1 bytes, and field
 * lists are split and joined by their own last character. "*ZQCOMP*" parameter blocks are inflated
 * within a size bound. PacketAssembler cuts a byte stream into messages at U+0001, keeping offsets
 * so that no byte is searched twice, and ClusterAnswerReader counts {02} across pieces. The rest
 * are pure parsers and builders of server packets, request texts and upload or download data
 * messages; only the two classes hold state, which their callers drive by calling Feed and then
 * reading results.
 */
#include "protocol/wire.h"

#include "protocol/base64.h"

#include <zlib.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace wire {

namespace {

const QString kCompressed = u"*ZQCOMP*"_s;
const QString kSizeAnnouncement = u"TCP_PAKET\x02"_s;
const QString kFunk = u"FUNK"_s;
// Matched whole by IsUploadRequest after its "REPEAT" {02} prefixes are stripped, so the request
// must be exactly this text.
const QString kUploadRequest = u"FUNK\x02"
                               u"FILE_UPLOAD\x02"
                               u"FILESTREAM\x02"_s;
const QString kRepeat = u"REPEAT\x02"_s;
// ParseResumeReply's offsets are measured from this prefix: 17 is "RECONNECT" {02} "STATUS" {02}
// (10 + 7), and 13 is "RECONNECT" {02} "OK" {02} (10 + 3).
const QString kResumePrefix = u"RECONNECT\x02"_s;
// Packets at least this long are never pings or size announcements.
constexpr qsizetype kShortPacket = 21;
// Buffer capacity the assembler keeps between messages.
constexpr qsizetype kKeptCapacity = 4 * 1024 * 1024;

// The first field of a field list, or nullopt when the text holds no field.
std::optional<QStringView> firstField(QStringView text)
{
    // A field needs at least one character before the separator, unless it is empty. The separator
    // is the last character, so indexOf always finds it, at the latest at the end: "A" {02} gives
    // "A".
    if (text.size() < 2)
        return std::nullopt;
    const QChar sep = text.back();
    return text.first(text.indexOf(sep));
}

// Inflates in 256 KiB steps, and no step may reach beyond MaxInflatedSize + 1 bytes. That one
// extra byte is what lets the check after the loop tell a stream of exactly the limit from one
// that is longer.
QByteArray inflateBounded(const QByteArray& compressed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw EZQDecompressionError(u"Dekomprimierung konnte nicht gestartet werden"_s);
    // zlib's next_in is declared non-const; inflate only reads it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    int rc = Z_OK;
    constexpr qsizetype chunk = 256 * 1024;
    while (rc == Z_OK) {
        if (out.size() >= MaxInflatedSize) {
            inflateEnd(&stream);
            throw EZQDecompressionError(u"Dekomprimierte Daten überschreiten "_s + QString::number(MaxInflatedSize) +
                                        u" Bytes"_s);
        }
        const qsizetype before = out.size();
        // Near the limit the step shrinks: with 100 bytes left it grows by 101, so a stream
        // producing more is caught either at the loop head or by the check after the loop.
        const qsizetype grow = std::min(chunk, MaxInflatedSize - before + 1);
        out.resize(before + grow);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(grow);
        rc = inflate(&stream, Z_NO_FLUSH);
        // Shrinks the buffer back to what inflate actually wrote, so out.size() is always the
        // inflated length.
        out.resize(before + grow - static_cast<qsizetype>(stream.avail_out));
        // Without this break, truncated input would leave rc at Z_BUF_ERROR anyway; breaking here
        // leads to the same "fehlgeschlagen" throw below.
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            break; // input ended before the stream did
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END)
        throw EZQDecompressionError(u"Dekomprimierung fehlgeschlagen (zlib "_s + QString::number(rc) + u")"_s);
    if (out.size() > MaxInflatedSize)
        throw EZQDecompressionError(u"Dekomprimierte Daten überschreiten "_s + QString::number(MaxInflatedSize) +
                                    u" Bytes"_s);
    return out;
}

} // namespace

QByteArray Encode(const QString& text)
{
    // Qt's own conversion is vectorised and replaces what Latin-1 cannot hold by "?",
    // one per UTF-16 unit (the wire tests hold it to that).
    return text.toLatin1();
}

// Each byte maps to U+0000..U+00FF, so Decode(Encode(t)) returns t for any text within Latin-1.
QString Decode(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes);
}

// Every field ends with the separator, so indexOf always hits, at the latest at n - 1. "a|b|"
// gives [a, b] and "|x|" gives ["", x]. A text under two characters gives no fields.
QStringList SplitFields(const QString& text)
{
    QStringList fields;
    const qsizetype n = text.size();
    if (n < 2)
        return fields;
    const QChar sep = text.back();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype at = text.indexOf(sep, pos);
        fields.append(text.mid(pos, at - pos));
        pos = at + 1;
    }
    return fields;
}

// Every field, the last included, is followed by the separator, so SplitFields reads the text back
// as long as no field contains the separator. An empty list gives an empty text.
QString JoinFields(const QStringList& fields, QChar separator)
{
    qsizetype total = 0;
    for (const QString& f : fields)
        total += f.size() + 1;
    QString text;
    text.reserve(total);
    for (const QString& f : fields) {
        text += f;
        text += separator;
    }
    return text;
}

QString DecodeParameterBlock(const QString& field)
{
    if (!field.startsWith(kCompressed))
        return field;
    // Base64 text is ASCII, so encoding it to bytes loses nothing.
    const QByteArray compressed = ZQBase64_DecodeBytes(Encode(field.mid(kCompressed.size())));
    return Decode(inflateBounded(compressed));
}

void PacketAssembler::Feed(QByteArrayView bytes)
{
    // Once every byte has been handed out, the buffer is reset; a capacity above 4 MiB is released
    // entirely rather than kept.
    if (FOffset > 0 && FOffset == FBuffer.size()) {
        // Everything was handed out: let go of what a large message made us hold.
        if (FBuffer.capacity() > kKeptCapacity)
            FBuffer = QByteArray();
        else
            FBuffer.clear();
        FOffset = 0;
        FScanned = 0;
        FTail = 0;
    } else if (FOffset > 0 && FOffset >= FBuffer.size() / 2) {
        FBuffer.remove(0, FOffset);
        FScanned -= FOffset;
        FTail -= FOffset;
        FOffset = 0;
    }
    const qsizetype before = FBuffer.size();
    FBuffer.append(bytes);
    // Only the new bytes can move the start of the unfinished message, so each byte is
    // searched once however the message is cut into reads.
    const qsizetype lastEnd = bytes.lastIndexOf('\x01');
    if (lastEnd >= 0)
        FTail = before + lastEnd + 1;
    // Only the unfinished tail is checked here; with a limit of 10, an 11-byte tail without U+0001
    // throws at once. Complete messages are checked in NextRaw.
    if (FBuffer.size() - FTail > FMaxMessage)
        refuse(u"Nachricht ohne Ende überschreitet "_s);
}

std::optional<QString> PacketAssembler::Next()
{
    if (const std::optional<QByteArrayView> raw = NextRaw())
        return Decode(*raw);
    return std::nullopt;
}

std::optional<QByteArrayView> PacketAssembler::NextRaw()
{
    for (;;) {
        // Bytes before FScanned are known to hold no end mark, so they are not searched again.
        const qsizetype from = std::max(FOffset, FScanned);
        const char* begin = FBuffer.constData();
        const void* hit = from < FBuffer.size()
                              ? std::memchr(begin + from, 0x01, static_cast<size_t>(FBuffer.size() - from))
                              : nullptr;
        if (!hit) {
            // Feed keeps the unfinished message within the limit.
            FScanned = FBuffer.size();
            return std::nullopt;
        }
        const qsizetype at = static_cast<const char*>(hit) - begin;
        const qsizetype start = FOffset;
        // A message that arrived complete in one piece can exceed the limit without Feed seeing
        // it, because its end mark makes the tail short.
        if (at - start > FMaxMessage)
            refuse(u"Nachricht überschreitet "_s);
        FOffset = at + 1;
        FScanned = FOffset;
        // Two end marks in a row give an empty message; the loop skips it and searches on.
        if (at > start)
            return QByteArrayView(begin + start, at - start);
    }
}

void PacketAssembler::refuse(const QString& what)
{
    // Clears first, so every pending byte is dropped before the caller sees the exception.
    Clear();
    throw EZQMessageTooLong(what + QString::number(FMaxMessage) + u" Bytes"_s);
}

QByteArray PacketAssembler::TakeRemainder()
{
    // Includes complete messages that have not been handed out yet, not only the unfinished tail.
    QByteArray rest = FBuffer.mid(FOffset);
    Clear();
    return rest;
}

void PacketAssembler::Clear()
{
    FBuffer.clear();
    FOffset = 0;
    FScanned = 0;
    FTail = 0;
}

bool IsAlivePing(const QString& packet)
{
    return packet.size() < kShortPacket && packet == u"*"_s;
}

// The overflow test keeps value * 10 + digit at most MaxAnnouncedSize (9007199254740992): after
// 900719925474099, digit 2 passes ((Max − 2) / 10 = 900719925474099), digit 3 fails ((Max − 3) /
// 10 = 900719925474098). Leading zeros are accepted: "007" is 7.
std::optional<qint64> ParseSize(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (value > (MaxAnnouncedSize - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<qint64> SizeAnnouncement(const QString& packet)
{
    // The prefix takes 10 characters, so under 21 characters leaves room for at most 9 digits and
    // the final separator; a 10-digit announcement is not recognised.
    if (packet.size() >= kShortPacket || !packet.startsWith(kSizeAnnouncement))
        return std::nullopt;
    QStringView size = QStringView(packet).sliced(kSizeAnnouncement.size());
    // Drops the trailing separator: "TCP_PAKET" {02} "1234" {02} leaves "1234".
    size.chop(1);
    // Only shown as progress: a size that makes no sense is as good as none.
    return ParseSize(size).value_or(0);
}

PacketKind Classify(const QString& packet)
{
    // Ping and size announcement are tested first, as whole short packets; the exact FILESEND
    // names come before the prefix test, so only unknown ones such as "FILESEND_X" become
    // DownloadOther.
    if (IsAlivePing(packet))
        return PacketKind::AlivePing;
    if (SizeAnnouncement(packet))
        return PacketKind::SizeAnnouncement;
    const auto first = firstField(packet);
    if (!first)
        return PacketKind::Other;
    if (*first == u"FILESEND_START")
        return PacketKind::DownloadStart;
    if (*first == u"FILESEND_DATEN")
        return PacketKind::DownloadData;
    if (*first == u"FILESEND_ENDE")
        return PacketKind::DownloadEnd;
    if (first->startsWith(u"FILESEND"))
        return PacketKind::DownloadOther;
    if (*first == kFunk)
        return PacketKind::Command;
    if (*first == u"*" || *first == u"Ign")
        return PacketKind::IdleReply;
    return PacketKind::Other;
}

qint64 DownloadStart::BytesForBlocks(qint64 blocks) const
{
    if (blocks <= 0 || blockSize <= 0)
        return 0;
    // Saturates instead of overflowing: with blockSize 4096, anything above 2^41 blocks yields
    // MaxAnnouncedSize.
    if (blocks > MaxAnnouncedSize / blockSize)
        return MaxAnnouncedSize;
    return blocks * blockSize;
}

std::optional<DownloadStart> ParseDownloadStart(const QString& packet)
{
    const QStringList fields = SplitFields(packet);
    // Fields after the third are ignored.
    if (fields.size() < 3 || fields.first() != u"FILESEND_START"_s)
        return std::nullopt;
    const std::optional<qint64> total = ParseSize(fields.at(1));
    const std::optional<qint64> block = ParseSize(fields.at(2));
    if (!total || !block)
        return std::nullopt;
    return DownloadStart{*total, *block};
}

std::optional<QString> DownloadData(const QString& packet)
{
    // Messages are one byte per character: the bytes' parser serves the text as well.
    const QByteArray bytes = Encode(packet);
    if (const std::optional<QByteArrayView> data = DownloadDataBytes(bytes))
        return Decode(*data);
    return std::nullopt;
}

std::optional<QByteArrayView> DownloadDataBytes(QByteArrayView message)
{
    static constexpr QByteArrayView kHead = "FILESEND_DATEN";
    // The last character names the separator; the data is the second field.
    if (message.size() < kHead.size() + 1 || !message.startsWith(kHead))
        return std::nullopt;
    const char sep = message.back();
    // The separator must follow the head directly and must not be one of the head's letters, or
    // the second field could not be told from the head.
    if (message.at(kHead.size()) != sep || kHead.contains(sep))
        return std::nullopt;
    const QByteArrayView rest = message.sliced(kHead.size() + 1);
    const qsizetype end = rest.indexOf(sep);
    // When the separator after the head is the only one, as in "FILESEND_DATEN" {02}, rest holds
    // no further separator and the data is everything after it, here empty.
    return end < 0 ? rest : rest.first(end);
}

std::optional<QStringView> FirstField(QStringView text)
{
    return firstField(text);
}

std::optional<QString> CommandName(const QString& packet)
{
    const auto first = firstField(packet);
    if (!first || *first != kFunk)
        return std::nullopt;
    const QChar sep = packet.back();
    // The name starts after "FUNK" and its separator, at index 5; a packet that ends there has an
    // empty name.
    const qsizetype from = first->size() + 1;
    const qsizetype to = packet.indexOf(sep, from);
    return packet.mid(from, (to < 0 ? packet.size() : to) - from);
}

std::optional<CommandPacket> ParseCommand(const QString& packet)
{
    const auto first = firstField(packet);
    if (!first || *first != kFunk)
        return std::nullopt;
    const QStringList fields = SplitFields(packet);
    CommandPacket command;
    command.name = fields.value(1);
    // Parameters are decoded only when there are exactly three fields. The decoded block is itself
    // a field list, named by its own last character: "FUNK" {02} "X" {02} "a|b|" {02} gives name X
    // and params [a, b].
    if (fields.size() == 3) {
        const QString parameters = DecodeParameterBlock(fields.at(2));
        if (!parameters.isEmpty())
            command.params = SplitFields(parameters);
    }
    if (command.params.isEmpty())
        command.params.append(QString());
    return command;
}

ResumeReply ParseResumeReply(const QString& packet)
{
    if (packet.startsWith(kResumePrefix)) {
        if (packet.contains(u"\x02STATUS\x02"_s))
            return {ResumeReplyKind::Status, packet.mid(17)};
        if (packet.contains(u"\x02GET_SECURE_ID\x02"_s))
            return {ResumeReplyKind::GetSecureId, {}};
        if (packet.contains(u"\x02OK\x02"_s))
            return {ResumeReplyKind::Ok, packet.mid(13)};
    }
    // A packet with the resume prefix that matched none of the above also ends up here; it is no
    // "FUNK" packet, so the reply stays Failed.
    if (const std::optional<QString> name = CommandName(packet))
        for (const QStringView release : ReleaseCommands)
            if (*name == release)
                return {ResumeReplyKind::Release, {}};
    return {};
}

bool ClusterAnswerComplete(const QString& text)
{
    // "CL_CONN", address and port each end with {02}, so three of them mean the answer is
    // complete; more are allowed.
    return text.count(FieldSep) >= 3;
}

std::optional<ClusterAnswer> ParseClusterAnswer(const QString& text)
{
    if (!ClusterAnswerComplete(text))
        return std::nullopt;
    const QStringList parts = text.split(FieldSep);
    if (parts.first() != u"CL_CONN"_s)
        return std::nullopt;
    return ClusterAnswer{parts.at(1), parts.at(2)};
}

ClusterAnswerReader::State ClusterAnswerReader::Feed(QByteArrayView piece)
{
    if (FState != State::NeedMore)
        return FState;
    // Bytes past the room left could only belong to an answer that is too long anyway.
    const qsizetype room = MaxSize - FBytes.size();
    // Bounding the scan keeps FBytes at most MaxSize. With 65530 bytes held and a 100-byte piece,
    // only 6 bytes are scanned.
    const QByteArrayView scan = piece.first(std::min(piece.size(), room));
    qsizetype used = scan.size();
    for (qsizetype from = 0; FSeparators < 3;) {
        const qsizetype at = scan.indexOf('\x02', from);
        if (at < 0)
            break;
        from = at + 1;
        // FSeparators persists across calls, so the third {02} may arrive in any later piece; used
        // then ends just after it.
        if (++FSeparators == 3)
            used = from;
    }
    FBytes.append(scan.first(used));
    if (FSeparators == 3) {
        // Rest is taken from the whole piece, not from scan, so bytes beyond the room are kept as
        // well.
        FRest = piece.sliced(used).toByteArray();
        FState = State::Complete;
    } else if (FBytes.size() >= MaxSize) {
        // Full without its third {02}: completing it would take one byte more than allowed.
        FState = State::TooLong;
    }
    return FState;
}

QString ClusterAnswerReader::Text() const
{
    return Decode(FBytes);
}

std::optional<ClusterAnswer> ClusterAnswerReader::Answer() const
{
    if (FState != State::Complete)
        return std::nullopt;
    return ParseClusterAnswer(Text());
}

void CheckMessageText(QStringView text)
{
    if (text.contains(EndOfMessage))
        throw EZQWireError(u"Der Sendetext enthält das Nachrichtenende-Zeichen U+0001"_s);
}

QString Message(const QString& requestText)
{
    CheckMessageText(requestText);
    // The check before appending guarantees that the result holds exactly one U+0001, at its end.
    return requestText + EndOfMessage;
}

QString ClusterRequestText(const ClusterRequest& r)
{
    // The last field carries both the OS name and the device info, joined by LineSep inside that
    // one field.
    return JoinFields({u"CL_SEL"_s, u"v1"_s, r.host, QString::number(r.port), r.clientVersion, r.programName,
                       r.computerName, r.userName, u"OSName="_s + r.osName + LineSep + r.deviceInfoText},
                      FieldSep);
}

QString SessionStartText(const QString& programName)
{
    return JoinFields({u"INIT"_s, programName}, FieldSep);
}

QString SessionResumeText(const QString& sessionId, const QString& clientVersion)
{
    // Uses LineSep as its separator, unlike the other requests.
    return JoinFields({u"KORVELAPP_RECONNECT"_s, sessionId, clientVersion}, LineSep);
}

QString SecureIdText(const QString& secureId)
{
    // An empty id goes out as the marker "<NO_SEC_ID>", never as an empty text.
    return secureId.isEmpty() ? u"<NO_SEC_ID>"_s : secureId;
}

QString UserEventText(const QString& eventData)
{
    return JoinFields({u"OC"_s, eventData}, FieldSep);
}

QString CommandAnswerText(const QString& commandName, const QString& answer)
{
    return JoinFields({kFunk, commandName, answer}, FieldSep);
}

QString PollText(qint64 idleSeconds)
{
    return JoinFields({u"*"_s, QString::number(idleSeconds)}, FieldSep);
}

QString ResizePollText(qint64 sequenceNumber)
{
    return JoinFields({u"*"_s, u"RESIZE_"_s + QString::number(sequenceNumber)}, FieldSep);
}

QString ReleaseText()
{
    return u"RELEASE"_s;
}

QString RepeatText(const QString& requestText)
{
    // Prefixes stack: each call puts one more "REPEAT" {02} in front, which IsUploadRequest strips
    // again.
    return kRepeat + requestText;
}

bool IsUploadRequest(const QString& requestText)
{
    // A repeat of a repeat is still the upload: every resume may wrap it once more.
    QStringView rest(requestText);
    while (rest.startsWith(kRepeat))
        rest = rest.sliced(kRepeat.size());
    return rest == kUploadRequest;
}

QString UploadStartMessage()
{
    return Message(u"FILESEND_START"_s);
}

QString UploadDataMessage(const QByteArray& block)
{
    // Upload data messages are no field list: the head ends in ":" and the Base64 follows with no
    // separator.
    return Message(u"FILESEND_DATEN:"_s + ZQBase64_EncodeBytes(block));
}

void AppendUploadDataMessage(QByteArray& out, const QByteArray& block)
{
    out += "FILESEND_DATEN:";
    // Encoded in place: an upload's first seconds send thousands of small blocks, and a
    // temporary per block would cost more than the encoding.
    const qsizetype at = out.size();
    // Room for padded Base64, (n + 2) / 3 * 4 characters: a 5-byte block takes 8.
    out.resize(at + (block.size() + 2) / 3 * 4);
    ZQBase64_EncodeInto(block, out.data() + at);
    // Unlike AppendDownloadDataMessage, this appends the end mark itself.
    out += '\x01';
}

std::optional<QByteArrayView> UploadDataBytes(QByteArrayView message)
{
    static constexpr QByteArrayView kHead = "FILESEND_DATEN:";
    if (!message.startsWith(kHead))
        return std::nullopt;
    // Expects the message without its U+0001, as NextRaw hands it out.
    return message.sliced(kHead.size());
}

void AppendDownloadDataMessage(QByteArray& out, QByteArrayView block, char separator)
{
    static constexpr QByteArrayView kHead = "FILESEND_DATEN";
    const qsizetype at = out.size();
    // Head, separator, padded Base64 and a closing separator: a 3-byte block needs 14 + 1 + 4 + 1
    // = 20 bytes.
    out.resize(at + kHead.size() + 1 + (block.size() + 2) / 3 * 4 + 1);
    char* p = out.data() + at;
    std::memcpy(p, kHead.data(), static_cast<size_t>(kHead.size()));
    p += kHead.size();
    *p++ = separator;
    ZQBase64_EncodeInto(block, p);
    // The closing separator also names the separator for DownloadDataBytes, which reads it from
    // the last character.
    out.back() = separator;
}

QString UploadEndMessages(const QString& requestText)
{
    // Two messages, each checked and ended by U+0001: the end marker, then the request text once
    // more.
    return Message(u"FILESEND_ENDE"_s) + Message(requestText);
}

} // namespace wire

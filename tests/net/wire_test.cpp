/*
 * Checks the text and byte layer of the protocol: 8-bit conversion between bytes and text, fields
 * ended by a separator taken from the text's last character, PacketAssembler cutting a byte stream
 * into messages at 0x01, packet classification and parsing, compressed parameter blocks, and the
 * builders for outgoing requests. Incoming bytes go into PacketAssembler and come out as text
 * messages, which go through Classify and the matching parser. The builders go the other way, with
 * Message adding the 0x01 end. compressedBlock produces valid compressed blocks that some tests
 * then damage.
 */
#include "core/crypto.h"
#include "net/wire.h"
#include "tests/support/qtprint.h"

#include <zlib.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Field separator, the last character of most packets built in these tests.
const QChar S{0x0002};
// Message terminator: PacketAssembler cuts at it and Message appends it.
const QChar E{0x0001};

// Builds a block the parser accepts: zlib data behind the *ZQCOMP* marker, Base64 encoded.
// compressBound gives the worst-case output size. compress sets size to the bytes actually used,
// and the buffer is then cut to that size.
QString compressedBlock(const QByteArray& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
             static_cast<uLong>(plain.size()));
    out.resize(static_cast<qsizetype>(size));
    return u"*ZQCOMP*"_s + ZQBase64_EncodeBytes(out);
}

TEST(Wire, EightBitEncodingReplacesWhatDoesNotFit)
{
    // Characters above 0xFF, such as the euro sign, become ?, while ü and ß map to their single
    // Latin-1 bytes.
    EXPECT_EQ(wire::Encode(u"Preis: 5 € / Grüße"_s), QByteArray("Preis: 5 ? / Gr\xFC\xDF" "e"));
    EXPECT_EQ(wire::Decode(QByteArray("\xE4\x01\xFF")), u"ä"_s + E + QChar(0xFF));
    // Every byte survives the way back and forth.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    // Decode maps each byte to the character with the same code, so all 256 values come back
    // unchanged.
    EXPECT_EQ(wire::Encode(wire::Decode(all)), all);
}

struct SplitCase {
    const char* title;
    QString text;
    QStringList fields;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, LastCharacterIsTheSeparator)
{
    EXPECT_EQ(wire::SplitFields(GetParam().text), GetParam().fields);
}

// A lone separator gives no field, yet two separators give two empty fields. With no separator at
// the end, the last character y is taken as the separator, so x plus S forms the single field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"empty_text", QString(), {}},
                      SplitCase{"separator_alone", QString(S), {}},
                      SplitCase{"empty_field_kept", u"a"_s + S + S, {u"a"_s, QString()}},
                      SplitCase{"three_fields", u"FUNK"_s + S + u"X"_s + S + u"p"_s + S, {u"FUNK"_s, u"X"_s, u"p"_s}},
                      SplitCase{"no_final_separator", u"x"_s + S + u"y"_s, {u"x"_s + S}},
                      SplitCase{"any_separator", u"a;b;"_s, {u"a"_s, u"b"_s}},
                      SplitCase{"line_marker", u"k=v"_s + QChar(0x8A) + u"k2=v2"_s + QChar(0x8A), {u"k=v"_s, u"k2=v2"_s}},
                      SplitCase{"only_separators", u";;"_s, {QString(), QString()}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Wire, JoinIsTheReverseOfSplit)
{
    const QStringList fields{u"a"_s, QString(), u"c"_s};
    const QString joined = wire::JoinFields(fields, S);
    // Join writes the separator after every field, the last one included. SplitFields finds it as
    // the final character and restores the list, empty field too.
    EXPECT_EQ(joined, u"a"_s + S + S + u"c"_s + S);
    EXPECT_EQ(wire::SplitFields(joined), fields);
}

TEST(PacketAssembler, HandsOutCompleteMessagesAndSkipsEmptyOnes)
{
    wire::PacketAssembler a;
    // The empty message between the two 0x01 bytes is skipped. The six bytes of C-part wait in
    // Pending until a terminator arrives.
    a.Feed("A\x01\x01" "B\x01" "C-part");
    EXPECT_EQ(a.Next(), u"A"_s);
    EXPECT_EQ(a.Next(), u"B"_s);
    EXPECT_EQ(a.Next(), std::nullopt);
    EXPECT_EQ(a.Pending(), 6);
    a.Feed("-rest");
    EXPECT_EQ(a.Next(), std::nullopt);
    a.Feed("\x01");
    EXPECT_EQ(a.Next(), u"C-part-rest"_s);
    EXPECT_EQ(a.Next(), std::nullopt);
    EXPECT_EQ(a.Pending(), 0);
}

TEST(PacketAssembler, ByteByByteGivesTheSameMessages)
{
    const QByteArray stream("\x01one\x01two\x01\x01three\x01tail");
    wire::PacketAssembler a;
    QStringList got;
    for (char c : stream) {
        a.Feed(QByteArrayView(&c, 1));
        while (auto m = a.Next())
            got << *m;
    }
    EXPECT_EQ(got, QStringList({u"one"_s, u"two"_s, u"three"_s}));
    // TakeRemainder hands out the unterminated tail and empties the buffer, so Pending drops to 0.
    EXPECT_EQ(a.TakeRemainder(), QByteArray("tail"));
    EXPECT_EQ(a.Pending(), 0);
}

TEST(PacketAssembler, RefusesAnEndlessMessage)
{
    wire::PacketAssembler a(8);
    a.Feed("12345678");
    EXPECT_EQ(a.Next(), std::nullopt);
    // The limit counts the bytes of one unterminated message: eight pending bytes are allowed, and
    // the ninth throws EZQWireError.
    EXPECT_THROW(a.Feed("9"), EZQWireError);
    // A long stream of complete messages is no endless message.
    wire::PacketAssembler b(8);
    // 24 bytes in one Feed pass, because each message is ended within the limit.
    b.Feed("1234567\x01" "1234567\x01" "1234567\x01");
    EXPECT_EQ(b.Next(), u"1234567"_s);
}

TEST(PacketAssembler, LetsGoOfALargeMessagesMemory)
{
    wire::PacketAssembler a;
    // A 16 MiB message still comes out whole. Afterwards small messages are handed out and nothing
    // is left pending.
    a.Feed(QByteArray(QByteArray(16 * 1024 * 1024, 'x') + "\x01"));
    ASSERT_TRUE(a.Next());
    a.Feed("small\x01");
    EXPECT_EQ(a.Next(), u"small"_s);
    EXPECT_EQ(a.Pending(), 0);
}

struct KindCase {
    const char* title;
    QString packet;
    wire::PacketKind kind;
};

class ClassifyTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClassifyTest, RecognisesEveryServerPacket)
{
    EXPECT_EQ(wire::Classify(GetParam().packet), GetParam().kind);
}

// A lone * is a ping, while * with fields is an idle reply. TCP_PAKET counts as a size
// announcement up to 20 characters: 9 + 1 + 9 + 1 = 20, and one more digit makes 21 and an
// ordinary packet. FILESEND_ packets are recognised with any separator, and unknown FILESEND_
// names become DownloadOther.
INSTANTIATE_TEST_SUITE_P(
    Packets, ClassifyTest,
    ::testing::Values(
        KindCase{"alive_ping", u"*"_s, wire::PacketKind::AlivePing},
        KindCase{"idle_reply", u"*"_s + S + u"5"_s + S, wire::PacketKind::IdleReply},
        KindCase{"ign_reply", u"Ign"_s + S, wire::PacketKind::IdleReply},
        // 20 characters: still an announcement.
        KindCase{"announcement_20", u"TCP_PAKET"_s + S + u"123456789"_s + S, wire::PacketKind::SizeAnnouncement},
        // 21 characters: an ordinary packet.
        KindCase{"announcement_21", u"TCP_PAKET"_s + S + u"1234567890"_s + S, wire::PacketKind::Other},
        KindCase{"download_start", u"FILESEND_START;100;10;"_s, wire::PacketKind::DownloadStart},
        KindCase{"download_data", u"FILESEND_DATEN"_s + S + u"QUJD"_s + S, wire::PacketKind::DownloadData},
        KindCase{"download_end", u"FILESEND_ENDE|"_s, wire::PacketKind::DownloadEnd},
        KindCase{"download_unknown", u"FILESEND_XYZ;"_s, wire::PacketKind::DownloadOther},
        KindCase{"command", u"FUNK"_s + S + u"MELDUNG"_s + S + u"x"_s + S, wire::PacketKind::Command},
        KindCase{"unknown", u"HALLO"_s + S, wire::PacketKind::Other},
        KindCase{"single_char", u"x"_s, wire::PacketKind::Other}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Wire, SizeAnnouncementValue)
{
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + u"4711"_s + S), 4711);
    // Non-numeric text gives 0, while a packet too long to be an announcement gives no value at
    // all.
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + u"abc"_s + S), 0);
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + u"1234567890"_s + S), std::nullopt);
}

TEST(Wire, DownloadPacketsUseTheirOwnSeparator)
{
    // The start packet holds the total and block sizes; without the block size nothing is
    // returned. DownloadData accepts | separators and refuses packets other than FILESEND_DATEN.
    const auto start = wire::ParseDownloadStart(u"FILESEND_START;2048;1024;"_s);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->totalSize, 2048);
    EXPECT_EQ(start->blockSize, 1024);
    EXPECT_EQ(wire::DownloadData(u"FILESEND_DATEN|QUJD|"_s), u"QUJD"_s);
    EXPECT_EQ(wire::DownloadData(u"FUNK|x|"_s), std::nullopt);
    EXPECT_EQ(wire::ParseDownloadStart(u"FILESEND_START;100;"_s), std::nullopt);
}

struct CommandCase {
    const char* title;
    QString packet;
    QString name;
    QStringList params;
};

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, ParametersFollowTheThreeFieldRule)
{
    const auto command = wire::ParseCommand(GetParam().packet);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->name, GetParam().name);
    EXPECT_EQ(command->params, GetParam().params);
}

// A command has FUNK, a name and one parameter block, and the block is split by its own last
// character. Any other field count, as with four fields, and an empty block each yield a single
// empty parameter. A compressed block is inflated first, then split at |.
INSTANTIATE_TEST_SUITE_P(
    Packets, CommandTest,
    ::testing::Values(
        CommandCase{"two_params", u"FUNK"_s + S + u"MELDUNG"_s + S + u"Titel;Text;"_s + S, u"MELDUNG"_s,
                    {u"Titel"_s, u"Text"_s}},
        // An unescaped {02} inside the parameters makes four fields: one empty parameter.
        CommandCase{"four_fields", u"FUNK"_s + S + u"MELDUNG"_s + S + u"a"_s + S + u"b"_s + S, u"MELDUNG"_s,
                    {QString()}},
        CommandCase{"no_params", u"FUNK"_s + S + u"RELEASE"_s + S, u"RELEASE"_s, {QString()}},
        CommandCase{"empty_params", u"FUNK"_s + S + u"X"_s + S + S, u"X"_s, {QString()}},
        CommandCase{"compressed", u"FUNK"_s + S + u"LISTE"_s + S + compressedBlock("eins|zwei|") + S, u"LISTE"_s,
                    {u"eins"_s, u"zwei"_s}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Wire, CompressedBlockErrors)
{
    // Nothing behind the marker is a decoding error, not an empty parameter list.
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*"_s), EZQDecompressionError);
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*!!!"_s), EZQBase64Error);
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*"_s + ZQBase64_Encode(u"not zlib"_s)), EZQDecompressionError);
    // Cut short: the stream never ends.
    const QString whole = compressedBlock(QByteArray(5000, 'x'));
    // mid(8) drops the eight-character *ZQCOMP* marker. The raw zlib bytes are then halved, so the
    // stream has no end.
    const QByteArray raw = ZQBase64_DecodeBytes(wire::Encode(whole.mid(8)));
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*"_s + ZQBase64_EncodeBytes(raw.left(raw.size() / 2))),
                 EZQDecompressionError);
    // Text without the marker is returned unchanged.
    EXPECT_EQ(wire::DecodeParameterBlock(u"plain"_s), u"plain"_s);
}

TEST(Wire, InflationIsCapped)
{
    // A few kilobytes that would inflate past the cap.
    const QString bomb = compressedBlock(QByteArray(wire::MaxInflatedSize + 1, 'a'));
    EXPECT_LT(bomb.size(), 200 * 1024);
    // The throw comes from the cap, since the same data one byte shorter inflates in the next
    // check.
    EXPECT_THROW(wire::DecodeParameterBlock(bomb), EZQDecompressionError);
    // Exactly the cap still inflates.
    EXPECT_EQ(wire::DecodeParameterBlock(compressedBlock(QByteArray(wire::MaxInflatedSize, 'a'))).size(),
              wire::MaxInflatedSize);
}

struct ResumeCase {
    const char* title;
    QString packet;
    wire::ResumeReplyKind kind;
    QString text;
};

class ResumeTest : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ResumeTest, RepliesToASessionResume)
{
    const wire::ResumeReply reply = wire::ParseResumeReply(GetParam().packet);
    EXPECT_EQ(reply.kind, GetParam().kind);
    EXPECT_EQ(reply.text, GetParam().text);
}

// Replies must start with RECONNECT and the separator. STATUS and OK keep all text after their own
// separator, trailing separators included. STATUS is checked first, and a packet holding both OK
// and GET_SECURE_ID counts as GetSecureId. The three FUNK release names give Release, and any
// other packet gives Failed.
INSTANTIATE_TEST_SUITE_P(
    Replies, ResumeTest,
    ::testing::Values(
        ResumeCase{"status", u"RECONNECT"_s + S + u"STATUS"_s + S + u"Bitte warten"_s, wire::ResumeReplyKind::Status,
                   u"Bitte warten"_s},
        ResumeCase{"get_secure_id", u"RECONNECT"_s + S + u"GET_SECURE_ID"_s + S, wire::ResumeReplyKind::GetSecureId, {}},
        ResumeCase{"ok", u"RECONNECT"_s + S + u"OK"_s + S + u"SEC-123"_s, wire::ResumeReplyKind::Ok, u"SEC-123"_s},
        // The id is taken whole, whatever follows.
        ResumeCase{"ok_whole", u"RECONNECT"_s + S + u"OK"_s + S + u"SEC"_s + S, wire::ResumeReplyKind::Ok, u"SEC"_s + S},
        ResumeCase{"release_kill", u"FUNK"_s + S + u"RELEASE_KILL"_s + S + u"x"_s + S, wire::ResumeReplyKind::Release, {}},
        ResumeCase{"release", u"FUNK"_s + S + u"RELEASE"_s + S, wire::ResumeReplyKind::Release, {}},
        ResumeCase{"message_release", u"FUNK"_s + S + u"MELDUNG_RELEASE"_s + S + u"t;x;"_s + S,
                   wire::ResumeReplyKind::Release, {}},
        // Status is tested before the other two.
        ResumeCase{"status_wins", u"RECONNECT"_s + S + u"STATUS"_s + S + u"x"_s + S + u"OK"_s + S,
                   wire::ResumeReplyKind::Status, u"x"_s + S + u"OK"_s + S},
        ResumeCase{"secure_id_before_ok", u"RECONNECT"_s + S + u"OK"_s + S + u"GET_SECURE_ID"_s + S,
                   wire::ResumeReplyKind::GetSecureId, {}},
        ResumeCase{"none_of_the_three", u"RECONNECT"_s + S + u"WAS"_s + S, wire::ResumeReplyKind::Failed, {}},
        ResumeCase{"failed", u"FUNK"_s + S + u"MELDUNG"_s + S, wire::ResumeReplyKind::Failed, {}},
        ResumeCase{"no_prefix", u"STATUS"_s + S + u"x"_s, wire::ResumeReplyKind::Failed, {}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Wire, ClusterAnswerIsCompleteAtItsThirdSeparator)
{
    const QString answer = u"CL_CONN"_s + S + u"node2.example"_s + S + u"20121"_s + S;
    // Without its third separator the answer is not complete and does not parse.
    EXPECT_FALSE(wire::ClusterAnswerComplete(answer.chopped(1)));
    EXPECT_EQ(wire::ParseClusterAnswer(answer.chopped(1)), std::nullopt);
    const auto parsed = wire::ParseClusterAnswer(answer);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->address, u"node2.example"_s);
    EXPECT_EQ(parsed->port, u"20121"_s);
    // Only a CL_CONN answer parses, and an empty address still makes a parsed answer.
    EXPECT_EQ(wire::ParseClusterAnswer(u"NOPE"_s + S + u"a"_s + S + u"b"_s + S), std::nullopt);
    const auto empty = wire::ParseClusterAnswer(u"CL_CONN"_s + S + S + u"0"_s + S);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->address.isEmpty());
}

TEST(Wire, RequestLayouts)
{
    const QChar L{0x008A};
    wire::ClusterRequest cr{u"localhost"_s, 20120, u"1.6.1.18555"_s, u"pelmora"_s, u"pc1"_s, u"mm"_s, u"Linux"_s,
                            u"A=1"_s + QChar(4)};
    // The values appear in order behind CL_SEL and v1. The seventh value becomes OSName=Linux and
    // is joined to the extra text by the 0x008A marker.
    EXPECT_EQ(wire::ClusterRequestText(cr), u"CL_SEL"_s + S + u"v1"_s + S + u"localhost"_s + S + u"20120"_s + S
                                                + u"1.6.1.18555"_s + S + u"pelmora"_s + S + u"pc1"_s + S + u"mm"_s + S
                                                + u"OSName=Linux"_s + L + u"A=1"_s + QChar(4) + S);
    EXPECT_EQ(wire::Message(wire::SessionStartText(u"pelmora"_s)), u"INIT"_s + S + u"pelmora"_s + S + E);
    EXPECT_EQ(wire::SessionResumeText(u"S1"_s, u"1.6.1.18555"_s), u"KORVELAPP_RECONNECT"_s + L + u"S1"_s + L + u"1.6.1.18555"_s + L);
    // An empty secure id is sent as <NO_SEC_ID>; any other id is passed through.
    EXPECT_EQ(wire::SecureIdText(QString()), u"<NO_SEC_ID>"_s);
    EXPECT_EQ(wire::SecureIdText(u"abc"_s), u"abc"_s);
    // UserEventText adds its own separator even after a field that already ends in one, which
    // gives an empty last field.
    EXPECT_EQ(wire::UserEventText(u"Btn"_s + S), u"OC"_s + S + u"Btn"_s + S + S);
    EXPECT_EQ(wire::CommandAnswerText(u"OBJEKT_AENDERN"_s, u"OK"_s), u"FUNK"_s + S + u"OBJEKT_AENDERN"_s + S + u"OK"_s + S);
    EXPECT_EQ(wire::PollText(12), u"*"_s + S + u"12"_s + S);
    EXPECT_EQ(wire::ResizePollText(3), u"*"_s + S + u"RESIZE_3"_s + S);
    EXPECT_EQ(wire::Message(wire::ReleaseText()), u"RELEASE"_s + E);
    // RepeatText puts REPEAT and a separator in front of the unchanged packet.
    EXPECT_EQ(wire::RepeatText(wire::PollText(1)), u"REPEAT"_s + S + u"*"_s + S + u"1"_s + S);
}

TEST(Wire, UploadFraming)
{
    const QString request = u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S;
    EXPECT_TRUE(wire::IsUploadRequest(request));
    // An upload request is recognised on its own or wrapped by RepeatText, but not with extra
    // characters.
    EXPECT_TRUE(wire::IsUploadRequest(wire::RepeatText(request)));
    EXPECT_FALSE(wire::IsUploadRequest(request + u"x"_s));
    EXPECT_EQ(wire::UploadStartMessage(), u"FILESEND_START"_s + E);
    // The data is Base64 encoded behind a colon and ends with the terminator.
    EXPECT_EQ(wire::UploadDataMessage(QByteArray("abc")), u"FILESEND_DATEN:YWJj"_s + E);
    // An empty file: start, then directly the end with the request.
    EXPECT_EQ(wire::UploadStartMessage() + wire::UploadEndMessages(request),
              u"FILESEND_START"_s + E + u"FILESEND_ENDE"_s + E + request + E);
}

}  // namespace

/*
 * Checks the wire layer between the byte stream and the text packets. wire::Encode and
 * wire::Decode map 8-bit bytes to and from text; PacketAssembler cuts the incoming stream into
 * messages at each 0x01 end mark under a length limit; SplitFields, Classify, CommandName,
 * ParseCommand and the download, resume and cluster parsers then read those messages, with
 * DecodeParameterBlock inflating *ZQCOMP* blocks under a cap. The builders for requests, uploads
 * and downloads are checked against literal layouts and against their own readers, and the
 * ZQBase64 functions against Qt's encoder and a strict alphabet.
 */
#include "protocol/base64.h"
#include "protocol/wire.h"
#include "tests/support/qtprint.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// S is the field separator of the packets below, E the end mark that closes a message on the wire.
const QChar S{0x0002};
const QChar E{0x0001};

// Builds a *ZQCOMP* block straight from zlib, without the four-byte length that qCompress adds.
// compressBound gives a worst-case buffer size, compress lowers size to the bytes it wrote, and
// resize trims the rest.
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
    // The literal is split before "e" because \xDFe would be read as a single hex escape.
    // Characters up to U+00FF become the byte of the same code, so ü is 0xFC and ß 0xDF, while €
    // does not fit and becomes ?.
    EXPECT_EQ(wire::Encode(u"Preis: 5 € / Grüße"_s), QByteArray("Preis: 5 ? / Gr\xFC\xDF"
                                                                "e"));
    // Outside the basic plane a character is two UTF-16 units, and two "?".
    EXPECT_EQ(wire::Encode(u"a\U0001F600b"_s), QByteArray("a??b"));
    // Decoding maps each byte to the character with the same code, so 0xE4 becomes ä and 0x01
    // stays the end mark E.
    EXPECT_EQ(wire::Decode(QByteArray("\xE4\x01\xFF")), u"ä"_s + E + QChar(0xFF));
    // Every byte survives the way back and forth.
    QByteArray all(256, Qt::Uninitialized);
    // Builds the 256 byte values in order, so the round trip through text is checked for every
    // byte.
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    EXPECT_EQ(wire::Encode(wire::Decode(all)), all);
}

// A text and the fields SplitFields must return for it, named by title in the test list.
struct SplitCase {
    const char* title;
    QString text;
    QStringList fields;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, LastCharacterIsTheSeparator)
{
    // SplitFields takes the last character as the separator and drops the empty piece after it, so
    // "a", S, S gives "a" and one empty field.
    EXPECT_EQ(wire::SplitFields(GetParam().text), GetParam().fields);
}

// A text without a final separator is still read with its last character as separator, so "x", S,
// "y" gives the single field "x" plus S; ";;" gives two empty fields, and 0x8A works like any
// other separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"empty_text", QString(), {}}, SplitCase{"separator_alone", QString(S), {}},
                      SplitCase{"empty_field_kept", u"a"_s + S + S, {u"a"_s, QString()}},
                      SplitCase{"three_fields", u"FUNK"_s + S + u"X"_s + S + u"p"_s + S, {u"FUNK"_s, u"X"_s, u"p"_s}},
                      SplitCase{"no_final_separator", u"x"_s + S + u"y"_s, {u"x"_s + S}},
                      SplitCase{"any_separator", u"a;b;"_s, {u"a"_s, u"b"_s}},
                      SplitCase{
                          "line_marker", u"k=v"_s + QChar(0x8A) + u"k2=v2"_s + QChar(0x8A), {u"k=v"_s, u"k2=v2"_s}},
                      SplitCase{"only_separators", u";;"_s, {QString(), QString()}}),
    [](const auto& info) { return std::string(info.param.title); });

// JoinFields writes the separator after every field, the last included, which is what SplitFields
// expects, so the empty middle field survives the round trip.
TEST(Wire, JoinIsTheReverseOfSplit)
{
    const QStringList fields{u"a"_s, QString(), u"c"_s};
    const QString joined = wire::JoinFields(fields, S);
    EXPECT_EQ(joined, u"a"_s + S + S + u"c"_s + S);
    EXPECT_EQ(wire::SplitFields(joined), fields);
}

// Feed takes raw bytes, Next hands out one decoded message per call up to the next 0x01 and
// returns nullopt while no complete message waits. The empty message between the two 0x01 is
// skipped, not handed out as an empty string.
TEST(PacketAssembler, HandsOutCompleteMessagesAndSkipsEmptyOnes)
{
    wire::PacketAssembler a;
    a.Feed("A\x01\x01"
           "B\x01"
           "C-part");
    EXPECT_EQ(a.Next(), u"A"_s);
    EXPECT_EQ(a.Next(), u"B"_s);
    EXPECT_EQ(a.Next(), std::nullopt);
    // Pending counts the bytes fed but not yet handed out: the six bytes of "C-part".
    EXPECT_EQ(a.Pending(), 6);
    a.Feed("-rest");
    EXPECT_EQ(a.Next(), std::nullopt);
    // Only the end mark completes the message; the pieces fed before it are joined.
    a.Feed("\x01");
    EXPECT_EQ(a.Next(), u"C-part-rest"_s);
    EXPECT_EQ(a.Next(), std::nullopt);
    EXPECT_EQ(a.Pending(), 0);
}

// NextRaw hands out the bytes of a message as a view without decoding, skipping empty messages as
// Next does.
TEST(PacketAssembler, RawMessagesAreTheBytesAsTheyCame)
{
    wire::PacketAssembler a;
    // The literal is split before "c" since \xFFc would be one hex escape; the length 8 covers a,
    // b, two end marks, 0xFF, c, an end mark and d.
    a.Feed(QByteArray("ab\x01\x01\xFF"
                      "c\x01"
                      "d",
                      8));
    std::optional<QByteArrayView> raw = a.NextRaw();
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->toByteArray(), QByteArray("ab"));
    raw = a.NextRaw();
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->toByteArray(), QByteArray("\xFF"
                                             "c"));
    EXPECT_FALSE(a.NextRaw());
    // Only "d" is left, one byte without its end mark.
    EXPECT_EQ(a.Pending(), 1);
    // Raw and decoded reads mix: the text form takes up where the bytes left off.
    a.Feed("\x01");
    EXPECT_EQ(a.Next(), u"d"_s);
}

// Feeding one byte at a time and draining after each must give the same messages as larger reads;
// the leading and doubled end marks only make empty messages, which are skipped.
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
    // TakeRemainder hands back the unfinished tail as bytes and leaves nothing pending.
    EXPECT_EQ(a.TakeRemainder(), QByteArray("tail"));
    EXPECT_EQ(a.Pending(), 0);
}

TEST(PacketAssembler, RefusesAnEndlessMessage)
{
    // The constructor argument sets the limit, here 8 bytes of message text; eight bytes without
    // an end mark are still allowed, the ninth is refused at Feed.
    wire::PacketAssembler a(8);
    a.Feed("12345678");
    EXPECT_EQ(a.Next(), std::nullopt);
    EXPECT_THROW(a.Feed("9"), EZQWireError);
    // A long stream of complete messages is no endless message.
    wire::PacketAssembler b(8);
    b.Feed("1234567\x01"
           "1234567\x01"
           "1234567\x01");
    EXPECT_EQ(b.Next(), u"1234567"_s);
}

// Reads cut the stream anywhere; a message text may be exactly the limit long (8 here),
// never one byte more, whether it arrives unfinished, complete or behind others.
struct LimitCase {
    const char* title;
    // The reads in order, each fed and drained before the next.
    QList<QByteArray> pieces;
    QStringList messages; // handed out before the end or the refusal
    // Whether Feed throws EZQMessageTooLong somewhere in the pieces.
    bool refused;
};

class AssemblerLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AssemblerLimitTest, RefusesOnlyMessagesPastTheLimit)
{
    // Every case uses the limit 8, so the boundaries sit at 8 and 9 bytes of one message.
    wire::PacketAssembler a(8);
    QStringList got;
    bool refused = false;
    // The loop stops at the first refusal; messages handed out before it stay in got.
    try {
        for (const QByteArray& piece : GetParam().pieces) {
            a.Feed(piece);
            while (auto m = a.Next())
                got << *m;
        }
    } catch (const EZQMessageTooLong&) {
        refused = true;
    }
    EXPECT_EQ(refused, GetParam().refused);
    EXPECT_EQ(got, GetParam().messages);
    // After a refusal the assembler starts over: nothing pending, no remainder, and a new complete
    // message is handed out normally.
    if (refused) {
        // Nothing of the refused stream is kept or handed back.
        EXPECT_EQ(a.Pending(), 0);
        EXPECT_TRUE(a.TakeRemainder().isEmpty());
        a.Feed("next\x01");
        EXPECT_EQ(a.Next(), u"next"_s);
    }
}

// Worked case tail_behind_an_end_mark: after "123" and its end mark the open message is "45678",
// five bytes; "123" brings it to eight, the limit, and the end mark completes it. In the one_more
// variant "1234" would make nine and is refused, while "123" already handed out is kept. The
// empty_messages case shows that end marks alone add nothing to the count.
INSTANTIATE_TEST_SUITE_P(
    Boundary, AssemblerLimitTest,
    ::testing::Values(LimitCase{"unfinished_at_limit", {"12345678"}, {}, false},
                      LimitCase{"unfinished_one_more", {"12345678", "9"}, {}, true},
                      LimitCase{"unfinished_one_more_in_one_read", {"123456789"}, {}, true},
                      LimitCase{"complete_at_limit", {"12345678\x01"}, {u"12345678"_s}, false},
                      LimitCase{"end_mark_after_a_full_message", {"1234", "5678", "\x01"}, {u"12345678"_s}, false},
                      LimitCase{"complete_one_more_in_one_read",
                                {"ok\x01"
                                 "123456789\x01"},
                                {u"ok"_s},
                                true},
                      LimitCase{"complete_messages_at_limit_in_one_read",
                                {"1234567\x01"
                                 "12345678\x01"
                                 "1234567\x01"},
                                {u"1234567"_s, u"12345678"_s, u"1234567"_s},
                                false},
                      // The unfinished message starts behind the last end mark, not at the first pending byte.
                      LimitCase{"tail_behind_an_end_mark",
                                {"123\x01"
                                 "45678",
                                 "123", "\x01"},
                                {u"123"_s, u"45678123"_s},
                                false},
                      LimitCase{"tail_behind_an_end_mark_one_more",
                                {"123\x01"
                                 "45678",
                                 "1234"},
                                {u"123"_s},
                                true},
                      LimitCase{"tail_after_the_buffer_moved",
                                {"1234567\x01"
                                 "12",
                                 "345678", "\x01"},
                                {u"1234567"_s, u"12345678"_s},
                                false},
                      LimitCase{"tail_after_the_buffer_moved_one_more",
                                {"1234567\x01"
                                 "12",
                                 "345678", "9"},
                                {u"1234567"_s},
                                true},
                      LimitCase{"empty_messages_do_not_count",
                                {"\x01\x01", "\x01"
                                             "12345678\x01"},
                                {u"12345678"_s},
                                false}),
    [](const auto& info) { return std::string(info.param.title); });

// MaxMessageSize is the limit of an assembler built without an argument; the test pins it to 64
// MiB and checks both sides of that boundary.
TEST(PacketAssembler, OrdinaryMessagesAreCappedAt64MiB)
{
    ASSERT_EQ(wire::MaxMessageSize, 64 * 1024 * 1024);
    const QByteArray mebibyte(1024 * 1024, 'x');
    {
        wire::PacketAssembler a;
        // 64 reads of 1 MiB reach exactly 67108864 bytes without an end mark, which is still
        // allowed.
        for (int i = 0; i < 64; ++i)
            a.Feed(mebibyte);
        EXPECT_EQ(a.Next(), std::nullopt);
        a.Feed("\x01");
        const std::optional<QString> message = a.Next();
        ASSERT_TRUE(message);
        // Decoding gives one character per byte, so the message has as many characters as bytes
        // were fed.
        EXPECT_EQ(message->size(), wire::MaxMessageSize);
    }
    wire::PacketAssembler a;
    for (int i = 0; i < 64; ++i)
        a.Feed(mebibyte);
    // One byte more in an unfinished message already at the limit is refused.
    EXPECT_THROW(a.Feed("x"), EZQMessageTooLong);
}

// After a 16 MiB message has been handed out, the assembler still works for small ones and holds
// no pending bytes.
TEST(PacketAssembler, LetsGoOfALargeMessagesMemory)
{
    wire::PacketAssembler a;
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

// Classify sorts a whole message into the kinds the cases below name.
TEST_P(ClassifyTest, RecognisesEveryServerPacket)
{
    EXPECT_EQ(wire::Classify(GetParam().packet), GetParam().kind);
}

// A size announcement is recognised only up to 20 characters: "TCP_PAKET" (9), S, nine digits and
// S make 20, a tenth digit makes 21 and an ordinary packet. The FILESEND_ kinds are told apart
// whatever separator the packet ends with; "*" alone is an alive ping, "*" with fields or "Ign" an
// idle reply.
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

struct NameCase {
    const char* title;
    QString packet;
    std::optional<QString> name;
};

class CommandNameTest : public ::testing::TestWithParam<NameCase> {};

// CommandName reads only the second field, so a broken compressed block in the third one raises no
// error.
TEST_P(CommandNameTest, NamesTheCommandWithoutDecodingItsParameters)
{
    EXPECT_EQ(wire::CommandName(GetParam().packet), GetParam().name);
}

// The separator is the packet's last character, so ";" works as well as S. A FUNK packet with an
// empty or absent name gives an empty string, while a first field other than exactly FUNK, as in
// FUNKE, or an empty packet gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Packets, CommandNameTest,
    ::testing::Values(NameCase{"with_parameters", u"FUNK"_s + S + u"STATUS"_s + S + u"x"_s + S, u"STATUS"_s},
                      // An undecodable compressed block does not matter for the name.
                      NameCase{"broken_block", u"FUNK"_s + S + u"OBJEKT_AENDERN"_s + S + u"*ZQCOMP*@@"_s + S,
                               u"OBJEKT_AENDERN"_s},
                      NameCase{"no_parameters", u"FUNK"_s + S + u"RELEASE"_s + S, u"RELEASE"_s},
                      NameCase{"empty_name", u"FUNK"_s + S + S, QString()},
                      NameCase{"own_separator", u"FUNK;MELDUNG;a;"_s, u"MELDUNG"_s},
                      NameCase{"kind_only", u"FUNK"_s + S, QString()},
                      NameCase{"idle_reply", u"*"_s + S + u"0"_s + S, std::nullopt},
                      NameCase{"lookalike_kind", u"FUNKE"_s + S + u"X"_s + S, std::nullopt},
                      NameCase{"empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.title); });

// A text that is no valid size gives 0, while the same 21-character form that Classify reads as
// Other gives nullopt.
TEST(Wire, SizeAnnouncementValue)
{
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + u"4711"_s + S), 4711);
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + u"abc"_s + S), 0);
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + u"-1"_s + S), 0);
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + S), 0);
    EXPECT_EQ(wire::SizeAnnouncement(u"TCP_PAKET"_s + S + u"1234567890"_s + S), std::nullopt);
}

struct SizeCase {
    const char* title;
    QString text;
    std::optional<qint64> value;
};

class ParseSizeTest : public ::testing::TestWithParam<SizeCase> {};

// ParseSize takes only ASCII decimal digits, with no sign, blank, exponent or prefix, and refuses
// any value above MaxAnnouncedSize instead of wrapping.
TEST_P(ParseSizeTest, AcceptsPlainDecimalsUpToTheLimit)
{
    EXPECT_EQ(wire::ParseSize(GetParam().text), GetParam().value);
}

// The limit 9007199254740992 is 2 to the power 53 and is still accepted; one more is refused, as
// are values past the signed and unsigned 64-bit range. Leading zeros do not count against the
// length, and U+0661, a digit in Unicode terms, is refused.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ParseSizeTest,
    ::testing::Values(SizeCase{"zero", u"0"_s, 0}, SizeCase{"plain", u"4711"_s, 4711},
                      SizeCase{"leading_zeros", u"0000000000000000000000007"_s, 7},
                      SizeCase{"limit", u"9007199254740992"_s, wire::MaxAnnouncedSize},
                      SizeCase{"limit_plus_one", u"9007199254740993"_s, std::nullopt},
                      SizeCase{"int64_max", u"9223372036854775807"_s, std::nullopt},
                      SizeCase{"int64_max_plus_one", u"9223372036854775808"_s, std::nullopt},
                      SizeCase{"past_uint64", u"184467440737095516160"_s, std::nullopt},
                      SizeCase{"negative", u"-1"_s, std::nullopt}, SizeCase{"plus_sign", u"+1"_s, std::nullopt},
                      SizeCase{"exponent", u"1e9"_s, std::nullopt}, SizeCase{"empty", QString(), std::nullopt},
                      SizeCase{"blank_before", u" 1"_s, std::nullopt}, SizeCase{"blank_after", u"1 "_s, std::nullopt},
                      SizeCase{"hexadecimal", u"0x10"_s, std::nullopt}, SizeCase{"fraction", u"1.5"_s, std::nullopt},
                      SizeCase{"arabic_indic_digit", QString(QChar(0x0661)), std::nullopt}),
    [](const auto& info) { return std::string(info.param.title); });

struct DownloadStartCase {
    const char* title;
    QString packet;
    std::optional<qint64> total; // nullopt: refused
    // Only compared when the packet is accepted; refused cases carry 0.
    qint64 block;
};

class DownloadStartTest : public ::testing::TestWithParam<DownloadStartCase> {};

// A start is accepted only when both sizes pass the same checks as ParseSize; one failing size
// refuses the whole packet rather than giving a partial result.
TEST_P(DownloadStartTest, SizesAreCheckedBeforeUse)
{
    const auto start = wire::ParseDownloadStart(GetParam().packet);
    ASSERT_EQ(start.has_value(), GetParam().total.has_value());
    if (start) {
        EXPECT_EQ(start->totalSize, *GetParam().total);
        EXPECT_EQ(start->blockSize, GetParam().block);
    }
}

// Both S and the packet's own ";" work, since the last character decides; a missing block size
// refuses the packet, and sizes up to the limit pass.
INSTANTIATE_TEST_SUITE_P(
    Packets, DownloadStartTest,
    ::testing::Values(
        DownloadStartCase{"own_separator", u"FILESEND_START;2048;1024;"_s, 2048, 1024},
        DownloadStartCase{"field_separator", u"FILESEND_START"_s + S + u"0"_s + S + u"0"_s + S, 0, 0},
        DownloadStartCase{"largest_sizes", u"FILESEND_START;9007199254740992;9007199254740992;"_s,
                          wire::MaxAnnouncedSize, wire::MaxAnnouncedSize},
        DownloadStartCase{"block_size_missing", u"FILESEND_START;100;"_s, std::nullopt, 0},
        DownloadStartCase{"negative_total", u"FILESEND_START;-1;1024;"_s, std::nullopt, 0},
        DownloadStartCase{"negative_block", u"FILESEND_START;100;-1024;"_s, std::nullopt, 0},
        DownloadStartCase{"total_not_a_number", u"FILESEND_START;viel;1024;"_s, std::nullopt, 0},
        DownloadStartCase{"block_exponent", u"FILESEND_START;100;1e9;"_s, std::nullopt, 0},
        DownloadStartCase{"total_empty", u"FILESEND_START;;1024;"_s, std::nullopt, 0},
        DownloadStartCase{"total_past_int64", u"FILESEND_START;9223372036854775808;1024;"_s, std::nullopt, 0},
        DownloadStartCase{"block_past_the_limit", u"FILESEND_START;100;9007199254740993;"_s, std::nullopt, 0},
        DownloadStartCase{"no_download_start", u"FILESEND_DATEN;100;1024;"_s, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.title); });

// BytesForBlocks multiplies block size by block count and keeps the result between 0 and
// MaxAnnouncedSize: a negative count gives 0, and 3 times the largest qint64, which would
// overflow, gives the limit.
TEST(Wire, DownloadProgressSaturatesInsteadOfOverflowing)
{
    struct Case {
        qint64 blockSize;
        qint64 blocks;
        qint64 bytes;
    };
    const Case cases[] = {
        {1024, 3, 3072},
        {1024, 0, 0},
        {0, 1000, 0},
        {1024, -1, 0},
        {wire::MaxAnnouncedSize, 1, wire::MaxAnnouncedSize},
        {wire::MaxAnnouncedSize, 2, wire::MaxAnnouncedSize},
        {wire::MaxAnnouncedSize / 2, 2, wire::MaxAnnouncedSize},
        {3, std::numeric_limits<qint64>::max(), wire::MaxAnnouncedSize},
    };
    for (const Case& c : cases) {
        // The total size plays no part in the product, so 0 is passed.
        const wire::DownloadStart start{0, c.blockSize};
        EXPECT_EQ(start.BytesForBlocks(c.blocks), c.bytes) << c.blockSize << " x " << c.blocks;
    }
}

// The raw-byte reader, the text reader and Classify must agree on which messages are data messages
// and what data they carry.
TEST(Wire, DownloadPacketsUseTheirOwnSeparator)
{
    // The data of a message, as text and as the bytes the download sink reads.
    struct Case {
        const char* message;
        std::optional<QByteArray> data;
    };
    // The data is the second field only, so "QU|JD|" yields "QU"; an empty second field gives
    // empty data, not nullopt. A text whose first field, split at its own last character, is not
    // exactly FILESEND_DATEN gives nullopt.
    const Case cases[] = {
        {"FILESEND_DATEN|QUJD|", QByteArray("QUJD")},
        {"FILESEND_DATEN\x02QUJD\x02", QByteArray("QUJD")},
        {"FILESEND_DATEN|", QByteArray()},
        {"FILESEND_DATEN|QU|JD|", QByteArray("QU")},
        // The separator is the last character: a head that contains it is another
        // first field.
        {"FILESEND_DATENEQUJDE", std::nullopt},
        {"FILESEND_DATENSxS", std::nullopt},
        {"FILESEND_DATEN_X|QUJD|", std::nullopt},
        {"FILESEND_DATEN", std::nullopt},
        {"FUNK|x|", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const QByteArray message(c.message);
        // DownloadDataBytes reads the message undecoded, as raw bytes.
        const std::optional<QByteArrayView> bytes = wire::DownloadDataBytes(message);
        ASSERT_EQ(bytes.has_value(), c.data.has_value());
        const std::optional<QString> text = wire::DownloadData(wire::Decode(message));
        ASSERT_EQ(text.has_value(), c.data.has_value());
        // The text path recognises a data message by its kind; both must agree.
        EXPECT_EQ(wire::Classify(wire::Decode(message)) == wire::PacketKind::DownloadData, c.data.has_value());
        if (c.data) {
            EXPECT_EQ(bytes->toByteArray(), *c.data);
            // The text form is the decoded byte form, so both readers find the same data.
            EXPECT_EQ(*text, wire::Decode(*c.data));
        }
    }
}

struct CommandCase {
    const char* title;
    QString packet;
    QString name;
    QStringList params;
};

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

// ParseCommand takes the name from the second field and the parameters from the third, split at
// that field's own last character; a packet without exactly three fields gets a single empty
// parameter.
TEST_P(CommandTest, ParametersFollowTheThreeFieldRule)
{
    const auto command = wire::ParseCommand(GetParam().packet);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->name, GetParam().name);
    EXPECT_EQ(command->params, GetParam().params);
}

// In two_params the third field "Titel;Text;" ends with ";" and splits there. A compressed third
// field is inflated first and then split, giving eins and zwei.
INSTANTIATE_TEST_SUITE_P(
    Packets, CommandTest,
    ::testing::Values(CommandCase{"two_params",
                                  u"FUNK"_s + S + u"MELDUNG"_s + S + u"Titel;Text;"_s + S,
                                  u"MELDUNG"_s,
                                  {u"Titel"_s, u"Text"_s}},
                      // An unescaped {02} inside the parameters makes four fields: one empty parameter.
                      CommandCase{"four_fields",
                                  u"FUNK"_s + S + u"MELDUNG"_s + S + u"a"_s + S + u"b"_s + S,
                                  u"MELDUNG"_s,
                                  {QString()}},
                      CommandCase{"no_params", u"FUNK"_s + S + u"RELEASE"_s + S, u"RELEASE"_s, {QString()}},
                      CommandCase{"empty_params", u"FUNK"_s + S + u"X"_s + S + S, u"X"_s, {QString()}},
                      CommandCase{"compressed",
                                  u"FUNK"_s + S + u"LISTE"_s + S + compressedBlock("eins|zwei|") + S,
                                  u"LISTE"_s,
                                  {u"eins"_s, u"zwei"_s}}),
    [](const auto& info) { return std::string(info.param.title); });

// Bad base64 and bad zlib data raise different exception types.
TEST(Wire, CompressedBlockErrors)
{
    // Nothing behind the marker is a decoding error, not an empty parameter list.
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*"_s), EZQDecompressionError);
    // ! is outside the base64 alphabet, so decoding fails before any inflation.
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*!!!"_s), EZQBase64Error);
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*"_s + ZQBase64_Encode(u"not zlib"_s)), EZQDecompressionError);
    // Cut short: the stream never ends.
    const QString whole = compressedBlock(QByteArray(5000, 'x'));
    // mid(8) drops the *ZQCOMP* marker, and the text is turned back into bytes for the base64
    // decoder, giving the raw zlib stream that is then cut in half.
    const QByteArray raw = ZQBase64_DecodeBytes(wire::Encode(whole.mid(8)));
    EXPECT_THROW(wire::DecodeParameterBlock(u"*ZQCOMP*"_s + ZQBase64_EncodeBytes(raw.left(raw.size() / 2))),
                 EZQDecompressionError);
    // A text without the marker is returned as it is.
    EXPECT_EQ(wire::DecodeParameterBlock(u"plain"_s), u"plain"_s);
}

TEST(Wire, InflationIsCapped)
{
    // A few kilobytes that would inflate past the cap.
    const QString bomb = compressedBlock(QByteArray(wire::MaxInflatedSize + 1, 'a'));
    // The bound shows the block itself is small, so only the inflated size can trip the cap.
    EXPECT_LT(bomb.size(), 200 * 1024);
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

// ParseResumeReply gives a kind and, for Status and Ok, the text that follows the second field.
TEST_P(ResumeTest, RepliesToASessionResume)
{
    const wire::ResumeReply reply = wire::ParseResumeReply(GetParam().packet);
    EXPECT_EQ(reply.kind, GetParam().kind);
    EXPECT_EQ(reply.text, GetParam().text);
}

// For Status and Ok the rest of the packet after the second separator is taken whole, separators
// included. RELEASE, RELEASE_KILL and MELDUNG_RELEASE under FUNK all count as Release, and a
// RECONNECT OK followed by GET_SECURE_ID is GetSecureId. Anything else, including a packet without
// the RECONNECT prefix, is Failed.
INSTANTIATE_TEST_SUITE_P(
    Replies, ResumeTest,
    ::testing::Values(
        ResumeCase{"status", u"RECONNECT"_s + S + u"STATUS"_s + S + u"Bitte warten"_s, wire::ResumeReplyKind::Status,
                   u"Bitte warten"_s},
        ResumeCase{
            "get_secure_id", u"RECONNECT"_s + S + u"GET_SECURE_ID"_s + S, wire::ResumeReplyKind::GetSecureId, {}},
        ResumeCase{"ok", u"RECONNECT"_s + S + u"OK"_s + S + u"SEC-123"_s, wire::ResumeReplyKind::Ok, u"SEC-123"_s},
        // The id is taken whole, whatever follows.
        ResumeCase{"ok_whole", u"RECONNECT"_s + S + u"OK"_s + S + u"SEC"_s + S, wire::ResumeReplyKind::Ok,
                   u"SEC"_s + S},
        ResumeCase{
            "release_kill", u"FUNK"_s + S + u"RELEASE_KILL"_s + S + u"x"_s + S, wire::ResumeReplyKind::Release, {}},
        ResumeCase{"release", u"FUNK"_s + S + u"RELEASE"_s + S, wire::ResumeReplyKind::Release, {}},
        ResumeCase{"message_release",
                   u"FUNK"_s + S + u"MELDUNG_RELEASE"_s + S + u"t;x;"_s + S,
                   wire::ResumeReplyKind::Release,
                   {}},
        // Status is tested before the other two.
        ResumeCase{"status_wins", u"RECONNECT"_s + S + u"STATUS"_s + S + u"x"_s + S + u"OK"_s + S,
                   wire::ResumeReplyKind::Status, u"x"_s + S + u"OK"_s + S},
        ResumeCase{"secure_id_before_ok",
                   u"RECONNECT"_s + S + u"OK"_s + S + u"GET_SECURE_ID"_s + S,
                   wire::ResumeReplyKind::GetSecureId,
                   {}},
        ResumeCase{"none_of_the_three", u"RECONNECT"_s + S + u"WAS"_s + S, wire::ResumeReplyKind::Failed, {}},
        ResumeCase{"failed", u"FUNK"_s + S + u"MELDUNG"_s + S, wire::ResumeReplyKind::Failed, {}},
        ResumeCase{"no_prefix", u"STATUS"_s + S + u"x"_s, wire::ResumeReplyKind::Failed, {}}),
    [](const auto& info) { return std::string(info.param.title); });

// The answer is complete only once its third separator has arrived; until then it neither counts
// as complete nor parses.
TEST(Wire, ClusterAnswerIsCompleteAtItsThirdSeparator)
{
    const QString answer = u"CL_CONN"_s + S + u"node2.example"_s + S + u"20121"_s + S;
    EXPECT_FALSE(wire::ClusterAnswerComplete(answer.chopped(1)));
    EXPECT_EQ(wire::ParseClusterAnswer(answer.chopped(1)), std::nullopt);
    const auto parsed = wire::ParseClusterAnswer(answer);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->address, u"node2.example"_s);
    EXPECT_EQ(parsed->port, u"20121"_s);
    // A first field other than CL_CONN is no cluster answer, but an empty address is accepted and
    // the port is kept as text.
    EXPECT_EQ(wire::ParseClusterAnswer(u"NOPE"_s + S + u"a"_s + S + u"b"_s + S), std::nullopt);
    const auto empty = wire::ParseClusterAnswer(u"CL_CONN"_s + S + S + u"0"_s + S);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->address.isEmpty());
}

using ReaderState = wire::ClusterAnswerReader::State;

// Builds a cluster answer exactly size bytes long: head and tail take 8 and 3 bytes, so size 20
// gives nine "a"s; size must be at least 11.
QByteArray answerOfSize(qsizetype size)
{
    // "CL_CONN" {02} address {02} "1" {02}, the address filling up to size.
    const QByteArray head("CL_CONN\x02");
    const QByteArray tail("\x02"
                          "1\x02");
    return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
}

// Cuts bytes into pieces of pieceSize; the last piece is shorter when the size is not a multiple.
QList<QByteArray> inPieces(const QByteArray& bytes, qsizetype pieceSize)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
        pieces << bytes.mid(at, pieceSize);
    return pieces;
}

struct ReaderCase {
    const char* title;
    QList<QByteArray> pieces;
    ReaderState state;
    // The collected bytes as Text() holds them, compared in wire form.
    QByteArray text;
    // Bytes behind the third separator in the piece that brought it.
    QByteArray rest;
};

class ClusterReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Feed returns the state after each piece, and Current must report the same; Text never grows past
// MaxSize, and Answer is set exactly when the state is Complete.
TEST_P(ClusterReaderTest, CollectsTheAnswerUpToItsThirdSeparator)
{
    wire::ClusterAnswerReader reader;
    // Stays NeedMore when no piece is fed.
    ReaderState last = ReaderState::NeedMore;
    for (const QByteArray& piece : GetParam().pieces)
        last = reader.Feed(piece);
    EXPECT_EQ(last, GetParam().state);
    EXPECT_EQ(reader.Current(), GetParam().state);
    EXPECT_EQ(wire::Encode(reader.Text()), GetParam().text);
    EXPECT_EQ(reader.IsEmpty(), GetParam().text.isEmpty());
    EXPECT_EQ(reader.Rest(), GetParam().rest);
    EXPECT_LE(reader.Text().size(), wire::ClusterAnswerReader::MaxSize);
    // Answer() is the parsed answer exactly when it is complete.
    EXPECT_EQ(reader.Answer(), GetParam().state == ReaderState::Complete
                                   ? wire::ParseClusterAnswer(wire::Decode(GetParam().text))
                                   : std::nullopt);
}

// The reader counts separators only, so NOPE with three fields is Complete although it parses to
// no answer. Rest keeps only the tail of the piece that completed the answer; later pieces are
// ignored. Past MaxSize the state is TooLong with Text cut at MaxSize; the first 256 pieces of 256
// bytes make 65536 bytes, enough to refuse before the last byte comes, and separators after 100
// KiB of junk do not undo that.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ClusterReaderTest,
    ::testing::Values(
        ReaderCase{"whole",
                   {"CL_CONN\x02node2\x02"
                    "20121\x02"},
                   ReaderState::Complete,
                   "CL_CONN\x02node2\x02"
                   "20121\x02",
                   {}},
        ReaderCase{"separators_in_pieces_of_their_own",
                   {"CL_CONN", "\x02", "node2", "\x02", "20121", "\x02"},
                   ReaderState::Complete,
                   "CL_CONN\x02node2\x02"
                   "20121\x02",
                   {}},
        ReaderCase{"bytes_behind_the_answer",
                   {"CL_CONN\x02"
                    "a\x02"
                    "1",
                    "\x02junk\x02more\x02"},
                   ReaderState::Complete,
                   "CL_CONN\x02"
                   "a\x02"
                   "1\x02",
                   "junk\x02more\x02"},
        ReaderCase{"pieces_after_the_answer_are_ignored",
                   {"CL_CONN\x02"
                    "a\x02"
                    "1\x02",
                    "more\x02"},
                   ReaderState::Complete,
                   "CL_CONN\x02"
                   "a\x02"
                   "1\x02",
                   {}},
        ReaderCase{"empty_address",
                   {"CL_CONN\x02\x02"
                    "0\x02"},
                   ReaderState::Complete,
                   "CL_CONN\x02\x02"
                   "0\x02",
                   {}},
        ReaderCase{"no_cluster_answer",
                   {"NOPE\x02"
                    "a\x02"
                    "b\x02"},
                   ReaderState::Complete,
                   "NOPE\x02"
                   "a\x02"
                   "b\x02",
                   {}},
        ReaderCase{"without_final_separator",
                   {"CL_CONN\x02"
                    "a\x02",
                    "1"},
                   ReaderState::NeedMore,
                   "CL_CONN\x02"
                   "a\x02"
                   "1",
                   {}},
        ReaderCase{"nothing", {"", ""}, ReaderState::NeedMore, {}, {}},
        ReaderCase{"exactly_the_limit",
                   {answerOfSize(wire::ClusterAnswerReader::MaxSize)},
                   ReaderState::Complete,
                   answerOfSize(wire::ClusterAnswerReader::MaxSize),
                   {}},
        ReaderCase{"exactly_the_limit_in_small_pieces",
                   inPieces(answerOfSize(wire::ClusterAnswerReader::MaxSize), 256),
                   ReaderState::Complete,
                   answerOfSize(wire::ClusterAnswerReader::MaxSize),
                   {}},
        ReaderCase{"exactly_the_limit_then_more",
                   {answerOfSize(wire::ClusterAnswerReader::MaxSize) + "xyz"},
                   ReaderState::Complete,
                   answerOfSize(wire::ClusterAnswerReader::MaxSize),
                   "xyz"},
        ReaderCase{"one_byte_more",
                   {answerOfSize(wire::ClusterAnswerReader::MaxSize + 1)},
                   ReaderState::TooLong,
                   answerOfSize(wire::ClusterAnswerReader::MaxSize + 1).left(wire::ClusterAnswerReader::MaxSize),
                   {}},
        // Full after 64 KiB without its third {02}: refused before the last byte comes.
        ReaderCase{"one_byte_more_in_small_pieces",
                   inPieces(answerOfSize(wire::ClusterAnswerReader::MaxSize + 1), 256).first(256),
                   ReaderState::TooLong,
                   answerOfSize(wire::ClusterAnswerReader::MaxSize + 1).left(wire::ClusterAnswerReader::MaxSize),
                   {}},
        ReaderCase{"endless",
                   {QByteArray(100 * 1024, 'x'), "\x02\x02\x02"},
                   ReaderState::TooLong,
                   QByteArray(wire::ClusterAnswerReader::MaxSize, 'x'),
                   {}}),
    [](const auto& info) { return std::string(info.param.title); });

// Cuts the stream at every pair of points i ≤ j into three pieces, some possibly empty, and checks
// the answer does not depend on where reads end.
TEST(ClusterAnswerReader, AnySplitGivesTheSameAnswer)
{
    const QByteArray answer("CL_CONN\x02node2.example\x02"
                            "20121\x02");
    const QByteArray stream = answer + "after";
    const qsizetype n = stream.size();
    for (qsizetype i = 0; i <= n; ++i) {
        for (qsizetype j = i; j <= n; ++j) {
            wire::ClusterAnswerReader reader;
            const QByteArray pieces[] = {stream.first(i), stream.mid(i, j - i), stream.sliced(j)};
            for (const QByteArray& piece : pieces)
                reader.Feed(piece);
            ASSERT_EQ(reader.Current(), ReaderState::Complete) << i << "/" << j;
            ASSERT_EQ(wire::Encode(reader.Text()), answer) << i << "/" << j;
            // The piece that brought the third {02} leaves what followed it in that piece.
            const qsizetype endOfPiece = answer.size() <= i ? i : answer.size() <= j ? j : n;
            ASSERT_EQ(reader.Rest(), stream.mid(answer.size(), endOfPiece - answer.size())) << i << "/" << j;
            const auto parsed = reader.Answer();
            ASSERT_TRUE(parsed);
            ASSERT_EQ(parsed->address, u"node2.example"_s);
            ASSERT_EQ(parsed->port, u"20121"_s);
        }
    }
}

TEST(Wire, RequestLayouts)
{
    const QChar L{0x008A};
    // The eight fields are given in declaration order; the expected text shows each in that order
    // behind CL_SEL and v1, with OSName= before the seventh and the eighth appended after 0x8A
    // unchanged, its 0x04 included.
    wire::ClusterRequest cr{u"localhost"_s, 20120,   u"1.6.1.18555"_s, u"pelmora"_s,
                            u"pc1"_s,       u"mm"_s, u"Linux"_s,       u"A=1"_s + QChar(4)};
    EXPECT_EQ(wire::ClusterRequestText(cr), u"CL_SEL"_s + S + u"v1"_s + S + u"localhost"_s + S + u"20120"_s + S +
                                                u"1.6.1.18555"_s + S + u"pelmora"_s + S + u"pc1"_s + S + u"mm"_s + S +
                                                u"OSName=Linux"_s + L + u"A=1"_s + QChar(4) + S);
    // Message adds the end mark E to a finished text; the session start itself ends with S.
    EXPECT_EQ(wire::Message(wire::SessionStartText(u"pelmora"_s)), u"INIT"_s + S + u"pelmora"_s + S + E);
    // The resume text uses 0x8A, not S, between and after its fields.
    EXPECT_EQ(wire::SessionResumeText(u"S1"_s, u"1.6.1.18555"_s),
              u"KORVELAPP_RECONNECT"_s + L + u"S1"_s + L + u"1.6.1.18555"_s + L);
    // An empty id is sent as a fixed placeholder text, a non-empty one as it is.
    EXPECT_EQ(wire::SecureIdText(QString()), u"<NO_SEC_ID>"_s);
    EXPECT_EQ(wire::SecureIdText(u"abc"_s), u"abc"_s);
    // The event text keeps its own trailing S and gets one more.
    EXPECT_EQ(wire::UserEventText(u"Btn"_s + S), u"OC"_s + S + u"Btn"_s + S + S);
    EXPECT_EQ(wire::CommandAnswerText(u"OBJEKT_AENDERN"_s, u"OK"_s),
              u"FUNK"_s + S + u"OBJEKT_AENDERN"_s + S + u"OK"_s + S);
    EXPECT_EQ(wire::PollText(12), u"*"_s + S + u"12"_s + S);
    EXPECT_EQ(wire::ResizePollText(3), u"*"_s + S + u"RESIZE_3"_s + S);
    EXPECT_EQ(wire::Message(wire::ReleaseText()), u"RELEASE"_s + E);
    // A text holding the end mark would arrive as two messages.
    EXPECT_THROW(wire::Message(u"FUNK"_s + S + u"X"_s + S + u"a"_s + E + u"b"_s + S), EZQWireError);
    // RepeatText puts REPEAT and S in front of a text and changes nothing else.
    EXPECT_EQ(wire::RepeatText(wire::PollText(1)), u"REPEAT"_s + S + u"*"_s + S + u"1"_s + S);
}

// Wraps request in times REPEAT prefixes; zero times returns it unchanged.
QString repeated(int times, const QString& request)
{
    QString text = request;
    for (int i = 0; i < times; ++i)
        text = wire::RepeatText(text);
    return text;
}

// An upload request: FUNK, FILE_UPLOAD and FILESTREAM, each closed by S.
const QString kUpload = u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S;

struct UploadCase {
    const char* title;
    QString request;
    bool upload;
};

class UploadRequestTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P(UploadRequestTest, RecognisedBehindAnyNumberOfRepeats)
{
    EXPECT_EQ(wire::IsUploadRequest(GetParam().request), GetParam().upload);
}

// Any number of REPEAT plus S prefixes may come first, but the rest must be the upload request
// exactly: no trailing text, the final separator present, REPEAT upper case and followed by S, and
// nothing in front of it or between the command fields.
INSTANTIATE_TEST_SUITE_P(
    Requests, UploadRequestTest,
    ::testing::Values(UploadCase{"plain", kUpload, true}, UploadCase{"repeated_once", repeated(1, kUpload), true},
                      UploadCase{"repeated_twice", repeated(2, kUpload), true},
                      UploadCase{"repeated_five_times", repeated(5, kUpload), true},
                      UploadCase{"repeat_alone", repeated(2, QString()), false}, UploadCase{"empty", QString(), false},
                      UploadCase{"trailing_text", repeated(2, kUpload) + u"x"_s, false},
                      UploadCase{"final_separator_missing", repeated(2, kUpload.chopped(1)), false},
                      UploadCase{"repeat_without_separator", u"REPEAT"_s + kUpload, false},
                      UploadCase{"repeat_other_separator", u"REPEAT"_s + QChar(3) + kUpload, false},
                      UploadCase{"repeat_lower_case", u"repeat"_s + S + kUpload, false},
                      UploadCase{"text_before_the_repeat", u"X"_s + repeated(1, kUpload), false},
                      UploadCase{"repeat_inside",
                                 u"FUNK"_s + S + u"REPEAT"_s + S + u"FILE_UPLOAD"_s + S + u"FILESTREAM"_s + S, false},
                      UploadCase{"other_command", repeated(2, u"FUNK"_s + S + u"FILE_UPLOAD"_s + S + u"X"_s + S),
                                 false}),
    [](const auto& info) { return std::string(info.param.title); });

// Encoding must match Qt's toBase64 for lengths 0 to 299, and decoding must accept the result with
// and without padding.
TEST(Base64Bytes, RoundTripAtEveryLengthAndEveryByte)
{
    QByteArray data;
    for (int n = 0; n < 300; ++n) {
        const QByteArray encoded = data.toBase64();
        ASSERT_EQ(ZQBase64_EncodeBytes(data), QString::fromLatin1(encoded)) << n;
        // Padding is optional on the way in.
        QByteArray unpadded = encoded;
        while (unpadded.endsWith('='))
            unpadded.chop(1);
        for (const QByteArray& form : {encoded, unpadded}) {
            if (n == 0)
                EXPECT_TRUE(ZQBase64_DecodeBytes(form).isEmpty());
            else
                ASSERT_EQ(ZQBase64_DecodeBytes(form), data) << n << " " << form.toStdString();
        }
        // 151 is odd, so n times 151 plus 7 runs through all 256 byte values over any 256
        // consecutive n.
        data += static_cast<char>((n * 151 + 7) & 0xFF);
    }
}

// The decoder refuses any byte outside the standard alphabet, URL-safe - and _, blanks, NUL and
// high bytes included, at each position of the first and last four-character group.
TEST(Base64Bytes, RejectsAnythingOutsideTheAlphabetWhereverItStands)
{
    // 18 bytes encode to 24 characters with no padding, so every position holds a data character.
    const QByteArray valid = QByteArray("pelmora transfers!").toBase64(); // 24 characters
    ASSERT_EQ(valid.size(), 24);
    // Each position of a quantum, in the first and in the last quantum.
    for (const qsizetype at : {0, 1, 2, 3, 20, 21, 22, 23}) {
        for (const char bad : {'=', '-', '_', ' ', '\n', '\0', '\x80', '\xFF', '.'}) {
            QByteArray broken = valid;
            broken[at] = bad;
            // "=" may end the text (one or two of them), nowhere else.
            if (bad == '=' && at >= 22)
                continue;
            EXPECT_THROW(ZQBase64_DecodeBytes(broken), EZQBase64Error) << at << " " << int(bad);
        }
    }
    struct Case {
        const char* text;
        bool valid;
    };
    // Missing padding is accepted, but a single character cannot hold a byte, and padding must
    // stand only at the end and be at most two characters.
    const Case cases[] = {
        {"YQ==", true},   {"YQ", true},    {"YWI=", true},      {"YWI", true},   {"Y", false},
        {"YQ===", false}, {"=YQ=", false}, {"YQ==YQ==", false}, {"====", false},
    };
    for (const Case& c : cases) {
        if (c.valid)
            EXPECT_NO_THROW(ZQBase64_DecodeBytes(QByteArray(c.text))) << c.text;
        else
            EXPECT_THROW(ZQBase64_DecodeBytes(QByteArray(c.text)), EZQBase64Error) << c.text;
    }
}

// The upload data message is FILESEND_DATEN, ":", the standard base64 of the block and the end
// mark, appended after what out already holds.
TEST(Wire, UploadDataIsStandardBase64OfEveryLength)
{
    // Every tail length (no padding, "==", "=") and every byte value, against Qt's own
    // encoder, appended behind what the batch already holds.
    QByteArray block;
    for (int n = 0; n < 300; ++n) {
        QByteArray out("head");
        wire::AppendUploadDataMessage(out, block);
        ASSERT_EQ(out, "headFILESEND_DATEN:" + block.toBase64() + '\x01') << n;
        // As above, the odd multiplier 167 makes the block's bytes cover every value.
        block += static_cast<char>((n * 167 + 13) & 0xFF);
    }
}

// Download and upload data messages are built and then read back by their own readers; both
// readers return the base64 text, not the decoded block.
TEST(Wire, DataMessagesBuiltAndReadBack)
{
    for (const QByteArray& block : {QByteArray(), QByteArray("a"), QByteArray("\x00\xff\x10\x02", 4)}) {
        SCOPED_TRACE(block.toHex().toStdString());
        QByteArray download("x");
        // The download form takes its separator as argument and puts it after the name and after
        // the data.
        wire::AppendDownloadDataMessage(download, block, '\x02');
        EXPECT_EQ(download, "xFILESEND_DATEN\x02" + block.toBase64() + '\x02');
        // sliced(1) skips the "x" that stood in front of the message.
        const std::optional<QByteArrayView> data = wire::DownloadDataBytes(QByteArrayView(download).sliced(1));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->toByteArray(), block.toBase64());

        QByteArray upload;
        wire::AppendUploadDataMessage(upload, block);
        upload.chop(1); // the end mark
        const std::optional<QByteArrayView> base64 = wire::UploadDataBytes(upload);
        ASSERT_TRUE(base64);
        EXPECT_EQ(base64->toByteArray(), block.toBase64());
    }
    // The upload reader accepts only its own ":" form, not a download data message or a start
    // message.
    EXPECT_FALSE(wire::UploadDataBytes("FILESEND_DATEN\x02QUJD\x02"));
    EXPECT_FALSE(wire::UploadDataBytes("FILESEND_START"));
}

TEST(Wire, UploadFraming)
{
    const QString request = kUpload;
    // Start and data messages carry the end mark E; UploadEndMessages sends FILESEND_ENDE and then
    // the request, each closed by its own E.
    EXPECT_EQ(wire::UploadStartMessage(), u"FILESEND_START"_s + E);
    EXPECT_EQ(wire::UploadDataMessage(QByteArray("abc")), u"FILESEND_DATEN:YWJj"_s + E);
    // The bytes form is the text form on the wire, and appends.
    QByteArray out("x");
    wire::AppendUploadDataMessage(out, QByteArray("\x00\xff\x10", 3));
    // Appending bytes must give the same bytes as encoding the text form.
    EXPECT_EQ(out, QByteArray("x") + wire::Encode(wire::UploadDataMessage(QByteArray("\x00\xff\x10", 3))));
    // An empty file: start, then directly the end with the request.
    EXPECT_EQ(wire::UploadStartMessage() + wire::UploadEndMessages(request),
              u"FILESEND_START"_s + E + u"FILESEND_ENDE"_s + E + request + E);
}

} // namespace

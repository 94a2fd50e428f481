/*
 * Checks how secrets are hidden before packets reach the log. ZQLog_MaskForLog takes a whole
 * packet and replaces secret parameters of setting commands and the id in a resume reply with a
 * mask, written ***** in the cases, and leaves every other field as it was.
 * ZQLog_MaskAnswerRequest and logmask::MaskAnswer mask an answer according to the AnswerSecret
 * kind that logmask::AnswerSecretOf picks for a command and its parameters, and ZQLog_MaskSecureId
 * hides a known id in free text. Cases are written with {hh} codes that spell() turns into control
 * characters, and compressed() builds the *ZQCOMP* blocks the masker must look into.
 */
#include "protocol/logmask.h"

#include "protocol/base64.h"
#include "protocol/wire.h"
#include "tests/support/qtprint.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// "{02}" and the like stand for the character with that hexadecimal code.
QString spell(const QString& text)
{
    // Only two upper-case hex digits in braces count, so a lower-case {0a} or a longer {123} stays
    // as literal text. The expression is static, so it is compiled once for all cases.
    static const QRegularExpression code(u"\\{([0-9A-F]{2})\\}"_s);
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : code.globalMatch(text)) {
        // Copies the text between the previous match and this one, then the character itself: in
        // "A{02}B" the match spans 1 to 5, giving "A" plus U+0002, and last becomes 5.
        out += text.mid(last, m.capturedStart() - last) + QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    // Appends what follows the last match; a text without codes comes back unchanged, and an empty
    // text stays empty.
    return out + text.mid(last);
}

// The text goes through wire::Encode before compression, so the block holds the 8-bit wire form of
// the text rather than UTF-16.
QString compressed(const QString& plain)
{
    // qCompress puts a four-byte length before the zlib stream.
    return u"*ZQCOMP*"_s + ZQBase64_EncodeBytes(qCompress(wire::Encode(plain)).mid(4));
}

// One row of the table: title names it in test output, text is the packet and shown the expected
// log form, both in the {hh} notation of spell().
struct MaskCase {
    const char* title;
    QString text;
    QString shown;
};

// Lets gtest print a failing case by its title instead of dumping the struct's bytes.
void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.title;
}

class MaskForLogTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskForLogTest, SecretsBecomeTheMaskAndTheRestStays)
{
    // Both sides go through spell(), so the codes in input and expectation mean the same
    // characters.
    EXPECT_EQ(ZQLog_MaskForLog(spell(GetParam().text)), spell(GetParam().shown));
}

// The cases fix the rules: under SET_SETTINGS, TCP_RECONNECT masks its fourth field and every
// field after it, whatever the second and third hold, even when {02} separates them, and stays
// whole with INAKTIV and nothing after; DB_SYSTEM masks the value but not the key; only those
// exact setting names and only SET_SETTINGS count; a packet cut inside the secret is masked to its
// end; REPEAT prefixes are looked through; a RECONNECT OK reply masks a non-empty id; and FUNK
// must be the whole first field.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskForLogTest,
    ::testing::Values(
        MaskCase{"secure_id_of_reconnect", u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SEC-1{03}{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}*****{03}{02}"_s},
        MaskCase{"p2_of_reconnect_stays", u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}x{03}SEC-1{03}{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}x{03}*****{03}{02}"_s},
        MaskCase{"parameters_after_the_id_too",
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SEC-1{03}MEHR{03}{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}*****{03}*****{03}{02}"_s},
        MaskCase{"reconnect_off_has_no_secret", u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}INAKTIV{03}{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}INAKTIV{03}{02}"_s},
        MaskCase{"database_value_set", u"FUNK{02}SET_SETTINGS{02}DB_SYSTEM{03}SERVER_PW{03}geheim{03}{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}DB_SYSTEM{03}SERVER_PW{03}*****{03}{02}"_s},
        MaskCase{"database_read_names_only_the_key", u"FUNK{02}GET_SETTINGS{02}DB_SYSTEM{03}SERVER_PW{03}{02}"_s,
                 u"FUNK{02}GET_SETTINGS{02}DB_SYSTEM{03}SERVER_PW{03}{02}"_s},
        MaskCase{"other_setting_stays", u"FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-1{03}{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-1{03}{02}"_s},
        MaskCase{"longer_setting_name_is_another_setting", u"FUNK{02}SET_SETTINGS{02}DB_SYSTEMX{03}K{03}V{03}{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}DB_SYSTEMX{03}K{03}V{03}{02}"_s},
        MaskCase{"same_parameters_of_another_command_stay",
                 u"FUNK{02}OBJEKT_X{02}TCP_RECONNECT{03}AKTIV{03}{03}SEC-1{03}{02}"_s,
                 u"FUNK{02}OBJEKT_X{02}TCP_RECONNECT{03}AKTIV{03}{03}SEC-1{03}{02}"_s},
        MaskCase{"packet_cut_for_the_log", u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SEC-"_s,
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}*****"_s},
        MaskCase{"cut_before_the_id", u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKT"_s,
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKT"_s},
        // Four fields: no handler sees these parameters, but the log would.
        MaskCase{"parameters_with_the_packet_separator",
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{02}AKTIV{02}{02}SEC-1{02}"_s,
                 u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{02}AKTIV{02}{02}*****{02}"_s},
        MaskCase{"repeated_request", u"REPEAT{02}REPEAT{02}FUNK{02}SET_SETTINGS{02}DB_SYSTEM{03}K{03}V{03}{02}"_s,
                 u"REPEAT{02}REPEAT{02}FUNK{02}SET_SETTINGS{02}DB_SYSTEM{03}K{03}*****{03}{02}"_s},
        MaskCase{"answer_to_a_setting_stays", u"FUNK{02}SET_SETTINGS{02}OK{02}"_s, u"FUNK{02}SET_SETTINGS{02}OK{02}"_s},
        MaskCase{"resume_accepted", u"RECONNECT{02}OK{02}NEW-ID-77"_s, u"RECONNECT{02}OK{02}*****"_s},
        MaskCase{"resume_accepted_without_id", u"RECONNECT{02}OK{02}"_s, u"RECONNECT{02}OK{02}"_s},
        MaskCase{"resume_waiting", u"RECONNECT{02}STATUS{02}bitte warten"_s, u"RECONNECT{02}STATUS{02}bitte warten"_s},
        MaskCase{"resume_asks_for_the_id", u"RECONNECT{02}GET_SECURE_ID{02}"_s, u"RECONNECT{02}GET_SECURE_ID{02}"_s},
        MaskCase{"word_beginning_like_funk", u"FUNKTION{02}SET_SETTINGS{02}DB_SYSTEM{03}K{03}V{03}{02}"_s,
                 u"FUNKTION{02}SET_SETTINGS{02}DB_SYSTEM{03}K{03}V{03}{02}"_s},
        MaskCase{"funk_alone", u"FUNK"_s, u"FUNK"_s}, MaskCase{"empty", QString(), QString()}));

// A compressed block cannot be masked in part, so the cases expect the whole block replaced when
// it holds a secret and kept character for character when it does not.
TEST(MaskForLog, CompressedParametersAreMaskedWholeWhenTheyHoldASecret)
{
    // S separates the fields of the packet, P the parameters inside the block.
    const QChar S{0x0002};
    const QChar P{0x0003};
    const auto packet = [&](const QString& name, const QString& block) -> QString {
        return u"FUNK"_s + S + name + S + block + S;
    };
    // The same secret as in the plain cases above, now inside a block; harmless holds a setting
    // that has no secret.
    const QString reconnect = compressed(u"TCP_RECONNECT"_s + P + u"AKTIV"_s + P + P + u"SEC-1"_s + P);
    const QString harmless = compressed(u"ZQ_SESSION_ID"_s + P + u"S-1"_s + P);
    struct Case {
        const char* title;
        QString text;
        QString shown;
    };
    // In the cut case the head "FUNK", S, "SET_SETTINGS", S is 18 characters, so left(40) keeps
    // the 8-character marker and only 14 base64 characters of the block. The last case shows that
    // the command decides first: GET_SETTINGS keeps its parameters, even a compressed secret.
    const QList<Case> cases{
        {"secret", packet(u"SET_SETTINGS"_s, reconnect), packet(u"SET_SETTINGS"_s, logmask::Mask)},
        {"harmless", packet(u"SET_SETTINGS"_s, harmless), packet(u"SET_SETTINGS"_s, harmless)},
        // A cut block cannot be decoded, and a zlib stream inflates up to the cut.
        {"cut", QString(u"FUNK"_s + S + u"SET_SETTINGS"_s + S + reconnect).left(40),
         u"FUNK"_s + S + u"SET_SETTINGS"_s + S + logmask::Mask},
        {"command_without_secret_parameters", packet(u"GET_SETTINGS"_s, reconnect),
         packet(u"GET_SETTINGS"_s, reconnect)},
    };
    // The title is streamed into the failure message, since a plain loop gives no case names of
    // its own.
    for (const Case& c : cases)
        EXPECT_EQ(ZQLog_MaskForLog(c.text), c.shown) << c.title;
}

// The kind is passed in by the caller, so the same packet is masked or kept depending on it, as
// the value and not_secret cases show.
TEST(MaskAnswerRequest, AnswerIsMaskedAsItsDispatchSays)
{
    using logmask::AnswerSecret;
    struct Case {
        const char* title;
        AnswerSecret kind;
        QString request;
        QString shown;
    };
    // With Password only what follows the {8A} marker is masked, up to the final separator even
    // when the password holds {02}; without the marker the whole answer is. With Value the whole
    // answer is masked, except an empty one or an !FEHLER! error answer. REPEAT is looked through,
    // a cut answer is masked to its end, and a packet whose first field is not FUNK is left alone.
    const QList<Case> cases{
        {"password", AnswerSecret::Password, u"FUNK{02}GET_SETTINGS{02}anna{8A}pw{02}"_s,
         u"FUNK{02}GET_SETTINGS{02}anna{8A}*****{02}"_s},
        {"password_holding_the_separator", AnswerSecret::Password, u"FUNK{02}GET_SETTINGS{02}anna{8A}p{02}w{02}"_s,
         u"FUNK{02}GET_SETTINGS{02}anna{8A}*****{02}"_s},
        {"empty_password", AnswerSecret::Password, u"FUNK{02}GET_SETTINGS{02}anna{8A}{02}"_s,
         u"FUNK{02}GET_SETTINGS{02}anna{8A}{02}"_s},
        {"credentials_without_marker", AnswerSecret::Password, u"FUNK{02}GET_SETTINGS{02}pw{02}"_s,
         u"FUNK{02}GET_SETTINGS{02}*****{02}"_s},
        {"value", AnswerSecret::Value, u"FUNK{02}GET_SETTINGS{02}wert{02}"_s, u"FUNK{02}GET_SETTINGS{02}*****{02}"_s},
        {"empty_value", AnswerSecret::Value, u"FUNK{02}GET_SETTINGS{02}{02}"_s, u"FUNK{02}GET_SETTINGS{02}{02}"_s},
        {"error_answer", AnswerSecret::Value, u"FUNK{02}GET_SETTINGS{02}!FEHLER!{03}Keine Daten{02}"_s,
         u"FUNK{02}GET_SETTINGS{02}!FEHLER!{03}Keine Daten{02}"_s},
        {"repeated", AnswerSecret::Value, u"REPEAT{02}FUNK{02}GET_SETTINGS{02}wert{02}"_s,
         u"REPEAT{02}FUNK{02}GET_SETTINGS{02}*****{02}"_s},
        {"cut", AnswerSecret::Value, u"FUNK{02}GET_SETTINGS{02}wer"_s, u"FUNK{02}GET_SETTINGS{02}*****"_s},
        {"not_secret", AnswerSecret::None, u"FUNK{02}GET_SETTINGS{02}wert{02}"_s,
         u"FUNK{02}GET_SETTINGS{02}wert{02}"_s},
        {"no_command_answer", AnswerSecret::Value, u"OC{02}wert{02}"_s, u"OC{02}wert{02}"_s},
    };
    // Request and expectation both go through spell(), since {8A} and {02} must become single
    // characters.
    for (const Case& c : cases)
        EXPECT_EQ(ZQLog_MaskAnswerRequest(spell(c.request), c.kind), spell(c.shown)) << c.title;
}

// The id is replaced wherever it occurs, matched with exact case; an empty id masks nothing, so a
// text reporting that no id exists is kept.
TEST(MaskSecureId, EveryOccurrenceOfTheKnownIdIsMasked)
{
    struct Case {
        QString text;
        QString secureId;
        QString shown;
    };
    const QList<Case> cases{
        {u"SEC-1"_s, u"SEC-1"_s, u"*****"_s},
        {u"C-->S SEC-1 und nochmal SEC-1"_s, u"SEC-1"_s, u"C-->S ***** und nochmal *****"_s},
        {u"C-->S <NO_SEC_ID>"_s, QString(), u"C-->S <NO_SEC_ID>"_s},
        {u"C-->S anderes"_s, u"SEC-1"_s, u"C-->S anderes"_s},
        {u"sec-1"_s, u"SEC-1"_s, u"sec-1"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZQLog_MaskSecureId(c.text, c.secureId), c.shown) << c.text.toStdString();
}

// Checks the table behind the masking on a command name and parameter list, without any packet
// framing.
TEST(SecretSettings, ParametersAndAnswersFollowTheTable)
{
    using logmask::AnswerSecret;
    // Taken from the logmask constants rather than written out, so the cases use the exact names
    // the table holds.
    const QString set = logmask::SetSettings.toString();
    const QString get = logmask::GetSettings.toString();
    struct Case {
        QString command;
        QStringList params;
        QStringList shown;
        AnswerSecret answer;
    };
    // MaskParams keeps the list's length and masks single entries: the fourth for TCP_RECONNECT, a
    // non-empty third for DB_SYSTEM. AnswerSecretOf marks GET_SETTINGS of DB_SYSTEM as a secret
    // Value and of AutoLogin as a Password, while LOGIN under SET_SETTINGS, LOCAL_TIME and any
    // other command get None.
    const QList<Case> cases{
        {set,
         {u"TCP_RECONNECT"_s, u"AKTIV"_s, QString(), u"SEC-1"_s},
         {u"TCP_RECONNECT"_s, u"AKTIV"_s, QString(), u"*****"_s},
         AnswerSecret::None},
        {set, {u"DB_SYSTEM"_s, u"K"_s, u"V"_s}, {u"DB_SYSTEM"_s, u"K"_s, u"*****"_s}, AnswerSecret::None},
        {set, {u"DB_SYSTEM"_s, u"K"_s, QString()}, {u"DB_SYSTEM"_s, u"K"_s, QString()}, AnswerSecret::None},
        {set, {u"LOGIN"_s, u"anna"_s}, {u"LOGIN"_s, u"anna"_s}, AnswerSecret::None},
        {set, {}, {}, AnswerSecret::None},
        {get, {u"DB_SYSTEM"_s, u"K"_s}, {u"DB_SYSTEM"_s, u"K"_s}, AnswerSecret::Value},
        {get, {u"AutoLogin"_s}, {u"AutoLogin"_s}, AnswerSecret::Password},
        {get, {u"LOCAL_TIME"_s}, {u"LOCAL_TIME"_s}, AnswerSecret::None},
        {u"STATUS"_s, {u"DB_SYSTEM"_s, u"K"_s, u"V"_s}, {u"DB_SYSTEM"_s, u"K"_s, u"V"_s}, AnswerSecret::None},
    };
    for (const Case& c : cases) {
        // The label joins command and parameters so a failing row can be told apart.
        const std::string label = QString(c.command + u' ' + c.params.join(u',')).toStdString();
        EXPECT_EQ(logmask::MaskParams(c.command, c.params), c.shown) << label;
        EXPECT_EQ(logmask::AnswerSecretOf(c.command, c.params), c.answer) << label;
    }
}

// MaskAnswer works on the answer text alone, with no packet around it.
TEST(SecretSettings, MaskedAnswerShowsErrorsAndEmptyValues)
{
    using logmask::AnswerSecret;
    const QChar LM{0x008A};
    struct Case {
        AnswerSecret kind;
        QString answer;
        QString shown;
    };
    // !NEUE_ID! is masked like any value, only the !FEHLER! error form stays readable; a Password
    // answer masks what follows the 0x008A marker and keeps the marker alone when nothing follows
    // it.
    const QList<Case> cases{
        {AnswerSecret::Value, u"host-1"_s, u"*****"_s},
        {AnswerSecret::Value, u"!NEUE_ID!"_s, u"*****"_s},
        {AnswerSecret::Value, u"!FEHLER!"_s + QChar(0x0003) + u"Keine Daten"_s,
         u"!FEHLER!"_s + QChar(0x0003) + u"Keine Daten"_s},
        {AnswerSecret::Value, QString(), QString()},
        {AnswerSecret::Password, u"anna"_s + LM + u"pw"_s, u"anna"_s + LM + u"*****"_s},
        {AnswerSecret::Password, QString(LM), QString(LM)},
        {AnswerSecret::None, u"host-1"_s, u"host-1"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logmask::MaskAnswer(c.kind, c.answer), c.shown) << c.answer.toStdString();
}

} // namespace

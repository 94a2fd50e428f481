/*
 * Checks how selection lists are read from wire text into ZQAuswahlDaten and their entries, and
 * then the helpers that work on the result: the query button's text for a chosen value, the local
 * word filter, keyed updates, and the reading of special options and search texts. Every list is
 * built from the separator characters in wire, so each test uses the same layout the parser reads.
 * Most tests are tables of cases, and SCOPED_TRACE names the row that fails.
 */
#include "ui/model/auswahldata.h"

#include "core/base/exceptions.h"
#include "protocol/base64.h"
#include "protocol/wire.h"
#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QChar E = wire::ListEntrySep; // U+009B
const QChar K = wire::ListKeySep;   // U+009C
// Separates an entry's text from its detail lines; two of them become one detail joined by a
// newline, as the "detail lines" row shows.
const QChar D{0x008B};
// Appears again between picture text and detail in the query button's text, and is dropped when it
// trails an entry.
const QChar LM = wire::LineSep;
using Art = ZQAuswahlEintrag::Art;

// Builds the compressed form the parser expands: the marker, then Base64 of the zlib data, where
// mid(4) drops the four-byte length that qCompress writes in front of the stream.
QString compressed(const QString& plain)
{
    return u"*ZQCOMP*"_s + ZQBase64_EncodeBytes(qCompress(wire::Encode(plain)).mid(4));
}

// For count 2 and the default prefix the result is "k0", K, "Eintrag 0", E, "k1", K, "Eintrag 1",
// E, so every entry has a key and ends with its separator.
QString entries(int count, const QString& prefix = u"k"_s)
{
    QString data;
    for (int i = 0; i < count; ++i)
        data += prefix + QString::number(i) + K + u"Eintrag "_s + QString::number(i) + E;
    return data;
}

// One row of the entry table: the raw entry, each field ZQAuswahl_ParseEintrag should read from
// it, and whether the entry can be chosen.
struct EntryCase {
    const char* name;
    QString entry;
    QString key;
    QString text;
    QString detail;
    QString bild;
    int badge;
    Art art;
    bool waehlbar;
};

TEST(AuswahlData, EachEntryReadsItsKeyTextDetailPrefixesAndMeaning)
{
    // Rows to note: with no key separator the whole entry is the key, while the text still loses
    // its picture prefix and detail; a badge above ten is read as 10 and an unreadable one as 0,
    // and both leave the text; a header mark anywhere in the text makes the mark the key; a
    // control character in the key leaves the entry unselectable.
    const EntryCase cases[] = {
        {"key and text", u"a"_s + K + u"Apfel"_s, u"a"_s, u"Apfel"_s, {}, {}, 0, Art::Eintrag, true},
        {"no key: the whole entry is the key", u"{B}Apfel"_s + D + u"rot"_s, u"{B}Apfel"_s + D + u"rot"_s, u"Apfel"_s,
         u"rot"_s, u"B"_s, 0, Art::Eintrag, true},
        {"detail lines",
         u"k"_s + K + u"Text"_s + D + u"Zeile 2"_s + D + u"Zeile 3"_s,
         u"k"_s,
         u"Text"_s,
         u"Zeile 2\nZeile 3"_s,
         {},
         0,
         Art::Eintrag,
         true},
        {"badge then picture",
         u"k"_s + K + u"{BADGE:3}{IP_X}Text"_s,
         u"k"_s,
         u"Text"_s,
         {},
         u"IP_X"_s,
         3,
         Art::Eintrag,
         true},
        {"picture then a badge beyond ten",
         u"k"_s + K + u"{IP_X}{BADGE:30}Text"_s,
         u"k"_s,
         u"Text"_s,
         {},
         u"IP_X"_s,
         10,
         Art::Eintrag,
         true},
        {"unreadable badge", u"k"_s + K + u"{BADGE:x}Text"_s, u"k"_s, u"Text"_s, {}, {}, 0, Art::Eintrag, true},
        {"unclosed brace stays text", u"k"_s + K + u"{Text"_s, u"k"_s, u"{Text"_s, {}, {}, 0, Art::Eintrag, true},
        {"header by key", u"*AC_HEADER*"_s + K + u"Obst"_s, u"*AC_HEADER*"_s, u"Obst"_s, {}, {}, 0, Art::Header, false},
        {"header mark first in the text",
         u"*AC_HEADER*Obst"_s,
         u"*AC_HEADER*"_s,
         u"Obst"_s,
         {},
         {},
         0,
         Art::Header,
         false},
        {"header mark later in the text",
         u"h"_s + K + u"Gemüse*AC_HEADER*"_s,
         u"*AC_HEADER*"_s,
         u"Gemüse"_s,
         {},
         {},
         0,
         Art::Header,
         false},
        {"nothing found",
         u"*AC_NO_RESULTS*"_s + K + u"Nichts gefunden"_s,
         u"*AC_NO_RESULTS*"_s,
         u"Nichts gefunden"_s,
         {},
         {},
         0,
         Art::NoResults,
         false},
        {"no value",
         u"*AC_NO_VALUE*"_s + K + u"(keine)"_s,
         u"*AC_NO_VALUE*"_s,
         u"(keine)"_s,
         {},
         {},
         0,
         Art::NoValue,
         true},
        {"trailing line breaks go",
         u"a"_s + K + u"Apfel\r\n"_s + LM,
         u"a"_s,
         u"Apfel"_s,
         {},
         {},
         0,
         Art::Eintrag,
         true},
        {"a key that would break the event",
         u"a"_s + QChar(1) + u"b"_s + K + u"Apfel"_s,
         u"a"_s + QChar(1) + u"b"_s,
         u"Apfel"_s,
         {},
         {},
         0,
         Art::Eintrag,
         false},
        {"an empty key", K + u"Apfel"_s, QString(), u"Apfel"_s, {}, {}, 0, Art::Eintrag, true},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZQAuswahlEintrag e = ZQAuswahl_ParseEintrag(c.entry);
        // raw must equal the input unchanged, whatever was taken out of text.
        EXPECT_EQ(e.raw, c.entry);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.detail, c.detail);
        EXPECT_EQ(e.bild, c.bild);
        EXPECT_EQ(e.badge, c.badge);
        EXPECT_EQ(e.art, c.art);
        EXPECT_EQ(e.Waehlbar(), c.waehlbar);
    }
}

TEST(AuswahlData, TheListSplitsAtItsLastCharacterAndKnowsKeysAndDetailsFromItsFirstTwelve)
{
    const ZQAuswahlDaten fruit = ZQAuswahl_Parse(u"a"_s + K + u"Apfel"_s + E + u"b"_s + K + u"Banane"_s + E);
    ASSERT_EQ(fruit.eintraege.size(), 2);
    EXPECT_TRUE(fruit.hasKey);
    EXPECT_FALSE(fruit.mehrspaltig);
    EXPECT_FALSE(fruit.mitBild);
    EXPECT_EQ(fruit.IndexOf(u"b"_s), 1);
    // Text() gives back the list exactly as it came in, separators included.
    EXPECT_EQ(fruit.Text(), u"a"_s + K + u"Apfel"_s + E + u"b"_s + K + u"Banane"_s + E);

    // Another separator works the same; a text without one at its end loses its last
    // character to it, as any field list.
    EXPECT_EQ(ZQAuswahl_Parse(u"x;y;"_s).eintraege.size(), 2);
    // "abc" has no separator at its end, so 'c' becomes the separator and the one entry reads
    // "ab".
    EXPECT_EQ(ZQAuswahl_Parse(u"abc"_s).eintraege.first().text, u"ab"_s);
    EXPECT_TRUE(ZQAuswahl_Parse(QString()).eintraege.isEmpty());

    // Twelve plain entries come first, so the key and detail of the thirteenth lie beyond the
    // twelve that set hasKey and mehrspaltig; that entry's detail is still read.
    QString late;
    for (int i = 0; i < 12; ++i)
        late += u"Eintrag "_s + QString::number(i) + E;
    late += u"k"_s + K + u"mit"_s + D + u"Zeile"_s + E;
    const ZQAuswahlDaten lateKeys = ZQAuswahl_Parse(late);
    EXPECT_FALSE(lateKeys.hasKey);
    EXPECT_FALSE(lateKeys.mehrspaltig);
    EXPECT_EQ(lateKeys.eintraege.last().detail, u"Zeile"_s);
    EXPECT_TRUE(ZQAuswahl_Parse(u"{P}a"_s + E).mitBild);
}

TEST(AuswahlData, AQueryHeaderBecomesTheCaptionAndTheRowForNoValue)
{
    // An empty key in the first entry marks a query header: its picture and text become queryBild
    // and queryText, and the entry stays in the list as the no-value row, so there are two entries
    // and not one.
    const ZQAuswahlDaten data = ZQAuswahl_Parse(K + u"{IP_32_LIST}Bitte wählen"_s + E + u"a"_s + K + u"Apfel"_s + E);
    EXPECT_TRUE(data.hatQueryHeader);
    EXPECT_EQ(data.queryBild, u"IP_32_LIST"_s);
    EXPECT_EQ(data.queryText, u"Bitte wählen"_s);
    ASSERT_EQ(data.eintraege.size(), 2);
    EXPECT_EQ(data.eintraege.first().key, AuswahlNoValueKey);
    EXPECT_EQ(data.eintraege.first().art, Art::NoValue);
    EXPECT_EQ(data.eintraege.first().text, u"Bitte wählen"_s);
    EXPECT_EQ(data.eintraege.first().bild, u"IP_32_LIST"_s);
    EXPECT_TRUE(data.eintraege.first().Waehlbar());
    // Only the first entry can be the header.
    EXPECT_FALSE(ZQAuswahl_Parse(u"a"_s + K + u"Apfel"_s + E + K + u"später"_s + E).hatQueryHeader);
}

TEST(AuswahlData, CompressedListsAreExpandedFirstAndTooLongListsFail)
{
    // 600 entries, compressed: the count on the wire is not the count after expansion.
    const QString plain = entries(600);
    const ZQAuswahlDaten data = ZQAuswahl_Parse(compressed(plain));
    // The loading status counts what the list holds, not what came on the wire.
    EXPECT_EQ(data.eintraege.size(), 600);
    EXPECT_GE(data.eintraege.size(), ZQAuswahl_LadestatusAb);
    EXPECT_EQ(data.eintraege.at(599).text, u"Eintrag 599"_s);
    // A marker followed by data that does not expand throws EZQException and does not give an
    // empty list.
    EXPECT_THROW(ZQAuswahl_Parse(u"*ZQCOMP*!!!"_s), EZQException);

    EXPECT_EQ(ZQAuswahl_Parse(entries(10000)).eintraege.size(), 10000);
    // ZQAuswahl_MaxEintraege + 1 separators plus a closing one give one empty entry more than the
    // maximum, which throws; the 10000 entries above stay within it.
    EXPECT_THROW(ZQAuswahl_Parse(QString(ZQAuswahl_MaxEintraege + 1, E) + E), EZQException);
}

TEST(AuswahlData, TheQueryButtonReadsTheChosenEntryOrSaysWhatIsMissing)
{
    const ZQAuswahlDaten keyed =
        ZQAuswahl_Parse(u"a"_s + K + u"Apfel"_s + E + u"b"_s + K + u"{P}Banane"_s + D + u"gelb"_s + E);
    const ZQAuswahlDaten plain = ZQAuswahl_Parse(u"Apfel"_s + E + u"Banane"_s + E);
    // The first entry has an empty key, so this list has a query header whose text "Bitte wählen"
    // becomes the caption.
    const ZQAuswahlDaten header = ZQAuswahl_Parse(K + u"Bitte wählen"_s + E + u"a"_s + K + u"Apfel"_s + E);
    struct Case {
        const char* name;
        const ZQAuswahlDaten& data;
        QString value;
        QString shown;
    };
    // A value that matches no entry is named in the shown text; with no value the default picture
    // and caption passed in are used, unless a query header gives the caption.
    const Case cases[] = {
        {"entry with a key", keyed, u"a"_s, u"Apfel"_s},
        {"picture and detail stay for the button", keyed, u"b"_s, u"{P}Banane"_s + LM + u"gelb"_s},
        {"without keys the value itself", plain, u"Banane"_s, u"Banane"_s},
        {"unknown value", keyed, u"x"_s, u"Unbekannter Eintrag 'x'"_s},
        {"no value", keyed, QString(), u"{IP_32_LIST}Auswahl"_s},
        {"no value under a query header", header, QString(), u"{IP_32_LIST}Bitte wählen"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZQAuswahl_AnzeigeText(c.data, c.value, u"IP_32_LIST"_s, u"Auswahl"_s), c.shown);
    }
}

TEST(AuswahlData, TheLocalSearchKeepsRowsHoldingEveryWord)
{
    // Four rows: three plain texts and one keyed entry whose detail holds "mit Apfel".
    const ZQAuswahlDaten data = ZQAuswahl_Parse(u"Banana apple pie"_s + E + u"Apple"_s + E + u"Banana"_s + E + u"k"_s +
                                                K + u"Kuchen"_s + D + u"mit Apfel"_s + E);
    struct Case {
        const char* name;
        QString search;
        QList<bool> shown;
    };
    // The flags follow the four rows in order; each word of the search must occur in the text or
    // detail, case and blanks aside, so "ban app" keeps only "Banana apple pie".
    const Case cases[] = {
        {"every word must occur", u"ban app"_s, {true, false, false, false}},
        {"case does not matter", u"APPLE"_s, {true, true, false, false}},
        {"blanks around and between", u"  banana   "_s, {true, false, true, false}},
        {"the detail counts", u"apfel"_s, {false, false, false, true}},
        {"empty shows all", QString(), {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZQAuswahlFilter filter;
        filter.SetText(c.search);
        // A search of blanks only leaves the filter inactive.
        EXPECT_EQ(filter.Aktiv(), !c.search.trimmed().isEmpty());
        for (qsizetype i = 0; i < data.eintraege.size(); ++i)
            EXPECT_EQ(filter.Passt(data.eintraege.at(i)), c.shown.at(i)) << i;
    }
}

TEST(AuswahlData, AnUpdateReplacesEntriesByKeyAndAppendsNewOnes)
{
    ZQAuswahlDaten data = ZQAuswahl_Parse(u"a"_s + K + u"Apfel"_s + E + u"b"_s + K + u"Banane"_s + E);
    // The update holds b twice: the later Brombeere wins over Birne, index 1 is reported once, and
    // c is appended at index 2.
    const QList<qsizetype> changed = ZQAuswahl_Update(data, u"b"_s + K + u"{P}Birne"_s + E + u"c"_s + K + u"Cidre"_s +
                                                                E + u"b"_s + K + u"Brombeere"_s + E);
    EXPECT_EQ(changed, (QList<qsizetype>{1, 2}));
    ASSERT_EQ(data.eintraege.size(), 3);
    EXPECT_EQ(data.eintraege.at(0).text, u"Apfel"_s);
    EXPECT_EQ(data.eintraege.at(1).text, u"Brombeere"_s);
    EXPECT_EQ(data.eintraege.at(2).key, u"c"_s);
    // mitBild is true although the b entry that remains has no picture, so the flag does not
    // follow only the entries that are left.
    EXPECT_TRUE(data.mitBild);
    // An empty update changes nothing and reports no indices.
    EXPECT_TRUE(ZQAuswahl_Update(data, QString()).isEmpty());
}

TEST(AuswahlData, SpecialOptionsAndSearchTextsAreReadSafely)
{
    // Options are NAME=value pairs separated by semicolons.
    const ZQAuswahlSpezial both = ZQAuswahl_Spezial(u"CANCEL_TEXT=Zurück;SNAP_CTRL=W1_kunde"_s);
    EXPECT_EQ(both.cancelText, u"Zurück"_s);
    EXPECT_EQ(both.snapCtrl, u"W1_kunde"_s);
    const ZQAuswahlSpezial none = ZQAuswahl_Spezial(QString());
    EXPECT_TRUE(none.cancelText.isEmpty());
    EXPECT_TRUE(none.snapCtrl.isEmpty());
    // \x01, NUL and \x05 are removed, while \x06 stays.
    EXPECT_EQ(ZQAuswahl_SuchText(u"a\x01"_s + QChar(0) + u"b\x05\x06"_s), u"ab\x06"_s);
}

} // namespace

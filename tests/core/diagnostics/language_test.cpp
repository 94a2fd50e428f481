/*
 * Tests the language tables. ZQSprache_Laden picks a table, a released language file in the
 * Resources folder or else the built-in resource table, falling back to the system language and
 * then German. ZQSprache_Wert and ZQSprache_GetText look up keys and fill in %1 to %9; a missing
 * key gives a placeholder and is appended to the language file. ZQDebug_FehlerText turns <Error:…>
 * and <Wert:…> markers into translated sentences. The fixtures clear the loaded table, the
 * Resources folder and the system language override before and after each test, since every test
 * shares them. LanguageFileTest points the Resources folder at a temporary directory.
 */
#include "core/diagnostics/language.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/knownfolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Failure messages show texts readably, line breaks included.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Q_INIT_RESOURCE and Q_CLEANUP_RESOURCE must be used outside any namespace. The name is
// the one the resources library registers the built-in tables under.
static void unregisterBuiltInTables()
{
    // Unregisters the compiled-in resource data, so the ":/lang/" files do not exist until
    // registerBuiltInTables runs.
    Q_CLEANUP_RESOURCE(pelmora_lang);
}

static void registerBuiltInTables()
{
    Q_INIT_RESOURCE(pelmora_lang);
}

namespace {

// A character that loaded texts turn into CR LF like '|', and that ZQDebug_FehlerText appends
// after each sentence.
const QString Marker = QString(QChar(0x008A));

std::string traceText(const QString& text)
{
    // SCOPED_TRACE cannot stream a QString, so the text goes in as UTF-8.
    return text.toStdString();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which callers assert against.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray builtInTable(const QString& language)
{
    // For example, "de" reads ":/lang/zqsprache_de.lang".
    return readBytes(u":/lang/zqsprache_"_s + language + u".lang"_s);
}

// Lines of a file that must end every line with CR LF; a bare LF fails the caller's check.
QStringList crlfLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s);
    // Drops the empty piece after the final CR LF, so "a\r\nb\r\n" gives two lines, not three.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray joinCrlf(const QStringList& lines)
{
    // Ends the last line with CR LF too, as crlfLines expects.
    return (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString keyLine(const QString& key, const QString& text)
{
    // Pads the key with blanks to 15 characters, puts '=' at index 15 and appends the text; "OK"
    // gives "OK", 13 blanks, then "=Okay".
    return key.leftJustified(15, u' ') + u'=' + text;
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // Releasing also ends the state in which a failed fallback makes later loads do nothing.
        ZQSprache_Freigeben();
        knownfolders::setResourcesFolder({});
        ZQSprache_SetSystemSpracheOverride({});
    }
};

// A Resources folder in a temporary directory, for the language file behaviour.
class LanguageFileTest : public LanguageTest {
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        // An ASSERT in SetUp stops the test before it could write outside the temporary directory.
        ASSERT_TRUE(FDir.isValid());
        knownfolders::setResourcesFolder(FDir.path() + u'/');
    }

    QString languageFile(const QString& language) const
    {
        return FDir.filePath(u"zqsprache_"_s + language + u".lang"_s);
    }

    // nullopt leaves the "*STAND=" line out; any other value writes it first, followed by the
    // given lines.
    void writeGermanFile(const std::optional<QString>& stamp, const QStringList& lines) const
    {
        QStringList all;
        if (stamp)
            all.append(u"*STAND="_s + *stamp);
        all.append(lines);
        ASSERT_TRUE(writeBytes(languageFile(u"de"_s), joinCrlf(all)));
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir FDir;
};

TEST(LanguageTablesTest, BothTablesHoldTheSameKeysInTheSameOrder)
{
    struct Table {
        QString language;
        QString stamp;
    };
    const Table tables[] = {
        {u"de"_s, u"*STAND=DE20180719_091100_000"_s},
        {u"en"_s, u"*STAND=EN20180619_140800_000"_s},
    };
    std::vector<QStringList> keyLists;
    for (const Table& table : tables) {
        SCOPED_TRACE(table.language.toStdString());
        const QByteArray bytes = builtInTable(table.language);
        ASSERT_FALSE(bytes.isEmpty());
        // No UTF-8 byte-order mark at the start.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Equal counts of CR LF, LF and CR mean no line ends with a bare LF or CR.
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "every line ends with CR LF";
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\r'));

        const QStringList lines = crlfLines(bytes);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), table.stamp);
        QStringList keys;
        for (const QString& line : lines.sliced(1)) {
            ASSERT_GE(line.size(), 16) << line.toStdString();
            EXPECT_EQ(line.at(15), u'=') << line.toStdString();
            const QString key = line.first(15).trimmed();
            // Trimming and padding again must give back the field, so the key starts at column 0.
            EXPECT_EQ(key.leftJustified(15, u' '), line.first(15)) << line.toStdString();
            EXPECT_EQ(key, key.toUpper());
            // Equal to its upper case but not its lower case: all letters upper case, and at least
            // one letter.
            EXPECT_NE(key, key.toLower());
            keys.append(key);
        }
        EXPECT_EQ(keys.size(), 79);
        EXPECT_EQ(keys.first(), u"STARTING"_s);
        EXPECT_EQ(keys.last(), u"SCROLLUP"_s);
        keys.removeDuplicates();
        EXPECT_EQ(keys.size(), 79) << "no key occurs twice";
        keyLists.push_back(keys);
    }
    // List equality also compares the order, not just the set of keys.
    EXPECT_EQ(keyLists.at(0), keyLists.at(1));
}

// Every text of both tables comes back exactly as stored, trailing blanks included, with
// its "|" turned into CR LF.
TEST_F(LanguageTest, EveryBuiltInTextIsFoundAsStored)
{
    struct Case {
        QString language;
        int multiLineTexts;
    };
    // German E_TCODE has a line break, the English one has none.
    const Case cases[] = {{u"de"_s, 6}, {u"en"_s, 5}};
    for (const auto& [language, multiLineTexts] : cases) {
        SCOPED_TRACE(language.toStdString());
        ZQSprache_Laden(language);
        ASSERT_EQ(ZQSprache_AktuelleSprache(), language);
        int multiLine = 0;
        for (const QString& line : crlfLines(builtInTable(language)).sliced(1)) {
            const QString key = line.first(15).trimmed();
            // The text starts after '=' at index 16; trailing blanks stay part of it.
            QString expected = line.sliced(16);
            if (expected.contains(u'|'))
                ++multiLine;
            expected.replace(u'|', u"\r\n"_s);
            // false asks for the key as a text, so a missing key would give a placeholder, not the
            // key itself.
            EXPECT_EQ(ZQSprache_Wert(key, false), expected) << key.toStdString();
        }
        EXPECT_EQ(multiLine, multiLineTexts);
    }
}

// A sample of texts written down independently of the tables, oddities included, so a
// wrong table cannot confirm itself.
TEST_F(LanguageTest, SampleTextsAreExactlyAsPublished)
{
    struct Case {
        QString language;
        QString key;
        QString text;
    };
    const Case cases[] = {
        {u"de"_s, u"STARTING"_s, u"Starte %1..."_s},
        {u"en"_s, u"STARTING"_s, u"%1 will be started ..."_s},
        {u"de"_s, u"LOADING"_s, u"%1 wird geladen..."_s},
        {u"de"_s, u"FILECTRL"_s, u"Datei-Steuerung"_s},
        {u"de"_s, u"E_NOT_EXIST"_s, u"Angabe von '%1' existiert nicht. "_s},
        {u"en"_s, u"E_NO_PERM"_s, u"Missing rights for  '%1'."_s},
        {u"de"_s, u"SEARCH_PLS"_s, u"Suchbgegriff eingeben"_s},
        {u"en"_s, u"GETVERSION"_s, u"Determing version"_s},
        {u"de"_s, u"ERROR_SYSTEM"_s, u"Systemfehler"_s},
        {u"en"_s, u"E_TCODE"_s, u"technical error message: %1"_s},
        {u"de"_s, u"E_TCODE"_s, u"Technische Fehlermeldung:\r\n%1"_s},
        {u"en"_s, u"TRY_RECONNECT"_s,
         u"Reconnecting failed.\r\nThe reason could be an unstable internet connection.\r\nDo you want to try a "
         u"reconnect again?\r\n\r\n-technical error message-\r\n%1"_s},
        {u"de"_s, u"SCROLLUP"_s, u"Nach oben"_s},
    };
    for (const Case& c : cases) {
        ZQSprache_Laden(c.language);
        EXPECT_EQ(ZQSprache_Wert(c.key, false), c.text) << c.language.toStdString() << " " << c.key.toStdString();
    }
}

TEST_F(LanguageTest, GetTextFillsInParameters)
{
    struct Case {
        QString language;
        QString key;
        QStringList parameters;
        QString expected;
    };
    const Case cases[] = {
        {u"de"_s, u"STARTING"_s, {u"App"_s}, u"Starte App..."_s},
        // A parameter that is a key is translated.
        {u"de"_s, u"LOADING"_s, {u"FILECTRL"_s}, u"Datei-Steuerung wird geladen..."_s},
        {u"en"_s, u"LOADING"_s, {u"FILECTRL"_s}, u"Loading File-Controller ..."_s},
        {u"de"_s, u"E_WERT"_s, {u"DATEI"_s, u"/tmp/a b.txt"_s}, u"Wert von 'Datei': /tmp/a b.txt"_s},
        // A parameter that looks like a key but is none stays, without surrounding blanks.
        {u"de"_s, u"STARTING"_s, {u" APP "_s}, u"Starte APP..."_s},
        // Trailing blanks and double blanks of the tables are part of the texts.
        {u"de"_s, u"E_NOT_EXIST"_s, {u"PFAD"_s}, u"Angabe von 'Ordner' existiert nicht. "_s},
        {u"en"_s, u"E_NO_PERM"_s, {u"DATEI"_s}, u"Missing rights for  'File'."_s},
        // Only "%i" of a given parameter is replaced; a missing one leaves it empty.
        {u"de"_s, u"E_WERT"_s, {u"DATEI"_s}, u"Wert von 'Datei': "_s},
        {u"de"_s, u"OK"_s, {}, u"Ok"_s},
        {u"de"_s, u"YES"_s, {}, u"Ja"_s},
        {u"en"_s, u"YES"_s, {}, u"Yes"_s},
        // Not a key: mixed case, no letter, 16 characters or more.
        {u"de"_s, u"Yes"_s, {}, u"Yes"_s},
        {u"de"_s, u"Ja|Nein"_s, {}, u"Ja|Nein"_s},
        {u"de"_s, u"1234"_s, {}, u"1234"_s},
        {u"de"_s, u"ABCDEFGHIJKLMNOP"_s, {}, u"ABCDEFGHIJKLMNOP"_s},
        {u"de"_s, u"STARTING_STARTING"_s, {u"App"_s}, u"STARTING_STARTING"_s},
        {u"de"_s, QString(), {u"App"_s}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceText(c.language + u' ' + c.key));
        ZQSprache_Laden(c.language);
        // GetText takes nine parameters; the list is padded with empty strings, so one parameter
        // gets eight empty ones.
        const QStringList p = c.parameters + QStringList(9 - c.parameters.size(), QString());
        EXPECT_EQ(ZQSprache_GetText(c.key, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]), c.expected);
    }
}

TEST_F(LanguageTest, MultiLineTextsComeBackWithCrLf)
{
    ZQSprache_Laden(u"de"_s);
    // Each '|' of the table text becomes CR LF, and %1 and %2 land after those breaks.
    EXPECT_EQ(ZQSprache_GetText(u"ERROR_MSG_CRIT"_s, u"Anmelden"_s, u"Zeitüberschreitung"_s),
              u"Hinweis: Die App sollte zwingend neugestartet werden.\r\n\r\n"
              u"Wenn der Systemfehler nach mehreren Versuchen bestehen bleiben, dann melden Sie "
              u"folgende Meldung an Ihre Personalabteilung:\r\n"
              u"Aufruf: Anmelden\r\ntechnische Fehlermeldung:\r\nZeitüberschreitung"_s);
    ZQSprache_Laden(u"en"_s);
    EXPECT_EQ(ZQSprache_GetText(u"TRY_RECONNECT"_s, u"timeout"_s),
              u"Reconnecting failed.\r\nThe reason could be an unstable internet connection.\r\n"
              u"Do you want to try a reconnect again?\r\n\r\n"
              u"-technical error message-\r\ntimeout"_s);
}

TEST_F(LanguageTest, MissingKeyGivesPlaceholder)
{
    struct Case {
        QString language;
        QString key;
        QStringList parameters;
        QString expected;
    };
    // The placeholder is "[language*KEY*" plus each parameter and '*', then ']'. Parameters that
    // are keys are translated, and blanks are removed from the key, so "KEIN SCHLUESSEL" shows as
    // "KEINSCHLUESSEL".
    const Case cases[] = {
        {u"de"_s, u"FEHLT"_s, {u"App"_s}, u"[de*FEHLT*App*]"_s},
        {u"en"_s, u"FEHLT"_s, {u"App"_s}, u"[en*FEHLT*App*]"_s},
        {u"de"_s, u"FEHLT"_s, {}, u"[de*FEHLT*]"_s},
        // Empty parameters in the middle keep their places; only the run at the end goes.
        {u"de"_s, u"FEHLT"_s, {u"A"_s, QString(), u"C"_s}, u"[de*FEHLT*A**C*]"_s},
        {u"de"_s, u"FEHLT"_s, {u"FILECTRL"_s}, u"[de*FEHLT*Datei-Steuerung*]"_s},
        {u"de"_s, u"KEIN SCHLUESSEL"_s, {}, u"[de*KEINSCHLUESSEL*]"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceText(c.language + u' ' + c.key));
        ZQSprache_Laden(c.language);
        const QStringList p = c.parameters + QStringList(9 - c.parameters.size(), QString());
        EXPECT_EQ(ZQSprache_GetText(c.key, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]), c.expected);
    }

    ZQSprache_Laden(u"de"_s);
    // With no parameters the placeholder lists %1 to %9 in their places.
    EXPECT_EQ(ZQSprache_Wert(u"NOCH_EINER"_s, false), u"[de*NOCH_EINER*%1*%2*%3*%4*%5*%6*%7*%8*%9*]"_s);
    // As a parameter a missing key is just text.
    EXPECT_EQ(ZQSprache_Wert(u"AUCH_FEHLEND"_s, true), u"AUCH_FEHLEND"_s);
}

TEST_F(LanguageTest, WithoutTableKeysGiveBarePlaceholder)
{
    EXPECT_EQ(ZQSprache_AktuelleSprache(), QString());
    // With no table the language part is empty and there is no '*' before ']', unlike "%9*]" with
    // a loaded table.
    EXPECT_EQ(ZQSprache_Wert(u"OK"_s, false), u"[*OK*%1*%2*%3*%4*%5*%6*%7*%8*%9]"_s);
    EXPECT_EQ(ZQSprache_Wert(u"OK"_s, true), u"OK"_s);
    // The eight empty parameters before "Z" keep their separators, since only empties at the end
    // are dropped.
    EXPECT_EQ(ZQSprache_GetText(u"OK"_s, {}, {}, {}, {}, {}, {}, {}, {}, u"Z"_s), u"[*OK*********Z]"_s);

    // Releasing forgets a loaded table the same way.
    ZQSprache_Laden(u"de"_s);
    ASSERT_EQ(ZQSprache_GetText(u"OK"_s), u"Ok"_s);
    ZQSprache_Freigeben();
    EXPECT_EQ(ZQSprache_AktuelleSprache(), QString());
    EXPECT_EQ(ZQSprache_Wert(u"OK"_s, false), u"[*OK*%1*%2*%3*%4*%5*%6*%7*%8*%9]"_s);
}

TEST_F(LanguageTest, LoadFallsBackToSystemLanguageThenGerman)
{
    struct Case {
        QString system;
        QString requested;
        QString loaded;
        QString yes;
    };
    // A code without a table falls back to the system language if that has one, else to German.
    // "--", empty or blank requests load German even when the system is "en", and "EN" is lowered
    // to "en".
    const Case cases[] = {
        {u"en"_s, u"fr"_s, u"en"_s, u"Yes"_s}, {u"fr"_s, u"fr"_s, u"de"_s, u"Ja"_s},
        {u"--"_s, u"fr"_s, u"de"_s, u"Ja"_s},  {u"de"_s, u"en"_s, u"en"_s, u"Yes"_s},
        {u"en"_s, u"--"_s, u"de"_s, u"Ja"_s},  {u"en"_s, QString(), u"de"_s, u"Ja"_s},
        {u"en"_s, u"  "_s, u"de"_s, u"Ja"_s},  {u"de"_s, u"EN"_s, u"en"_s, u"Yes"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceText(u"system "_s + c.system + u", requested '"_s + c.requested + u'\''));
        // Released before each case so the previous case's table cannot stay loaded.
        ZQSprache_Freigeben();
        ZQSprache_SetSystemSpracheOverride(c.system);
        ZQSprache_Laden(c.requested);
        EXPECT_EQ(ZQSprache_AktuelleSprache(), c.loaded);
        EXPECT_EQ(ZQSprache_GetText(u"YES"_s), c.yes);
    }
}

TEST_F(LanguageTest, SystemLanguageIsALowerCaseCode)
{
    ZQSprache_SetSystemSpracheOverride(u"FR"_s);
    // The override is reported lower case; without one, the real system language must be a 2 or 3
    // letter lower-case code or "--".
    EXPECT_EQ(ZQSprache_SystemSprache(), u"fr"_s);
    ZQSprache_SetSystemSpracheOverride({});
    static const QRegularExpression code(u"^([a-z]{2,3}|--)$"_s);
    EXPECT_TRUE(code.match(ZQSprache_SystemSprache()).hasMatch()) << ZQSprache_SystemSprache().toStdString();
}

TEST_F(LanguageTest, FailedFallbackKeepsTableAndStopsLaterLoads)
{
    ZQSprache_Laden(u"en"_s);
    ZQSprache_SetSystemSpracheOverride(u"en"_s);
    // The destructor registers the tables again even when an ASSERT in the block returns early, so
    // later tests still find them.
    struct Reregister {
        ~Reregister() { registerBuiltInTables(); }
    };
    {
        unregisterBuiltInTables();
        Reregister reregister;
        ASSERT_FALSE(QFile::exists(u":/lang/zqsprache_de.lang"_s));
        try {
            // "de", the system language "en" and German all lack a table here, so the load throws
            // and the English table stays in use.
            ZQSprache_Laden(u"de"_s);
            ADD_FAILURE() << "loading without any table must fail";
        } catch (const EZQException& e) {
            EXPECT_EQ(e.message(), u"Fallback beim Laden der Sprachdateien ist fehlgeschlagen!"_s);
        }
        EXPECT_EQ(ZQSprache_AktuelleSprache(), u"en"_s);
        EXPECT_EQ(ZQSprache_GetText(u"YES"_s), u"Yes"_s);
    }
    ASSERT_TRUE(QFile::exists(u":/lang/zqsprache_de.lang"_s));

    // After a failed fallback, loads neither throw nor change the table until ZQSprache_Freigeben.
    EXPECT_NO_THROW(ZQSprache_Laden(u"de"_s));
    EXPECT_EQ(ZQSprache_AktuelleSprache(), u"en"_s) << "after a failed fallback loads do nothing";

    ZQSprache_Freigeben();
    ZQSprache_Laden(u"de"_s);
    EXPECT_EQ(ZQSprache_AktuelleSprache(), u"de"_s);
}

TEST_F(LanguageTest, ErrorAndValueMarkersBecomeSentences)
{
    struct Case {
        QString language;
        QString text;
        QString expected;
    };
    // Each marker becomes its sentence followed by Marker, and text outside markers stays. An
    // unknown error name gives the placeholder for E_UNBEKANNT with its parameter in upper case,
    // while a TCode parameter is kept as sent. Lower-case "<error:" and markers without '>' are
    // left as they are.
    const Case cases[] = {
        {u"de"_s, u"<Error:no_success#delete><Wert:datei#/tmp/Bild 1.png>"_s,
         u"Vorgang 'Löschen' ist fehlgeschlagen."_s + Marker + u"Wert von 'Datei': /tmp/Bild 1.png"_s + Marker},
        {u"en"_s, u"<Error:no_success#delete><Wert:datei#/tmp/Bild 1.png>"_s,
         u"Process 'Erasing' failed."_s + Marker + u"Value of 'File': /tmp/Bild 1.png"_s + Marker},
        {u"de"_s, u"<Error:No_Permission#datei>"_s, u"Fehlende Berechtigungen für 'Datei'."_s + Marker},
        {u"de"_s, u"<Error:nicht_vorhanden#pfad>"_s, u"Angabe von 'Ordner' existiert nicht. "_s + Marker},
        {u"de"_s, u"<Error:ANGABE_UNGUELTIG#Targetfile>"_s,
         u"Angabe von 'Zieldatei' ist ungültig oder führt zu einem Fehler"_s + Marker},
        // A technical message is shown as sent, not translated as a key.
        {u"de"_s, u"<Error:TCode#Datei bereits vorhanden!>"_s,
         u"Technische Fehlermeldung:\r\nDatei bereits vorhanden!"_s + Marker},
        {u"de"_s, u"<Error:tcode#datei>"_s, u"Technische Fehlermeldung:\r\ndatei"_s + Marker},
        {u"de"_s, u"<Error:samevalue>"_s, u"Identische Angaben sind ungültig."_s + Marker},
        {u"de"_s, u"Fehler: <Error:tcode#x> und <Error:tcode#x>, Ende"_s,
         u"Fehler: Technische Fehlermeldung:\r\nx"_s + Marker + u" und Technische Fehlermeldung:\r\nx"_s + Marker +
             u", Ende"_s},
        {u"de"_s, u"<Wert:pfad#/home><Wert:datei#a.txt>"_s,
         u"Wert von 'Ordner': /home"_s + Marker + u"Wert von 'Datei': a.txt"_s + Marker},
        {u"de"_s, u"<Error:unbekannt#x>"_s, u"[de*E_UNBEKANNT*X*]"_s + Marker},
        // Without a closing bracket there is no marker.
        {u"de"_s, u"<Error:tcode#x"_s, u"<Error:tcode#x"_s},
        {u"de"_s, u"a > b <Wert:datei"_s, u"a > b <Wert:datei"_s},
        {u"de"_s, u"<error:tcode#x>"_s, u"<error:tcode#x>"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceText(c.language + u' ' + c.text));
        ZQSprache_Laden(c.language);
        EXPECT_EQ(ZQDebug_FehlerText(c.text), c.expected);
    }
}

// Lookups on tasks go on while the main thread reloads and missing keys are added. Each
// lookup sees one whole table; the parameters of one text are separate lookups and may
// come from the table before a reload and the one after it.
TEST_F(LanguageTest, LookupsDuringReloadsSeeOneTableOrTheOther)
{
    ZQSprache_Laden(u"de"_s);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([t, &stop, &wrong] {
            const QString missing = u"FEHLT_"_s + QString::number(t);
            while (!stop) {
                // "App" is no key, so only the German or English whole-table result counts as
                // right.
                const QString loading = ZQSprache_GetText(u"LOADING"_s, u"App"_s);
                if (loading != u"App wird geladen..."_s && loading != u"Loading App ..."_s)
                    ++wrong;
                // Each reader uses its own missing key, so the expected placeholder differs only
                // in language.
                const QString placeholder = ZQSprache_GetText(missing);
                if (placeholder != u"[de*"_s + missing + u"*]"_s && placeholder != u"[en*"_s + missing + u"*]"_s)
                    ++wrong;
            }
        });
    }
    // 300 loads alternate between "en" and "de", ending on "de".
    for (int i = 0; i < 300; ++i)
        ZQSprache_Laden(i % 2 == 0 ? u"en"_s : u"de"_s);
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(LanguageFileTest, MissingKeyIsWrittenToTheLanguageFile)
{
    ZQSprache_Laden(u"de"_s);
    // Missing parameters are never written.
    EXPECT_EQ(ZQSprache_GetText(u"STARTING"_s, u"UNBEKANNT"_s), u"Starte UNBEKANNT..."_s);
    EXPECT_FALSE(QFile::exists(languageFile(u"de"_s)));

    EXPECT_EQ(ZQSprache_GetText(u"NEU_TEXT"_s, u"App"_s), u"[de*NEU_TEXT*App*]"_s);
    const QByteArray written = readBytes(languageFile(u"de"_s));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(written.count("\r\n"), written.count('\n'));

    QStringList expected = crlfLines(builtInTable(u"de"_s));
    // The file starts as a copy of the built-in table; the stamp gets "*NEED_UPDATE*" and the key
    // line holds the %1 to %9 placeholder, not the given parameters.
    expected.first() = u"*STAND=DE20180719_091100_000*NEED_UPDATE*"_s;
    expected.append(keyLine(u"NEU_TEXT"_s, u"[de*NEU_TEXT*%1*%2*%3*%4*%5*%6*%7*%8*%9*]"_s));
    EXPECT_EQ(crlfLines(written), expected);

    // A second missing key is appended; the stamp is marked only once.
    ZQSprache_GetText(u"NOCH_EINER"_s);
    expected.append(keyLine(u"NOCH_EINER"_s, u"[de*NOCH_EINER*%1*%2*%3*%4*%5*%6*%7*%8*%9*]"_s));
    EXPECT_EQ(crlfLines(readBytes(languageFile(u"de"_s))), expected);

    // The file is still released, so the next load takes it, with the added keys.
    ZQSprache_Freigeben();
    ZQSprache_Laden(u"de"_s);
    EXPECT_EQ(ZQSprache_Wert(u"NEU_TEXT"_s, false), u"[de*NEU_TEXT*%1*%2*%3*%4*%5*%6*%7*%8*%9*]"_s);
    // Loading the file again leaves it unchanged.
    EXPECT_EQ(crlfLines(readBytes(languageFile(u"de"_s))), expected);
}

TEST_F(LanguageFileTest, StampOfAnUpdatedFile)
{
    struct Case {
        std::optional<QString> stamp;
        QString updated;
    };
    const Case cases[] = {
        {u"DE20180719_091100_000"_s, u"DE20180719_091100_000*NEED_UPDATE*"_s},
        {u"DE20180719_091100_000*NEED_UPDATE*"_s, u"DE20180719_091100_000*NEED_UPDATE*"_s},
        // A stamp of another language, or of none, no longer marks a released German file.
        {u"EN20180619_140800_000"_s, u"*NEW_ID**NEED_UPDATE*"_s},
        {u"de20180719_091100_000"_s, u"*NEW_ID**NEED_UPDATE*"_s},
        {QString(), u"*NEW_ID**NEED_UPDATE*"_s},
        {std::nullopt, u"*NEW_ID**NEED_UPDATE*"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp.value_or(u"(none)"_s).toStdString());
        ZQSprache_Freigeben();
        writeGermanFile(c.stamp, {keyLine(u"OK"_s, u"Okay"_s)});
        ZQSprache_Laden(u"de"_s);
        // Each of these stamps counts as released on the first load, unlike stamps marked
        // "*NEW_ID*" or "*UNKNOWN_ID*".
        ASSERT_EQ(ZQSprache_GetText(u"OK"_s), u"Okay"_s) << "the released file is used";

        ZQSprache_GetText(u"FEHLT"_s);
        EXPECT_EQ(crlfLines(readBytes(languageFile(u"de"_s))),
                  QStringList({u"*STAND="_s + c.updated, keyLine(u"OK"_s, u"Okay"_s),
                               keyLine(u"FEHLT"_s, u"[de*FEHLT*%1*%2*%3*%4*%5*%6*%7*%8*%9*]"_s)}));

        ZQSprache_Freigeben();
        ZQSprache_Laden(u"de"_s);
        // A stamp rewritten to "*NEW_ID*…" stops the file from being used on the next load, so the
        // built-in "Ok" returns.
        const bool released = !c.updated.contains(u"*NEW_ID*"_s);
        EXPECT_EQ(ZQSprache_GetText(u"OK"_s), released ? u"Okay"_s : u"Ok"_s);
    }
}

TEST_F(LanguageFileTest, OnlyReleasedFilesOverrideTheBuiltInTable)
{
    struct Case {
        QString stamp;
        bool used;
    };
    const Case cases[] = {
        {u"DE20190301_120000_000"_s, true},  {u"DE20180719_091100_000*NEED_UPDATE*"_s, true}, {u"*NEW_ID*"_s, false},
        {u"*NEW_ID**NEED_UPDATE*"_s, false}, {u"DE20180719_091100_000*UNKNOWN_ID*"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp.toStdString());
        ZQSprache_Freigeben();
        writeGermanFile(c.stamp, {keyLine(u"OK"_s, u"Okay"_s)});
        ZQSprache_Laden(u"de"_s);
        // An unused file still leaves German loaded, from the built-in table.
        EXPECT_EQ(ZQSprache_AktuelleSprache(), u"de"_s);
        EXPECT_EQ(ZQSprache_GetText(u"OK"_s), c.used ? u"Okay"_s : u"Ok"_s);
    }
}

TEST_F(LanguageFileTest, FileIsReadAsWritten)
{
    // Byte-order mark, LF line ends, a lower-case name, trailing blanks, both line break
    // characters and a key that occurs twice.
    const QString text = u"*STAND=DE20190301_120000_000\nok             =Okay  \n"_s +
                         keyLine(u"MEHRZEILIG"_s, u"eins|zwei"_s + Marker + u"drei"_s) + u"\n"_s +
                         keyLine(u"YES"_s, u"Jawohl"_s) + u"\n"_s + keyLine(u"YES"_s, u"Jein"_s) + u"\n"_s;
    ASSERT_TRUE(writeBytes(languageFile(u"de"_s), "\xEF\xBB\xBF" + text.toUtf8()));
    ZQSprache_Laden(u"de"_s);
    // The lower-case name in the file is found under the upper-case key with its trailing blanks,
    // while "Ok" is mixed case, so no key, and comes back unchanged.
    EXPECT_EQ(ZQSprache_GetText(u"OK"_s), u"Okay  "_s);
    EXPECT_EQ(ZQSprache_GetText(u"Ok"_s), u"Ok"_s);
    // Both '|' and Marker become CR LF.
    EXPECT_EQ(ZQSprache_GetText(u"MEHRZEILIG"_s), u"eins\r\nzwei\r\ndrei"_s);
    EXPECT_EQ(ZQSprache_GetText(u"YES"_s), u"Jawohl"_s) << "the first of two equal keys counts";
}

TEST_F(LanguageFileTest, LanguageFileAddsALanguage)
{
    ASSERT_TRUE(
        writeBytes(languageFile(u"fr"_s), joinCrlf({u"*STAND=FR20200101_000000_000"_s, keyLine(u"YES"_s, u"Oui"_s)})));
    ZQSprache_SetSystemSpracheOverride(u"en"_s);
    // The system language "en" has a table, so loading "fr" from the file is not a fallback.
    ZQSprache_Laden(u"fr"_s);
    EXPECT_EQ(ZQSprache_AktuelleSprache(), u"fr"_s);
    EXPECT_EQ(ZQSprache_GetText(u"YES"_s), u"Oui"_s);
}

TEST_F(LanguageFileTest, UnreadableFileFallsBackToTheBuiltInTable)
{
    // A directory with the file's name cannot be read as the file, so German comes from the
    // built-in table without an error.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(u"zqsprache_de.lang"_s));
    ZQSprache_Laden(u"de"_s);
    EXPECT_EQ(ZQSprache_AktuelleSprache(), u"de"_s);
    EXPECT_EQ(ZQSprache_GetText(u"YES"_s), u"Ja"_s);
}

TEST_F(LanguageFileTest, FailedSaveOfAMissingKeyIsReported)
{
    // The folder does not exist, so saving a missing key fails and GetText throws.
    knownfolders::setResourcesFolder(FDir.filePath(u"fehlt/"_s));
    ZQSprache_Laden(u"de"_s);
    EXPECT_THROW(ZQSprache_GetText(u"FEHLT"_s), EZQException);
}

} // namespace

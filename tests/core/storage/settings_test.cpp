/*
 * Tests ZQIni_Read, ZQIni_Write and ZQIni_WriteStoredPassword against INI files in the temporary
 * work and central folders of the SettingsEnvironment fixture. Each test checks both the returned
 * value and the exact bytes, modes and log lines left behind. The tests look at those through
 * readBytes, inifile::read, stat and the captured debug log. The groups cover which file a name
 * and mode select, how "**" explanations and the VERWENDE_ZENTRAL_INIS switch section shape reads,
 * how writes keep foreign lines and file modes, and that concurrent threads and processes lose no
 * write. The process test starts this same binary again, and environment variables select a
 * disabled test in the children.
 */
#include "core/storage/settings.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/knownfolders.h"
#include "core/storage/inifile.h"
#include "core/tasks/shell.h"
#include "tests/support/filemode.h"
#include "tests/support/qtprint.h"
#include "tests/support/settingsenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Because this default begins with "**", a read that falls back to it returns an empty string
// while the whole text still lands in the file.
const QString InfoMailDefault =
    u"** Angabe E-Mail-Adresse sendet Update-Benachrichtigung und deaktiviert Updatefunktion für Benutzer **"_s;

// Keeps what the debug log would show.

// The line ZQIni_Read leaves in the debug log for an error.
QString readError(const QString& className, const QString& message)
{
    // Tests compare errors() against lists of these strings, so the separators and prefix must
    // match the logger exactly. For example, ("EZQFile_IniExc", "NoIniKey") gives "EXCEPTION |
    // CFileCtrl.IniFileRead | EXCEPTION | EZQFile_IniExc | NoIniKey".
    return u"EXCEPTION | CFileCtrl.IniFileRead | EXCEPTION | "_s + className + u" | "_s + message;
}

// Puts exact raw bytes on disk, including a BOM or CRLF, without going through the code under
// test. An ASSERT inside this void helper only leaves the helper, not the calling test.
void writeBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    // Truncate keeps a longer content from an earlier loop pass from leaving a tail behind the new
    // bytes.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Settings files in a private environment, with helpers to look at the folders.
class SettingsTest : public SettingsEnvironment {
protected:
    // Hidden files included, so that stray lock and temporary files show.
    static QStringList entries(const QTemporaryDir& dir)
    {
        // Sorted by name so comparisons are deterministic; a leftover lock or temporary file makes
        // the isEmpty checks fail.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // One entry per line the code under test logged since the fixture was set up.
    QStringList errors() const { return FLog.lines(); }
};

// ---------------------------------------------------------------------------------
// Choosing the file

TEST_F(SettingsTest, FirstStartWritesStyleDefault)
{
    // No file exists yet, so the read returns the default and creates the local file holding it.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Design"_s, u"Style"_s, ZQIni_LocalOnly, u"STANDARD"_s), u"STANDARD"_s);
    EXPECT_EQ(readBytes(local()), QByteArray("[Design]\nStyle=STANDARD\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(local()).constData(), &st), 0);
    // The mask 07777 drops the file-type bits so only the permission and special bits are
    // compared.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    // LocalOnly never touches the central folder, not even to create the file.
    EXPECT_TRUE(entries(FCentral).isEmpty());
    EXPECT_TRUE(errors().isEmpty());

    // The value in the file counts from now on, not the caller's default.
    writeBytes(local(), "[Design]\nStyle=DUNKEL\n");
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Design"_s, u"Style"_s, ZQIni_LocalOnly, u"STANDARD"_s), u"DUNKEL"_s);
}

// ".ini" is appended only when the name does not already end in it, in any letter case. So
// "vantor.INI" stays as it is, while "vantor.txt" becomes "vantor.txt.ini".
TEST_F(SettingsTest, FileArgumentGetsIniExtensionOnce)
{
    struct Case {
        QString argument;
        QString fileName;
    };
    const Case cases[] = {
        {u"vantor"_s, u"vantor.ini"_s},         {u"vantor.ini"_s, u"vantor.ini"_s},
        {u"vantor.INI"_s, u"vantor.INI"_s},     {u"TCPClient.Ini"_s, u"TCPClient.Ini"_s},
        {u"vantor.txt"_s, u"vantor.txt.ini"_s},
    };
    for (const Case& c : cases) {
        // A fresh work folder per case makes entryList show only the file this case created.
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        knownfolders::setWorkFolder(work.path());
        EXPECT_EQ(ZQIni_Read(c.argument, u"S"_s, u"K"_s, ZQIni_LocalOnly, u"v"_s), u"v"_s);
        // The streamed argument names the failing case in the output.
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList({c.fileName})) << c.argument.toStdString();
    }
}

TEST_F(SettingsTest, ArgumentWithFolderIsUsedAsGiven)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // The central value must not show up through a path-qualified name.
    writeBytes(central(), "[Proxy]\nIP=10.9.9.9\n");
    const QString file = other.path() + u"/special"_s;

    // No redirection: not even the switch is written, the central file is not read.
    EXPECT_EQ(ZQIni_Read(file, u"Proxy"_s, u"IP"_s, ZQIni_LocalOrCentral, u"-"_s), u"-"_s);
    // The mode is ignored here too: the write goes to special.ini beside the given path and
    // succeeds.
    EXPECT_TRUE(ZQIni_Write(file, u"Proxy"_s, u"Port"_s, ZQIni_CentralOnly, u"3128"_s));
    // The file holds the default "-" from the read above plus the new key, and has no switch
    // section.
    EXPECT_EQ(readBytes(other.path() + u"/special.ini"_s), QByteArray("[Proxy]\nIP=-\nPort=3128\n"));
    EXPECT_EQ(readBytes(central()), QByteArray("[Proxy]\nIP=10.9.9.9\n"));
    EXPECT_TRUE(entries(FWork).isEmpty());
}

// name labels the generated test; message is the last field of the one expected log line.
struct ErrorCase {
    const char* name;
    QString file;
    QString section;
    QString key;
    QString message;
};

// Makes gtest print the case name on failure instead of dumping the QString members.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsErrors : public SettingsTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SettingsErrors, ReadLogsAndReturnsDefaultWriteFails)
{
    const ErrorCase& c = GetParam();
    // The default " fallback " comes back trimmed as "fallback", so defaults pass through the same
    // trimming as stored values.
    EXPECT_EQ(ZQIni_Read(c.file, c.section, c.key, ZQIni_LocalOnly, u" fallback "_s), u"fallback"_s);
    EXPECT_EQ(errors(), QStringList({readError(u"EZQFile_IniExc"_s, c.message)}));
    // Writing with the same bad argument returns false, and the next check shows it adds no log
    // line.
    EXPECT_FALSE(ZQIni_Write(c.file, c.section, c.key, ZQIni_LocalOnly, u"v"_s));
    EXPECT_EQ(errors().size(), 1) << "writing fails silently";
    // Neither the failed read nor the failed write created a file.
    EXPECT_TRUE(entries(FWork).isEmpty());
}

// The lambda names each instance after ErrorCase::name, for example ".../noKey". The case "  "
// shows a blank name counts as no file, and "/tmp/" a folder with no file name.
INSTANTIATE_TEST_SUITE_P(Table, SettingsErrors,
                         ::testing::Values(ErrorCase{"noFile", QString(), u"Design"_s, u"Style"_s, u"NoIniFile"_s},
                                           ErrorCase{"blankFile", u"  "_s, u"Design"_s, u"Style"_s, u"NoIniFile"_s},
                                           ErrorCase{"folderWithoutName", u"/tmp/"_s, u"Design"_s, u"Style"_s,
                                                     u"NoIniFile"_s},
                                           ErrorCase{"noSection", u"vantor"_s, QString(), u"Style"_s, u"NoIniSector"_s},
                                           ErrorCase{"noKey", u"vantor"_s, u"Design"_s, QString(), u"NoIniKey"_s}),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Before the start-up has chosen a work folder, every call goes to the central file.
TEST_F(SettingsTest, UnknownWorkFolderUsesCentralFile)
{
    // An empty work folder stands for "not chosen yet".
    knownfolders::setWorkFolder(QString());
    for (int mode : {ZQIni_LocalOrCentral, ZQIni_LocalOnly}) {
        EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Design"_s, u"Style"_s, mode, u"STANDARD"_s), u"STANDARD"_s);
        // The write fails because the central file is absent, and it is not created.
        EXPECT_FALSE(ZQIni_Write(u"vantor"_s, u"Design"_s, u"Style"_s, mode, u"X"_s));
    }
    EXPECT_TRUE(entries(FCentral).isEmpty()) << "central files are never created";
    EXPECT_TRUE(entries(FWork).isEmpty());

    // Once the central file exists, even LocalOnly reads from it.
    writeBytes(central(), "[Design]\nStyle=ZENTRAL\n");
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Design"_s, u"Style"_s, ZQIni_LocalOnly, u"STANDARD"_s), u"ZENTRAL"_s);
    // The write lands in the central file, and the work folder stays empty.
    EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"Design"_s, u"Style"_s, ZQIni_LocalOrCentral, u"NEU"_s));
    EXPECT_EQ(readBytes(central()), QByteArray("[Design]\nStyle=NEU\n"));
    EXPECT_TRUE(entries(FWork).isEmpty());
}

// ---------------------------------------------------------------------------------
// Reading

TEST_F(SettingsTest, CommentConvention)
{
    // As the cases show, a value that starts with "**" after trimming reads empty. Otherwise the
    // read cuts at the first "**" that has a blank on both sides and trims the result. "a**b" and
    // a trailing "a **" are kept whole.
    struct Case {
        QByteArray stored;
        QString expected;
    };
    const Case cases[] = {
        {"** Angabe E-Mail-Adresse **", QString()},
        {"admin@example.org ** Angabe E-Mail-Adresse **", u"admin@example.org"_s},
        {"  admin@example.org  ", u"admin@example.org"_s},
        {"  ** nur Hinweis", QString()},
        {"** ", QString()},
        {"a ** b ** c", u"a"_s},
        {"a**b", u"a**b"_s},
        {"a **", u"a **"_s},
    };
    for (const Case& c : cases) {
        // QByteArray concatenation, so the stored text goes to disk byte for byte.
        writeBytes(local(), "[Updater]\nInfoMail=" + c.stored + '\n');
        EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Updater"_s, u"InfoMail"_s, ZQIni_LocalOnly, InfoMailDefault), c.expected)
            << c.stored.constData();
        // Reading never rewrites a file whose key already exists.
        EXPECT_EQ(readBytes(local()), "[Updater]\nInfoMail=" + c.stored + '\n') << "reading changes nothing";
    }
}

TEST_F(SettingsTest, ExplanationDefaultIsWrittenButReadsEmpty)
{
    // The whole explanation default is written even though the read returns empty.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Updater"_s, u"InfoMail"_s, ZQIni_LocalOnly, InfoMailDefault), QString());
    EXPECT_EQ(readBytes(local()), "[Updater]\nInfoMail=" + InfoMailDefault.toUtf8() + '\n');
}

TEST_F(SettingsTest, LocalOrCentralWithoutCentralFileReturnsLocalValue)
{
    writeBytes(local(), "[Updater]\nInfoMail=lokal@example.org\n");
    // With no central file the local value is returned. The switch "Updater=1" is appended in a
    // new section after a blank line, and a ZentralOK class error is logged.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Updater"_s, u"InfoMail"_s, ZQIni_LocalOrCentral, InfoMailDefault),
              u"lokal@example.org"_s);
    EXPECT_EQ(readBytes(local()),
              QByteArray("[Updater]\nInfoMail=lokal@example.org\n\n[VERWENDE_ZENTRAL_INIS]\nUpdater=1\n"));
    EXPECT_EQ(errors(), QStringList({readError(u"EZQFile_IniExc_ZentralOK"_s, u"ZentralIniNotExist>NoAutoCreate"_s)}));
    // The missing central file is reported, not created.
    EXPECT_TRUE(entries(FCentral).isEmpty());
}

TEST_F(SettingsTest, LocalOrCentralFirstContactWritesDefaultAndSwitch)
{
    // On first contact the default goes into its own section first, then the switch section
    // follows with value 1.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Verbindung"_s, u"DNS"_s, ZQIni_LocalOrCentral, u"J"_s), u"J"_s);
    EXPECT_EQ(readBytes(local()), QByteArray("[Verbindung]\nDNS=J\n\n[VERWENDE_ZENTRAL_INIS]\nVerbindung=1\n"));

    // A second section adds its own switch; an existing switch is left as it is.
    writeBytes(local(), "[VERWENDE_ZENTRAL_INIS]\nverbindung = 0\n");
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Verbindung"_s, u"DNS"_s, ZQIni_LocalOrCentral, u"J"_s), u"J"_s);
    // The Proxy switch joins the existing switch section after "verbindung = 0", and the empty
    // default is stored as "IP=".
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Proxy"_s, u"IP"_s, ZQIni_LocalOrCentral, QString()), QString());
    EXPECT_EQ(readBytes(local()),
              QByteArray("[VERWENDE_ZENTRAL_INIS]\nverbindung = 0\nProxy=1\n\n[Verbindung]\nDNS=J\n\n[Proxy]\nIP=\n"));
}

TEST_F(SettingsTest, RedirectedSectionReadsCentralValue)
{
    writeBytes(local(), "[Updater]\nInfoMail=lokal@example.org\n");
    // The leading comment line must survive untouched.
    writeBytes(central(), "; vom Administrator\n[Updater]\nInfoMail=zentral@example.org ** Hinweis\n");

    // The central value wins over the local one, cut at " ** " like any read.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Updater"_s, u"InfoMail"_s, ZQIni_LocalOrCentral, InfoMailDefault),
              u"zentral@example.org"_s);
    EXPECT_EQ(readBytes(central()),
              QByteArray("; vom Administrator\n[Updater]\nInfoMail=zentral@example.org ** Hinweis\n"));

    // A key the central file lacks gets its default there (and locally, which was read first).
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Updater"_s, u"Intervall"_s, ZQIni_LocalOrCentral, u"7"_s), u"7"_s);
    // The missing key is added at the end of the central [Updater] section; the central comment
    // stays.
    EXPECT_EQ(readBytes(central()),
              QByteArray("; vom Administrator\n[Updater]\nInfoMail=zentral@example.org ** Hinweis\nIntervall=7\n"));
    // The local file got the same default because it was read before the redirect.
    EXPECT_EQ(inifile::read(local()).value(u"Updater"_s, u"Intervall"_s), u"7"_s);

    // The central value wins even when it is empty.
    writeBytes(central(), "[Updater]\nInfoMail=\n");
    // An empty central value still beats the local non-empty one.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Updater"_s, u"InfoMail"_s, ZQIni_LocalOrCentral, InfoMailDefault), QString());
    // No part of this test logged anything.
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(SettingsTest, SwitchZeroKeepsSectionLocal)
{
    // Sections follow each other here without a blank line, and the write keeps that layout.
    writeBytes(local(), "[VERWENDE_ZENTRAL_INIS]\nProxy=0\n[Proxy]\nIP=10.1.1.1\n");
    writeBytes(central(), "[Proxy]\nIP=10.9.9.9\n");

    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Proxy"_s, u"IP"_s, ZQIni_LocalOrCentral, QString()), u"10.1.1.1"_s);
    // Switch 0 keeps both the read and the write local; the value is replaced in place.
    EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"Proxy"_s, u"IP"_s, ZQIni_LocalOrCentral, u"10.2.2.2"_s));
    EXPECT_EQ(readBytes(local()), QByteArray("[VERWENDE_ZENTRAL_INIS]\nProxy=0\n[Proxy]\nIP=10.2.2.2\n"));
    EXPECT_EQ(readBytes(central()), QByteArray("[Proxy]\nIP=10.9.9.9\n"));

    // Other sections are still redirected.
    EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"Verbindung"_s, u"DNS"_s, ZQIni_LocalOrCentral, u"N"_s));
    EXPECT_EQ(readBytes(central()), QByteArray("[Proxy]\nIP=10.9.9.9\n\n[Verbindung]\nDNS=N\n"));
}

TEST_F(SettingsTest, CentralOnlyWithoutCentralFileWritesNothing)
{
    // The "**" default reads as empty even though nothing could be written.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"StartUpParameters"_s, u"WorkDir"_s, ZQIni_CentralOnly,
                         u"** Auslagerungsverzeichnis mit vollen Zugriffsrechten angeben"_s),
              QString());
    EXPECT_EQ(errors(), QStringList({readError(u"EZQFile_IniExc_ZentralOK"_s, u"ZentralIniNotExist>NoAutoCreate"_s)}));
    // No central file means the write fails and nothing is created anywhere.
    EXPECT_FALSE(ZQIni_Write(u"vantor"_s, u"StartUpParameters"_s, u"WorkDir"_s, ZQIni_CentralOnly, u"/srv"_s));
    EXPECT_TRUE(entries(FCentral).isEmpty());
    EXPECT_TRUE(entries(FWork).isEmpty());
}

TEST_F(SettingsTest, CentralOnlyIgnoresLocalFile)
{
    writeBytes(local(), "[StartUpParameters]\nWorkDir=/lokal\n");
    writeBytes(central(), "[StartUpParameters]\nWorkDir=/srv/pelmora\n");
    // CentralOnly takes the central value and neither reads nor changes the local one.
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"StartUpParameters"_s, u"WorkDir"_s, ZQIni_CentralOnly, QString()),
              u"/srv/pelmora"_s);
    EXPECT_EQ(readBytes(local()), QByteArray("[StartUpParameters]\nWorkDir=/lokal\n"));
}

// A failure in the central file leaves what the local file gave.
TEST_F(SettingsTest, FailureInCentralFileKeepsLocalValue)
{
    writeBytes(local(), "[Updater]\nInfoMail=lokal@example.org\n");
    // A directory named like the central file makes it present but unreadable. Only the prefix
    // with class EZQIniFileError is checked, because the message text comes from the system.
    ASSERT_TRUE(QDir(FCentral.path()).mkdir(u"vantor.ini"_s));
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Updater"_s, u"InfoMail"_s, ZQIni_LocalOrCentral, InfoMailDefault),
              u"lokal@example.org"_s);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(
        errors().constFirst().startsWith(u"EXCEPTION | CFileCtrl.IniFileRead | EXCEPTION | EZQIniFileError | "_s))
        << errors().constFirst().toStdString();
}

// ---------------------------------------------------------------------------------
// Writing

TEST_F(SettingsTest, ValuesRoundTrip)
{
    // Reads trim blanks, but the file keeps the value exactly as written. A value can hold "=" and
    // can begin with ";" or "[", because everything after the first "=" of the line is the value.
    struct Case {
        QString value;
        QString readBack;
    };
    const Case cases[] = {
        {u"a=b==c"_s, u"a=b==c"_s},
        {u"  padded value  "_s, u"padded value"_s},
        {u"Grüße aus Köln, 5 €"_s, u"Grüße aus Köln, 5 €"_s},
        {u"; kein Kommentar"_s, u"; kein Kommentar"_s},
        {u"[kein Abschnitt]"_s, u"[kein Abschnitt]"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same key, so the file always holds exactly one entry.
        EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"AutoLogin"_s, u"Password"_s, ZQIni_LocalOnly, c.value));
        EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"AutoLogin"_s, u"Password"_s, ZQIni_LocalOnly, u"unused"_s), c.readBack);
        // Stored verbatim, blanks included.
        EXPECT_EQ(readBytes(local()), "[AutoLogin]\nPassword=" + c.value.toUtf8() + '\n');
    }
}

TEST_F(SettingsTest, WriteKeepsCommentsAndForeignLines)
{
    // The input has a BOM, CRLF line ends, comments, an inline "; alt" and a line without "=".
    writeBytes(local(), "\xEF\xBB\xBF; Einstellungen\r\n# von Hand\r\n[Design]\r\nStyle = DUNKEL ; alt\r\n"
                        "irgendwas ohne Gleichheitszeichen\r\n\r\n[AutoLogin]\r\nUser=anna\r\n");
    // Section and key match regardless of case, and the stored spellings are kept. Everything
    // after "=" is replaced, while the key part "Style " is kept as written.
    EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"design"_s, u"STYLE"_s, ZQIni_LocalOnly, u"HELL"_s));
    EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"AutoLogin"_s, u"Password"_s, ZQIni_LocalOnly, u"geheim"_s));
    // The rewrite drops the BOM and writes LF line ends; comments, blank lines and the line
    // without "=" stay. The new Password is appended at the end of its section.
    EXPECT_EQ(readBytes(local()),
              QByteArray("; Einstellungen\n# von Hand\n[Design]\nStyle =HELL\n"
                         "irgendwas ohne Gleichheitszeichen\n\n[AutoLogin]\nUser=anna\nPassword=geheim\n"));
}

TEST_F(SettingsTest, ValueThatCannotBeStoredFails)
{
    // A line break in the value or "=" in the key cannot be stored. Both calls return false, and
    // neither creates the file nor logs.
    EXPECT_FALSE(ZQIni_Write(u"vantor"_s, u"S"_s, u"K"_s, ZQIni_LocalOnly, u"zwei\nZeilen"_s));
    EXPECT_FALSE(ZQIni_Write(u"vantor"_s, u"S"_s, u"a=b"_s, ZQIni_LocalOnly, u"v"_s));
    EXPECT_FALSE(QFile::exists(local()));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(SettingsTest, WriteIntoMissingWorkFolderFailsSilently)
{
    knownfolders::setWorkFolder(FWork.path() + u"/gibt-es-nicht"_s);
    // Writing into a missing folder fails without a log line, while the read below logs one error
    // and returns the default.
    EXPECT_FALSE(ZQIni_Write(u"vantor"_s, u"Design"_s, u"Style"_s, ZQIni_LocalOnly, u"X"_s));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(ZQIni_Read(u"vantor"_s, u"Design"_s, u"Style"_s, ZQIni_LocalOnly, u"STANDARD"_s), u"STANDARD"_s);
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(SettingsTest, RedirectedWriteNeedsCentralFile)
{
    // A redirected write with no central file still records the switch locally, but the value is
    // stored nowhere and false is returned.
    EXPECT_FALSE(ZQIni_Write(u"vantor"_s, u"Proxy"_s, u"Password"_s, ZQIni_LocalOrCentral, u"geheim"_s));
    // Only the switch was written: the value went nowhere.
    EXPECT_EQ(readBytes(local()), QByteArray("[VERWENDE_ZENTRAL_INIS]\nProxy=1\n"));
    EXPECT_TRUE(entries(FCentral).isEmpty());

    writeBytes(central(), "[Proxy]\nType=5\n");
    // The mode is set to 0644 so the later check shows the write kept it rather than imposing its
    // own.
    ASSERT_EQ(::chmod(QFile::encodeName(central()).constData(), 0644), 0);
    EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"Proxy"_s, u"Password"_s, ZQIni_LocalOrCentral, u"geheim"_s));
    EXPECT_EQ(readBytes(central()), QByteArray("[Proxy]\nType=5\nPassword=geheim\n"));
    EXPECT_EQ(readBytes(local()), QByteArray("[VERWENDE_ZENTRAL_INIS]\nProxy=1\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(central()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0644)) << "the administrator's file keeps its mode";
}

TEST_F(SettingsTest, StoredPasswordLeavesTheLocalFileToItsOwnerAndTheCentralFileAsItIs)
{
    // Both files start readable by others, with a password in plain text.
    writeBytes(local(), "[VERWENDE_ZENTRAL_INIS]\nProxy=1\n[AutoLogin]\nPassword=klartext\n");
    writeBytes(central(), "[Proxy]\nPassword=klartext\n");
    for (const QString& file : {local(), central()})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);

    // LocalOnly stores the value and narrows the local file to 0600.
    EXPECT_TRUE(ZQIni_WriteStoredPassword(u"vantor"_s, u"AutoLogin"_s, u"Password"_s, ZQIni_LocalOnly, u"S1"_s));
    EXPECT_EQ(readBytes(local()), QByteArray("[VERWENDE_ZENTRAL_INIS]\nProxy=1\n[AutoLogin]\nPassword=S1\n"));
    EXPECT_EQ(FileMode(local()), mode_t(0600));

    // Every user of the machine reads the central file.
    EXPECT_TRUE(ZQIni_WriteStoredPassword(u"vantor"_s, u"Proxy"_s, u"Password"_s, ZQIni_LocalOrCentral, u"S2"_s));
    EXPECT_EQ(readBytes(central()), QByteArray("[Proxy]\nPassword=S2\n"));
    EXPECT_EQ(FileMode(central()), mode_t(0644));

    // An ordinary value leaves the mode alone.
    ASSERT_EQ(::chmod(QFile::encodeName(local()).constData(), 0644), 0);
    // A plain ZQIni_Write leaves a widened local mode as it is.
    EXPECT_TRUE(ZQIni_Write(u"vantor"_s, u"AutoLogin"_s, u"User"_s, ZQIni_LocalOnly, u"anna"_s));
    EXPECT_EQ(FileMode(local()), mode_t(0644));
}

// ---------------------------------------------------------------------------------
// Concurrency

QString keyName(const QString& prefix, int n)
{
    // For example, ("T1_", 5) gives "T1_5".
    return prefix + QString::number(n);
}

// Writers and default-writing readers on the same file from several threads: each
// call rewrites the whole file, so without serialisation some would undo others.
TEST_F(SettingsTest, ConcurrentThreadsLoseNoWrite)
{
    // Even-numbered threads write; odd-numbered ones read with the key as default, which also
    // writes. So all 4 × 40 = 160 keys must end up holding their own name.
    constexpr int kThreads = 4;
    constexpr int kKeys = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const QString prefix = u"T"_s + QString::number(t) + u"_"_s;
            for (int n = 0; n < kKeys; ++n) {
                const QString key = keyName(prefix, n);
                if (t % 2 == 0)
                    ZQIni_Write(u"TCPClient"_s, u"Werte"_s, key, ZQIni_LocalOnly, key);
                else
                    ZQIni_Read(u"TCPClient"_s, u"Werte"_s, key, ZQIni_LocalOnly, key);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // The file is read only after all threads have joined, so the check sees the final state.
    const IniDocument doc = inifile::read(local(u"TCPClient.ini"_s));
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kKeys; ++n) {
            const QString key = keyName(u"T"_s + QString::number(t) + u"_"_s, n);
            EXPECT_EQ(doc.value(u"Werte"_s, key), key);
        }
    }
    EXPECT_TRUE(errors().isEmpty());
}

// The child test and the parent share this count, so the parent checks exactly the keys each child
// wrote.
constexpr int kProcessKeys = 60;

// Run by ConcurrentProcessesLoseNoWrite in child processes of this test binary.
TEST(SettingsChildProcess, DISABLED_WritesKeys)
{
    // Set only by ConcurrentProcessesLoseNoWrite; in a normal run both are empty and the test
    // skips.
    const QString file = qEnvironmentVariable("PELMORA_INI_CHILD_FILE");
    const QString prefix = qEnvironmentVariable("PELMORA_INI_CHILD_PREFIX");
    if (file.isEmpty() || prefix.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    for (int n = 0; n < kProcessKeys; ++n)
        EXPECT_TRUE(ZQIni_Write(file, u"Werte"_s, keyName(prefix, n), ZQIni_LocalOnly, prefix));
}

TEST_F(SettingsTest, ConcurrentProcessesLoseNoWrite)
{
    // Three writers share one file: children A and B, and this process with prefix P, for 180 keys
    // in all.
    const QString file = local(u"shared.ini"_s);
    const QStringList prefixes = {u"A"_s, u"B"_s};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString& prefix : prefixes) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PELMORA_INI_CHILD_FILE"_s, file);
        env.insert(u"PELMORA_INI_CHILD_PREFIX"_s, prefix);
        child->setProcessEnvironment(env);
        // Merged channels let readAll show the child's whole output when its exit code is
        // non-zero.
        child->setProcessChannelMode(QProcess::MergedChannels);
        // The flag is needed because the DISABLED_ prefix otherwise keeps the child test from
        // running.
        child->start(QCoreApplication::applicationFilePath(),
                     {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=SettingsChildProcess.*"_s});
        // Children are kept in unique_ptrs so every QProcess lives until it has been waited on
        // below.
        ASSERT_TRUE(child->waitForStarted(10000));
        children.push_back(std::move(child));
    }
    // This process writes at the same time.
    for (int n = 0; n < kProcessKeys; ++n)
        EXPECT_TRUE(ZQIni_Write(file, u"Werte"_s, keyName(u"P"_s, n), ZQIni_LocalOnly, u"P"_s));
    for (const auto& child : children) {
        // The long timeout allows for contention on the shared file across three processes.
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
    }

    const IniDocument doc = inifile::read(file);
    // The loop checks every key of A, B and P for the value of the process that wrote it.
    for (const QString& prefix : prefixes + QStringList{u"P"_s}) {
        for (int n = 0; n < kProcessKeys; ++n)
            EXPECT_EQ(doc.value(u"Werte"_s, keyName(prefix, n)), prefix) << keyName(prefix, n).toStdString();
    }
}

} // namespace

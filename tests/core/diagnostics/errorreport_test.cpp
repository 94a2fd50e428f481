/*
 * Tests the debug-text formatters and the error-report path. ZQLogException and ZQFehlerbehandlung
 * produce a user-facing report and a crash file written in UTF-16LE with a byte-order mark.
 * ShellFixture records the reports and points crash files at its error folder. ReportTest loads
 * the German texts before each test and clears the shared shell values and language afterwards, so
 * every expected string here is German.
 */
#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/debugtext.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/language.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "platform/systemidentity.h"
#include "tests/support/filemode.h"
#include "tests/support/shellfixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A distinct exception class, so its name can be told apart in the class tags of the texts.
PELMORA_DECLARE_EXCEPTION(EZQTestError, EZQException);

// Returns an EZQTestError that wraps a std::runtime_error through std::throw_with_nested, so the
// formatters have one inner exception to walk.
std::exception_ptr nestedError()
{
    try {
        try {
            throw std::runtime_error("socket closed");
        } catch (...) {
            std::throw_with_nested(EZQTestError(u"Senden fehlgeschlagen"_s));
        }
    } catch (...) {
        return std::current_exception();
    }
}

std::exception_ptr plainError(const QString& message)
{
    return std::make_exception_ptr(EZQException(message));
}

TEST(DebugText, ExceptionTextListsInnerExceptions)
{
    const QChar lm = appinfo::LineMarker;
    // The outer exception comes first, then each inner one numbered from 1. Every entry ends with
    // the line marker.
    EXPECT_EQ(ZQDebug_ExceptionText(nestedError()), u"Exception(Class:EZQTestError):Senden fehlgeschlagen"_s + lm +
                                                        u"InnerException1(Class:std::runtime_error):socket closed"_s +
                                                        lm);
    // A null exception pointer yields empty text.
    EXPECT_TRUE(ZQDebug_ExceptionText(nullptr).isEmpty());
}

struct ValueCase {
    QString name;
    QString value;
    QString expected;
};

class ValueTextTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTextTest, MakesControlCharactersVisible)
{
    // An empty name gives the bare value. CRLF shows as one token, while LF followed by CR shows
    // as two. 0x008A shows as <SEP>, and other control characters show as <$n$> with n as their
    // decimal code.
    EXPECT_EQ(ZQDebug_ValueText(GetParam().name, GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueTextTest,
                         ::testing::Values(ValueCase{u"x"_s, u"plain"_s, u"x = plain"_s},
                                           ValueCase{QString(), u"plain"_s, u"plain"_s},
                                           ValueCase{u"x"_s, u"a\r\nb"_s, u"x = a<CRLF>b"_s},
                                           ValueCase{u"x"_s, u"a\n\rb"_s, u"x = a<LF><CR>b"_s},
                                           ValueCase{u"x"_s, u"a"_s + QChar(0x008A) + u"b"_s, u"x = a<SEP>b"_s},
                                           ValueCase{u"x"_s, u"a\tb"_s + QChar(0x0002), u"x = a<$9$>b<$2$>"_s},
                                           ValueCase{u"x"_s, QString(), u"x = "_s}));

TEST(DebugText, ArrayTextShowsEveryItemOrEmptiness)
{
    const QChar lm = appinfo::LineMarker;
    // An empty array still gives the header with Count: 0, plus a line that says it is empty.
    EXPECT_EQ(ZQDebug_ArrayText(u"p"_s, {}),
              u"Array-Inhalt von 'p[]' (Count: 0)"_s + lm + u"... Array ist leer!"_s + lm);
    EXPECT_EQ(ZQDebug_ArrayText(u"p"_s, {u"a"_s, u"b\n"_s}),
              u"Array-Inhalt von 'p[]' (Count: 2)"_s + lm + u"p[0] = a"_s + lm + u"p[1] = b<LF>"_s + lm);
}

TEST(DebugText, ObjectAndTaskTexts)
{
    int object = 0;
    // The text shows a handle for the pointer, and the same pointer gives the same text on every
    // call.
    const QString text = ZQDebug_ObjText(u"Box"_s, &object);
    EXPECT_TRUE(text.startsWith(u"'Box' = Hnd:"_s));
    EXPECT_TRUE(text.endsWith(u" || "_s));
    EXPECT_EQ(text, ZQDebug_ObjText(u"Box"_s, &object));
    // A null task with no name falls back to 'Task' with Pt:0.
    EXPECT_EQ(ZQDebug_TaskText(QString(), nullptr), u"'Task'(Pt:0-UnknownOrigin)"_s);
}

class ReportTest : public ShellFixture {
protected:
    // Loads the German language after the fixture is set up, so report texts come out in German.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ZQSprache_Laden(u"de"_s);
    }
    // Clears the global shell values and frees the language before the fixture is torn down, in
    // reverse order of SetUp.
    void TearDown() override
    {
        shellvalues::ClearUmgebung(true);
        ZQSprache_Freigeben();
        ShellFixture::TearDown();
    }

    // Returns the single crash file decoded as UTF-16LE. It returns empty when there is not
    // exactly one file or the file cannot be opened, and a marker text when the FF FE byte-order
    // mark is missing.
    QString readReport()
    {
        const QStringList files = crashFiles();
        if (files.size() != 1)
            return {};
        QFile file(FErrorDir.path() + u'/' + files.first());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray raw = file.readAll();
        if (!raw.startsWith("\xFF\xFE"))
            return u"<no byte-order mark>"_s;
        // Skips the 2-byte mark and counts UTF-16 units; integer division drops any odd trailing
        // byte.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    }
};

struct TitleCase {
    QString caller;
    QString title;
    bool critical;
};

class ReportTitleTest : public ReportTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ReportTitleTest, CallerDecidesTitleAndCriticality)
{
    const TitleCase& c = GetParam();
    // Shown is true, so both a dialog report and a crash file are expected.
    ZQLogException(QString(), c.caller, plainError(u"Boom"_s), true);
    const QString report = readReport();
    // The caller decides the file title. "*T*" task callers, AppException, "*QT*" DelayedStart
    // startup and plain callers map to the four titles in the table below.
    EXPECT_TRUE(report.startsWith(u"----- "_s + c.title + u" -----\r\n"_s)) << report.toStdString();
    const auto r = reports();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().critical, c.critical);
    // Without a test environment users see the generic texts.
    EXPECT_EQ(r.first().title, u"Systemfehler"_s);
    EXPECT_TRUE(r.first().text.startsWith(ZQSprache_GetText(u"ERROR_MSG"_s)));
    // The user text names the caller and the exception only when the report is critical.
    EXPECT_EQ(r.first().text.contains(u"Aufruf: "_s + c.caller), c.critical);
    EXPECT_EQ(r.first().text.contains(u"Exception (Class: EZQException): Boom"_s), c.critical);
}

INSTANTIATE_TEST_SUITE_P(Callers, ReportTitleTest,
                         ::testing::Values(TitleCase{u"*T*Some.Task"_s, u"Systemfehler"_s, false},
                                           TitleCase{u"TMain.AppException"_s, u"Unerwarteter Systemfehler"_s, true},
                                           TitleCase{u"*QT*TMain.Main_Activate|DelayedStart"_s,
                                                     u"Fehler bei der App-Initialisierung"_s, true},
                                           TitleCase{u"CFileCtrl.Create"_s, u"Systemfehler"_s, true}));

TEST_F(ReportTest, TestEnvironmentShowsTheTechnicalText)
{
    // Setting a test environment makes the dialog show the given title with the caller appended,
    // and the raw text.
    ZQMain_SetTestUmgebung(u"QS"_s);
    ZQFehlerbehandlung(u"Some.Caller"_s, u"Eigener Titel"_s, u"Zeile 1"_s + appinfo::LineMarker + u"Zeile 2"_s);
    const auto r = reports();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().title, u"Eigener Titel (@Some.Caller)"_s);
    EXPECT_EQ(r.first().text, u"Zeile 1"_s + appinfo::LineMarker + u"Zeile 2"_s);
}

TEST_F(ReportTest, CrashReportCarriesSessionValuesAndTheThreadDump)
{
    shellvalues::SetDeviceID(u"DEV-42"_s);
    shellvalues::SetUserLoggedIn(u"mmuster"_s);
    ZQFehlerbehandlung(u"Some.Caller"_s, QString(), u"Erste"_s + appinfo::LineMarker + u"Zweite"_s);
    const QString report = readReport();
    const QStringList expectedLines{
        u"----- Systemfehler -----"_s,
        u"Aufruf/Funktion: Some.Caller"_s,
        u"Fehler:"_s,
        u"Erste"_s,
        u"Zweite"_s,
        u"----- Device-Infos -----"_s,
        u"Software: pelmora"_s,
        u"Client-Version: 1.6.1.18555"_s,
        u"UserLoggedIn: mmuster"_s,
        u"DeviceID: DEV-42"_s,
        u"----- Object-Controller -----"_s,
        u"----- Programmstack / Threads -----"_s,
        u"****** DUMP ALL ******"_s,
    };
    // The file is split on CRLF, so each line marker in the text must become CRLF in the file.
    const QStringList lines = report.split(u"\r\n"_s);
    for (const QString& line : expectedLines)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // The thread dump lists this call with its error-text parameter.
    EXPECT_TRUE(report.contains(u"ZQFehlerbehandlung   ***   fehler_text=Erste"_s));
    // Shell values are process-wide, so they are reset here for the tests that follow.
    shellvalues::SetDeviceID(QString());
    shellvalues::SetUserLoggedIn(QString());
}

TEST_F(ReportTest, NothingHappensWhileTheProgramEnds)
{
    // While the program is ending, both entry points must do nothing at all.
    FEnding = true;
    ZQLogException(QString(), u"Some.Caller"_s, plainError(u"late"_s), true);
    ZQFehlerbehandlung(u"Some.Caller"_s, QString(), u"late"_s);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(crashFiles().isEmpty());
}

TEST_F(ReportTest, NotShownMeansNoReport)
{
    // Shown is false, so neither a dialog report nor a crash file is made.
    ZQLogException(u"TCP"_s, u"Some.Caller"_s, plainError(u"quiet"_s), false);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(crashFiles().isEmpty());
}

TEST_F(ReportTest, InnerExceptionsReachTheReport)
{
    ZQLogException(QString(), u"Some.Caller"_s, nestedError(), true);
    // In the file, the inner exception follows after a blank line and is numbered with a space,
    // unlike ZQDebug_ExceptionText.
    EXPECT_TRUE(readReport().contains(
        u"Exception (Class: EZQTestError): Senden fehlgeschlagen\r\n\r\nInnerException 1 (Class: std::runtime_error): socket closed"_s));
}

TEST_F(ReportTest, WithoutAnErrorFolderTheReportGoesNextToTheProgram)
{
    // An empty error folder makes the report fall back to the program folder, whose path ends with
    // a slash.
    knownfolders::setErrorFolder(QString());
    const QString path = ZQErrorReport_WriteCrashReport(u"T"_s, u"c"_s, u"r"_s);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath() + u'/', platform::programFolder());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(u"appcrash_"_s));
    // The file lies outside the fixture's folder, so it is removed here.
    QFile::remove(path);
}

TEST_F(ReportTest, CrashReportIsTheOwnersAloneWhateverTheUmask)
{
    // With umask 0 and with 022 the file must still be 0600, so its mode cannot come from the
    // umask alone.
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        const mode_t saved = ::umask(mask);
        const QString path = ZQErrorReport_WriteCrashReport(u"T"_s, u"c"_s, u"r"_s);
        ::umask(saved);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(FileMode(path), 0600u) << "umask " << mask;
    }
}

TEST_F(ReportTest, TwoReportsInOneMillisecondBothSurvive)
{
    // Two reports written back to back must get distinct names, and neither may overwrite the
    // other.
    const QString a = ZQErrorReport_WriteCrashReport(u"A"_s, u"c"_s, u"r"_s);
    const QString b = ZQErrorReport_WriteCrashReport(u"B"_s, u"c"_s, u"r"_s);
    EXPECT_FALSE(a.isEmpty());
    EXPECT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_EQ(crashFiles().size(), 2);
}

} // namespace

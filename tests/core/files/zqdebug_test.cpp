/*
 * Tests CZQDebug, the debug log behind ZQDebug_Write. It covers the category switches and the
 * separate rule of the push service, the UTF-16 log file with its stamped lines and owner-only
 * mode, restarting and ending the log, rejected file names, the memo and file-line text helpers,
 * and concurrent writers. The fixture points the work folder at a temporary directory and records
 * the lines and option announcements sent to the shell hooks. Each test builds its own CZQDebug in
 * FDebug.
 */
#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/knownfolders.h"
#include "core/files/zqdebug.h"
#include "tests/support/filemode.h"
#include "tests/support/shellfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class DebugLogTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FWork.isValid());
        knownfolders::setWorkFolder(FWork.path());
        // Creates the debug folder up front, because the log files and the folder listings below
        // are all expected to be there.
        QDir().mkpath(knownfolders::debugFolder());
    }
    void TearDown() override
    {
        // Drops the log first, while the work folder and push mode it was built under are still in
        // place.
        FDebug.reset();
        // Push mode is shared state, and one test turns it on, so it is switched back off to keep
        // it from reaching later tests.
        shellvalues::SetPushServiceMode(false);
        knownfolders::setWorkFolder(QString());
        ShellFixture::TearDown();
    }

    void customiseHooks(ZQShellHooks& hooks) override
    {
        // Guarded because the concurrent-writer test sends lines from four threads at once.
        hooks.OnDebugLine = [this](const QString& category, const QString& line) {
            std::lock_guard lock(FLinesMutex);
            FMemo.append(category + u"|"_s + line);
        };
        hooks.OnDebugOption = [this](const CZQDebug_Option& option) { FOptionNotes.append(option.Kennung); };
    }

    // Returns a marker text instead of failing, so a missing file or a missing byte-order mark
    // shows up in the assertion that reads it.
    QString fileContent(const QString& name)
    {
        QFile f(knownfolders::debugFolder() + name);
        if (!f.open(QIODevice::ReadOnly))
            return u"<missing>"_s;
        const QByteArray raw = f.readAll();
        if (!raw.startsWith("\xFF\xFE"))
            return u"<no byte-order mark>"_s;
        // Skips the two-byte UTF-16LE mark and counts the rest in 16-bit units, so 10 bytes give 4
        // characters.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    }

    QTemporaryDir FWork;
    std::unique_ptr<CZQDebug> FDebug;
    std::mutex FLinesMutex;
    QStringList FMemo;
    QStringList FOptionNotes;
};

// Expects 24 categories with only EXCEPTION on.
TEST_F(DebugLogTest, CategoriesInPanelOrderWithOnlyExceptionsOn)
{
    FDebug = std::make_unique<CZQDebug>();
    const QList<CZQDebug_Option> options = FDebug->Options();
    ASSERT_EQ(options.size(), 24);
    EXPECT_EQ(options.first().Kennung, u"EXCEPTION"_s);
    EXPECT_EQ(options.at(17).Kennung, u"FOC_VP"_s);
    EXPECT_EQ(options.at(17).Beschreibung, u"Fokus: Scrollverhalten\\-manipulation"_s);
    EXPECT_EQ(options.last().Kennung, u"TASK"_s);
    for (const CZQDebug_Option& option : options)
        EXPECT_EQ(option.Aktiv, option.Kennung == u"EXCEPTION"_s) << option.Kennung.toStdString();
    // Every registration and the switch-on were announced to the panel.
    EXPECT_EQ(FOptionNotes.size(), 25);
    // An empty category always counts as on, and an unknown one as off.
    EXPECT_TRUE(FDebug->Option_Get(QString()));
    EXPECT_FALSE(FDebug->Option_Get(u"NOPE"_s));
    FDebug->Option_Set(u"TCP"_s, true);
    EXPECT_TRUE(FDebug->Option_Get(u"TCP"_s));
    // The reset returns to the defaults: TCP off and EXCEPTION still on.
    FDebug->OptionsReset();
    EXPECT_FALSE(FDebug->Option_Get(u"TCP"_s));
    EXPECT_TRUE(FDebug->Option_Get(u"EXCEPTION"_s));
}

TEST_F(DebugLogTest, NotificationServiceFiltersByItsOwnRule)
{
    // Set before construction, because the option list already differs then, ending with SVCTASK.
    shellvalues::SetPushServiceMode(true);
    FDebug = std::make_unique<CZQDebug>();
    EXPECT_EQ(FDebug->Options().last().Kennung, u"SVCTASK"_s);
    struct Case {
        QString category;
        bool on;
    };
    const Case cases[] = {{QString(), true},        {u"EXCEPTION"_s, true}, {u"SVCTASK"_s, true}, {u"TCP"_s, true},
                          {u"ServicePoll"_s, true}, {u"STATUS"_s, false},   {u"TASK"_s, false}};
    // STATUS still reads as off below, so in push mode the fixed rule decides, not the switch.
    FDebug->Option_Set(u"STATUS"_s, true); // the stored switches do not count here
    for (const Case& c : cases)
        EXPECT_EQ(FDebug->Option_Get(c.category), c.on) << c.category.toStdString();
}

TEST_F(DebugLogTest, StartWritesAnUtf16FileWithItsFirstEntry)
{
    FDebug = std::make_unique<CZQDebug>();
    FDebug->Debug_Start(u"test.zqlog"_s);
    EXPECT_TRUE(FDebug->Aktiv());
    EXPECT_EQ(FDebug->AktuelleDebugDatei(), knownfolders::debugFolder() + u"test.zqlog"_s);
    // The line marker splits the text, so the second part becomes a file line of its own with no
    // stamp.
    ZQDebug_Write(u"EXCEPTION"_s, u"Caller.Op"_s, u"erste"_s + appinfo::LineMarker + u"zweite Zeile"_s);
    // Dropped because TCP is still off, and the check below confirms it never reaches the file.
    ZQDebug_Write(u"TCP"_s, u"Caller.Op"_s, u"not enabled"_s);
    FDebug->Option_Set(u"TCP"_s, true);
    ZQDebug_Write(u"TCP"_s, u"Caller.Op"_s, u"enabled now"_s);
    const QString content = fileContent(u"test.zqlog"_s);
    const QStringList lines = content.split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    const QRegularExpression stamped(u"^\\d{8}_\\d{4}_\\d{5} - \\d{4}_\\d{5}>"_s);
    EXPECT_TRUE(stamped.match(lines.at(0)).hasMatch()) << lines.at(0).toStdString();
    // The header is padded with stars to 39 characters: "()" is 2 characters plus 37 stars.
    EXPECT_TRUE(lines.at(0).endsWith(u">*()"_s + QString(37, u'*') + u"Debug wurde gestartet - Ablage = '"_s +
                                     knownfolders::debugFolder() + u"test.zqlog'"_s))
        << lines.at(0).toStdString();
    // The padding matches: "EXCEPTION(Caller.Op)" is 20 characters plus 19 stars.
    EXPECT_TRUE(lines.at(1).endsWith(u">*EXCEPTION(Caller.Op)"_s + QString(19, u'*') + u"erste"_s))
        << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), u"zweite Zeile"_s);
    EXPECT_FALSE(content.contains(u"not enabled"_s));
    // Same padding again: "TCP(Caller.Op)" is 14 characters plus 25 stars.
    EXPECT_TRUE(content.contains(u"*TCP(Caller.Op)"_s + QString(25, u'*') + u"enabled now"_s));
}

TEST_F(DebugLogTest, LogFileIsTheOwnersAloneWhateverTheUmask)
{
    struct Case {
        const char* title;
        mode_t umask;
        int existingMode; // -1: no file before
    };
    const Case cases[] = {
        {"new_under_open_umask", 0, -1},
        {"new_under_usual_umask", 022, -1},
        {"existing_readable_for_all", 022, 0666},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.title) + u".zqlog"_s;
        const QString path = knownfolders::debugFolder() + name;
        // A file left readable by everyone must be narrowed to 0600 when the log reopens it.
        if (c.existingMode >= 0) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("alt");
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.existingMode)), 0);
        }
        // The umask applies only around the start, and the old one is restored so it does not leak
        // into later cases.
        const mode_t saved = ::umask(c.umask);
        FDebug = std::make_unique<CZQDebug>();
        FDebug->Debug_Start(name);
        ::umask(saved);
        EXPECT_EQ(FileMode(path), 0600u) << c.title;
        FDebug->Debug_Ende();
        // Checked again after the end, so closing the log does not widen the mode either.
        EXPECT_EQ(FileMode(path), 0600u) << c.title;
    }
}

TEST_F(DebugLogTest, StartWithTheSameOrNoNameKeepsTheRunningLog)
{
    FDebug = std::make_unique<CZQDebug>();
    FDebug->Debug_Start(u"same.zqlog"_s);
    ZQDebug_Write(QString(), u"C"_s, u"keep me"_s);
    // Starting again under the same name, or with no name, while the log runs keeps the file and
    // adds no second one.
    FDebug->Debug_Start(u"same.zqlog"_s);
    FDebug->Debug_Start(QString());
    EXPECT_TRUE(fileContent(u"same.zqlog"_s).contains(u"keep me"_s));
    EXPECT_EQ(QDir(knownfolders::debugFolder()).entryList(QDir::Files).size(), 1);
    // Another name ends the first log and starts a new one.
    FDebug->Debug_Start(u"other.zqlog"_s);
    // A different name first writes the end entry into the old file.
    EXPECT_TRUE(fileContent(u"same.zqlog"_s).contains(u"Debug-Modus wird beendet"_s));
    EXPECT_EQ(FDebug->AktuelleDebugDatei(), knownfolders::debugFolder() + u"other.zqlog"_s);
}

TEST_F(DebugLogTest, EmptyNameGetsATimeStampedFile)
{
    FDebug = std::make_unique<CZQDebug>();
    // With no log running, an empty name creates a file named by time stamp.
    FDebug->Debug_Start(QString());
    EXPECT_TRUE(QRegularExpression(u"/DEBUG_Client_\\d{8}_\\d{4}_\\d{5}\\.zqlog$"_s)
                    .match(FDebug->AktuelleDebugDatei())
                    .hasMatch())
        << FDebug->AktuelleDebugDatei().toStdString();
}

class DebugLogNameTest : public DebugLogTest, public ::testing::WithParamInterface<QString> {};

TEST_P(DebugLogNameTest, OnlyPlainFileNamesInsideTheDebugFolder)
{
    FDebug = std::make_unique<CZQDebug>();
    // Each name tries to reach outside the debug folder or uses a special form, and each must
    // throw before anything is created there or in the work folder.
    EXPECT_THROW(FDebug->Debug_Start(GetParam()), EZQException);
    EXPECT_FALSE(FDebug->Aktiv());
    EXPECT_TRUE(QDir(knownfolders::debugFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FWork.path() + u"/evil.zqlog"_s));
}

INSTANTIATE_TEST_SUITE_P(Names, DebugLogNameTest,
                         ::testing::Values(u"../evil.zqlog"_s, u"sub/evil.zqlog"_s, u"..\\evil.zqlog"_s,
                                           u"*Home*evil.zqlog"_s, u".."_s, u"/etc/passwd"_s));

TEST_F(DebugLogTest, EndWritesItsEntryAndCloses)
{
    FDebug = std::make_unique<CZQDebug>();
    FDebug->Debug_Start(u"end.zqlog"_s);
    FDebug->Debug_Ende();
    EXPECT_FALSE(FDebug->Aktiv());
    EXPECT_TRUE(FDebug->AktuelleDebugDatei().isEmpty());
    // Writes after the end reach no file.
    ZQDebug_Write(QString(), u"C"_s, u"after the end"_s);
    const QString content = fileContent(u"end.zqlog"_s);
    EXPECT_TRUE(content.contains(u"Debug-Modus wird beendet"_s));
    EXPECT_FALSE(content.contains(u"after the end"_s));
}

TEST_F(DebugLogTest, MemoGetsEntriesForTheMainWindow)
{
    FDebug = std::make_unique<CZQDebug>();
    FDebug->Debug_Start(u"memo.zqlog"_s);
    // The true flag also sends the entry to the memo hook, and the 0x0002 character arrives there
    // as "|".
    ZQDebug_Write(QString(), u"C"_s, u"a"_s + QChar(0x0002) + u"b"_s, true);
    ZQDebug_Write(QString(), u"C"_s, u"file only"_s, false);
    std::lock_guard lock(FLinesMutex);
    // The start entry counts as one of the two, while the entry flagged false stays in the file
    // only.
    ASSERT_EQ(FMemo.size(), 2); // the start entry and the first one
    // The empty category leaves the hook's "category|" prefix as a bare "|".
    EXPECT_TRUE(FMemo.at(1).startsWith(u"|"_s));
    EXPECT_TRUE(FMemo.at(1).endsWith(u"a|b"_s));
}

TEST(DebugLogText, MemoBreaksAndCuts)
{
    const QString memo300 = CZQDebug::MemoText(QString(300, u'x'));
    const QStringList lines = memo300.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 2);
    // A break comes after 250 characters, and the rest goes on a new line that starts with "> ".
    EXPECT_EQ(lines.at(0).size(), 250);
    EXPECT_TRUE(lines.at(1).startsWith(u"> "_s));
    // Each break counts from the start of the already broken text.
    const QString memo2000 = CZQDebug::MemoText(QString(2000, u'x'));
    EXPECT_EQ(memo2000.left(250), QString(250, u'x'));
    EXPECT_EQ(memo2000.mid(250, 4), u"\r\n> "_s);
    EXPECT_EQ(memo2000.mid(500, 4), u"\r\n> "_s);
    // Long text is cut to 1250 characters and gets an 18-character more-data marker, 1268 in all.
    EXPECT_TRUE(memo2000.endsWith(u"\r\n... -> More Data"_s));
    EXPECT_EQ(memo2000.size(), 1250 + 18);
    // Exactly 250 characters stay unbroken.
    EXPECT_EQ(CZQDebug::MemoText(QString(250, u'x')), QString(250, u'x'));
}

TEST(DebugLogText, FileLinesAreCutAt102400Characters)
{
    EXPECT_EQ(CZQDebug::FileLine(u"S"_s, u"abc"_s), u"S - abc\r\n"_s);
    const QString exact(102400, u'y');
    // Exactly 102400 characters are kept whole.
    EXPECT_EQ(CZQDebug::FileLine(u"S"_s, exact), u"S - "_s + exact + u"\r\n"_s);
    // One character more is cut at 102400 and followed by the original length, here 102401.
    EXPECT_EQ(CZQDebug::FileLine(u"S"_s, exact + u"z"_s), u"S - "_s + exact + u" ...(102401)\r\n"_s);
}

TEST_F(DebugLogTest, WritersAndTheEndDoNotTrip)
{
    FDebug = std::make_unique<CZQDebug>();
    FDebug->Debug_Start(u"busy.zqlog"_s);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i)
                ZQDebug_Write(QString(), u"W"_s, u"thread "_s + QString::number(t) + u" entry "_s + QString::number(i));
        });
    // Ends and restarts the log while four threads keep writing, so some writes race the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FDebug->Debug_Ende();
    FDebug->Debug_Start(u"busy2.zqlog"_s);
    // Gives the writers time to reach the second file before they stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& w : writers)
        w.join();
    // Closes the second log only after every writer has joined.
    FDebug.reset();
    // Every line of the first file is whole: no entry was cut by the close.
    for (const QString& line : fileContent(u"busy.zqlog"_s).split(u"\r\n"_s, Qt::SkipEmptyParts))
        EXPECT_TRUE(QRegularExpression(u"^\\d{8}_\\d{4}_\\d{5} - "_s).match(line).hasMatch()) << line.toStdString();
}

} // namespace

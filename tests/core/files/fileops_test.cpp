/*
 * Tests the ZQFile_ file operations on a real temporary folder: checking folders and files,
 * creating, deleting, copying, moving, saving, hashing, sizing, scanning, opening, and dispatching
 * by server function name. FileOpsTest builds on ShellFixture. It records each status text the
 * shell hook receives and gives helpers that build paths under the canonical root, write and read
 * files, make links, and set modification times without following links. FolderScanTest adds a
 * fixed scan tree, and OpenTest puts a script named xdg-open first on PATH. Results are checked as
 * exact error-tag strings or their prefixes, with M closing each part; retry tests time the calls
 * and use the FEnding flag.
 */
#include "core/files/fileops.h"

#include "core/diagnostics/knownfolders.h"
#include "core/tasks/shell.h"
#include "tests/support/qtprint.h"
#include "tests/support/shellfixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Separator the results use after each part. lineOf ends every field with it, and error results
// end each value group with it, so expected strings must place it exactly.
const QChar M{0x008A};

// Converts to std::string so gtest failure messages can stream the text.
std::string q(const QString& text)
{
    return text.toStdString();
}

// Joins the items with " | " so a whole list shows on one line in a failure message.
std::string q(const QStringList& list)
{
    return list.join(u" | "_s).toStdString();
}

// Fixture for most tests. Each test gets its own QTemporaryDir, which is removed with the fixture
// and takes every file the test made with it.
class FileOpsTest : public ShellFixture {
protected:
    // Keeps only the text of each status update, in order, so the scan tests can count how often
    // progress was shown; the other arguments are ignored.
    void customiseHooks(ZQShellHooks& hooks) override
    {
        hooks.OnSetStatus = [this](const QString& stxt, const QString&, const ZQStatusBanner&) {
            FStatusShown.append(stxt);
        };
    }

    void SetUp() override
    {
        ShellFixture::SetUp();
        // An ASSERT in SetUp stops the test before it runs when no temporary folder could be made.
        ASSERT_TRUE(FDir.isValid());
        // The temporary folder may be reached through a link; compare with real paths.
        FRoot = QFileInfo(FDir.path()).canonicalFilePath() + u'/';
    }

    // Clears the work folder and session sub-folder that some tests set, before the base teardown,
    // so no later test resolves placeholders against a deleted folder.
    void TearDown() override
    {
        knownfolders::setWorkFolder(QString());
        knownfolders::setSessionSubFolder(QString());
        ShellFixture::TearDown();
    }

    // Appends name to the canonical root exactly as given, so "a/b/" keeps its trailing slash, as
    // the expected folder results need.
    QString p(const QString& name) const { return FRoot + name; }

    // Makes missing parent folders first, then truncates any old content. An ASSERT here returns
    // only from this helper, so the calling test carries on after a failed open.
    void write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << q(path);
        f.write(content);
    }

    // Returns the text "<missing>" instead of failing, so a comparison with expected content fails
    // visibly when the file is gone.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static void link(const QString& target, const QString& linkPath)
    {
        // Uses the system call so the link stores target exactly as passed, absolute path
        // included, which the symLinkTarget checks rely on.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()), 0);
    }

    static bool isLink(const QString& path)
    {
        struct stat st;
        // lstat looks at the entry itself, so this is true only for a symbolic link, whether or
        // not its target exists.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    static bool exists(const QString& path)
    {
        struct stat st;
        // Also true for a dangling link, unlike QFileInfo::exists, because lstat does not follow
        // the link.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    }

    // Sets the last write of the entry itself (not a link's target).
    static void setMtime(const QString& path, qint64 msecsSinceEpoch)
    {
        // Access and modification time get the same value. For example, 1600000000123 ms splits
        // into 1600000000 s and 123000000 ns.
        struct timespec times[2];
        times[0].tv_sec = msecsSinceEpoch / 1000;
        times[0].tv_nsec = (msecsSinceEpoch % 1000) * 1000000;
        times[1] = times[0];
        // AT_SYMLINK_NOFOLLOW stamps a link itself, which the scan tree needs for zlink.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << q(path);
    }

    static void setAgeDays(const QString& path, double days)
    {
        // Backdates from the current time. For example, 4 days is 4 × 86400000 = 345600000 ms.
        setMtime(path, QDateTime::currentMSecsSinceEpoch() - qint64(days * 24 * 60 * 60 * 1000));
    }

    // Files a replacing write may leave behind when it goes wrong.
    static QStringList leftovers(const QString& folder)
    {
        // The names start with a dot, so QDir::Hidden is needed for them to be listed at all.
        return QDir(folder).entryList({u".pelmora-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    static QString lineOf(const QString& name, const QString& type, const QString& size = {}, const QString& time = {})
    {
        // Builds one expected scan line: name, type, size and time, each followed by M. An empty
        // size or time still leaves its separator, so lineOf("a.txt", "F") gives a.txt M F M M M.
        return name + M + type + M + size + M + time + M;
    }

    static qint64 elapsedMs(const std::function<void()>& action)
    {
        // Measures the wall time of the action in ms. The retry tests bound it from below for
        // timeouts and from above for early stops.
        QElapsedTimer timer;
        timer.start();
        action();
        return timer.elapsed();
    }

    QTemporaryDir FDir;
    // Canonical root with a trailing slash; expected paths are built from it so they match the
    // resolved paths the functions hand back.
    QString FRoot;
    // Status texts received through the hook since the last clear.
    QStringList FStatusShown;
};

// Root ignores file permission bits, so tests that rely on a read-only file skip or switch to a
// case that fails for anyone.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// ---------------------------------------------------------------- folder check

TEST_F(FileOpsTest, FolderCheckResolvesSpellingsAndEndsWithSeparator)
{
    // Only b is created; the path through "x/.." needs x, which does not exist. An OK result
    // therefore shows that ".." is resolved in the text rather than by the file system.
    ASSERT_TRUE(QDir().mkpath(p(u"a/b"_s)));
    const QString expected = p(u"a/b/"_s);
    QString backslashed = p(u"a/b"_s);
    backslashed.replace(u'/', u'\\');
    for (const QString& input : {p(u"a/b"_s), p(u"a/b/"_s), p(u"a//b/./"_s), p(u"a/x/../b"_s), backslashed}) {
        QString folder = input;
        // With creation and the write test both off, each spelling must give OK and be rewritten
        // in place to the one canonical folder with a single trailing slash.
        EXPECT_EQ(ZQFile_OrdnerPruefen(folder, false, false), u"OK"_s) << q(input);
        EXPECT_EQ(folder, expected) << q(input);
    }
}

TEST_F(FileOpsTest, FolderCheckReportsMissingFolderWithoutCreating)
{
    QString folder = p(u"missing"_s);
    // The error names the resolved folder with its trailing slash, and with creation off nothing
    // is made.
    EXPECT_EQ(ZQFile_OrdnerPruefen(folder, false, false),
              u"<Error:nicht_vorhanden#pfad><Wert:pfad#"_s + p(u"missing/"_s) + u'>' + M);
    EXPECT_FALSE(exists(p(u"missing"_s)));
}

TEST_F(FileOpsTest, FolderCheckCreatesAllMissingLevels)
{
    QString folder = p(u"x/y/z"_s);
    // The second argument asks for creation; all three missing levels appear in one call.
    EXPECT_EQ(ZQFile_OrdnerPruefen(folder, true, false), u"OK"_s);
    EXPECT_TRUE(QFileInfo(p(u"x/y/z"_s)).isDir());
}

TEST_F(FileOpsTest, FolderCheckCreatesPlaceholderFoldersBelowTheWorkFolder)
{
    knownfolders::setWorkFolder(p(u"work"_s));
    QString folder = u"*Daten*a\\b"_s;
    // The *Daten* placeholder puts the rest below the work folder, and the backslash becomes a
    // slash, giving work/Daten/a/b/.
    EXPECT_EQ(ZQFile_OrdnerPruefen(folder, true, false), u"OK"_s);
    EXPECT_EQ(folder, p(u"work/Daten/a/b/"_s));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FileOpsTest, FolderCreationFailureNamesTheFailingLevel)
{
    knownfolders::setWorkFolder(p(u"work"_s));
    // A regular file named blocker stands where a folder level must be created, so creation fails
    // at that level. In the first case *Home* resolves to the work folder itself.
    write(p(u"work/blocker"_s), "x");
    write(p(u"elsewhere"_s), "x");
    struct Case {
        QString input;
        QString folder;
        QString createDetail; // what follows the folder's value marker
    } cases[] = {
        // Below the work folder each level is made in turn: the failing one is named.
        {u"*Home*blocker/x/y"_s, p(u"work/blocker/x/y/"_s),
         u"<Error:no_success#create><Wert:pfad#"_s + p(u"work/blocker/"_s) + u"><Error:TCode#"_s},
        // Elsewhere the folder is made in one go and is itself the failing level.
        {p(u"elsewhere/x"_s), p(u"elsewhere/x/"_s), u"<Error:no_success#create><Error:TCode#"_s},
    };
    for (const Case& c : cases) {
        QString folder = c.input;
        const QString result = ZQFile_OrdnerPruefen(folder, true, false);
        EXPECT_EQ(folder, c.folder);
        // The system text after TCode differs between systems, so only the start and the closing
        // ">" are checked.
        EXPECT_TRUE(
            result.startsWith(u"<Error:nicht_vorhanden#pfad><Wert:pfad#"_s + c.folder + u'>' + M + c.createDetail))
            << q(result);
        EXPECT_TRUE(result.endsWith(u'>')) << q(result);
    }
}

TEST_F(FileOpsTest, FolderCheckRejectsUnusablePaths)
{
    const struct {
        QString input;
        QString reason;
    } cases[] = {
        {u"relative/folder"_s, u"<Error:angabe_ungueltig#pfad_nicht_absolut>"_s},
        {u"C:\\Daten"_s, u"<Error:angabe_ungueltig#pfad_nicht_absolut>"_s},
        {u"*Nirgends*sub"_s, u"<Error:angabe_ungueltig#pfadkennung>"_s},
        {u"https://example.org/"_s, QString()},
    };
    for (const auto& c : cases) {
        QString folder = c.input;
        const QString result = ZQFile_OrdnerPruefen(folder, true, true);
        // The folder is rejected before any creation or write test, and left as given. An empty
        // reason makes the link case match only the common part, and a drive-letter path counts as
        // not absolute.
        EXPECT_TRUE(result.startsWith(u"<Error:angabe_ungueltig#pfad><Wert:pfad#"_s + c.input + u'>' + M + c.reason))
            << q(result);
        EXPECT_EQ(folder, c.input);
    }
}

TEST_F(FileOpsTest, FolderWriteTestLeavesNothingBehindAndFailsWhereNothingCanBeCreated)
{
    QString folder = FRoot;
    // The write test in the root passes and leaves no zq_permission_write_test file behind.
    EXPECT_EQ(ZQFile_OrdnerPruefen(folder, false, true), u"OK"_s);
    EXPECT_FALSE(exists(p(u"zq_permission_write_test"_s)));

    // No one, not even root, creates files in /proc.
    QString proc = u"/proc"_s;
    const QString result = ZQFile_OrdnerPruefen(proc, false, true);
    // Both the folder and the probe file are reported, then the system text. The folder value
    // gains its trailing slash, and the probe name is appended to it.
    EXPECT_TRUE(result.startsWith(u"<Error:no_permission#pfad><Wert:pfad#/proc/>"_s + M +
                                  u"<Error:no_permission#datei><Wert:datei#/proc/zq_permission_write_test>"_s + M +
                                  u"<Error:TCode#"_s))
        << q(result);
}

// ---------------------------------------------------------------- file check

TEST_F(FileOpsTest, FileCheckResults)
{
    write(p(u"f.txt"_s), "content");
    write(p(u"plain"_s), "x");
    ASSERT_TRUE(QDir().mkpath(p(u"folder"_s)));
    // mustExist asks for the file itself, and writeTest for a write probe. A missing file reports
    // the file and then its missing folder. A regular file used as a folder reports no_permission
    // and then the folder. A folder given as a file, or given with a trailing slash, and a
    // relative name each fail with their own tag.
    const struct {
        QString input;
        bool mustExist;
        bool writeTest;
        QString expected; // exact, or a prefix when prefixOnly
        bool prefixOnly;
    } cases[] = {
        {p(u"f.txt"_s), true, false, u"OK"_s, false},
        {p(u"f.txt"_s), true, true, u"OK"_s, false},
        {p(u"new.txt"_s), false, false, u"OK"_s, false},
        {p(u"new.txt"_s), false, true, u"OK"_s, false},
        {p(u"new.txt"_s), true, false, u"<Error:nicht_vorhanden#datei><Wert:datei#"_s + p(u"new.txt"_s) + u'>' + M,
         false},
        {p(u"none/x.txt"_s), true, false,
         u"<Error:nicht_vorhanden#datei><Wert:datei#"_s + p(u"none/x.txt"_s) + u'>' + M +
             u"<Error:nicht_vorhanden#pfad><Wert:pfad#"_s + p(u"none/"_s) + u'>' + M,
         false},
        // A missing folder is fine for a file that need not exist, unless it is to be written.
        {p(u"none/x.txt"_s), false, false, u"OK"_s, false},
        {p(u"plain/x.txt"_s), false, true,
         u"<Error:no_permission#datei><Wert:datei#"_s + p(u"plain/x.txt"_s) + u'>' + M +
             u"<Error:nicht_vorhanden#pfad><Wert:pfad#"_s + p(u"plain/"_s) + u'>' + M,
         false},
        {p(u"folder"_s), true, false, u"<Error:nicht_vorhanden#datei>"_s, true},
        {p(u"folder/"_s), false, false, u"<Error:angabe_ungueltig#datei><Wert:datei#"_s + p(u"folder/"_s) + u'>', true},
        {u"datei.txt"_s, false, false,
         u"<Error:angabe_ungueltig#datei><Wert:datei#datei.txt>"_s + M +
             u"<Error:angabe_ungueltig#pfad_nicht_absolut>"_s,
         true},
    };
    for (const auto& c : cases) {
        QString file = c.input;
        const QString result = ZQFile_DateiPruefen(file, c.mustExist, c.writeTest);
        if (c.prefixOnly)
            EXPECT_TRUE(result.startsWith(c.expected)) << q(c.input) << " gave " << q(result);
        else
            EXPECT_EQ(result, c.expected) << q(c.input);
    }
    // The write test changes nothing.
    EXPECT_EQ(read(p(u"f.txt"_s)), "content");
    // new.txt is still absent after both write tests, so the probe for a new file does not stay.
    EXPECT_FALSE(exists(p(u"new.txt"_s)));
}

TEST_F(FileOpsTest, FileCheckHandsBackTheResolvedPath)
{
    write(p(u"f.txt"_s), "x");
    // The root already ends with "/", so this adds a doubled slash and "./", which must resolve to
    // the plain path handed back through file.
    QString file = FRoot + u"/./f.txt"_s;
    EXPECT_EQ(ZQFile_DateiPruefen(file, true, false), u"OK"_s);
    EXPECT_EQ(file, p(u"f.txt"_s));
}

TEST_F(FileOpsTest, FileWriteTestFailsForReadOnlyFile)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root writes read-only files; the path below a regular file covers no-permission";
    write(p(u"ro.txt"_s), "x");
    // Owner read only, so a non-root user cannot open the file for writing.
    ASSERT_TRUE(QFile::setPermissions(p(u"ro.txt"_s), QFileDevice::ReadOwner));
    QString file = p(u"ro.txt"_s);
    const QString result = ZQFile_DateiPruefen(file, true, true);
    EXPECT_TRUE(result.startsWith(u"<Error:no_permission#datei><Wert:datei#"_s + file + u'>' + M + u"<Error:TCode#"_s))
        << q(result);
}

// ---------------------------------------------------------------- target check, create

TEST_F(FileOpsTest, TargetCheckCreatesFolderAndDeletesOnlyWhenAsked)
{
    QString target = p(u"t/u/file.txt"_s);
    // The folders are made but the file is not; the second argument only decides whether an
    // existing target is deleted.
    EXPECT_EQ(ZQFile_ZielPruefen(target, true), u"OK"_s);
    EXPECT_TRUE(QFileInfo(p(u"t/u"_s)).isDir());
    EXPECT_FALSE(exists(target));

    write(target, "old");
    // False keeps the existing target untouched, and true removes it; both return OK.
    EXPECT_EQ(ZQFile_ZielPruefen(target, false), u"OK"_s);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(ZQFile_ZielPruefen(target, true), u"OK"_s);
    EXPECT_FALSE(exists(target));

    write(p(u"plain"_s), "x");
    QString below = p(u"plain/sub/file.txt"_s);
    // A regular file in the path makes the folder impossible to create, which is reported as a
    // missing folder.
    EXPECT_TRUE(ZQFile_ZielPruefen(below, true).startsWith(u"<Error:nicht_vorhanden#pfad>"_s));
}

TEST_F(FileOpsTest, CreateFile)
{
    knownfolders::setWorkFolder(p(u"work"_s));
    knownfolders::setSessionSubFolder(u"S1"_s);
    // The folder is made by hand, because a later case shows that ZQFile_DateiAnlegen fails rather
    // than creating a missing folder. *Temp* resolves to work/tmp/ followed by the session
    // sub-folder.
    ASSERT_TRUE(QDir().mkpath(p(u"work/tmp/S1"_s)));

    // True refuses an existing file; the file made here has size 0.
    EXPECT_EQ(ZQFile_DateiAnlegen(u"*Temp*neu.txt"_s, true), u"OK"_s);
    const QString created = p(u"work/tmp/S1/neu.txt"_s);
    ASSERT_TRUE(QFileInfo(created).isFile());
    EXPECT_EQ(QFileInfo(created).size(), 0);

    write(created, "kept");
    // False accepts an existing file, returns OK and keeps its content.
    EXPECT_EQ(ZQFile_DateiAnlegen(created, false), u"OK"_s);
    EXPECT_EQ(read(created), "kept");
    // True on an existing file gives a fixed text after TCode and leaves the content as it was.
    EXPECT_EQ(ZQFile_DateiAnlegen(created, true),
              u"<Error:no_success#create><Wert:datei#"_s + created + u"><Error:TCode#Datei bereits vorhanden!>"_s);
    EXPECT_EQ(read(created), "kept");

    const QString result = ZQFile_DateiAnlegen(p(u"none/x.txt"_s), false);
    EXPECT_TRUE(
        result.startsWith(u"<Error:no_success#create><Wert:datei#"_s + p(u"none/x.txt"_s) + u"><Error:TCode#"_s))
        << q(result);
}

// ---------------------------------------------------------------- delete

TEST_F(FileOpsTest, DeleteFile)
{
    // The second argument decides whether a missing file is an error, and the third is the retry
    // timeout in ms.
    EXPECT_EQ(ZQFile_DateiLoeschen(p(u"missing.txt"_s), false, 0), u"OK"_s);
    EXPECT_EQ(ZQFile_DateiLoeschen(p(u"missing.txt"_s), true, 0),
              u"<Error:nicht_vorhanden#datei><Wert:datei#"_s + p(u"missing.txt"_s) + u'>' + M);

    write(p(u"f.txt"_s), "x");
    EXPECT_EQ(ZQFile_DateiLoeschen(p(u"f.txt"_s), true, 0), u"OK"_s);
    EXPECT_FALSE(exists(p(u"f.txt"_s)));

    // A link goes, what it leads to stays.
    write(p(u"target.txt"_s), "kept");
    link(p(u"target.txt"_s), p(u"link.txt"_s));
    // exists uses lstat, so a link left behind would still be seen here.
    EXPECT_EQ(ZQFile_DateiLoeschen(p(u"link.txt"_s), true, 0), u"OK"_s);
    EXPECT_FALSE(exists(p(u"link.txt"_s)));
    EXPECT_EQ(read(p(u"target.txt"_s)), "kept");
}

TEST_F(FileOpsTest, DeleteFailureCarriesTheSystemText)
{
    // /proc entries cannot be removed by anyone.
    const QString result = ZQFile_DateiLoeschen(u"/proc/version"_s, true, 0);
    // The system error text follows "LastOSError:". No text beginning "Nach erfolgreichem" may
    // appear.
    EXPECT_TRUE(result.startsWith(u"<Error:no_success#delete><Wert:datei#/proc/version><Error:TCode#LastOSError:"_s))
        << q(result);
    EXPECT_FALSE(result.contains(u"Nach erfolgreichem"_s)) << q(result);
}

TEST_F(FileOpsTest, DeleteRetriesUntilTimeoutButNotWhileTheProgramEnds)
{
    // /proc/version can never be removed, so with 800 ms the call keeps retrying at least that
    // long. Once FEnding is set, a 5000 ms timeout is cut short to under 500 ms.
    EXPECT_GE(elapsedMs([] { ZQFile_DateiLoeschen(u"/proc/version"_s, true, 800); }), 800);
    FEnding = true;
    EXPECT_LT(elapsedMs([] { ZQFile_DateiLoeschen(u"/proc/version"_s, true, 5000); }), 500);
}

// ---------------------------------------------------------------- copy and move

TEST_F(FileOpsTest, CopyCreatesTargetFolderAndReplacesTarget)
{
    write(p(u"src.txt"_s), "new content");
    // The non-zero millisecond part checks that the copy keeps the modification time to the
    // millisecond.
    setMtime(p(u"src.txt"_s), 1600000000123);
    // The folders out/deep do not exist yet and must be created by the copy.
    EXPECT_EQ(ZQFile_DateiKopieren(p(u"src.txt"_s), p(u"out/deep/copy.txt"_s), 0), u"OK"_s);
    EXPECT_EQ(read(p(u"out/deep/copy.txt"_s)), "new content");
    EXPECT_EQ(QFileInfo(p(u"out/deep/copy.txt"_s)).lastModified().toMSecsSinceEpoch(), 1600000000123);

    // The old target is longer than the new content, so any tail of it left after the copy would
    // show in the comparison.
    write(p(u"old.txt"_s), "old content that is longer");
    EXPECT_EQ(ZQFile_DateiKopieren(p(u"src.txt"_s), p(u"old.txt"_s), 0), u"OK"_s);
    EXPECT_EQ(read(p(u"old.txt"_s)), "new content");
    EXPECT_EQ(read(p(u"src.txt"_s)), "new content");
    // No temporary file remains once the target has been replaced.
    EXPECT_TRUE(leftovers(FRoot).isEmpty());
}

TEST_F(FileOpsTest, CopyOfLargeFileIsExact)
{
    // 3 MiB plus 7 bytes is odd, so it is no multiple of any block size above one byte, and a lost
    // last partial block would show. The fixed seed gives the same bytes each run.
    QByteArray content(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& c : content)
        c = static_cast<char>(generator.bounded(256));
    write(p(u"big.bin"_s), content);
    EXPECT_EQ(ZQFile_DateiKopieren(p(u"big.bin"_s), p(u"big2.bin"_s), 0), u"OK"_s);
    // EXPECT_TRUE keeps a failure from printing megabytes of both values.
    EXPECT_TRUE(read(p(u"big2.bin"_s)) == content);
}

// Copying or moving a file onto itself, however spelled, must leave it alone.
TEST_F(FileOpsTest, CopyOrMoveOntoItselfIsRefusedAndKeepsTheFile)
{
    write(p(u"a.txt"_s), "original");
    ASSERT_TRUE(QDir().mkpath(p(u"sub"_s)));
    link(p(u"a.txt"_s), p(u"link.txt"_s));
    // A hard link shares the file under another name, so no comparison of path text can tell that
    // it is the same file.
    ASSERT_EQ(::link(QFile::encodeName(p(u"a.txt"_s)).constData(), QFile::encodeName(p(u"hard.txt"_s)).constData()), 0);
    // A link to the root makes linkdir/a.txt reach a.txt through a linked folder.
    link(FRoot, p(u"linkdir"_s));
    QString backslashed = p(u"a.txt"_s);
    backslashed.replace(u'/', u'\\');

    const struct {
        const char* what;
        QString source;
        QString target;
    } cases[] = {
        {"same text", p(u"a.txt"_s), p(u"a.txt"_s)},
        {"double slash", p(u"a.txt"_s), FRoot + u"/a.txt"_s},
        {"dot", p(u"a.txt"_s), p(u"./a.txt"_s)},
        {"dot-dot", p(u"a.txt"_s), p(u"sub/../a.txt"_s)},
        {"backslashes", p(u"a.txt"_s), backslashed},
        {"link to the source as target", p(u"a.txt"_s), p(u"link.txt"_s)},
        {"link to the target as source", p(u"link.txt"_s), p(u"a.txt"_s)},
        {"hard link", p(u"a.txt"_s), p(u"hard.txt"_s)},
        {"through a linked folder", p(u"a.txt"_s), p(u"linkdir/a.txt"_s)},
    };
    for (const auto& c : cases) {
        // Every spelling gives exactly <Error:samevalue> for both copy and move. Afterwards the
        // content, the symbolic link and the hard link must all be as before.
        EXPECT_EQ(ZQFile_DateiKopieren(c.source, c.target, 0), u"<Error:samevalue>"_s) << c.what;
        EXPECT_EQ(ZQFile_DateiVerschieben(c.source, c.target, 0), u"<Error:samevalue>"_s) << c.what;
        EXPECT_EQ(read(p(u"a.txt"_s)), "original") << c.what;
        EXPECT_TRUE(isLink(p(u"link.txt"_s))) << c.what;
        EXPECT_EQ(read(p(u"hard.txt"_s)), "original") << c.what;
    }
}

TEST_F(FileOpsTest, CopyFromMissingSourceNamesTheSource)
{
    const QString source = p(u"missing.txt"_s);
    const QString target = p(u"t.txt"_s);
    // The source is reported as both invalid and missing, followed by two separators and then both
    // paths. The target is never created.
    EXPECT_EQ(ZQFile_DateiKopieren(source, target, 0),
              u"<Error:angabe_ungueltig#sourcefile><Error:nicht_vorhanden#sourcefile>"_s + M + M +
                  u"<Wert:sourcefile#"_s + source + u"><Wert:targetfile#"_s + target + u'>' + M);
    EXPECT_FALSE(exists(target));
}

TEST_F(FileOpsTest, CopyToUnusableTargetNamesTheTarget)
{
    write(p(u"src.txt"_s), "x");
    write(p(u"plain"_s), "x");
    const QString result = ZQFile_DateiKopieren(p(u"src.txt"_s), p(u"plain/t.txt"_s), 0);
    // A regular file in the target's path makes the target invalid with a missing folder, and the
    // target path is named in the result.
    EXPECT_TRUE(result.startsWith(u"<Error:angabe_ungueltig#targetfile><Error:nicht_vorhanden#pfad>"_s)) << q(result);
    EXPECT_TRUE(result.contains(u"<Wert:targetfile#"_s + p(u"plain/t.txt"_s) + u'>')) << q(result);

    // A relative target is reported as invalid twice under targetfile.
    const QString invalid = ZQFile_DateiKopieren(p(u"src.txt"_s), u"relativ.txt"_s, 0);
    EXPECT_TRUE(invalid.startsWith(u"<Error:angabe_ungueltig#targetfile><Error:angabe_ungueltig#targetfile>"_s))
        << q(invalid);
}

TEST_F(FileOpsTest, FailedCopyKeepsTheOldTarget)
{
    // A link to a folder passes the source check but has no content to copy; the
    // process's own memory file fails in the middle of reading, after the new copy was
    // begun.
    ASSERT_TRUE(QDir().mkpath(p(u"folder"_s)));
    link(p(u"folder"_s), p(u"src"_s));
    for (const QString& source : {p(u"src"_s), u"/proc/self/mem"_s}) {
        write(p(u"t.txt"_s), "old");
        const QString result = ZQFile_DateiKopieren(source, p(u"t.txt"_s), 0);
        // After no_success#copy come both paths and then the system text. The old target keeps its
        // content, and no temporary file stays behind.
        EXPECT_TRUE(result.startsWith(u"<Error:no_success#copy>"_s + M + u"<Wert:sourcefile#"_s + source +
                                      u"><Wert:targetfile#"_s + p(u"t.txt"_s) + u'>' + M + u"<Error:TCode#"_s))
            << q(result);
        EXPECT_EQ(read(p(u"t.txt"_s)), "old") << q(source);
        EXPECT_TRUE(leftovers(FRoot).isEmpty()) << q(source);
    }
}

TEST_F(FileOpsTest, MoveReplacesTargetAndRemovesSource)
{
    write(p(u"src.txt"_s), "moved");
    write(p(u"dst/t.txt"_s), "old");
    EXPECT_EQ(ZQFile_DateiVerschieben(p(u"src.txt"_s), p(u"dst/t.txt"_s), 0), u"OK"_s);
    EXPECT_EQ(read(p(u"dst/t.txt"_s)), "moved");
    EXPECT_FALSE(exists(p(u"src.txt"_s)));

    // The source went with the first move, so a second move fails the source check.
    const QString result = ZQFile_DateiVerschieben(p(u"src.txt"_s), p(u"dst/t.txt"_s), 0);
    EXPECT_TRUE(result.startsWith(u"<Error:angabe_ungueltig#sourcefile><Error:nicht_vorhanden#sourcefile>"_s))
        << q(result);
}

TEST_F(FileOpsTest, MoveOfALinkMovesTheLink)
{
    write(p(u"real.txt"_s), "real");
    link(p(u"real.txt"_s), p(u"link.txt"_s));
    // The sub folder does not exist yet. The link itself moves, keeping the absolute path of
    // real.txt as its target, and real.txt is unchanged.
    EXPECT_EQ(ZQFile_DateiVerschieben(p(u"link.txt"_s), p(u"sub/moved.txt"_s), 0), u"OK"_s);
    EXPECT_TRUE(isLink(p(u"sub/moved.txt"_s)));
    EXPECT_EQ(QFileInfo(p(u"sub/moved.txt"_s)).symLinkTarget(), p(u"real.txt"_s));
    EXPECT_EQ(read(p(u"real.txt"_s)), "real");
}

TEST_F(FileOpsTest, MoveOntoUnwritableTargetIsRefused)
{
    write(p(u"src.txt"_s), "x");
    QString target;
    QString expectedStart;
    if (runningAsRoot()) {
        // root writes read-only files; a target below a regular file is unusable for anyone.
        write(p(u"plain"_s), "x");
        target = p(u"plain/t.txt"_s);
        expectedStart = u"<Error:angabe_ungueltig#targetfile>"_s;
    } else {
        target = p(u"ro.txt"_s);
        write(target, "read-only");
        ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
        expectedStart = u"<Error:angabe_ungueltig#targetfile><Error:no_permission#targetfile>"_s;
    }
    // The move is refused before anything happens, so the source must still hold its content.
    const QString result = ZQFile_DateiVerschieben(p(u"src.txt"_s), target, 0);
    EXPECT_TRUE(result.startsWith(expectedStart)) << q(result);
    EXPECT_EQ(read(p(u"src.txt"_s)), "x");
}

TEST_F(FileOpsTest, MoveAcrossFileSystems)
{
    const QString other = u"/dev/shm"_s;
    struct stat here;
    struct stat there;
    // Needs /dev/shm on another device and writable, so that the move must cross file systems;
    // otherwise the test is skipped.
    if (::stat(QFile::encodeName(FRoot).constData(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    // The folder is created inside /dev/shm and removed with otherDir at the end of the test.
    QTemporaryDir otherDir(other + u"/pelmora-fileops-XXXXXX"_s);
    ASSERT_TRUE(otherDir.isValid());
    const QString folder = otherDir.path() + u'/';

    write(p(u"src.txt"_s), "across");
    EXPECT_EQ(ZQFile_DateiVerschieben(p(u"src.txt"_s), folder + u"t.txt"_s, 0), u"OK"_s);
    EXPECT_EQ(read(folder + u"t.txt"_s), "across");
    EXPECT_FALSE(exists(p(u"src.txt"_s)));

    // A dangling link has no content to read, yet it must arrive as a link with the same target
    // text and be gone from the source.
    link(u"/nowhere/at/all"_s, p(u"dangling"_s));
    EXPECT_EQ(ZQFile_DateiVerschieben(p(u"dangling"_s), folder + u"dangling"_s, 0), u"OK"_s);
    EXPECT_TRUE(isLink(folder + u"dangling"_s));
    EXPECT_EQ(QFileInfo(folder + u"dangling"_s).symLinkTarget(), u"/nowhere/at/all"_s);
    EXPECT_FALSE(exists(p(u"dangling"_s)));
    // The target folder on the other file system must hold no temporary file after either move.
    EXPECT_TRUE(leftovers(folder).isEmpty());
}

TEST_F(FileOpsTest, CopyRetriesUntilTimeout)
{
    ASSERT_TRUE(QDir().mkpath(p(u"folder"_s)));
    link(p(u"folder"_s), p(u"src"_s));
    // The source is a link to a folder, so every copy attempt fails. Timeout 0 returns at once,
    // 600 keeps trying at least 600 ms, and FEnding cuts a 5000 ms timeout short.
    EXPECT_LT(elapsedMs([&] { ZQFile_DateiKopieren(p(u"src"_s), p(u"t.txt"_s), 0); }), 300);
    EXPECT_GE(elapsedMs([&] { ZQFile_DateiKopieren(p(u"src"_s), p(u"t.txt"_s), 600); }), 600);
    FEnding = true;
    EXPECT_LT(elapsedMs([&] { ZQFile_DateiKopieren(p(u"src"_s), p(u"t.txt"_s), 5000); }), 300);
}

// ---------------------------------------------------------------- save, hash, size

TEST_F(FileOpsTest, SaveWritesEightBitOrBase64Bytes)
{
    // With false, each character below 256 is written as one byte of its code, so ü, ß and ÿ
    // become FC, DF and FF. The missing new folder is created.
    EXPECT_EQ(ZQFile_DateiSpeichern(p(u"new/text.txt"_s), u"Gr\u00FC\u00DFe\u00FF"_s, false), u"OK"_s);
    EXPECT_EQ(read(p(u"new/text.txt"_s)), QByteArray("Gr\xFC\xDF"
                                                     "e\xFF"));

    write(p(u"b64.bin"_s), "old");
    EXPECT_EQ(ZQFile_DateiSpeichern(p(u"b64.bin"_s), u"AAH/YWI="_s, true), u"OK"_s);
    // The expected bytes get an explicit length of 5 because they begin with a zero byte, which
    // would otherwise end the C string.
    EXPECT_EQ(read(p(u"b64.bin"_s)), QByteArray("\x00\x01\xFF"
                                                "ab",
                                                5));
    EXPECT_TRUE(leftovers(FRoot).isEmpty());
}

TEST_F(FileOpsTest, CopyAndSaveWriteThroughALinkToAFile)
{
    write(p(u"real.txt"_s), "old");
    link(p(u"real.txt"_s), p(u"link.txt"_s));
    write(p(u"src.txt"_s), "copied");
    // Copying onto a link writes into the file it leads to and keeps link.txt a link, rather than
    // replacing the link with a plain file.
    EXPECT_EQ(ZQFile_DateiKopieren(p(u"src.txt"_s), p(u"link.txt"_s), 0), u"OK"_s);
    EXPECT_TRUE(isLink(p(u"link.txt"_s)));
    EXPECT_EQ(read(p(u"real.txt"_s)), "copied");

    // Saving through the same link behaves the same way.
    EXPECT_EQ(ZQFile_DateiSpeichern(p(u"link.txt"_s), u"saved"_s, false), u"OK"_s);
    EXPECT_TRUE(isLink(p(u"link.txt"_s)));
    EXPECT_EQ(read(p(u"real.txt"_s)), "saved");
}

TEST_F(FileOpsTest, SaveFailureKeepsOldContent)
{
    write(p(u"t.txt"_s), "old");
    // Text that is not base64 fails before anything is written: a fixed error text, the old
    // content kept and no temporary file.
    EXPECT_EQ(ZQFile_DateiSpeichern(p(u"t.txt"_s), u"no base64 at all!"_s, true),
              u"<Error:no_success#save><Error:TCode#\u00DCbergabe ist kein Base64-Code>"_s);
    EXPECT_EQ(read(p(u"t.txt"_s)), "old");
    EXPECT_TRUE(leftovers(FRoot).isEmpty());

    write(p(u"plain"_s), "x");
    // Unusable targets give the same targetfile errors as a copy does.
    EXPECT_TRUE(
        ZQFile_DateiSpeichern(p(u"plain/t.txt"_s), u"x"_s, false).startsWith(u"<Error:angabe_ungueltig#targetfile>"_s));
    EXPECT_TRUE(ZQFile_DateiSpeichern(u"relativ.txt"_s, u"x"_s, false)
                    .startsWith(u"<Error:angabe_ungueltig#targetfile><Error:angabe_ungueltig#targetfile>"_s));
}

TEST_F(FileOpsTest, HashIsUpperCaseSha256OfTheContent)
{
    write(p(u"abc.txt"_s), "abc");
    write(p(u"empty.txt"_s), "");
    QByteArray big(5 * 1024 * 1024 + 3, 'z');
    // One changed byte deep in a file over 5 MiB. The expected value comes from QCryptographicHash
    // as upper-case hex, and the fixed digests for "abc" and empty content are compared as given.
    big[12345] = 'a';
    write(p(u"big.bin"_s), big);
    EXPECT_EQ(ZQFile_DateiHash(p(u"abc.txt"_s)), u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"_s);
    EXPECT_EQ(ZQFile_DateiHash(p(u"empty.txt"_s)),
              u"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"_s);
    EXPECT_EQ(ZQFile_DateiHash(p(u"big.bin"_s)),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex().toUpper()));
    EXPECT_TRUE(ZQFile_DateiHash(p(u"none.txt"_s)).startsWith(u"<Error:nicht_vorhanden#datei>"_s));
}

TEST_F(FileOpsTest, SizeInBytes)
{
    write(p(u"five.txt"_s), "12345");
    ASSERT_TRUE(QDir().mkpath(p(u"folder"_s)));
    // Each failure case gives -1: a missing file, a folder and a relative path.
    EXPECT_EQ(ZQFile_DateiGroesse(p(u"five.txt"_s)), 5);
    EXPECT_EQ(ZQFile_DateiGroesse(p(u"none.txt"_s)), -1);
    EXPECT_EQ(ZQFile_DateiGroesse(p(u"folder"_s)), -1);
    EXPECT_EQ(ZQFile_DateiGroesse(u"relativ.txt"_s), -1);
}

TEST(FileSizeText, UnitsAndRoundingHalfToEven)
{
    // The expected text uses the system locale's decimal point, as the function's output must.
    const QString dp = QLocale::system().decimalPoint();
    const struct {
        qint64 bytes;
        QString expected;
    } cases[] = {
        {0, u"0"_s + dp + u"00 B"_s},
        {1, u"1"_s + dp + u"00 B"_s},
        {512, u"512"_s + dp + u"00 B"_s},
        {1023, u"1023"_s + dp + u"00 B"_s},
        {1024, u"1"_s + dp + u"00 KB"_s},
        {1100, u"1"_s + dp + u"07 KB"_s}, // 1.0742
        {1152, u"1"_s + dp + u"12 KB"_s}, // 1.125: half goes to the even 2
        {1408, u"1"_s + dp + u"38 KB"_s}, // 1.375: half goes to the even 8
        {1536, u"1"_s + dp + u"50 KB"_s},
        {1048575, u"1024"_s + dp + u"00 KB"_s}, // 1023.999 rounds up within its unit
        {1048576, u"1"_s + dp + u"00 MB"_s},
        {5368709120, u"5"_s + dp + u"00 GB"_s},
        {1099511627776, u"1"_s + dp + u"00 TB"_s},
        {1125899906842624, u"1024"_s + dp + u"00 TB"_s}, // no unit above TB
        {-1, u"-1"_s + dp + u"00 B"_s},
    };
    // Each step divides by 1024. For example, 1100 / 1024 = 1.0742 gives 1.07 KB, and 5368709120
    // is 5 × 1024³, giving 5.00 GB. 1048575 gives 1023.999 KB, which rounds to 1024.00 KB and does
    // not move up to MB. -1 stays in B.
    for (const auto& c : cases)
        EXPECT_EQ(ZQFile_GroesseText(c.bytes), c.expected) << c.bytes;
}

// ---------------------------------------------------------------- in use, windows

TEST_F(FileOpsTest, InUseWhileHeldOpenOrLockedByAnOfficeProgram)
{
    write(p(u"doc.odt"_s), "x");
    const QString file = p(u"doc.odt"_s);
    // Answers "J" or "N", and "N" when nothing holds the file.
    EXPECT_EQ(ZQFile_InVerwendung(file), u"N"_s);
    {
        QFile held(file);
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        // An open QFile handle in this process is enough to make the file busy.
        EXPECT_EQ(ZQFile_InVerwendung(file), u"J"_s);
        // The same file reached through a link is just as busy.
        link(file, p(u"doc-link.odt"_s));
        EXPECT_EQ(ZQFile_InVerwendung(p(u"doc-link.odt"_s)), u"J"_s);
    }
    // The handle closed at the end of the block, so the file is free again.
    EXPECT_EQ(ZQFile_InVerwendung(file), u"N"_s);

    write(p(u".~lock.doc.odt#"_s), "user,host");
    // A lock file named .~lock.<name># beside the document marks it busy with no handle open.
    EXPECT_EQ(ZQFile_InVerwendung(file), u"J"_s);
    EXPECT_TRUE(ZQFile_InVerwendung(p(u"none.odt"_s)).startsWith(u"<Error:nicht_vorhanden#datei>"_s));
}

TEST_F(FileOpsTest, CloseWindowFindsNoWindowTitles)
{
    write(p(u"doc.txt"_s), "x");
    // A fixed result for an existing file; a missing file gives the missing-file error.
    EXPECT_EQ(ZQFile_FensterSchliessen(p(u"doc.txt"_s)), u"<NoWindowTitleWithFilenameFound>"_s);
    EXPECT_TRUE(ZQFile_FensterSchliessen(p(u"none.txt"_s)).startsWith(u"<Error:nicht_vorhanden#datei>"_s));
}

// ---------------------------------------------------------------- folder scan

class FolderScanTest : public FileOpsTest {
protected:
    void SetUp() override
    {
        FileOpsTest::SetUp();
        // The status is reset to "*" with no extra text, and the texts that reset produced are
        // dropped, so each test sees only what the scan shows.
        ZQMain_SetStatus(u"*"_s);
        ZQMain_SetStatusZusatz(QString());
        FStatusShown.clear();
        write(p(u"scan/b.txt"_s), "abc");
        // 1536 bytes is 1.50 KB, b.txt holds 3 bytes, sub/c.txt is empty and sub/deeper is an
        // empty folder.
        write(p(u"scan/a.txt"_s), QByteArray(1536, 'a'));
        write(p(u"scan/sub/c.txt"_s), "");
        ASSERT_TRUE(QDir().mkpath(p(u"scan/sub/deeper"_s)));
        write(p(u"outside/secret.txt"_s), "s");
        // zlink leads to a folder outside the tree, whose file must never be listed.
        link(p(u"outside"_s), p(u"scan/zlink"_s));
        // Every entry, the link itself included, gets FTime, so all lines carry the same time
        // stamp.
        for (const QString& entry : {u"scan/a.txt"_s, u"scan/b.txt"_s, u"scan/sub"_s, u"scan/sub/c.txt"_s,
                                     u"scan/sub/deeper"_s, u"scan/zlink"_s})
            setMtime(p(entry), FTime);
    }

    // Fixed time with a non-zero millisecond part, which shows in the stamp's zzz field.
    const qint64 FTime = 1614834367089;
};

TEST_F(FolderScanTest, ListsFilesBeforeFoldersWithoutDetails)
{
    QStringList list{u"stale"_s};
    // Not recursive and without details. The stale entry is dropped, files come by name with the
    // link counted as a file, and the folder comes last with a trailing slash.
    EXPECT_EQ(ZQFile_OrdnerScannen(p(u"scan"_s), false, false, list), u"OK"_s);
    EXPECT_EQ(list, QStringList({lineOf(u"a.txt"_s, u"F"_s), lineOf(u"b.txt"_s, u"F"_s), lineOf(u"zlink"_s, u"F"_s),
                                 lineOf(u"sub/"_s, u"D"_s)}));
}

TEST_F(FolderScanTest, RecursiveListingFollowsEachFolderWithItsContentsButNotLinks)
{
    // Time stamps use this format in local time.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(FTime).toString(u"yyyyMMdd_HHmm_sszzz"_s);
    const QString dp = QLocale::system().decimalPoint();
    QStringList list;
    EXPECT_EQ(ZQFile_OrdnerScannen(p(u"scan"_s), true, true, list), u"OK"_s);
    // A link's listed size is its own size, the byte length of its target path, so the expected
    // text is computed from that path.
    const QString linkSize = ZQFile_GroesseText(p(u"outside"_s).toUtf8().size());
    // Each folder line is followed at once by its contents, so sub/ comes before sub/c.txt and
    // sub/deeper/.
    EXPECT_EQ(list, QStringList({
                        lineOf(u"a.txt"_s, u"F"_s, u"1"_s + dp + u"50 KB"_s, stamp),
                        lineOf(u"b.txt"_s, u"F"_s, u"3"_s + dp + u"00 B"_s, stamp),
                        lineOf(u"zlink"_s, u"F"_s, linkSize, stamp),
                        lineOf(u"sub/"_s, u"D"_s, QString(), stamp),
                        lineOf(u"sub/c.txt"_s, u"F"_s, u"0"_s + dp + u"00 B"_s, stamp),
                        lineOf(u"sub/deeper/"_s, u"D"_s, QString(), stamp),
                    }));
}

TEST_F(FolderScanTest, ShowsProgressAtMostEveryThreeSecondsAndClearsIt)
{
    QStringList list;
    // The scan takes far less than three seconds, so the progress text may be set only once.
    ZQFile_OrdnerScannen(p(u"scan"_s), true, true, list);
    // A quick scan renews the text only once, with the first folder.
    ASSERT_EQ(FStatusShown.size(), 1);
    // The progress text joins the scanning line, the note line and the first folder with M.
    EXPECT_EQ(FStatusShown.first(), u"- Ordner wird gescannt -"_s + M +
                                        u"(!!Es werden weder Dateninhalte ausgelesen noch hochgeladen!!)"_s + M +
                                        p(u"scan/"_s));
    // After the scan the extra status text is "*".
    EXPECT_EQ(ZQMain_GetStatus().zusatz, u"*"_s);
}

TEST_F(FolderScanTest, MissingFolder)
{
    QStringList list{u"stale"_s};
    // A missing folder clears the list and names the folder with its trailing slash.
    EXPECT_EQ(ZQFile_OrdnerScannen(p(u"none"_s), true, true, list),
              u"<Error:nicht_vorhanden#pfad><Wert:pfad#"_s + p(u"none/"_s) + u'>' + M);
    EXPECT_TRUE(list.isEmpty());
}

// ---------------------------------------------------------------- folder delete

TEST_F(FileOpsTest, FolderDeleteWithoutRecursionKeepsSubFolders)
{
    write(p(u"del/a.txt"_s), "a");
    write(p(u"del/.hidden"_s), "h");
    write(p(u"del/sub/c.txt"_s), "c");
    // The second argument, removing the folder itself, and the third, recursing, are both false.
    // The hidden file goes too, and sub and its content stay.
    EXPECT_EQ(ZQFile_OrdnerLoeschen(p(u"del"_s), false, false, 0), u"OK"_s);
    EXPECT_EQ(QDir(p(u"del"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({u"sub"_s}));
    EXPECT_TRUE(exists(p(u"del/sub/c.txt"_s)));
}

TEST_F(FileOpsTest, RecursiveFolderDeleteRemovesLinksButNotWhatTheyLeadTo)
{
    write(p(u"del/a.txt"_s), "a");
    write(p(u"del/sub/deeper/c.txt"_s), "c");
    write(p(u"outside/keep.txt"_s), "keep");
    link(p(u"outside"_s), p(u"del/sub/folderlink"_s));
    link(p(u"outside/keep.txt"_s), p(u"del/filelink"_s));

    // Recursive but keeping del itself: the folder link and the file link are removed, while
    // outside/keep.txt stays.
    EXPECT_EQ(ZQFile_OrdnerLoeschen(p(u"del"_s), false, true, 0), u"OK"_s);
    EXPECT_TRUE(QDir(p(u"del"_s)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(read(p(u"outside/keep.txt"_s)), "keep");

    write(p(u"del/x.txt"_s), "x");
    // True for the second argument removes del itself, and the trailing slash is accepted.
    EXPECT_EQ(ZQFile_OrdnerLoeschen(p(u"del/"_s), true, true, 0), u"OK"_s);
    EXPECT_FALSE(exists(p(u"del"_s)));
}

TEST_F(FileOpsTest, FolderDeleteKeepsYoungFiles)
{
    // Each level gets one file 4 days old and one 1 day old, so a limit of 3 days separates them.
    for (const QString& folder : {u"del/"_s, u"del/sub/"_s}) {
        write(p(folder + u"old.txt"_s), "o");
        write(p(folder + u"young.txt"_s), "y");
        setAgeDays(p(folder + u"old.txt"_s), 4);
        setAgeDays(p(folder + u"young.txt"_s), 1);
    }
    write(p(u"del/gone/old.txt"_s), "o");
    setAgeDays(p(u"del/gone/old.txt"_s), 4);

    // A folder that keeps files stays, and that is no error.
    EXPECT_EQ(ZQFile_OrdnerLoeschen(p(u"del"_s), true, true, 3), u"OK"_s);
    for (const QString& folder : {u"del/"_s, u"del/sub/"_s}) {
        EXPECT_FALSE(exists(p(folder + u"old.txt"_s))) << q(folder);
        EXPECT_TRUE(exists(p(folder + u"young.txt"_s))) << q(folder);
    }
    // del/gone held only an old file, so once it is empty it is removed.
    EXPECT_FALSE(exists(p(u"del/gone"_s)));

    // A limit of 0 removes everything, del included.
    EXPECT_EQ(ZQFile_OrdnerLoeschen(p(u"del"_s), true, true, 0), u"OK"_s);
    EXPECT_FALSE(exists(p(u"del"_s)));
}

TEST_F(FileOpsTest, FolderDeleteErrors)
{
    EXPECT_EQ(ZQFile_OrdnerLoeschen(p(u"none"_s), true, true, 0),
              u"<Error:nicht_vorhanden#pfad><Wert:pfad#"_s + p(u"none/"_s) + u'>' + M);
    // /proc cannot be changed, so even the non-recursive delete fails with no_permission.
    EXPECT_TRUE(ZQFile_OrdnerLoeschen(u"/proc"_s, false, false, 0).startsWith(u"<Error:no_permission#pfad>"_s));

    // Without recursion a sub-folder stays, so the folder itself cannot go.
    write(p(u"del/a.txt"_s), "a");
    ASSERT_TRUE(QDir().mkpath(p(u"del/sub"_s)));
    // The call asks to remove del itself without recursing. Its file goes, but sub stays, so
    // removing del fails. The error ends with ">" and M.
    const QString result = ZQFile_OrdnerLoeschen(p(u"del"_s), true, false, 0);
    EXPECT_TRUE(
        result.startsWith(u"<Error:no_success#delete><Wert:pfad#"_s + p(u"del/"_s) + u'>' + M + u"<Error:TCode#"_s))
        << q(result);
    EXPECT_TRUE(result.endsWith(u'>' + QString(M))) << q(result);
    EXPECT_FALSE(exists(p(u"del/a.txt"_s)));
}

// ---------------------------------------------------------------- folder move

TEST_F(FileOpsTest, FolderMoveCarriesTheWholeTree)
{
    write(p(u"src/a.txt"_s), "a");
    write(p(u"src/sub/b.txt"_s), "b");
    ASSERT_TRUE(QDir().mkpath(p(u"src/empty"_s)));
    write(p(u"outside/keep.txt"_s), "keep");
    link(p(u"outside"_s), p(u"src/folderlink"_s));
    // An existing dst with its own a.txt shows that the move merges into the target and replaces
    // files there.
    write(p(u"dst/a.txt"_s), "replaced");

    EXPECT_EQ(ZQFile_OrdnerVerschieben(p(u"src"_s), p(u"dst"_s), 0), u"OK"_s);
    EXPECT_EQ(read(p(u"dst/a.txt"_s)), "a");
    EXPECT_EQ(read(p(u"dst/sub/b.txt"_s)), "b");
    EXPECT_TRUE(QFileInfo(p(u"dst/empty"_s)).isDir());
    // The folder link arrives as a link, and what it leads to is left alone; src is gone at the
    // end.
    EXPECT_TRUE(isLink(p(u"dst/folderlink"_s)));
    EXPECT_EQ(read(p(u"outside/keep.txt"_s)), "keep");
    EXPECT_FALSE(exists(p(u"src"_s)));
}

TEST_F(FileOpsTest, FolderMoveIntoItselfIsRefused)
{
    write(p(u"src/a.txt"_s), "a");
    link(p(u"src"_s), p(u"srclink"_s));
    // The target is the folder itself, a folder inside it, and one inside it reached through a
    // link. Each is refused and nothing is made inside src.
    for (const QString& target : {p(u"src"_s), p(u"src/inner"_s), p(u"srclink/inner"_s)}) {
        EXPECT_EQ(ZQFile_OrdnerVerschieben(p(u"src"_s), target, 0), u"<Error:samevalue>"_s) << q(target);
        EXPECT_EQ(read(p(u"src/a.txt"_s)), "a");
        EXPECT_FALSE(exists(p(u"src/inner"_s)));
    }
}

TEST_F(FileOpsTest, FolderMoveFromMissingSource)
{
    // A missing source is named with its trailing slash, and the target is never created.
    EXPECT_EQ(ZQFile_OrdnerVerschieben(p(u"none"_s), p(u"dst"_s), 0),
              u"<Error:nicht_vorhanden#pfad><Wert:pfad#"_s + p(u"none/"_s) + u'>' + M);
    EXPECT_FALSE(exists(p(u"dst"_s)));
}

// ---------------------------------------------------------------- open

// Puts a stand-in for the desktop's opener first on the search path; it writes its
// arguments one a line and exits with the code it is told.
class OpenTest : public FileOpsTest {
protected:
    void SetUp() override
    {
        FileOpsTest::SetUp();
        // PATH is saved so TearDown can put it back for later tests.
        FOldPath = qgetenv("PATH");
        ASSERT_TRUE(QDir().mkpath(p(u"bin"_s)));
        // The script's output goes to the file named by PELMORA_TEST_OPENER_LOG. It sleeps if
        // PELMORA_TEST_OPENER_SLEEP is set and exits with PELMORA_TEST_OPENER_EXIT, or 0 when that
        // is unset.
        write(p(u"bin/xdg-open"_s), "#!/bin/sh\n"
                                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$PELMORA_TEST_OPENER_LOG\"\n"
                                    "[ -n \"$PELMORA_TEST_OPENER_SLEEP\" ] && "
                                    "/bin/sleep \"$PELMORA_TEST_OPENER_SLEEP\"\n"
                                    "exit ${PELMORA_TEST_OPENER_EXIT:-0}\n");
        ASSERT_TRUE(QFile::setPermissions(p(u"bin/xdg-open"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // PATH holds only the bin folder, so xdg-open found by name is this script; that is why
        // sleep is called by its full path.
        qputenv("PATH", QFile::encodeName(p(u"bin"_s)));
        qputenv("PELMORA_TEST_OPENER_LOG", QFile::encodeName(p(u"opener.log"_s)));
        // Cleared so a value from the environment cannot change the exit code or add a wait.
        qunsetenv("PELMORA_TEST_OPENER_EXIT");
        qunsetenv("PELMORA_TEST_OPENER_SLEEP");
        write(p(u"doc.pdf"_s), "%PDF");
    }

    void TearDown() override
    {
        // Restores PATH and removes the three variables before the base teardown.
        qputenv("PATH", FOldPath);
        qunsetenv("PELMORA_TEST_OPENER_LOG");
        qunsetenv("PELMORA_TEST_OPENER_EXIT");
        qunsetenv("PELMORA_TEST_OPENER_SLEEP");
        FileOpsTest::TearDown();
    }

    // A detached program writes its file a moment later.
    static bool pumpUntilFile(const QFile& file)
    {
        // Polls every 10 ms, up to 500 times or about 5 s, until the file exists and is not empty.
        for (int i = 0; i < 500 && (!file.exists() || file.size() == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return file.exists() && file.size() > 0;
    }

    // Each run of the script overwrites the log, so this returns the arguments of the latest run.
    QStringList openerArguments() const
    {
        QFile log(p(u"opener.log"_s));
        if (!log.open(QIODevice::ReadOnly))
            return {u"<not run>"_s};
        QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        // The last line ends in a newline, so the split leaves an empty last item, which is
        // dropped.
        lines.removeLast();
        return lines;
    }

    // Builds the expected failure text: the code in brackets, two separators, the message, a
    // separator, and then the file.
    static QString failure(int code, const QString& message, const QString& file)
    {
        return u"ShellExecute(Fehlercode"_s + QString::number(code) + u')' + M + M + message + M +
               u"Auszuführende Datei:"_s + file;
    }

    QByteArray FOldPath;
};

TEST_F(OpenTest, PassesFileAndParameters)
{
    EXPECT_EQ(ZQFile_Oeffnen(p(u"doc.pdf"_s)), u"OK"_s);
    // A file alone reaches the opener as its only argument.
    EXPECT_EQ(openerArguments(), QStringList({p(u"doc.pdf"_s)}));

    // The desktop opener takes the document alone.
    EXPECT_EQ(ZQFile_Oeffnen(p(u"doc.pdf"_s) + QChar(0x009B) + u"-page \"two words\""_s), u"OK"_s);
    EXPECT_EQ(openerArguments(), QStringList({p(u"doc.pdf"_s)}));

    // A program is started itself, with the parameters as its arguments.
    const QString tool = p(u"tool.sh"_s);
    {
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    }
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    // An executable is started directly, and its parameters are split like a shell would split
    // them: "two words" stays one argument.
    EXPECT_EQ(ZQFile_Oeffnen(tool + QChar(0x009B) + u"-page \"two words\""_s), u"OK"_s);
    QFile args(tool + u".args"_s);
    // The program runs detached, so its output must be waited for.
    ASSERT_TRUE(pumpUntilFile(args));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), QByteArray("-page\ntwo words\n"));

    // A folder is passed to the opener as given, trailing slash included.
    EXPECT_EQ(ZQFile_Oeffnen(FRoot), u"OK"_s);
    EXPECT_EQ(openerArguments(), QStringList({FRoot}));
}

TEST_F(OpenTest, LinksAreOpenedWithoutAFileCheck)
{
    // A link goes to the opener unchanged and without a file check.
    EXPECT_EQ(ZQFile_Oeffnen(u"https://example.org/a?b=c"_s), u"OK"_s);
    EXPECT_EQ(openerArguments(), QStringList({u"https://example.org/a?b=c"_s}));
    // The "[APP]" prefix is removed before the rest is passed on.
    EXPECT_EQ(ZQFile_Oeffnen(u"[APP]mailto:someone@example.org"_s), u"OK"_s);
    EXPECT_EQ(openerArguments(), QStringList({u"mailto:someone@example.org"_s}));
}

TEST_F(OpenTest, MissingFileIsReportedBeforeStartingTheOpener)
{
    EXPECT_TRUE(ZQFile_Oeffnen(p(u"none.pdf"_s)).startsWith(u"<Error:nicht_vorhanden#datei>"_s));
    // The file check fails first, so the script never writes its log.
    EXPECT_EQ(openerArguments(), QStringList({u"<not run>"_s}));
}

TEST_F(OpenTest, OpenerExitCodesBecomeMessages)
{
    const QString file = p(u"doc.pdf"_s);
    const QString noProgram = u"Es konnte kein zugehöriges Standard-Programm zum Öffnen gefunden werden."_s;
    const QString unknown = u"Fehlercode unbekannt o. kein Fehlertext definiert."_s;
    // Exit 2 has its own text. Exits 3 and 4 both become code 31 with the no-program text. 1 and
    // 40 keep their codes with the unknown text, and 0 is OK.
    const struct {
        const char* exitCode;
        QString expected;
    } cases[] = {
        {"0", u"OK"_s},
        {"1", failure(1, unknown, file)},
        {"2", failure(2, u"Die angegebene Datei wurde nicht gefunden."_s, file)},
        {"3", failure(31, noProgram, file)},
        {"4", failure(31, noProgram, file)},
        {"40", failure(40, unknown, file)},
    };
    for (const auto& c : cases) {
        qputenv("PELMORA_TEST_OPENER_EXIT", c.exitCode);
        EXPECT_EQ(ZQFile_Oeffnen(file), c.expected) << c.exitCode;
    }
}

TEST_F(OpenTest, MissingOpenerMeansNoProgram)
{
    ASSERT_TRUE(QDir().mkpath(p(u"emptybin"_s)));
    // With no xdg-open on PATH, the result is the same code 31 as exits 3 and 4.
    qputenv("PATH", QFile::encodeName(p(u"emptybin"_s)));
    EXPECT_EQ(
        ZQFile_Oeffnen(p(u"doc.pdf"_s)),
        failure(31, u"Es konnte kein zugehöriges Standard-Programm zum Öffnen gefunden werden."_s, p(u"doc.pdf"_s)));
}

TEST_F(OpenTest, OpenerThatStaysIsLeftRunning)
{
    qputenv("PELMORA_TEST_OPENER_SLEEP", "7");
    qputenv("PELMORA_TEST_OPENER_EXIT", "4");
    // The opener sleeps 7 s before exiting with 4. The call returns OK after at least 4.5 s but
    // before 6.9 s, so it stops waiting for an opener still running and never sees its exit code.
    const qint64 ms = elapsedMs([&] { EXPECT_EQ(ZQFile_Oeffnen(p(u"doc.pdf"_s)), u"OK"_s); });
    EXPECT_GE(ms, 4500);
    EXPECT_LT(ms, 6900);
}

// ---------------------------------------------------------------- MIME types

TEST(FileMimeType, ByExtension)
{
    const struct {
        QString file;
        QString expected;
    } cases[] = {
        {u"/x/bild.PNG"_s, u"image/png"_s},
        {u"/x/bild.png"_s, u"image/png"_s},
        {u"/x/scan.tiff"_s, u"image/tiff"_s},
        {u"/x/tabelle.xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
        {u"/x/brief.DOCX"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
        {u"/x/doc.pdf"_s, u"application/pdf"_s},
        {u"C:\\x\\notiz.txt"_s, u"text/plain"_s},
        {u"*Temp*foto.jpg"_s, u"image/jpeg"_s},
        {u"/x/unbekannt.zzqqx"_s, QString()},
        {u"/x/ohne_endung"_s, QString()},
        {u"http://example.org/a.png"_s, u"LINK"_s},
        {u"tel:+49123"_s, u"LINK"_s},
    };
    // Extensions match in any case, with backslash or placeholder paths too. An unknown extension
    // or none gives an empty result, and a URL or tel: gives LINK.
    for (const auto& c : cases)
        EXPECT_EQ(ZQFile_MimeType(c.file), c.expected) << q(c.file);
}

// ---------------------------------------------------------------- server functions

TEST_F(FileOpsTest, ServerFunctionsDispatchByName)
{
    write(p(u"srv.txt"_s), "abc");
    write(p(u"plain"_s), "x");
    const QString missing = p(u"none.txt"_s);
    // A second parameter carries options separated by ";". NV_OK lets a missing file pass, and
    // PRUEFE_WRITE_PERM adds the write test. Copy with one parameter has no target, and a name
    // that is not defined gets its own message.
    const struct {
        QString name;
        QStringList params;
        QString expected; // a prefix
    } cases[] = {
        {u"ZQFILE_DATEI_PRUEFEN"_s, {missing}, u"<Error:nicht_vorhanden#datei>"_s},
        {u"ZQFILE_DATEI_PRUEFEN"_s, {missing, u"NV_OK"_s}, u"OK"_s},
        {u"ZQFILE_DATEI_PRUEFEN"_s,
         {p(u"plain/x.txt"_s), u"NV_OK;PRUEFE_WRITE_PERM;"_s},
         u"<Error:no_permission#datei>"_s},
        {u"ZQFILE_DATEI_HASH"_s,
         {p(u"srv.txt"_s)},
         u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"_s},
        {u"ZQFILE_DATEI_PRUEFEINVERWENDUNG"_s, {p(u"srv.txt"_s)}, u"N"_s},
        {u"ZQFILE_DATEI_SCHLIESSEN"_s, {p(u"srv.txt"_s)}, u"<NoWindowTitleWithFilenameFound>"_s},
        {u"ZQFILE_DATEI_KOPIEREN"_s, {p(u"srv.txt"_s), p(u"copy.txt"_s)}, u"OK"_s},
        {u"ZQFILE_DATEI_KOPIEREN"_s, {p(u"srv.txt"_s)}, u"<Error:angabe_ungueltig#targetfile>"_s},
        {u"ZQFILE_DATEI_LOESCHEN"_s, {missing}, u"<Error:nicht_vorhanden#datei>"_s},
        {u"ZQFILE_DATEI_LOESCHEN"_s, {missing, u"NV_OK"_s}, u"OK"_s},
        {u"ZQFILE_DATEI_LOESCHEN"_s, {p(u"copy.txt"_s), u"NV_OK"_s}, u"OK"_s},
        {u"ZQFILE_GIBT_ES_NICHT"_s, {}, u"Funktion 'ZQFILE_GIBT_ES_NICHT' nicht definiert!"_s},
    };
    for (const auto& c : cases) {
        const QString result = ZQFile_ServerFunktion(c.name, c.params);
        EXPECT_TRUE(result.startsWith(c.expected)) << q(c.name) << " " << q(c.params) << " gave " << q(result);
        if (c.name == u"ZQFILE_DATEI_KOPIEREN"_s && c.params.size() == 2) {
            // Checked right after the copy case, because a later case deletes copy.txt again.
            EXPECT_EQ(read(p(u"copy.txt"_s)), "abc");
        }
    }
    // The delete case with NV_OK removed the copy.
    EXPECT_FALSE(exists(p(u"copy.txt"_s)));

    // Missing parameters are empty paths, never a crash.
    for (const QString& name : {u"ZQFILE_DATEI_PRUEFEN"_s, u"ZQFILE_DATEI_HASH"_s, u"ZQFILE_DATEI_PRUEFEINVERWENDUNG"_s,
                                u"ZQFILE_DATEI_SCHLIESSEN"_s, u"ZQFILE_DATEI_LOESCHEN"_s})
        EXPECT_TRUE(ZQFile_ServerFunktion(name, {}).startsWith(u"<Error:angabe_ungueltig#datei>"_s)) << q(name);
    // Two empty paths are the same path.
    EXPECT_EQ(ZQFile_ServerFunktion(u"ZQFILE_DATEI_KOPIEREN"_s, {}), u"<Error:samevalue>"_s);
}

TEST_F(FileOpsTest, ServerCopyWaitsThreeSecondsUnlessTold)
{
    ASSERT_TRUE(QDir().mkpath(p(u"folder"_s)));
    link(p(u"folder"_s), p(u"src"_s));
    const QStringList params{p(u"src"_s), p(u"t.txt"_s)};
    // The source is a link to a folder, so the copy always fails. A third parameter of "0" stops
    // at once, and without it the call retries for at least 3000 ms but under 4500 ms.
    EXPECT_LT(elapsedMs([&] { ZQFile_ServerFunktion(u"ZQFILE_DATEI_KOPIEREN"_s, params + QStringList{u"0"_s}); }), 500);
    const qint64 defaultWait = elapsedMs([&] { ZQFile_ServerFunktion(u"ZQFILE_DATEI_KOPIEREN"_s, params); });
    EXPECT_GE(defaultWait, 3000);
    EXPECT_LT(defaultWait, 4500);
}

} // namespace

/*
 * Tests resolving path placeholders, choosing the work folder and checking its permissions, the
 * process lock file, and the start-up maintenance. WorkFolderTest points XDG_DATA_HOME, TMPDIR and
 * the central-folder variable at folders below one temporary directory, so ZQFile_ArbeitsOrdner
 * only finds candidates there. Most tests call ZQFile_ArbeitsOrdner or ZQFile_StartWartung first,
 * then inspect the knownfolders state, the files on disk and the lock file. The work folder,
 * session subfolder, environment, current directory and umask are process-wide, so each fixture
 * restores them afterwards.
 */
#include "core/base/appinfo.h"
#include "core/diagnostics/knownfolders.h"
#include "core/files/pathresolver.h"
#include "core/files/processlock.h"
#include "core/startup/workfolder.h"
#include "core/tasks/shell.h"
#include "tests/support/lockholder.h"
#include "tests/support/shellfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Creates the parent folders first, because QFile::open does not create missing directories. An
// ASSERT failure here only returns from this helper, so the calling test carries on.
void writeFile(const QString& path, const QByteArray& content = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// Moves the modification time back by the given number of days, for example 3.5 days gives 302400
// seconds in the past. The file is opened read-write first because setFileTime works on an open
// file.
void setAge(const QString& path, double days)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(static_cast<qint64>(-days * 86400)),
                              QFileDevice::FileModificationTime));
}

// ---- path resolver -----------------------------------------------------------------

class PathResolverTest : public ::testing::Test {
protected:
    // The trailing slash and the session subfolder "S1" are what the table's expected outputs are
    // built from, for example *Temp* resolves to tmp/S1/.
    void SetUp() override
    {
        knownfolders::setWorkFolder(u"/w/pelmora/"_s);
        knownfolders::setSessionSubFolder(u"S1"_s);
    }
    // Clears both settings so that later tests, including those without a fixture, start with no
    // work folder.
    void TearDown() override
    {
        knownfolders::setWorkFolder(QString());
        knownfolders::setSessionSubFolder(QString());
    }
};

// One table row: the input path and the exact string ZQFile_Pfad must return.
struct PathCase {
    QString in;
    QString out;
};

class PathResolverCases : public PathResolverTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathResolverCases, ResolvesPlaceholdersAndSeparators)
{
    EXPECT_EQ(ZQFile_Pfad(GetParam().in), GetParam().out);
}

// Shows the expected mapping. Placeholders are replaced by work-folder subfolders whose names can
// differ from the placeholder (*Bin* gives BIN, *Error* gives errorlog). Temp and Download get the
// session subfolder. Backslashes become slashes, an "[APP]" prefix is dropped, and doubled slashes
// and "." components are collapsed. URLs and mailto strings come back unchanged, even when they
// contain placeholder text.
INSTANTIATE_TEST_SUITE_P(
    Table, PathResolverCases,
    ::testing::Values(PathCase{u"*Daten*system.sqldb"_s, u"/w/pelmora/Daten/system.sqldb"_s},
                      PathCase{u"*Home*"_s, u"/w/pelmora/"_s},
                      PathCase{u"*Bin*OpenSSL\\1_0_2s\\"_s, u"/w/pelmora/BIN/OpenSSL/1_0_2s/"_s},
                      PathCase{u"*Resources*zqsprache_de.lang"_s, u"/w/pelmora/Resources/zqsprache_de.lang"_s},
                      PathCase{u"*Debug*x.zqlog"_s, u"/w/pelmora/Debug/x.zqlog"_s},
                      PathCase{u"*Error*"_s, u"/w/pelmora/errorlog/"_s},
                      PathCase{u"*Temp*a.txt"_s, u"/w/pelmora/tmp/S1/a.txt"_s},
                      PathCase{u"*Download*a.txt"_s, u"/w/pelmora/Downloads/S1/a.txt"_s},
                      PathCase{u"[APP]*Home*x"_s, u"/w/pelmora/x"_s}, PathCase{u"/data//x/./y"_s, u"/data/x/y"_s},
                      PathCase{u"https://example.org/*Home*"_s, u"https://example.org/*Home*"_s},
                      PathCase{u"mailto:a@b.c"_s, u"mailto:a@b.c"_s}));

// marker is the complete exception message that is expected, including the offending input.
struct BadPathCase {
    QString in;
    QString marker;
};

class BadPathCases : public PathResolverTest, public ::testing::WithParamInterface<BadPathCase> {};

TEST_P(BadPathCases, FailWithTheirMarker)
{
    // FAIL sits inside the try block so it only fires when no exception was thrown. A thrown
    // exception skips it, and then its exact message is compared.
    try {
        ZQFile_Pfad(GetParam().in);
        FAIL() << "no error for " << GetParam().in.toStdString();
    } catch (const EZQFile_Exception& e) {
        EXPECT_EQ(e.message(), GetParam().marker);
    }
}

// Rejected inputs: an unknown placeholder, a relative path, a drive-letter path and a UNC path.
// The last three share the "pfad_nicht_absolut" marker.
INSTANTIATE_TEST_SUITE_P(
    Table, BadPathCases,
    ::testing::Values(
        BadPathCase{u"*Nirgends*x"_s, u"<Error:angabe_ungueltig#pfadkennung><Info:pfadkennung#*Nirgends*x>"_s},
        BadPathCase{u"relativ/x"_s, u"<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#relativ/x>"_s},
        BadPathCase{u"C:\\Daten\\x"_s, u"<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#C:\\Daten\\x>"_s},
        BadPathCase{u"\\\\server\\share\\x"_s,
                    u"<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#\\\\server\\share\\x>"_s}));

// Has no fixture, so it clears the work folder itself. With no work folder a placeholder must
// throw rather than resolve to a relative path.
TEST(PathResolver, UnknownWorkFolderLeavesPlaceholdersUnresolvable)
{
    knownfolders::setWorkFolder(QString());
    EXPECT_THROW(ZQFile_Pfad(u"*Daten*x"_s), EZQFile_Exception);
}

// ---- work folder choice --------------------------------------------------------------

struct UserCase {
    QString folder;
    QString user;
    QString out;
};

class WithUserCases : public ::testing::TestWithParam<UserCase> {};

// Checks how ZQFile_MitBenutzer appends the user's name to a folder path.
TEST_P(WithUserCases, ComparesWholePathComponents)
{
    EXPECT_EQ(ZQFile_MitBenutzer(GetParam().folder, GetParam().user), GetParam().out);
}

// The user name is appended as its own component unless the folder already contains it as a whole
// component. Matching only part of "annabel" does not count. An empty user only adds the trailing
// slash.
INSTANTIATE_TEST_SUITE_P(Table, WithUserCases,
                         ::testing::Values(UserCase{u"/srv/pelmora"_s, u"anna"_s, u"/srv/pelmora/anna/"_s},
                                           UserCase{u"/home/anna/pelmora/"_s, u"anna"_s, u"/home/anna/pelmora/"_s},
                                           // A user whose name is part of another component still gets a folder.
                                           UserCase{u"/home/annabel/pelmora"_s, u"anna"_s,
                                                    u"/home/annabel/pelmora/anna/"_s},
                                           UserCase{u"/srv/pelmora"_s, QString(), u"/srv/pelmora/"_s}));

// /proc/self must report the type "proc", and a path that does not exist must still give some
// non-empty type. The two loops fix which type strings count as network file systems and which do
// not.
TEST(FileSystemType, KnowsNetworkTypes)
{
    EXPECT_EQ(ZQFile_DateisystemTyp(u"/proc/self"_s), u"proc"_s);
    EXPECT_FALSE(ZQFile_DateisystemTyp(u"/does/not/exist/yet"_s).isEmpty());
    for (const QString& type : {u"nfs"_s, u"nfs4"_s, u"cifs"_s, u"smb3"_s, u"fuse.sshfs"_s, u"9p"_s})
        EXPECT_TRUE(ZQFile_IstNetzwerkDateisystem(type)) << type.toStdString();
    for (const QString& type : {u"ext4"_s, u"btrfs"_s, u"tmpfs"_s, u"xfs"_s, u"overlay"_s})
        EXPECT_FALSE(ZQFile_IstNetzwerkDateisystem(type)) << type.toStdString();
}

// A private environment: data home, temporary folder and central folder below one
// temporary folder, and a shell that records session ends.
class WorkFolderTest : public ShellFixture {
protected:
    // Sets up the private environment; the order of steps below matters.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FRoot.isValid());
        // FSaved is read back by index in TearDown, so this order fixes the meaning of 0, 1 and 2.
        // TearDown uses isNull to tell an unset variable from an empty one.
        FSaved = {qgetenv("XDG_DATA_HOME"), qgetenv("TMPDIR"), qgetenv("PELMORA_CENTRAL_DIR")};
        qputenv("XDG_DATA_HOME", QFile::encodeName(root(u"data"_s)));
        qputenv("TMPDIR", QFile::encodeName(root(u"tmp"_s)));
        qputenv("PELMORA_CENTRAL_DIR", QFile::encodeName(root(u"central"_s)));
        QDir().mkpath(root(u"data"_s));
        QDir().mkpath(root(u"tmp"_s));
        // The program file is written so that its folder, bin, exists for the program-folder
        // candidate.
        FStart.programFile = root(u"bin/pelmora"_s);
        FStart.programName = u"pelmora"_s;
        FStart.userName = u"tester"_s;
        writeFile(FStart.programFile, "program bytes");
        // An installed program's folder takes no work folder: a file where the user's
        // folder would go keeps that candidate unusable even for root.
        writeFile(root(u"bin/tester"_s), "not a folder");
    }

    void TearDown() override
    {
        // Mode 3 releases the process lock, as the lock test shows, so a lock left by a test does
        // not outlive it.
        ZQFile_ProzessSperre(3, QString(), false);
        knownfolders::setWorkFolder(QString());
        // ZQFile_ArbeitsOrdner changes into the work folder. Moving out keeps the process from
        // staying inside the tree that FRoot deletes.
        QDir::setCurrent(QDir::tempPath());
        auto restore = [](const char* name, const QByteArray& value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        restore("XDG_DATA_HOME", FSaved[0]);
        restore("TMPDIR", FSaved[1]);
        restore("PELMORA_CENTRAL_DIR", FSaved[2]);
        ShellFixture::TearDown();
    }

    // Records each session end instead of acting on it, so tests can count the calls and check
    // their title, text and restart flag.
    void customiseHooks(ZQShellHooks& hooks) override
    {
        hooks.OnBeendeSession = [this](const QString& titel, const QString& text, bool restart) {
            FSessionEnds.append({titel, text, restart});
        };
    }

    // dataWork is the folder expected when the data-home candidate wins. It has a trailing slash,
    // matching what knownfolders::workFolder returns.
    QString root(const QString& rel) const { return FRoot.path() + u'/' + rel; }
    QString dataWork() const { return root(u"data/pelmora/"_s); }

    struct SessionEnd {
        QString titel;
        QString text;
        bool restart;
    };

    // FRoot owns the whole temporary tree. Tests change FStart's programName, programFile or
    // arguments before calling the code under test.
    QTemporaryDir FRoot;
    QList<QByteArray> FSaved;
    ZQStartInfo FStart;
    QList<SessionEnd> FSessionEnds;
};

// With no central setting and nothing in the way, the data-home candidate is taken. It becomes the
// current directory, and its group and other read bits are removed. The log starts with a header,
// the line marker and the numbered first candidate.
TEST_F(WorkFolderTest, DataHomeIsUsedWhenNothingElseIsConfigured)
{
    ZQFile_ArbeitsOrdner(FStart);
    EXPECT_EQ(knownfolders::workFolder(), dataWork());
    EXPECT_EQ(knownfolders::datenFolder(), dataWork() + u"Daten/"_s);
    EXPECT_EQ(QDir::currentPath() + u'/', dataWork());
    EXPECT_EQ(QFileInfo(dataWork()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    const QString log = knownfolders::workFolderLog();
    EXPECT_TRUE(log.startsWith(u"--GetPossibleHomeDirs--"_s + appinfo::LineMarker + u"1: "_s + dataWork()));
    EXPECT_TRUE(log.contains(u">> Directory created and is writable >> use it"_s));
}

TEST_F(WorkFolderTest, CentralWorkDirComesFirstWithTheUser)
{
    // A central ini file with a WorkDir entry puts that folder first, with the program name and
    // then the user appended.
    writeFile(root(u"central/vantor.ini"_s),
              "[StartUpParameters]\nWorkDir=" + QFile::encodeName(root(u"shared"_s)) + "\n");
    ZQFile_ArbeitsOrdner(FStart);
    EXPECT_EQ(knownfolders::workFolder(), root(u"shared/pelmora/tester/"_s));
    // Only the user's own folder is private; the shared level stays open to the others.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root(u"shared/pelmora"_s)).constData(), &st), 0);
    // A nonzero result means group or others still have some access to the shared level, so only
    // the user's level is narrowed.
    EXPECT_NE(st.st_mode & 0077, 0u);
    ASSERT_EQ(::stat(QFile::encodeName(root(u"shared/pelmora/tester"_s)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// After the data-home candidate fails, the next one is TMPDIR/user/program. The user level below
// TMPDIR is created as 0700.
TEST_F(WorkFolderTest, UnusableCandidateIsLoggedAndTheNextTaken)
{
    // A file where the data-home folder should be: the candidate cannot be created.
    writeFile(root(u"data/pelmora"_s), "in the way");
    ZQFile_ArbeitsOrdner(FStart);
    EXPECT_EQ(knownfolders::workFolder(), root(u"tmp/tester/pelmora/"_s));
    EXPECT_TRUE(knownfolders::workFolderLog().contains(u">> Directory will not be used"_s));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root(u"tmp/tester"_s)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// data/pelmora is blocked by a file and bin/tester is blocked by the fixture's file, so the
// world-writable temporary user folder is the last candidate. Refusing it leaves no folder at all,
// and the call throws.
TEST_F(WorkFolderTest, SharedTemporaryFolderIsRefusedWhenOthersCanEnterIt)
{
    writeFile(root(u"data/pelmora"_s), "in the way");
    QDir().mkpath(root(u"tmp/tester"_s));
    ::chmod(QFile::encodeName(root(u"tmp/tester"_s)).constData(), 0777);
    try {
        ZQFile_ArbeitsOrdner(FStart);
        FAIL() << "a world-writable temporary folder was accepted";
    } catch (const EZQFile_Exception& e) {
        EXPECT_TRUE(e.message().startsWith(u"No acceptable Workdirectory found!"_s + appinfo::LineMarker));
    }
}

// A temporary user folder that is a symbolic link is refused, and with no candidate left the call
// throws.
TEST_F(WorkFolderTest, SymlinkedTemporaryFolderIsRefused)
{
    writeFile(root(u"data/pelmora"_s), "in the way");
    QDir().mkpath(root(u"elsewhere"_s));
    ASSERT_TRUE(QFile::link(root(u"elsewhere"_s), root(u"tmp/tester"_s)));
    EXPECT_THROW(ZQFile_ArbeitsOrdner(FStart), EZQFile_Exception);
}

// Removing the fixture's blocking file turns program folder plus user into a candidate. With data
// home blocked, that candidate is chosen ahead of the temporary folder, even though the program
// file sits beside it.
TEST_F(WorkFolderTest, WritableProgramFolderIsACandidateWithTheUser)
{
    QFile::remove(root(u"bin/tester"_s));
    const QStringList candidates = ZQFile_ArbeitsOrdnerKandidaten(FStart);
    EXPECT_TRUE(candidates.contains(root(u"bin/tester/"_s)));
    // And it is usable: the program file "pelmora" in that folder is not in the way.
    writeFile(root(u"data/pelmora"_s), "in the way");
    ZQFile_ArbeitsOrdner(FStart);
    EXPECT_EQ(knownfolders::workFolder(), root(u"bin/tester/"_s));
}

// Every existing candidate must be the user's own: not a link, not someone else's, not
// writable for others. Read access of others alone is narrowed to 0700.
enum class Prepared { Nothing, Folder, ForeignFolder, Link };

// One row of the candidate table. The case is expected to be logged, or to appear in the thrown
// message, with the text in logged.
struct CandidateCase {
    const char* title;
    const char* candidate; // below the root: the folder prepared
    Prepared prepared;
    mode_t mode;
    const char* chosen; // below the root; nullptr: no folder is acceptable
    mode_t modeAfter;   // of the prepared folder afterwards; 0: not checked
    const char* logged;
};

// Lets gtest print a failing row by its title instead of as raw bytes.
void PrintTo(const CandidateCase& c, std::ostream* os)
{
    *os << c.title;
}

class CandidateTest : public WorkFolderTest, public ::testing::WithParamInterface<CandidateCase> {
protected:
    // Uses lstat so that a link reports its own mode. It keeps the setuid, setgid and sticky bits
    // (07777), so 02750 does not compare equal to 0700. A missing path gives 0.
    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    // chmod follows mkpath because mkpath's modes are narrowed by the umask, and the test needs
    // exactly the given mode.
    static bool makeFolder(const QString& path, mode_t mode)
    {
        return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    }
};

TEST_P(CandidateTest, OnlyTheUsersOwnFolderIsUsed)
{
    const CandidateCase& c = GetParam();
    const QString candidate = root(QString::fromLatin1(c.candidate));
    // Candidates below shared/ exist only when the central ini names the shared folder.
    if (QString::fromLatin1(c.candidate).startsWith(u"shared/"_s))
        writeFile(root(u"central/vantor.ini"_s),
                  "[StartUpParameters]\nWorkDir=" + QFile::encodeName(root(u"shared"_s)) + "\n");
    // For temporary candidates, the data-home candidate is blocked, and a private tmp/tester is
    // prepared so that only the program level below it is under test.
    if (QString::fromLatin1(c.candidate).startsWith(u"tmp/"_s)) {
        writeFile(root(u"data/pelmora"_s), "in the way");
        ASSERT_TRUE(makeFolder(root(u"tmp/tester"_s), 0700));
    }
    switch (c.prepared) {
    case Prepared::Nothing:
        break;
    case Prepared::Folder:
        ASSERT_TRUE(makeFolder(candidate, c.mode));
        break;
    case Prepared::ForeignFolder:
        ASSERT_TRUE(makeFolder(candidate, c.mode));
        // Only root may give a folder to another uid and gid; otherwise the row is skipped rather
        // than failed.
        if (::chown(QFile::encodeName(candidate).constData(), 65534, 65534) != 0)
            GTEST_SKIP() << "giving a folder to another user needs root";
        break;
    case Prepared::Link:
        // The link's target gets the row's mode, so the link is refused for being a link and not
        // for the target's mode.
        ASSERT_TRUE(makeFolder(root(u"elsewhere"_s), c.mode));
        QDir().mkpath(QFileInfo(candidate).path());
        ASSERT_TRUE(QFile::link(root(u"elsewhere"_s), candidate));
        break;
    }

    // Whatever the umask, what the client creates is private.
    const mode_t saved = ::umask(0);
    std::optional<QString> error;
    try {
        ZQFile_ArbeitsOrdner(FStart);
    } catch (const EZQFile_Exception& e) {
        error = e.message();
    }
    ::umask(saved);

    // On failure the checked text is the exception message, otherwise the work-folder log. Either
    // must name the row's reason.
    const QString log = error ? *error : knownfolders::workFolderLog();
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
    // A null chosen means every candidate must be refused and the call must throw.
    if (!c.chosen) {
        EXPECT_TRUE(error.has_value()) << knownfolders::workFolder().toStdString();
        return;
    }
    ASSERT_FALSE(error.has_value()) << error->toStdString();
    const QString chosen = root(QString::fromLatin1(c.chosen));
    EXPECT_EQ(knownfolders::workFolder(), chosen);
    // Whichever folder is chosen ends up at exactly 0700.
    EXPECT_EQ(modeOf(chosen), 0700u);
    // Checks what happened to the prepared folder. Refused folders keep their mode, for example
    // 0770 stays 0770, and accepted readable ones are narrowed.
    if (c.modeAfter != 0) {
        EXPECT_EQ(modeOf(candidate), c.modeAfter);
    }
}

// The rows cover both kinds of outcome. Readable own folders, including setgid 02750, are narrowed
// to 0700. Writable-by-others, foreign and linked folders are refused, and the next candidate is
// used. A refused central user folder falls back to data home, and a refused temporary program
// folder leaves nothing. Link rows check no mode afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, CandidateTest,
    ::testing::Values(
        CandidateCase{"missing_is_created_private", "data/pelmora", Prepared::Nothing, 0, "data/pelmora/", 0700,
                      ">> Directory created and is writable >> use it"},
        CandidateCase{"own_private_folder_is_used", "data/pelmora", Prepared::Folder, 0700, "data/pelmora/", 0700,
                      "Check (1):>> Directory exists and is writable >> no further checks >> use it"},
        CandidateCase{"own_readable_folder_is_narrowed", "data/pelmora", Prepared::Folder, 0755, "data/pelmora/", 0700,
                      "Check (1):>> Access of other users removed (0700) >> Directory exists and is writable"},
        CandidateCase{"own_group_readable_folder_is_narrowed", "data/pelmora", Prepared::Folder, 02750, "data/pelmora/",
                      0700, ">> Access of other users removed (0700) "},
        CandidateCase{"group_writable_folder_is_refused", "data/pelmora", Prepared::Folder, 0770, "tmp/tester/pelmora/",
                      0770, "<Error:TCode#Ordner ist für andere Benutzer beschreibbar>"},
        CandidateCase{"world_writable_folder_is_refused", "data/pelmora", Prepared::Folder, 0703, "tmp/tester/pelmora/",
                      0703, "<Error:TCode#Ordner ist für andere Benutzer beschreibbar>"},
        CandidateCase{"foreign_folder_is_refused", "data/pelmora", Prepared::ForeignFolder, 0700, "tmp/tester/pelmora/",
                      0700, "<Error:TCode#Ordner gehört einem anderen Benutzer>"},
        CandidateCase{"link_to_an_own_folder_is_refused", "data/pelmora", Prepared::Link, 0700, "tmp/tester/pelmora/",
                      0, "<Error:TCode#Ordner ist ein symbolischer Link>"},
        CandidateCase{"foreign_central_user_folder_is_refused", "shared/pelmora/tester", Prepared::ForeignFolder, 0755,
                      "data/pelmora/", 0755, "<Error:TCode#Ordner gehört einem anderen Benutzer>"},
        CandidateCase{"own_central_user_folder_is_narrowed", "shared/pelmora/tester", Prepared::Folder, 0755,
                      "shared/pelmora/tester/", 0700, ">> Access of other users removed (0700) "},
        CandidateCase{"temporary_work_folder_is_narrowed", "tmp/tester/pelmora", Prepared::Folder, 0755,
                      "tmp/tester/pelmora/", 0700, ">> Access of other users removed (0700) "},
        CandidateCase{"temporary_work_folder_writable_by_others_is_refused", "tmp/tester/pelmora", Prepared::Folder,
                      0777, nullptr, 0777, "<Error:TCode#Ordner ist für andere Benutzer beschreibbar>"}),
    [](const auto& info) { return std::string(info.param.title); });

// ---- locks -------------------------------------------------------------------------------

TEST_F(WorkFolderTest, ExclusiveLockOnlyWhenNoOtherClientRuns)
{
    // Mode 1 takes the shared lock and mode 2 the exclusive one, with a reason text. The last
    // argument chooses whether to wait.
    ZQFile_ArbeitsOrdner(FStart);
    const QString lockFile = dataWork() + u"appprocess.lock"_s;
    {
        // Stands for another running client that holds the lock file shared.
        LockHolder other(lockFile, LOCK_SH);
        ASSERT_TRUE(other.locked());
        // Another client runs: shared is fine, exclusive is refused at once.
        EXPECT_TRUE(ZQFile_ProzessSperre(1, QString(), false));
        EXPECT_FALSE(ZQFile_ProzessSperre(2, u"r"_s, false));
        // A failed exclusive attempt leaves this process holding no lock at all, not even the
        // shared lock it had before.
        EXPECT_FALSE(ZQLockFile::For(lockFile).Held());
    }
    EXPECT_TRUE(ZQFile_ProzessSperre(2, u"r"_s, false));
    // While this process holds it exclusively, another process cannot even share it.
    LockHolder blocked(lockFile, LOCK_SH | LOCK_NB);
    EXPECT_FALSE(blocked.locked());
    blocked.stop();
    EXPECT_TRUE(ZQFile_ProzessSperre(3, QString(), false));
    EXPECT_FALSE(ZQLockFile::For(lockFile).Held());
    // Once mode 3 has released it, an exclusive lock can be taken, so nothing of this process's
    // lock remains.
    LockHolder after(lockFile, LOCK_EX | LOCK_NB);
    EXPECT_TRUE(after.locked());
}

TEST_F(WorkFolderTest, WaitingForTheExclusiveLockShowsTheReason)
{
    ZQFile_ArbeitsOrdner(FStart);
    // Heap-held so the releaser thread can stop it. The thread is joined before the pointer is
    // destroyed.
    auto other = std::make_unique<LockHolder>(dataWork() + u"appprocess.lock"_s, LOCK_SH);
    ASSERT_TRUE(other->locked());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        other->stop();
    });
    // Waiting is on, so the call blocks until the thread drops the shared lock after about 150 ms,
    // then succeeds and holds the lock.
    EXPECT_TRUE(ZQFile_ProzessSperre(2, u"Bitte alles schließen."_s, true));
    releaser.join();
    EXPECT_TRUE(ZQLockFile::For(dataWork() + u"appprocess.lock"_s).Held());
}

// Without a work folder there is no lock file to lock, so the call fails.
TEST(ProcessLock, NothingWithoutAWorkFolder)
{
    knownfolders::setWorkFolder(QString());
    EXPECT_FALSE(ZQFile_ProzessSperre(1, QString(), false));
}

// ---- start-up maintenance ------------------------------------------------------------

TEST_F(WorkFolderTest, NormalStartLaysOutTheFoldersAndHoldsTheSharedLock)
{
    // An updater file left in the work folder is expected to be removed by a normal start.
    writeFile(dataWork() + u"vantor_update.exe"_s, "old updater");
    // A normal start returns true and creates every standard subfolder. It writes the two cleanup
    // markers, which name the version as major.minor and as full build. It sets a 64-character
    // client hash and keeps the shared lock, so an exclusive lock from elsewhere fails. No session
    // end is requested.
    ASSERT_TRUE(ZQFile_StartWartung(FStart, {}));
    for (const QString& sub :
         {u"errorlog"_s, u"Daten"_s, u"BIN"_s, u"Resources"_s, u"Debug"_s, u"tmp"_s, u"Downloads"_s})
        EXPECT_TRUE(QFileInfo(dataWork() + sub).isDir()) << sub.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataWork() + u"vantor_update.exe"_s));
    EXPECT_TRUE(QFileInfo::exists(dataWork() + u"Resources/res_1.6.cleanup"_s));
    EXPECT_TRUE(QFileInfo::exists(dataWork() + u"Resources/res_1.6.1.18555.cleanup"_s));
    EXPECT_EQ(knownfolders::clientHash().size(), 64);
    EXPECT_TRUE(ZQLockFile::For(dataWork() + u"appprocess.lock"_s).Held());
    LockHolder other(dataWork() + u"appprocess.lock"_s, LOCK_EX | LOCK_NB);
    EXPECT_FALSE(other.locked());
    EXPECT_TRUE(FSessionEnds.isEmpty());
}

// With no other client holding the lock, tmp and Downloads are emptied recursively. Debug logs are
// removed only past an age limit that lies between 3.5 and 4 days.
TEST_F(WorkFolderTest, TemporaryFilesAreClearedWhenAlone)
{
    writeFile(dataWork() + u"tmp/old.txt"_s);
    writeFile(dataWork() + u"Downloads/sub/file.pdf"_s);
    writeFile(dataWork() + u"Debug/four_days.zqlog"_s);
    setAge(dataWork() + u"Debug/four_days.zqlog"_s, 4);
    writeFile(dataWork() + u"Debug/three_days.zqlog"_s);
    setAge(dataWork() + u"Debug/three_days.zqlog"_s, 3.5);
    ASSERT_TRUE(ZQFile_StartWartung(FStart, {}));
    EXPECT_FALSE(QFileInfo::exists(dataWork() + u"tmp/old.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(dataWork() + u"Downloads/sub/file.pdf"_s));
    EXPECT_FALSE(QFileInfo::exists(dataWork() + u"Debug/four_days.zqlog"_s));
    EXPECT_TRUE(QFileInfo::exists(dataWork() + u"Debug/three_days.zqlog"_s));
}

// Another client's shared lock means tmp may be in use, so its files are kept.
TEST_F(WorkFolderTest, SecondClientKeepsTheFirstOnesTemporaryFiles)
{
    writeFile(dataWork() + u"tmp/in_use.txt"_s);
    LockHolder first(dataWork() + u"appprocess.lock"_s, LOCK_SH);
    ASSERT_TRUE(first.locked());
    ASSERT_TRUE(ZQFile_StartWartung(FStart, {}));
    EXPECT_TRUE(QFileInfo::exists(dataWork() + u"tmp/in_use.txt"_s));
}

struct ResourceCase {
    const char* title;
    bool majorMinor;
    bool full;
    bool topLevelFileStays;
    bool subFolderFileStays;
};

// Each row says which resource files must survive, given the cleanup markers present before the
// start.
class ResourceCleanupTest : public WorkFolderTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ResourceCleanupTest, MarkersDecideWhatGoes)
{
    const ResourceCase& c = GetParam();
    const QString res = dataWork() + u"Resources/"_s;
    writeFile(res + u"zqsprache_de.lang"_s);
    writeFile(res + u"styles/modern.style"_s);
    if (c.majorMinor)
        writeFile(res + u"res_1.6.cleanup"_s);
    if (c.full)
        writeFile(res + u"res_1.6.1.18555.cleanup"_s);
    ASSERT_TRUE(ZQFile_StartWartung(FStart, {}));
    EXPECT_EQ(QFileInfo::exists(res + u"zqsprache_de.lang"_s), c.topLevelFileStays);
    EXPECT_EQ(QFileInfo::exists(res + u"styles/modern.style"_s), c.subFolderFileStays);
    EXPECT_TRUE(QFileInfo::exists(res + u"res_1.6.cleanup"_s));
    EXPECT_TRUE(QFileInfo::exists(res + u"res_1.6.1.18555.cleanup"_s));
}

// Both markers present: nothing goes. Only the major.minor marker: top-level files go but
// subfolders stay. Neither marker: everything goes. In every row both markers exist afterwards.
INSTANTIATE_TEST_SUITE_P(Markers, ResourceCleanupTest,
                         ::testing::Values(ResourceCase{"both_markers", true, true, true, true},
                                           ResourceCase{"new_build", true, false, false, true},
                                           ResourceCase{"new_version", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.title); });

// Emptying Downloads must not follow the link into the user's own folder. The return value is not
// checked here.
TEST_F(WorkFolderTest, LinkedTemporaryFoldersAreNotEmptiedThroughTheLink)
{
    // A user linked the Downloads folder to a folder of their own.
    writeFile(root(u"mine/keep.pdf"_s), "precious");
    QDir().mkpath(dataWork());
    ASSERT_TRUE(QFile::link(root(u"mine"_s), dataWork() + u"Downloads"_s));
    ZQFile_StartWartung(FStart, {});
    EXPECT_TRUE(QFileInfo::exists(root(u"mine/keep.pdf"_s)));
}

// An uninstall marker makes the start return false. The whole work folder, including Daten, is
// deleted, the notifications hook is called, and one session end without restart reports it.
TEST_F(WorkFolderTest, UninstallRemovesTheWorkFolderAndSaysSo)
{
    writeFile(dataWork() + u"vantor_deinstall"_s);
    writeFile(dataWork() + u"Daten/system.sqldb"_s, "data");
    bool notificationsRemoved = false;
    ZQMaintenanceUi ui;
    ui.removeNotifications = [&] { notificationsRemoved = true; };
    EXPECT_FALSE(ZQFile_StartWartung(FStart, ui));
    EXPECT_FALSE(QFileInfo::exists(dataWork()));
    EXPECT_TRUE(notificationsRemoved);
    ASSERT_EQ(FSessionEnds.size(), 1);
    EXPECT_EQ(FSessionEnds.first().titel, u"Deinstallation abgeschlossen"_s);
    EXPECT_TRUE(FSessionEnds.first().text.startsWith(u"Die Daten zur Anwendung wurden vollständig gelöscht."_s));
    EXPECT_FALSE(FSessionEnds.first().restart);
}

// A program name with the "x_" prefix also uninstalls, but only after the other client's shared
// lock is released, which the thread does after about 150 ms.
TEST_F(WorkFolderTest, UninstallByProgramNameWaitsForTheOthers)
{
    FStart.programName = u"x_pelmora"_s;
    auto other = std::make_unique<LockHolder>(dataWork() + u"appprocess.lock"_s, LOCK_SH);
    QDir().mkpath(dataWork());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        other->stop();
    });
    EXPECT_FALSE(ZQFile_StartWartung(FStart, {}));
    releaser.join();
    EXPECT_FALSE(QFileInfo::exists(dataWork()));
    ASSERT_EQ(FSessionEnds.size(), 1);
    EXPECT_EQ(FSessionEnds.first().titel, u"Deinstallation abgeschlossen"_s);
}

// A cleanup marker empties Resources but keeps Daten, removes the marker, and reports through
// plainMessage with a CRLF between title and text. The start then continues and returns true.
TEST_F(WorkFolderTest, CleanupEmptiesResourcesAndConfirms)
{
    writeFile(dataWork() + u"vantor_bereinigung"_s);
    writeFile(dataWork() + u"Resources/zqsprache_de.lang"_s);
    writeFile(dataWork() + u"Daten/system.sqldb"_s, "kept");
    QString message;
    ZQMaintenanceUi ui;
    ui.plainMessage = [&](const QString& text) { message = text; };
    EXPECT_TRUE(ZQFile_StartWartung(FStart, ui));
    EXPECT_EQ(message, u"Bereinigung abgeschlossen\r\nDie Daten zur Anwendung wurden vollständig bereinigt."_s);
    EXPECT_FALSE(QFileInfo::exists(dataWork() + u"vantor_bereinigung"_s));
    EXPECT_FALSE(QFileInfo::exists(dataWork() + u"Resources/zqsprache_de.lang"_s));
    EXPECT_TRUE(QFileInfo::exists(dataWork() + u"Daten/system.sqldb"_s));
}

struct UpdateCase {
    const char* title;
    QString argument; // "%T" stands for the target program
    QString titel;
    QString textStart;
};

class UpdaterTest : public WorkFolderTest, public ::testing::WithParamInterface<UpdateCase> {};

// Running under the updater's program name selects update handling. %T is replaced by a target
// inside a folder that does not exist.
TEST_P(UpdaterTest, RefusesBadParameters)
{
    FStart.programName = u"vantor_update.exe"_s;
    // Each bad argument must end the session once, with the failure title and a text that starts
    // as given.
    FStart.arguments = {QString(GetParam().argument).replace(u"%T"_s, root(u"missing/pelmora"_s))};
    EXPECT_FALSE(ZQFile_StartWartung(FStart, {}));
    ASSERT_EQ(FSessionEnds.size(), 1);
    EXPECT_EQ(FSessionEnds.first().titel, GetParam().titel);
    EXPECT_TRUE(FSessionEnds.first().text.startsWith(GetParam().textStart)) << FSessionEnds.first().text.toStdString();
}

// Rows cover an empty target after UPDATE:, an unknown keyword and a target that is missing.
INSTANTIATE_TEST_SUITE_P(
    Params, UpdaterTest,
    ::testing::Values(UpdateCase{"no_program", u"UPDATE:"_s, u"Automatisches Update fehlgeschlagen!"_s,
                                 u"Ungültigen Updateparameter ''"_s},
                      UpdateCase{"unknown_keyword", u"REPLACE:%T"_s, u"Automatisches Update fehlgeschlagen!"_s,
                                 u"Ungültigen Updateparameter"_s},
                      UpdateCase{"missing_program", u"AUTOUPDATE:%T"_s, u"Automatisches Update fehlgeschlagen!"_s,
                                 u"Original-Anwendung '"_s}),
    [](const auto& info) { return std::string(info.param.title); });

// AUTOUPDATE copies FStart.programFile's bytes over the target and makes it executable. It does
// not start the program, and ends the session with an empty title.
TEST_F(WorkFolderTest, AutoUpdateReplacesTheProgramWithoutStartingIt)
{
    const QString target = root(u"installed/pelmora"_s);
    writeFile(target, "old version");
    FStart.programName = u"vantor_update.exe"_s;
    FStart.programFile = root(u"bin/pelmora"_s);
    FStart.arguments = {u"AUTOUPDATE:"_s + target};
    QString started;
    ZQMaintenanceUi ui;
    ui.startProgram = [&](const QString& program) {
        started = program;
        return true;
    };
    EXPECT_FALSE(ZQFile_StartWartung(FStart, ui));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("program bytes"));
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(FSessionEnds.size(), 1);
    EXPECT_TRUE(FSessionEnds.first().titel.isEmpty());
}

// UPDATE also replaces the target and then starts it through the startProgram hook.
TEST_F(WorkFolderTest, UpdateRestartsTheUpdatedProgram)
{
    const QString target = root(u"installed/pelmora"_s);
    writeFile(target, "old version");
    FStart.programName = u"vantor_update.exe"_s;
    FStart.arguments = {u"UPDATE:"_s + target};
    QString started;
    ZQMaintenanceUi ui;
    ui.startProgram = [&](const QString& program) {
        started = program;
        return true;
    };
    EXPECT_FALSE(ZQFile_StartWartung(FStart, ui));
    EXPECT_EQ(started, target);
}

} // namespace

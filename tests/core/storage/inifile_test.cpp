/*
 * Tests the INI handling in two layers. One is IniDocument, parsed from bytes and written back as
 * bytes: lookups that ignore the case of section and key names, skip comments and foreign lines,
 * read the first of duplicate keys and tolerate a BOM and CR LF. Edits change only the affected
 * line, and rejected entries leave the document unchanged. The other layer is inifile, which works
 * with files on disk: read gives an empty document for a missing file, and update loads the file,
 * runs a callback and rewrites the file only when that callback returns true. Around that rewrite
 * come the lock file, mode handling, temporary files, symbolic links and creation rules.
 */
#include "core/storage/inifile.h"

#include "tests/support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// ---------------------------------------------------------------------------------
// Reading

struct LookupCase {
    // Used as the test's name suffix and in PrintTo.
    const char* name;
    QByteArray content;
    QString section;
    QString key;
    // std::nullopt means the key is absent. An empty QString means the key is present with an
    // empty value. contains() is checked against the same distinction.
    std::optional<QString> expected;
};

// gtest prints the parameter through this overload, so failures show the case name instead of a
// byte dump.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsValueAsStored)
{
    const LookupCase& c = GetParam();
    const IniDocument doc = IniDocument::fromBytes(c.content);
    EXPECT_EQ(doc.value(c.section, c.key), c.expected);
    // value() and contains() must agree: a key exists exactly when value() returns something.
    EXPECT_EQ(doc.contains(c.section, c.key), c.expected.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniLookup,
    ::testing::Values(LookupCase{"plain", "[Design]\nStyle=STANDARD\n", u"Design"_s, u"Style"_s, u"STANDARD"_s},
                      LookupCase{"namesIgnoreCase", "[Design]\nStyle=X\n", u"DESIGN"_s, u"style"_s, u"X"_s},
                      LookupCase{"umlautNamesIgnoreCase", "[Übersicht]\nGRÖßE=1\n", u"übersicht"_s, u"größe"_s, u"1"_s},
                      LookupCase{"blanksAroundNames", "  [ Design ]  \n  Style = X \n", u"Design"_s, u"Style"_s,
                                 u" X "_s},
                      LookupCase{"valueKeepsEqualsSigns", "[S]\nK=a=b==c\n", u"S"_s, u"K"_s, u"a=b==c"_s},
                      LookupCase{"emptyValue", "[S]\nK=\n", u"S"_s, u"K"_s, QString()},
                      LookupCase{"crLfLineEnds", "[S]\r\nK=v\r\nL=w\r\n", u"S"_s, u"K"_s, u"v"_s},
                      LookupCase{"byteOrderMark", "\xEF\xBB\xBF[S]\nK=v\n", u"S"_s, u"K"_s, u"v"_s},
                      LookupCase{"noFinalLineEnd", "[S]\nK=v", u"S"_s, u"K"_s, u"v"_s},
                      LookupCase{"utf8Value",
                                 "[S]\nK=Gr\xC3\xBC\xC3\x9F"
                                 "e\n",
                                 u"S"_s, u"K"_s, u"Grüße"_s},
                      LookupCase{"firstOfTwoKeys", "[S]\nK=1\nK=2\n", u"S"_s, u"K"_s, u"1"_s},
                      LookupCase{"sectionSplitInTwo", "[S]\nA=1\n[T]\nB=2\n[s]\nC=3\n", u"S"_s, u"C"_s, u"3"_s},
                      LookupCase{"keyOfOtherSection", "[S]\nA=1\n[T]\nB=2\n", u"S"_s, u"B"_s, std::nullopt},
                      LookupCase{"keyBeforeAnySection", "K=v\n[S]\n", u"S"_s, u"K"_s, std::nullopt},
                      LookupCase{"semicolonComment", "[S]\n;K=v\n", u"S"_s, u"K"_s, std::nullopt},
                      LookupCase{"hashComment", "[S]\n  # K=v\n", u"S"_s, u"K"_s, std::nullopt},
                      LookupCase{"lineWithoutEquals", "[S]\nK\n", u"S"_s, u"K"_s, std::nullopt},
                      LookupCase{"missingSection", "[S]\nK=v\n", u"T"_s, u"K"_s, std::nullopt},
                      LookupCase{"emptyFile", "", u"S"_s, u"K"_s, std::nullopt}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(IniDocument, HasSectionIgnoresCase)
{
    // The second header is inside a comment, so only "Proxy" counts as a section.
    const IniDocument doc = IniDocument::fromBytes("[Proxy]\n; [Design]\n");
    EXPECT_TRUE(doc.hasSection(u"PROXY"_s));
    EXPECT_FALSE(doc.hasSection(u"Design"_s));
}

// ---------------------------------------------------------------------------------
// Writing

struct EditCase {
    const char* name;
    QByteArray before;
    QString section;
    QString key;
    QString value;
    // The exact bytes expected after the edit, line ends and BOM included.
    QByteArray after;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(IniEdit, ChangesOnlyTheEntry)
{
    const EditCase& c = GetParam();
    IniDocument doc = IniDocument::fromBytes(c.before);
    doc.setValue(c.section, c.key, c.value);
    EXPECT_EQ(doc.toBytes(), c.after);
    // The written bytes must also parse back to the value that was set.
    EXPECT_EQ(IniDocument::fromBytes(doc.toBytes()).value(c.section, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniEdit,
    ::testing::Values(
        EditCase{"newFile", "", u"Design"_s, u"Style"_s, u"STANDARD"_s, "[Design]\nStyle=STANDARD\n"},
        EditCase{"newSectionAfterBlankLine", "[A]\nx=1\n", u"B"_s, u"y"_s, u"2"_s, "[A]\nx=1\n\n[B]\ny=2\n"},
        EditCase{"newSectionAfterExistingBlank", "[A]\nx=1\n\n", u"B"_s, u"y"_s, u"2"_s, "[A]\nx=1\n\n[B]\ny=2\n"},
        EditCase{"newKeyAfterSectionsLastKey", "[A]\nx=1\n\n; about B\n[B]\nz=3\n", u"a"_s, u"y"_s, u"2"_s,
                 "[A]\nx=1\ny=2\n\n; about B\n[B]\nz=3\n"},
        EditCase{"newKeyInEmptySection", "[A]\n[B]\n", u"A"_s, u"y"_s, u"2"_s, "[A]\ny=2\n[B]\n"},
        EditCase{"replaceKeepsKeySpelling", "[Design]\n  STYLE = old\n", u"design"_s, u"style"_s, u"new"_s,
                 "[Design]\n  STYLE =new\n"},
        EditCase{"replaceFirstOfTwo", "[S]\nK=1\nK=2\n", u"S"_s, u"K"_s, u"3"_s, "[S]\nK=3\nK=2\n"},
        EditCase{"valueVerbatim", "", u"S"_s, u"K"_s, u"  a=b ** c  "_s, "[S]\nK=  a=b ** c  \n"},
        EditCase{"umlautsAsUtf8", "", u"Größe"_s, u"Maß"_s, u"äöü €"_s,
                 "[Gr\xC3\xB6\xC3\x9F"
                 "e]\nMa\xC3\x9F=\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC\n"},
        EditCase{"foreignLinesSurvive",
                 "\xEF\xBB\xBF; head\r\n# hash\r\nstray text\r\n[S]\r\n  weird line ]\r\nK=old\r\n\r\n[T]\r\n", u"S"_s,
                 u"K"_s, u"new"_s, "; head\n# hash\nstray text\n[S]\n  weird line ]\nK=new\n\n[T]\n"},
        EditCase{"invalidUtf8Survives", "[S]\n\xFF\xFE junk\nK=1\n", u"S"_s, u"K"_s, u"2"_s,
                 "[S]\n\xFF\xFE junk\nK=2\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    QString section;
    QString key;
    QString value;
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniReject : public ::testing::TestWithParam<RejectCase> {};

// Such entries would read back as something else (or break the file), so they are
// refused instead of stored.
TEST_P(IniReject, RefusesWhatWouldNotReadBack)
{
    const RejectCase& c = GetParam();
    IniDocument doc = IniDocument::fromBytes("[S]\nK=1\n");
    EXPECT_THROW(doc.setValue(c.section, c.key, c.value), EZQIniFileError);
    EXPECT_EQ(doc.toBytes(), QByteArray("[S]\nK=1\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, IniReject,
                         ::testing::Values(RejectCase{"emptySection", u" "_s, u"K"_s, u"v"_s},
                                           RejectCase{"sectionWithLineBreak", u"S\nT"_s, u"K"_s, u"v"_s},
                                           RejectCase{"emptyKey", u"S"_s, QString(), u"v"_s},
                                           RejectCase{"keyWithEquals", u"S"_s, u"a=b"_s, u"v"_s},
                                           RejectCase{"keyLikeSection", u"S"_s, u"[x"_s, u"v]"_s},
                                           RejectCase{"keyLikeComment", u"S"_s, u";K"_s, u"v"_s},
                                           RejectCase{"keyLikeHashComment", u"S"_s, u"#K"_s, u"v"_s},
                                           RejectCase{"valueWithLf", u"S"_s, u"K"_s, u"a\nb"_s},
                                           RejectCase{"valueWithCr", u"S"_s, u"K"_s, u"a\rb"_s}),
                         [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

struct ExtensionCase {
    QString name;
    QString extension;
    QString expected;
};

// The extension may be given with or without its dot and is added only when the name does not
// already end with it, ignoring case. "vantorini" has no dot before "ini", so it gets one.
// "vantor.ini.bak" ends in ".bak", so ".ini" is appended.
TEST(IniFileName, ExtensionAddedOnce)
{
    const ExtensionCase cases[] = {
        {u"vantor"_s, u".ini"_s, u"vantor.ini"_s},
        {u"vantor.ini"_s, u".ini"_s, u"vantor.ini"_s},
        {u"vantor.INI"_s, u".ini"_s, u"vantor.INI"_s},
        {u"vantor"_s, u"ini"_s, u"vantor.ini"_s},
        {u"vantor.ini"_s, u"ini"_s, u"vantor.ini"_s},
        {u"vantorini"_s, u".ini"_s, u"vantorini.ini"_s},
        {u"vantor.ini.bak"_s, u".ini"_s, u"vantor.ini.bak.ini"_s},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(inifile::withExtension(c.name, c.extension), c.expected) << c.name.toStdString();
}

// ---------------------------------------------------------------------------------
// Files

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QString path(const QString& name) const { return FDir.path() + u'/' + name; }

    // Any failed assertion here ends only this helper, not the calling test.
    static void writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QByteArray readBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static mode_t modeOf(const QString& file)
    {
        struct stat st {};
        // Masking with 07777 keeps the permission and special bits and drops the file type. A
        // failed stat returns 0, which never equals an expected mode.
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    // Everything in the folder, hidden files included: left-over temporary files show.
    QStringList entries() const
    {
        // Hidden entries are listed too, so both the lock file (which starts with a dot) and any
        // left-over temporary file show up.
        return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Returns true so that update writes the document. A callback returning false asks update to
    // leave the file alone.
    static bool setK(IniDocument& doc, const QString& value)
    {
        doc.setValue(u"S"_s, u"K"_s, value);
        return true;
    }

    QTemporaryDir FDir;
};

TEST_F(IniFileTest, MissingFileReadsEmpty)
{
    const IniDocument doc = inifile::read(path(u"none.ini"_s));
    EXPECT_EQ(doc.toBytes(), QByteArray());
    // Reading a missing file creates nothing, not even the lock file.
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(IniFileTest, UnreadableFileIsAnError)
{
    // A folder under the file's name can neither be read nor updated, and both calls must throw.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(u"folder.ini"_s));
    EXPECT_THROW(inifile::read(path(u"folder.ini"_s)), EZQIniFileError);
    EXPECT_THROW(inifile::update(path(u"folder.ini"_s), [](IniDocument& d) { return setK(d, u"v"_s); }),
                 EZQIniFileError);
}

TEST_F(IniFileTest, NewFileIsPrivateAndLeavesNoTemporaryFiles)
{
    const QString file = path(u"vantor.ini"_s);
    EXPECT_TRUE(inifile::update(file, [](IniDocument& d) { return setK(d, u"v"_s); }));
    EXPECT_EQ(readBytes(file), QByteArray("[S]\nK=v\n"));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    // The lock file stays beside the INI file after update. No temporary file from the rewrite may
    // be left behind.
    EXPECT_EQ(entries(), QStringList({u".vantor.ini.lock"_s, u"vantor.ini"_s}));
}

TEST_F(IniFileTest, ExistingFileKeepsItsMode)
{
    const QString file = path(u"vantor.ini"_s);
    writeBytes(file, "[S]\nK=old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    EXPECT_TRUE(inifile::update(file, [](IniDocument& d) { return setK(d, u"new"_s); }));
    EXPECT_EQ(readBytes(file), QByteArray("[S]\nK=new\n"));
    // An existing file keeps its own mode. Only a newly created file gets 0600.
    EXPECT_EQ(modeOf(file), mode_t(0644));
}

TEST_F(IniFileTest, OwnerOnlyAccessMakesAnExistingFilePrivate)
{
    const QString file = path(u"vantor.ini"_s);
    writeBytes(file, "[S]\nK=plain\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // Nothing to write: the file stays as it is, mode included.
    EXPECT_FALSE(inifile::update(
        file, [](IniDocument&) { return false; }, inifile::Create::Allowed, inifile::Access::OwnerOnly));
    // update returned false, so nothing was written and the mode was not narrowed either.
    EXPECT_EQ(modeOf(file), mode_t(0644));
    EXPECT_TRUE(inifile::update(
        file, [](IniDocument& d) { return setK(d, u"stored"_s); }, inifile::Create::Allowed,
        inifile::Access::OwnerOnly));
    EXPECT_EQ(readBytes(file), QByteArray("[S]\nK=stored\n"));
    // Once written with OwnerOnly, the file is narrowed to 0600.
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(entries(), QStringList({u".vantor.ini.lock"_s, u"vantor.ini"_s}));
}

TEST_F(IniFileTest, UnchangedDocumentIsNotRewritten)
{
    const QString file = path(u"vantor.ini"_s);
    writeBytes(file, "[S]\r\nK=v\r\n");
    // The key exists, so the callback returns false. The file is not rewritten, which would
    // otherwise turn CR LF into LF.
    EXPECT_FALSE(inifile::update(file, [](IniDocument& d) { return !d.contains(u"S"_s, u"K"_s); }));
    // Still the CR LF of the original: the file was left alone.
    EXPECT_EQ(readBytes(file), QByteArray("[S]\r\nK=v\r\n"));
}

TEST_F(IniFileTest, FailedChangeLeavesFileUntouched)
{
    const QString file = path(u"vantor.ini"_s);
    writeBytes(file, "[S]\nK=v\n");
    // The exception from setValue inside the callback leaves update before the rewrite. The old
    // content stays, and no temporary file remains.
    EXPECT_THROW(inifile::update(file, [](IniDocument& d) { return setK(d, u"two\nlines"_s); }), EZQIniFileError);
    EXPECT_EQ(readBytes(file), QByteArray("[S]\nK=v\n"));
    EXPECT_EQ(entries(), QStringList({u".vantor.ini.lock"_s, u"vantor.ini"_s}));
}

TEST_F(IniFileTest, NeverCreateRefusesMissingFile)
{
    const QString file = path(u"central.ini"_s);
    // Create::Never refuses a missing file and creates nothing.
    EXPECT_THROW(inifile::update(
                     file, [](IniDocument& d) { return setK(d, u"v"_s); }, inifile::Create::Never),
                 EZQIniFileError);
    EXPECT_FALSE(QFile::exists(file));

    writeBytes(file, "");
    // An empty but existing file satisfies Never and is written normally.
    EXPECT_TRUE(inifile::update(
        file, [](IniDocument& d) { return setK(d, u"v"_s); }, inifile::Create::Never));
    EXPECT_EQ(readBytes(file), QByteArray("[S]\nK=v\n"));
}

TEST_F(IniFileTest, MissingFolderIsAnError)
{
    EXPECT_THROW(inifile::update(path(u"no/such/vantor.ini"_s), [](IniDocument& d) { return setK(d, u"v"_s); }),
                 EZQIniFileError);
}

TEST_F(IniFileTest, WritesThroughSymbolicLink)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir(u"real"_s));
    const QString target = path(u"real/vantor.ini"_s);
    writeBytes(target, "[S]\nK=old\n");
    const QString link = path(u"vantor.ini"_s);
    ASSERT_TRUE(QFile::link(target, link));

    // The update goes through the link to its target. The link itself stays a link rather than
    // being replaced by a regular file.
    EXPECT_TRUE(inifile::update(link, [](IniDocument& d) { return setK(d, u"new"_s); }));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("[S]\nK=new\n"));
}

// Another client holding the lock file keeps this one from writing until it lets go.
TEST_F(IniFileTest, UpdateWaitsForAnotherHolderOfTheLock)
{
    const QString file = path(u"vantor.ini"_s);
    // Takes the same lock file update uses, through a descriptor of this test. flock locks belong
    // to the open file description, so this also blocks update in the same process.
    const int other =
        ::open(QFile::encodeName(path(u".vantor.ini.lock"_s)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        inifile::update(file, [](IniDocument& d) { return setK(d, u"v"_s); });
        done = true;
    });
    // 200 ms with the lock held: the writer must still be waiting and must not have created the
    // file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load());
    EXPECT_FALSE(QFile::exists(file));

    ::flock(other, LOCK_UN);
    ::close(other);
    // After the release the writer finishes, and its value reaches the file.
    writer.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(readBytes(file), QByteArray("[S]\nK=v\n"));
}

} // namespace

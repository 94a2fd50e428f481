/*
 * Tests CDatenbank, a key/value store kept in an encrypted SQLite file under the data folder. Its
 * single table holds keys of 255 characters and records of 1000 characters. Each test runs in a
 * fresh temporary work folder prepared by DatenbankTest, and RecordingLog captures the object's
 * debug output, so tests can check return values, LastFehler texts and logged lines together. The
 * usual call order is Connect (or a ReadKey that connects on its own), then SetKey, ReadKey,
 * SetAktDatensatz and WriteKey, all under db.Lock() as store does. The helpers read, write or
 * randomise raw file bytes, open the file without a key through runRaw, and take SQLite's lock
 * bytes with ForeignLock to stand in for another writer.
 */
#include "core/base/appinfo.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/knownfolders.h"
#include "core/storage/datenbank_sqlcipher.h"
#include "tests/support/filemode.h"
#include "tests/support/qtprint.h"
#include "tests/support/shellfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite's message for SQLITE_NOTADB. The tests expect it in the log and, behind the
// "[EZQDatenbankFehler]" prefix, as the cause inside connectError when a file cannot be decrypted.
const QString kDamagedText = u"file is encrypted or is not a database"_s;

// Records every debug entry (all categories switched on).
class RecordingLog : public IZQDebugLog {
public:
    // One captured call to WriteToConsole. The trailing bool parameter is not kept.
    struct Entry {
        QString category;
        QString caller;
        QString text;
    };

    // Reporting every category as enabled makes the object emit all of its log lines, so tests can
    // look for any of them.
    bool Enabled(const QString&) const override { return true; }
    void WriteToConsole(const QString& category, const QString& caller, const QString& text, bool) override
    {
        // Log lines arrive from worker threads in SequencesUnderTheLockLoseNoUpdate and during the
        // releaser thread in ALockReleasedWithinTheWaitIsWaitedFor. The mutex keeps those appends
        // from racing with texts() and clear().
        std::lock_guard lock(FMutex);
        FEntries.append({category, caller, text});
    }

    // Returns only the texts of one category, in the order they were logged. Tests mostly ask for
    // "DB", and once for "EXCEPTION".
    QStringList texts(const QString& category) const
    {
        std::lock_guard lock(FMutex);
        QStringList result;
        for (const Entry& entry : FEntries) {
            if (entry.category == category)
                result.append(entry.text);
        }
        return result;
    }

    // Called before the step under test, so the later checks see only the lines that step
    // produced.
    void clear()
    {
        std::lock_guard lock(FMutex);
        FEntries.clear();
    }

private:
    // mutable because texts() is const and still has to lock.
    mutable std::mutex FMutex;
    QList<Entry> FEntries;
};

// Holds the database file's lock bytes the way another process's connection in the
// middle of writing does. An open-file-description lock conflicts with SQLite's own
// record locks even inside this process.
class ForeignLock {
public:
    // The descriptor stays -1 if open fails. set() then reports false and the destructor skips the
    // close, so a missing file shows up as a failed lock() assertion.
    explicit ForeignLock(const QString& file) : FFd(::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC)) {}
    ~ForeignLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    // Copying would close the same descriptor twice and duplicate an open-file-description lock
    // owner, so copies are forbidden.
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    // A write lock on the range blocks SQLite from taking any of its locks, both for reading and
    // for writing.
    bool lock() { return set(F_WRLCK); }
    bool release() { return set(F_UNLCK); }

private:
    // F_OFD_SETLK does not wait. When another owner holds a conflicting lock it fails at once, so
    // lock() and release() return immediately with true or false.
    bool set(short type)
    {
        // SQLite's pending, reserved and shared lock bytes sit at 1 GiB.
        struct flock region {};
        // The range starts at the 1 GiB offset and spans 2 + 510 = 512 bytes: two single lock
        // bytes followed by the shared range.
        region.l_type = type;
        region.l_whence = SEEK_SET;
        region.l_start = 0x40000000;
        region.l_len = 2 + 510;
        return FFd >= 0 && ::fcntl(FFd, F_OFD_SETLK, &region) == 0;
    }

    int FFd;
};

// Builds the filler a record is padded with. blanks(1000) is what a record holds after a failed
// read.
QString blanks(int count)
{
    return QString(count, u' ');
}

// Strips only trailing blanks, because stored records come back padded to 1000 characters. "wert"
// followed by 996 blanks gives "wert". Leading blanks, as in "   eingerückt", are kept.
QString withoutFill(const QString& value)
{
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1) == u' ')
        --end;
    return value.left(end);
}

// An empty array means either an empty file or one that could not be opened. Callers compare
// contents, so they treat the two alike.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate makes the new bytes replace the whole file. Success requires both the open and a
// complete write.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// bounded(256) yields 0 to 255, so every byte value can occur. The result is meant to be neither
// valid SQLite nor a valid encrypted file.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Runs statements on the file through a connection of its own: without a key (a plain
// SQLite database) or with a passphrase given in the text.
int runRaw(const QString& path, const char* sql)
{
    // Starts as null so that the close below also has a handle to work with when open fails early.
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // If open failed, its code is returned unchanged; otherwise exec's code is returned. With no
    // key given, an encrypted file gives SQLITE_NOTADB as soon as the schema is read.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    // Runs in every case, because sqlite3_open_v2 can hand back a handle even when it fails, and
    // closing a null handle is harmless.
    sqlite3_close_v2(db);
    return rc;
}

// The sequence the start queue and the settings command use.
bool store(CDatenbank& db, const QString& key, const QString& value)
{
    // The lock is held across the whole read-then-write sequence, so no other thread can change
    // the selected key or record in between.
    auto lock = db.Lock();
    db.SetKey(key);
    // The result is ignored on purpose. For a new key the read fails and WriteKey inserts. For an
    // existing key, this read is what allows WriteKey to update (see
    // AnExistingKeyIsWrittenOnlyAfterItWasRead).
    db.ReadKey();
    db.SetAktDatensatz(value);
    return db.WriteKey();
}

class DatenbankTest : public ShellFixture {
protected:
    // Order matters: the work folder must exist before it is set, and the data folder must exist
    // before any CDatenbank computes its file path. The log is registered last so it catches only
    // the test's own output.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FWork.isValid());
        knownfolders::setWorkFolder(FWork.path());
        ASSERT_TRUE(QDir().mkpath(knownfolders::datenFolder()));
        ZQDebug_Register(&FLog);
    }

    void TearDown() override
    {
        // Unregistered before FLog, a member, is destroyed after TearDown. The work folder is
        // reset so later tests do not point into the removed temporary directory.
        ZQDebug_Register(nullptr);
        knownfolders::setWorkFolder(QString());
        ShellFixture::TearDown();
    }

    // The path the object is expected to use. FirstStart... compares it with DateiName().
    static QString dbFile(const QString& name = u"system"_s)
    {
        return knownfolders::datenFolder() + name + u".sqldb"_s;
    }

    // Creates the file with one row through the object, so that it is a valid database.
    static void prepareDatabase(const QString& key, const QString& value)
    {
        CDatenbank db(u"system"_s, u"settings"_s);
        ASSERT_TRUE(db.Connect()) << db.LastFehler().toStdString();
        ASSERT_TRUE(store(db, key, value)) << db.LastFehler().toStdString();
    }

    // Expected text of a failed Connect. For name "system", cause "X" and corrupted false it
    // yields "Es konnte keine Verbindung zur Datenbank 'system' hergestellt werden!" + LineMarker
    // + "Ursache:X(FLastFehlerDBCorrupted:False)".
    static QString connectError(const QString& name, const QString& cause, bool corrupted)
    {
        return u"Es konnte keine Verbindung zur Datenbank '"_s + name + u"' hergestellt werden!"_s +
               appinfo::LineMarker + u"Ursache:"_s + cause + u"(FLastFehlerDBCorrupted:"_s +
               (corrupted ? u"True"_s : u"False"_s) + u')';
    }

    // Removed together with its contents when the fixture is destroyed, so each test starts
    // without a database file.
    QTemporaryDir FWork;
    RecordingLog FLog;
};

TEST_F(DatenbankTest, FirstStartCreatesFileAndTableAndTheTestWriteSucceedsTwice)
{
    // Run 0 creates the file and table and inserts. Run 1 uses a new object on the same file,
    // finds the key and updates it.
    ASSERT_FALSE(QFileInfo::exists(dbFile()));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        FLog.clear();
        CDatenbank db(u"system"_s, u"settings"_s);
        ASSERT_TRUE(db.Connect()) << db.LastFehler().toStdString();
        EXPECT_EQ(db.DateiName(), dbFile());
        EXPECT_TRUE(QFileInfo(dbFile()).isFile());

        db.SetKey(u"ZQ_TEST"_s);
        // The key exists only once run 0 has written it.
        EXPECT_EQ(db.ReadKey(), run == 1);
        // Random, so that the read-back below really checks this run's write and not a value left
        // from the run before.
        const QString value = QString::number(QRandomGenerator::global()->bounded(1000));
        db.SetAktDatensatz(value);
        ASSERT_TRUE(db.WriteKey()) << db.LastFehler().toStdString();
        EXPECT_TRUE(db.LastFehler().isEmpty());

        const QStringList log = FLog.texts(u"DB"_s);
        EXPECT_TRUE(log.contains(u"... Erfolg!"_s)) << log.join(u'|').toStdString();
        EXPECT_TRUE(log.contains(u"Prüfe Tabelle 'settings' in 'system'"_s));
        EXPECT_TRUE(log.contains(u".. vorhanden"_s));
        const QString create = u".. Lege an mit Befehl:CREATE TABLE settings (Hauptschluessel CHAR(255) NOT NULL "
                               u"PRIMARY KEY,Datensatz VARCHAR(1000));"_s;
        // The CREATE TABLE statement is logged only when the table was missing, which is run 0
        // alone.
        EXPECT_EQ(log.contains(create), run == 0);
        // The first run inserts, the second updates the row it has just read.
        EXPECT_EQ(log.contains(u" -> Neuer Schlüssel"_s), run == 0);
        EXPECT_TRUE(log.contains(u"Schreibe Datensatz zu Schlüssel 'ZQ_TEST' in 'system\\settings'"_s));

        db.SetKey(u"ZQ_TEST"_s);
        ASSERT_TRUE(db.ReadKey());
        // The row is read again under the same key, so the stored record, padded to 1000, must
        // match what was written.
        EXPECT_EQ(withoutFill(db.AktDatensatz()), value);
    }
}

TEST_F(DatenbankTest, TheFileIsTheOwnersAloneWhateverTheUmask)
{
    // Each case sets a process umask, and optionally a file already present with a given mode,
    // before connecting.
    struct Case {
        const char* title;
        mode_t umask;
        int existingMode; // -1: no file before
    };
    const Case cases[] = {
        {"new_under_open_umask", 0, -1},
        {"new_under_usual_umask", 022, -1},
        // A file that an earlier version left readable for everyone.
        {"existing_readable_for_all", 022, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts from no file, except where existingMode asks for one.
        QFile::remove(dbFile());
        if (c.existingMode >= 0) {
            prepareDatabase(u"K"_s, u"V"_s);
            ASSERT_EQ(::chmod(QFile::encodeName(dbFile()).constData(), static_cast<mode_t>(c.existingMode)), 0);
        }
        // The umask is set only around Connect and the first write, the steps that may create the
        // file.
        const mode_t saved = ::umask(c.umask);
        {
            CDatenbank db(u"system"_s, u"settings"_s);
            const bool connected = db.Connect();
            const bool written = connected && store(db, u"ZQ_TEST"_s, u"1"_s);
            ::umask(saved);
            ASSERT_TRUE(connected) << db.LastFehler().toStdString();
            ASSERT_TRUE(written) << db.LastFehler().toStdString();
        }
        // 0600 is expected whatever the umask and whatever the earlier mode. For umask 0, a file
        // created with default permissions would be 0666.
        EXPECT_EQ(FileMode(dbFile()), 0600u);
        if (c.existingMode >= 0) {
            CDatenbank db(u"system"_s, u"settings"_s);
            ASSERT_TRUE(db.Connect());
            db.SetKey(u"K"_s);
            // Narrowing the mode must not replace the file. The row written before the chmod must
            // still be there.
            EXPECT_TRUE(db.ReadKey()) << "the narrowed file keeps its contents";
        }
    }
}

TEST_F(DatenbankTest, ConnectingAgainKeepsTheConnection)
{
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(store(db, u"A"_s, u"1"_s));
    FLog.clear();
    // An already connected object logs only "... bereits verbunden" and does not repeat the table
    // check or the test write.
    ASSERT_TRUE(db.Connect());
    EXPECT_EQ(FLog.texts(u"DB"_s), QStringList{u"... bereits verbunden"_s});
}

TEST_F(DatenbankTest, TheFileIsEncrypted)
{
    const QString marker = u"KlartextMarker4711"_s;
    prepareDatabase(u"GEHEIM"_s, marker);

    // At least one page is expected. The checks below look for the plain SQLite header, the stored
    // value and the column name in the raw bytes.
    const QByteArray bytes = fileBytes(dbFile());
    ASSERT_GE(bytes.size(), 1024);
    EXPECT_NE(bytes.left(16), QByteArray("SQLite format 3\0", 16));
    EXPECT_FALSE(bytes.contains(marker.toUtf8()));
    EXPECT_FALSE(bytes.contains("Hauptschluessel"));
    // Without a key, plain SQLite cannot read the schema.
    EXPECT_EQ(runRaw(dbFile(), "SELECT count(*) FROM sqlite_master;"), SQLITE_NOTADB);

    // A new object (a new connection) still reads it.
    CDatenbank again(u"system"_s, u"settings"_s);
    // No Connect is called here: ReadKey connects on its own, opening a second connection with the
    // same passphrase.
    again.SetKey(u"GEHEIM"_s);
    ASSERT_TRUE(again.ReadKey()) << again.LastFehler().toStdString();
    EXPECT_EQ(withoutFill(again.AktDatensatz()), marker);
}

TEST_F(DatenbankTest, KeysAreCutAndFilledTo255Characters)
{
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    // 300 characters cycling a..z. Index 254 holds 'a' + 254 % 26 = 'u'.
    QString longKey;
    for (int n = 0; n < 300; ++n)
        longKey += QChar(u'a' + n % 26);
    ASSERT_TRUE(store(db, longKey, u"lang"_s));

    // Another key with the same first 255 characters names the same row.
    CDatenbank other(u"system"_s, u"settings"_s);
    // The first 255 characters match and "XYZ" lies beyond the cut, so this key is cut to the
    // stored one.
    other.SetKey(longKey.left(255) + u"XYZ"_s);
    ASSERT_TRUE(other.ReadKey()) << other.LastFehler().toStdString();
    EXPECT_EQ(withoutFill(other.AktDatensatz()), u"lang"_s);
    // 254 characters are padded with a blank at index 254, where the stored key has 'u', so no row
    // matches.
    other.SetKey(longKey.left(254));
    EXPECT_FALSE(other.ReadKey());

    // Trailing blanks are part of the filling, so "K" and "K  " are the same key.
    ASSERT_TRUE(store(db, u"K"_s, u"k"_s));
    // Padding both keys to 255 makes "K   " and "K" identical.
    other.SetKey(u"K   "_s);
    ASSERT_TRUE(other.ReadKey());
    EXPECT_EQ(withoutFill(other.AktDatensatz()), u"k"_s);
}

TEST_F(DatenbankTest, ASurrogatePairIsNotCutInHalf)
{
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    // 254 characters, then a character outside the basic plane that straddles the cut.
    const QString key = QString(254, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + u"rest"_s;
    ASSERT_TRUE(store(db, key, u"v"_s)) << db.LastFehler().toStdString();
    CDatenbank other(u"system"_s, u"settings"_s);
    // The expected stored key is the 254 x's alone: the whole pair is dropped instead of being
    // split.
    other.SetKey(QString(254, u'x'));
    ASSERT_TRUE(other.ReadKey()) << other.LastFehler().toStdString();
    EXPECT_EQ(withoutFill(other.AktDatensatz()), u"v"_s);
}

TEST_F(DatenbankTest, ANewKeyIsInsertedWithoutReading)
{
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    // WriteKey without ReadKey. The object's last key is still empty, as the log line below shows,
    // so it first checks whether "NEU" is a new row.
    db.SetKey(u"NEU"_s);
    db.SetAktDatensatz(u"eins"_s);
    ASSERT_TRUE(db.WriteKey()) << db.LastFehler().toStdString();
    EXPECT_TRUE(FLog.texts(u"DB"_s).contains(u" -- Abweichender Schlüssel ''<>'NEU' -> Prüfe, ob neuer Datensatz"_s));

    // The written key is now the last one: writing it again updates without a read.
    db.SetAktDatensatz(u"zwei"_s);
    // This write is accepted without a read because "NEU" is now the object's last key.
    ASSERT_TRUE(db.WriteKey()) << db.LastFehler().toStdString();
    db.SetKey(u"NEU"_s);
    ASSERT_TRUE(db.ReadKey());
    EXPECT_EQ(withoutFill(db.AktDatensatz()), u"zwei"_s);
}

TEST_F(DatenbankTest, AnExistingKeyIsWrittenOnlyAfterItWasRead)
{
    prepareDatabase(u"ALT"_s, u"gespeichert"_s);
    CDatenbank db(u"system"_s, u"settings"_s);
    // A fresh object that never read "ALT", while the file already holds it.
    db.SetKey(u"ALT"_s);
    db.SetAktDatensatz(u"blind"_s);
    // Refused, because overwriting a row nobody read could discard what another writer stored.
    EXPECT_FALSE(db.WriteKey());
    EXPECT_EQ(db.LastFehler(), u"Datensatz zum Schlüssel 'ALT' wurde zuvor nicht gelesen!"_s);
    EXPECT_TRUE(FLog.texts(u"DB"_s).contains(u" !! Schlüssel vorhanden ... DS wurde zuvor nicht gelesen!"_s));
    // The caller's value is put back after the check.
    EXPECT_EQ(db.AktDatensatz(), u"blind"_s);
    // The check's own read does not count as the caller's: trying again is refused too.
    EXPECT_FALSE(db.WriteKey());
    EXPECT_EQ(db.LastFehler(), u"Datensatz zum Schlüssel 'ALT' wurde zuvor nicht gelesen!"_s);

    // Reading one key does not allow writing another.
    ASSERT_TRUE(store(db, u"ANDERS"_s, u"x"_s));
    db.SetKey(u"ALT"_s);
    db.SetAktDatensatz(u"blind"_s);
    EXPECT_FALSE(db.WriteKey());

    db.SetKey(u"ALT"_s);
    // Only an explicit ReadKey of "ALT" makes the following write of "ALT" acceptable.
    ASSERT_TRUE(db.ReadKey());
    EXPECT_EQ(withoutFill(db.AktDatensatz()), u"gespeichert"_s);
    db.SetAktDatensatz(u"gelesen"_s);
    ASSERT_TRUE(db.WriteKey()) << db.LastFehler().toStdString();
    db.SetKey(u"ALT"_s);
    ASSERT_TRUE(db.ReadKey());
    EXPECT_EQ(withoutFill(db.AktDatensatz()), u"gelesen"_s);
}

TEST_F(DatenbankTest, WritingWithoutAKeyIsRefused)
{
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    // A null key (SetKey never called on this object) and a key of blanks alone. Padded, both
    // amount to no key.
    for (const QString& key : {QString(), u"   "_s}) {
        // Prints 0 or 3, which is enough to tell the two cases apart.
        SCOPED_TRACE(key.size());
        if (!key.isNull())
            db.SetKey(key);
        db.SetAktDatensatz(u"x"_s);
        EXPECT_FALSE(db.WriteKey());
        EXPECT_EQ(db.LastFehler(), u"Keine Angabe vom Schlüssel beim Schreiben!"_s);
    }
}

TEST_F(DatenbankTest, ReadingAMissingKeyLeavesBlanks)
{
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(store(db, u"DA"_s, u"wert"_s));
    db.SetKey(u"DA"_s);
    // A successful read first, so the blank record below can only come from the failed read
    // resetting it.
    ASSERT_TRUE(db.ReadKey());

    db.SetKey(u"FEHLT"_s);
    EXPECT_FALSE(db.ReadKey());
    // A missing key leaves 1000 blanks, not the record of the previous read.
    EXPECT_EQ(db.AktDatensatz(), blanks(1000));
    EXPECT_EQ(db.LastFehler(), u"Schlüssel 'FEHLT' nicht vorhanden."_s);
    EXPECT_TRUE(FLog.texts(u"DB"_s).contains(u" !! Datensatz zum Schlüssel 'FEHLT' existiert nicht"_s));
}

TEST_F(DatenbankTest, ValuesRoundTripUnchanged)
{
    const struct {
        const char* name;
        QString key;
        QString value;
    } cases[] = {
        {"quote", u"QUOTE"_s, u"O'Brien's \"Wert\"; DROP TABLE settings; --"_s},
        {"umlauts", u"Schlüssel ÄÖÜ"_s, u"Grüße aus Köln: äöüß € 日本"_s},
        {"leading blanks", u"BLANK"_s, u"   eingerückt"_s},
        {"empty", u"LEER"_s, QString()},
        {"longer than the column", u"LANG"_s, QString(1500, u'ü') + u"Ende"_s},
    };
    {
        // Written in a block, so this object and its connection are gone before the read-back.
        CDatenbank db(u"system"_s, u"settings"_s);
        ASSERT_TRUE(db.Connect());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(store(db, c.key, c.value)) << db.LastFehler().toStdString();
        }
    }
    // Read back through a new connection, so nothing comes from the object's memory.
    CDatenbank db(u"system"_s, u"settings"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.SetKey(c.key);
        ASSERT_TRUE(db.ReadKey()) << db.LastFehler().toStdString();
        // Values shorter than 1000 come back padded to 1000. "   eingerückt" (13 characters) gains
        // 987 blanks, and the empty value becomes 1000 blanks. The 1504-character value comes back
        // whole, without being cut to 1000.
        const QString expected = c.value.size() >= 1000 ? c.value : c.value + blanks(1000 - int(c.value.size()));
        EXPECT_EQ(db.AktDatensatz(), expected);
    }
}

TEST_F(DatenbankTest, AnUndecryptableFileIsReplacedOnce)
{
    const QString path = dbFile();
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"random bytes", [&] { ASSERT_TRUE(writeBytes(path, randomBytes(4096))); }},
        {"plain SQLite",
         [&] {
             ASSERT_EQ(runRaw(path, "CREATE TABLE settings (Hauptschluessel CHAR(255) NOT NULL PRIMARY KEY,"
                                    "Datensatz VARCHAR(1000)); INSERT INTO settings VALUES ('ALT', 'x');"),
                       SQLITE_OK);
             // Confirms that runRaw really left a plain database, with the header the encrypted
             // file lacks.
             ASSERT_TRUE(fileBytes(path).startsWith("SQLite format 3"));
         }},
        {"other passphrase",
         [&] {
             ASSERT_EQ(runRaw(path, "PRAGMA key = 'eine ganz andere Passphrase 12345';"
                                    "CREATE TABLE settings (Hauptschluessel CHAR(255) NOT NULL PRIMARY KEY,"
                                    "Datensatz VARCHAR(1000)); INSERT INTO settings VALUES ('ALT', 'x');"),
                       SQLITE_OK);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from no file, so make() builds exactly its own kind of file.
        QFile::remove(path);
        c.make();
        // Only the start of the bytes is compared later, because the replacement is a new
        // encrypted file.
        const QByteArray old = fileBytes(path);
        // Left-overs beside the damaged file must not reach the fresh one. (No WAL here:
        // with one, SQLite switches to WAL mode and cleans up on its own, which would hide
        // whether the replacement does.)
        for (const QString& suffix : {u"-journal"_s, u"-shm"_s})
            ASSERT_TRUE(writeBytes(path + suffix, randomBytes(2048)));
        FLog.clear();

        CDatenbank db(u"system"_s, u"settings"_s);
        // Connect succeeds after replacing the file. The corrupted flag stays set, and nothing is
        // left in LastFehler.
        ASSERT_TRUE(db.Connect()) << db.LastFehler().toStdString();
        EXPECT_TRUE(db.LastFehlerDBCorrupted());
        EXPECT_TRUE(db.LastFehler().isEmpty());
        EXPECT_TRUE(FLog.texts(u"DB"_s).contains(u"FEHLER: [EZQDatenbankFehler]"_s + kDamagedText));
        // The file now starts differently, so it was recreated instead of reused.
        EXPECT_NE(fileBytes(path).left(64), old.left(64));
        // "-wal" is checked too: the replacement must leave no side file of any of the three
        // kinds.
        for (const QString& suffix : {u"-journal"_s, u"-wal"_s, u"-shm"_s})
            EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix.toStdString();

        db.SetKey(u"ALT"_s);
        // The old row "ALT" did not survive the replacement.
        EXPECT_FALSE(db.ReadKey());
        ASSERT_TRUE(store(db, u"NEU"_s, u"frisch"_s)) << db.LastFehler().toStdString();
        CDatenbank again(u"system"_s, u"settings"_s);
        again.SetKey(u"NEU"_s);
        ASSERT_TRUE(again.ReadKey()) << again.LastFehler().toStdString();
        // The replaced file opens normally through a new object, so the corrupted flag is not set
        // there.
        EXPECT_FALSE(again.LastFehlerDBCorrupted());
    }
    // Not shown to the user.
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(DatenbankTest, ASecondFailureReportsTheCause)
{
    // A folder in the place of the shared-memory file cannot be deleted, so the first
    // replacement fails before the damaged file is touched.
    const QString path = dbFile();
    // Kept so the tests below can show that the damaged file is never overwritten while
    // replacement is not possible.
    const QByteArray garbage = randomBytes(4096);
    ASSERT_TRUE(writeBytes(path, garbage));
    // A non-empty folder in place of "-shm" blocks the side-file cleanup that comes before the
    // file is replaced.
    ASSERT_TRUE(QDir().mkpath(path + u"-shm/inhalt"_s));

    CDatenbank db(u"system"_s, u"settings"_s);
    const QString expected = connectError(u"system"_s, u"[EZQDatenbankFehler]"_s + kDamagedText, true);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.LastFehler(), expected);
    EXPECT_TRUE(db.LastFehlerDBCorrupted());
    // The replacement failed before touching the damaged file, so its bytes are unchanged.
    EXPECT_EQ(fileBytes(path), garbage);

    // The object has had its one replacement: the damaged file is left alone now.
    ASSERT_TRUE(QDir(path + u"-shm"_s).removeRecursively());
    // Even with the obstacle gone, this object does not replace again. It fails with the same
    // message, and its ReadKey does too.
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.LastFehler(), expected);
    EXPECT_EQ(fileBytes(path), garbage);
    db.SetKey(u"X"_s);
    EXPECT_FALSE(db.ReadKey());
    EXPECT_EQ(db.LastFehler(), expected);
    // The failed read also resets the record to blanks.
    EXPECT_EQ(db.AktDatensatz(), blanks(1000));
    EXPECT_EQ(fileBytes(path), garbage);

    // A new object replaces it.
    CDatenbank fresh(u"system"_s, u"settings"_s);
    // Only a new object gets another replacement.
    EXPECT_TRUE(fresh.Connect()) << fresh.LastFehler().toStdString();
    EXPECT_NE(fileBytes(path), garbage);
}

TEST_F(DatenbankTest, MissingOrInvalidNamesFailTheConnect)
{
    // Shared tail of the table-failure messages. A database name failure instead goes through
    // connectError.
    const QString tableIntro = u" ist nicht vorhanden und konnte auch nicht angelegt werden!"_s;
    const struct {
        const char* name;
        QString db;
        QString table;
        QString error;
    } cases[] = {
        {"no database name", QString(), u"settings"_s, connectError(QString(), u"Keine Angabe Datenbankname"_s, false)},
        {"no table name", u"system"_s, QString(),
         u"Tabelle '' in 'system'"_s + tableIntro + appinfo::LineMarker + u"Keine Angabe Tabellenname"_s},
        {"table name the database refuses", u"system"_s, u"select"_s,
         u"Tabelle 'select' in 'system'"_s + tableIntro + appinfo::LineMarker +
             u"Tabelle trotz Anlage nicht vorhanden?"_s + appinfo::LineMarker +
             u"Fehler bei Anlage?: near \"select\": syntax error"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDatenbank db(c.db, c.table);
        // Construction accepts empty names. The failure only shows up on Connect.
        EXPECT_FALSE(db.Connect());
        EXPECT_EQ(db.LastFehler(), c.error);
        // Every read tries again and fails the same way.
        db.SetKey(u"K"_s);
        EXPECT_FALSE(db.ReadKey());
        EXPECT_EQ(db.LastFehler(), c.error);
    }
    // The empty database name must not have led to a file named only by the extension.
    EXPECT_FALSE(QFileInfo::exists(knownfolders::datenFolder() + u".sqldb"_s));
}

TEST_F(DatenbankTest, NoWorkFolderMeansNoFile)
{
    // Cleared after SetUp set it, so the object finds no data folder.
    knownfolders::setWorkFolder(QString());
    CDatenbank db(u"system"_s, u"settings"_s);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.LastFehler(), connectError(u"system"_s, u"[EZQDatenbankFehler]Kein Datenordner festgelegt"_s, false));
    // A relative path in the current directory would have been the fallback. The check shows no
    // file was created there.
    EXPECT_FALSE(QFileInfo::exists(u"system.sqldb"_s));
}

TEST_F(DatenbankTest, NothingHappensWhileTheProgramEnds)
{
    const QByteArray garbage = randomBytes(2048);
    // A damaged file named "kaputt", to show that even the replacement step stays idle while the
    // program ends.
    ASSERT_TRUE(writeBytes(dbFile(u"kaputt"_s), garbage));
    // The fixture's shutdown flag. Connect, ReadKey and WriteKey all refuse with "App wird
    // beendet!".
    FEnding = true;
    for (const QString& name : {u"system"_s, u"kaputt"_s}) {
        SCOPED_TRACE(name.toStdString());
        CDatenbank db(name, u"settings"_s);
        EXPECT_FALSE(db.Connect());
        EXPECT_EQ(db.LastFehler(), u"App wird beendet!"_s);
        db.SetKey(u"K"_s);
        EXPECT_FALSE(db.ReadKey());
        EXPECT_EQ(db.LastFehler(), u"App wird beendet!"_s);
        db.SetAktDatensatz(u"v"_s);
        EXPECT_FALSE(db.WriteKey());
        EXPECT_EQ(db.LastFehler(), u"App wird beendet!"_s);
    }
    // "system" did not exist and was not created. "kaputt" keeps its bytes.
    EXPECT_FALSE(QFileInfo::exists(dbFile()));
    EXPECT_EQ(fileBytes(dbFile(u"kaputt"_s)), garbage);
}

TEST_F(DatenbankTest, ALockedDatabaseIsRetriedUntilTheWaitEnds)
{
    // The file and row exist before the lock is taken, and Connect succeeds before it, so only the
    // operations are blocked.
    prepareDatabase(u"K"_s, u"alt"_s);
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    ForeignLock foreign(dbFile());
    ASSERT_TRUE(foreign.lock());

    const int wait = 300;
    // The object keeps retrying a locked database for this many milliseconds before giving up.
    db.SetSperreWartezeit(wait);
    const struct {
        const char* name;
        std::function<bool()> run;
    } operations[] = {
        {"read",
         [&] {
             db.SetKey(u"K"_s);
             return db.ReadKey();
         }},
        {"insert",
         [&] {
             db.SetKey(u"NEU"_s);
             db.SetAktDatensatz(u"n"_s);
             return db.WriteKey();
         }},
    };
    // Both a read and an insert must wait out the whole time and then fail with SQLite's "database
    // is locked".
    for (const auto& op : operations) {
        SCOPED_TRACE(op.name);
        FLog.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(op.run());
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(db.LastFehler(), u"database is locked"_s);
        // At least the 300 ms wait, with 3000 ms of slack above it for slow machines.
        EXPECT_GE(elapsed, std::chrono::milliseconds(wait));
        EXPECT_LT(elapsed, std::chrono::milliseconds(wait + 3000));
        EXPECT_TRUE(FLog.texts(u"DB"_s).contains(u"database is locked"_s));
        // The failure is reported in the "DB" log and also as an EZQDatenbankFehler in the
        // "EXCEPTION" category.
        EXPECT_TRUE(FLog.texts(u"EXCEPTION"_s).contains(u"DB | EZQDatenbankFehler | database is locked"_s));
    }

    // An update of a key read before the lock came.
    ASSERT_TRUE(foreign.release());
    // Read while unlocked, so the write below is allowed and fails only on the lock.
    db.SetKey(u"K"_s);
    ASSERT_TRUE(db.ReadKey());
    ASSERT_TRUE(foreign.lock());
    db.SetAktDatensatz(u"neu"_s);
    EXPECT_FALSE(db.WriteKey());
    EXPECT_EQ(db.LastFehler(), u"database is locked"_s);
    ASSERT_TRUE(foreign.release());
    db.SetKey(u"K"_s);
    ASSERT_TRUE(db.ReadKey());
    // The failed update left the stored value as it was.
    EXPECT_EQ(withoutFill(db.AktDatensatz()), u"alt"_s);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(DatenbankTest, ALockReleasedWithinTheWaitIsWaitedFor)
{
    prepareDatabase(u"K"_s, u"alt"_s);
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    db.SetKey(u"K"_s);
    ASSERT_TRUE(db.ReadKey());
    // Ten seconds, far longer than the 200 ms hold, so the operation succeeds once the lock is
    // gone.
    db.SetSperreWartezeit(10000);

    ForeignLock foreign(dbFile());
    const auto hold = std::chrono::milliseconds(200);
    // The write comes first: key "K" was read above, so the update is allowed. The read of the
    // value written here follows.
    for (const bool write : {true, false}) {
        SCOPED_TRACE(write);
        ASSERT_TRUE(foreign.lock());
        // Releases the lock from another thread while the operation waits. The release is
        // OFD-based, so it also works from a thread other than the one that took the lock.
        std::thread releaser([&] {
            std::this_thread::sleep_for(hold);
            foreign.release();
        });
        const auto start = std::chrono::steady_clock::now();
        bool ok;
        if (write) {
            db.SetAktDatensatz(u"neu"_s);
            ok = db.WriteKey();
        } else {
            db.SetKey(u"K"_s);
            ok = db.ReadKey();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        releaser.join();
        EXPECT_TRUE(ok) << db.LastFehler().toStdString();
        // 20 ms of slack for the sleep and clock granularity. The point is that the call waited
        // instead of failing at once.
        EXPECT_GE(elapsed, hold - std::chrono::milliseconds(20));
    }
    // The write made while the lock was held reached the file.
    EXPECT_EQ(withoutFill(db.AktDatensatz()), u"neu"_s);
}

TEST_F(DatenbankTest, ALockedFileIsNotMistakenForADamagedOne)
{
    prepareDatabase(u"K"_s, u"alt"_s);
    const QByteArray before = fileBytes(dbFile());
    ForeignLock foreign(dbFile());
    ASSERT_TRUE(foreign.lock());

    CDatenbank db(u"system"_s, u"settings"_s);
    // Connect itself meets the lock here, not an operation on an already connected object.
    db.SetSperreWartezeit(200);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.LastFehler(), connectError(u"system"_s, u"[EZQDatenbankFehler]database is locked"_s, false));
    // A lock must not set the corrupted flag or lead to a replacement. The file keeps its exact
    // bytes.
    EXPECT_FALSE(db.LastFehlerDBCorrupted());
    EXPECT_EQ(fileBytes(dbFile()), before);

    ASSERT_TRUE(foreign.release());
    db.SetKey(u"K"_s);
    // ReadKey connects again on its own once the lock is released.
    ASSERT_TRUE(db.ReadKey()) << db.LastFehler().toStdString();
    EXPECT_EQ(withoutFill(db.AktDatensatz()), u"alt"_s);
}

TEST_F(DatenbankTest, SequencesUnderTheLockLoseNoUpdate)
{
    CDatenbank db(u"system"_s, u"settings"_s);
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(store(db, u"ZAEHLER"_s, u"0"_s));

    // Two workers of 60 steps each, so the counter must end at 120 = 2 * kSteps.
    constexpr int kSteps = 60;
    std::atomic<int> failures{0};
    auto worker = [&](const QString& own) {
        for (int n = 0; n < kSteps; ++n) {
            // Held from ReadKey through WriteKey. Without it, both threads could read the same
            // count and one increment would be lost.
            auto lock = db.Lock();
            db.SetKey(u"ZAEHLER"_s);
            if (!db.ReadKey()) {
                ++failures;
                continue;
            }
            const int count = withoutFill(db.AktDatensatz()).toInt();
            // Give the other thread every chance to step in between.
            std::this_thread::yield();
            db.SetAktDatensatz(QString::number(count + 1));
            if (!db.WriteKey())
                ++failures;
            // A key of its own, to change the selected key between the shared ones.
            if (!store(db, own, QString::number(n)))
                ++failures;
        }
    };
    std::thread a(worker, u"A"_s);
    std::thread b(worker, u"B"_s);
    a.join();
    b.join();

    EXPECT_EQ(failures.load(), 0);
    db.SetKey(u"ZAEHLER"_s);
    ASSERT_TRUE(db.ReadKey());
    EXPECT_EQ(withoutFill(db.AktDatensatz()), QString::number(2 * kSteps));
}

} // namespace

/*
 * Implements the encrypted key/value store on an SQLCipher-keyed SQLite file in the data folder,
 * holding one table with a blank-filled key column and a value column. Each public method takes
 * the object's recursive lock, sets FDeadline from FSperreWartezeit and then calls the *Locked
 * helpers, which run every statement through exec; exec retries a busy file until that deadline.
 * Connect opens and keys the file, reads it once to prove the passphrase fits, and creates the
 * table if it is missing. A file reported as not a database or corrupt is deleted together with
 * its companions and opened anew, but only while FLastFehlerDBCorrupted is still false. ReadKey
 * copies the found row into both the last-read and the current fields, and WriteKey updates a row
 * only when the current key equals the one read last.
 */
#include "core/storage/datenbank_sqlcipher.h"

#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/crypto/secrets.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/diagnostics/ownerfile.h"
#include "core/files/fileops.h"
#include "core/tasks/shell.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The type only gives logged failures a class name through ZQLogException and make_exception_ptr;
// this file never throws it.
PELMORA_DECLARE_EXCEPTION(EZQDatenbankFehler, EZQException);

// Issued right after keying, before the first page is read. They repeat the defaults of
// SQLCipher 3 (AES-256-CBC, 1024-byte pages, PBKDF2-HMAC-SHA1 with 64000 iterations,
// HMAC-SHA1 per page), so that a library whose defaults differ still reads the existing
// files. SQLCipher 3 has no algorithm pragmas and ignores the last two (it only knows
// SHA1); SQLCipher 4 defaults to SHA512 and needs them.
const char* const kCipherSettings[] = {
    "PRAGMA cipher_page_size = 1024;",
    "PRAGMA kdf_iter = 64000;",
    "PRAGMA cipher_use_hmac = ON;",
    "PRAGMA cipher_hmac_algorithm = HMAC_SHA1;",
    "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;",
};

// Applied to every connection; the encoding only matters for a new file.
const char* const kConnectionSettings[] = {
    "PRAGMA locking_mode = NORMAL;",
    "PRAGMA synchronous = FULL;",
    "PRAGMA encoding = 'UTF-8';",
};

// The files SQLite keeps beside the database. They belong to the damaged file and go
// with it: a journal or WAL beside the new file would describe pages of the old one.
const QString kCompanions[] = {u"-journal"_s, u"-wal"_s, u"-shm"_s};

// Pause between attempts at a busy statement; the total wait is bounded by FDeadline, not by a
// count.
constexpr int kRetryStepMs = 10;
// Per-file limit handed to the deletion helper when a damaged database is removed.
constexpr int kDeleteTimeoutMs = 3000;

const QString kCategory = u"DB"_s;

void dbLog(const QString& caller, const QString& text)
{
    ZQDebug_Write(kCategory, caller, text);
}

// Pads with blanks but never truncates (third argument false), so "ab" at width 4 becomes "ab  "
// while a longer text keeps its length.
QString filled(const QString& text, int width)
{
    return text.leftJustified(width, u' ', false);
}

// The key as texts show it: without its blank filling.
QString shown(const QString& key)
{
    // Only trailing blanks go, so "K1   " shows as "K1", and an all-blank key becomes empty, which
    // WriteKey refuses.
    qsizetype end = key.size();
    while (end > 0 && key.at(end - 1) == u' ')
        --end;
    return key.left(end);
}

QString quoted(const QString& text)
{
    return u'\'' + text + u'\'';
}

bool isBusy(int code)
{
    // Masking to the primary code also counts the extended busy codes, such as
    // SQLITE_BUSY_SNAPSHOT, as busy.
    return (code & 0xff) == SQLITE_BUSY;
}

// What SQLCipher reports for a wrong passphrase and for a file that is no database.
bool isDamaged(int code)
{
    // Only these two primary codes count as damage; a file that cannot be created or is busy is
    // never deleted.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

} // namespace

// Carries a failing statement's result code and message from exec or openFile to the caller, which
// uses the code to choose between damage handling and a plain error text.
struct CDatenbank::Fehler {
    int code = SQLITE_OK;
    QString message;
};

CDatenbank::CDatenbank(const QString& name, const QString& table) : dbname(name), dbtable(table)
{
    // The last-read and current fields start as blanks of their fixed widths, as after a read that
    // found nothing.
    resetLast();
}

CDatenbank::~CDatenbank()
{
    closeConnection();
}

// Clearing dbtable_vorh makes the next open run checkTable again, since a reopened file, for
// example a fresh one after deletion, may lack the table.
void CDatenbank::closeConnection()
{
    if (FDb) {
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    dbtable_vorh = false;
}

// Runs at the start of every read, so a read that fails or finds nothing leaves blank last key and
// value, and a following WriteKey takes the path that checks for an existing row.
void CDatenbank::resetLast()
{
    FLastFehler.clear();
    FLastKey = QString(dbkeylen, u' ');
    FLastDatensatz = QString(dbdslen, u' ');
    FAktDatensatz = QString(dbdslen, u' ');
}

bool CDatenbank::Connect()
{
    auto lock = Lock();
    ZQJumpScope scope(u"CDatenbank.Connect"_s);
    // The recursive connectLocked after a deletion shares this deadline, so the second attempt has
    // only the time that remains.
    FDeadline = Clock::now() + std::chrono::milliseconds(FSperreWartezeit);
    return connectLocked();
}

bool CDatenbank::connectLocked()
{
    const QString caller = u"CDatenbank.Connect"_s;
    // Checked before any disk work and again after a failure, so that a shutdown gives the short
    // text instead of a connection error.
    if (ZQMain_Beenden()) {
        FLastFehler = u"App wird beendet!"_s;
        return false;
    }
    // An open handle needs only the table check, which dbtable_vorh caches.
    if (FDb) {
        dbLog(caller, u"... bereits verbunden"_s);
        if (!checkTable())
            return false;
        FLastFehler.clear();
        return true;
    }

    QString cause = u"Unbekannter Fehler beim Verbinden"_s;
    bool damaged = false;
    if (dbname.isEmpty()) {
        cause = u"Keine Angabe Datenbankname"_s;
    } else {
        Fehler fehler;
        if (openFile(fehler)) {
            dbLog(caller, u"... Erfolg!"_s);
            if (!checkTable())
                return false;
            FLastFehler.clear();
            return true;
        }
        const EZQDatenbankFehler error(fehler.message);
        ZQLogException(kCategory, caller, std::make_exception_ptr(error), false);
        cause = u'[' + error.className() + u']' + error.message();
        damaged = isDamaged(fehler.code);
    }

    if (ZQMain_Beenden()) {
        FLastFehler = u"App wird beendet!"_s;
        return false;
    }
    dbLog(caller, u"FEHLER: "_s + cause);
    // The flag lets the delete-and-reconnect happen only once, so the recursive call cannot loop;
    // if deletion fails, or the second attempt fails again, the error text below reports the flag
    // as True.
    if (damaged && !FLastFehlerDBCorrupted) {
        FLastFehlerDBCorrupted = true;
        if (removeDatabaseFiles())
            return connectLocked();
    }
    FLastFehler = u"Es konnte keine Verbindung zur Datenbank "_s + quoted(dbname) + u" hergestellt werden!"_s +
                  appinfo::LineMarker + u"Ursache:"_s + cause + u"(FLastFehlerDBCorrupted:"_s +
                  (FLastFehlerDBCorrupted ? u"True"_s : u"False"_s) + u')';
    return false;
}

bool CDatenbank::openFile(Fehler& fehler)
{
    const QString folder = knownfolders::datenFolder();
    if (folder.isEmpty()) {
        // Without a chosen work folder the name alone would land in the current folder.
        fehler.message = u"Kein Datenordner festgelegt"_s;
        return false;
    }
    // Folder and name are joined directly; a dbname of "abc" opens folder + "abc.sqldb".
    dbfile = folder + dbname + u".sqldb"_s;

    // SQLite would create the file readable for everyone (0644); created here first it
    // is the owner's alone, and the journals SQLite makes beside it take its mode.
    {
        QFile file(dbfile);
        const QString error = ZQFile_OpenOwnerOnly(file, QIODevice::ReadWrite);
        if (!error.isEmpty()) {
            fehler.code = SQLITE_CANTOPEN;
            fehler.message = error;
            return false;
        }
    }

    sqlite3* db = nullptr;
    // FULLMUTEX serializes use of the handle inside SQLite, and PRIVATECACHE keeps the
    // connection's page cache to itself; the object's own lock is still what keeps a
    // select/read/write sequence together.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_PRIVATECACHE;
    const int rc = sqlite3_open_v2(QFile::encodeName(dbfile).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        fehler.code = rc;
        fehler.message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // sqlite3_close_v2 does nothing when the open failed before a handle was made, so this is
        // valid for a null db as well.
        sqlite3_close_v2(db);
        return false;
    }
    FDb = db;
    // Every later failure goes through fail, so FDb is null again and the next attempt starts with
    // a fresh open.
    auto fail = [this] {
        closeConnection();
        return false;
    };

    // The passphrase only keeps the file unreadable to other programs.
    if (sqlite3_key(FDb, secrets::DatenbankPassphrase, static_cast<int>(sizeof(secrets::DatenbankPassphrase) - 1)) !=
        SQLITE_OK) {
        fehler.code = sqlite3_errcode(FDb);
        fehler.message = QString::fromUtf8(sqlite3_errmsg(FDb));
        return fail();
    }
    for (const char* sql : kCipherSettings) {
        if (!exec(QString::fromLatin1(sql), {}, nullptr, nullptr, fehler))
            return fail();
    }
    for (const char* sql : kConnectionSettings) {
        if (!exec(QString::fromLatin1(sql), {}, nullptr, nullptr, fehler))
            return fail();
    }
    // Keying itself never fails; the first read of the file shows whether the passphrase
    // fits. Reading here makes a damaged file an error of the connect.
    QList<QStringList> rows;
    if (!exec(u"SELECT count(*) FROM sqlite_master;"_s, {}, &rows, nullptr, fehler))
        return fail();
    return true;
}

bool CDatenbank::removeDatabaseFiles()
{
    const QString caller = u"CDatenbank.Connect"_s;
    // Closing first keeps the handle from holding the files while they are deleted.
    closeConnection();
    // The companions go first: a journal left beside the fresh file would be worse than
    // the damaged file left in place. Whatever still occupies a name afterwards (the
    // deletion helper passes over folders) would break the fresh file as well.
    QStringList paths;
    for (const QString& suffix : kCompanions)
        paths.append(dbfile + suffix);
    paths.append(dbfile);
    for (const QString& path : std::as_const(paths)) {
        const QString result = ZQFile_DateiLoeschen(path, false, kDeleteTimeoutMs);
        const QFileInfo left(path);
        // QFileInfo::exists is false for a dangling symbolic link, so isSymLink is checked as well
        // to be sure the name is truly free.
        if (result != u"OK"_s || left.exists() || left.isSymLink()) {
            dbLog(caller, u"Löschen fehlgeschlagen: "_s + path + u' ' + result);
            return false;
        }
    }
    dbLog(caller, u"Beschädigte Datenbank gelöscht: "_s + dbfile);
    return true;
}

bool CDatenbank::checkTable()
{
    // Cached per connection until closeConnection clears it.
    if (dbtable_vorh)
        return true;
    const QString caller = u"CDatenbank.Connect"_s;
    dbLog(caller, u"Prüfe Tabelle "_s + quoted(dbtable) + u" in "_s + quoted(dbname));

    bool present = false;
    QString cause;
    if (dbtable.isEmpty()) {
        cause = u"Keine Angabe Tabellenname"_s;
    } else {
        bool created = false;
        // Runs at most twice: a listing, then one CREATE and a second listing that either finds
        // the table or gives up, using the creation error as the cause.
        for (;;) {
            Fehler fehler;
            QList<QStringList> rows;
            if (!exec(u"SELECT name FROM sqlite_master WHERE type = 'table';"_s, {}, &rows, nullptr, fehler)) {
                ZQLogException(kCategory, caller, std::make_exception_ptr(EZQDatenbankFehler(fehler.message)), false);
                cause = fehler.message;
                break;
            }
            // SQLite compares table names without regard to case.
            for (const QStringList& row : std::as_const(rows)) {
                if (!row.isEmpty() && row.first().compare(dbtable, Qt::CaseInsensitive) == 0)
                    present = true;
            }
            if (present) {
                dbLog(caller, u".. vorhanden"_s);
                break;
            }
            if (created) {
                cause = u"Tabelle trotz Anlage nicht vorhanden?"_s + appinfo::LineMarker + u"Fehler bei Anlage?: "_s +
                        cause;
                break;
            }
            created = true;
            // The table name is concatenated because SQLite cannot bind identifiers; SQLite does
            // not enforce the CHAR and VARCHAR lengths, so the widths are kept by SetKey and
            // filled, not by the columns.
            const QString statement = u"CREATE TABLE "_s + dbtable + u' ' + u'(' + u"Hauptschluessel CHAR("_s +
                                      QString::number(dbkeylen) + u") NOT NULL PRIMARY KEY"_s +
                                      u",Datensatz VARCHAR("_s + QString::number(dbdslen) + u')' + u");"_s;
            dbLog(caller, u".. Lege an mit Befehl:"_s + statement);
            if (!exec(statement, {}, nullptr, nullptr, fehler)) {
                ZQLogException(kCategory, caller, std::make_exception_ptr(EZQDatenbankFehler(fehler.message)), false);
                cause = fehler.message;
            }
        }
    }

    if (!present) {
        if (ZQMain_Beenden())
            FLastFehler = u"App wird beendet!"_s;
        else
            FLastFehler = u"Tabelle "_s + quoted(dbtable) + u" in "_s + quoted(dbname) +
                          u" ist nicht vorhanden und konnte auch nicht angelegt werden!"_s + appinfo::LineMarker +
                          cause;
    }
    dbtable_vorh = present;
    return present;
}

bool CDatenbank::ensureConnected()
{
    // Reconnects and re-checks the table when either the handle or the table check is missing, for
    // example after an earlier failed connect.
    return (FDb && dbtable_vorh) || connectLocked();
}

bool CDatenbank::exec(const QString& sql, const QStringList& binds, QList<QStringList>* rows, int* changes,
                      Fehler& fehler)
{
    const QByteArray text = sql.toUtf8();
    for (;;) {
        // A busy retry starts again from prepare, so rows already collected are dropped instead of
        // being counted twice.
        if (rows)
            rows->clear();
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(FDb, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
        if (rc == SQLITE_OK && statement) {
            for (qsizetype n = 0; n < binds.size() && rc == SQLITE_OK; ++n) {
                const QByteArray value = binds.at(n).toUtf8();
                // SQLite numbers parameters from 1, hence n + 1; SQLITE_TRANSIENT makes SQLite
                // copy the bytes, because value is destroyed at the end of each pass.
                rc = sqlite3_bind_text(statement, static_cast<int>(n + 1), value.constData(),
                                       static_cast<int>(value.size()), SQLITE_TRANSIENT);
            }
            while (rc == SQLITE_OK) {
                const int step = sqlite3_step(statement);
                if (step == SQLITE_DONE)
                    break;
                if (step != SQLITE_ROW) {
                    rc = step;
                    break;
                }
                if (rows) {
                    QStringList row;
                    const int columns = sqlite3_column_count(statement);
                    for (int c = 0; c < columns; ++c) {
                        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                        // A NULL column gives a null QString; the byte count keeps the text
                        // exactly as SQLite returned it.
                        row.append(data ? QString::fromUtf8(data, sqlite3_column_bytes(statement, c)) : QString());
                    }
                    rows->append(row);
                }
            }
        }
        // The message is taken before finalizing, while it still describes this statement.
        const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(FDb));
        sqlite3_finalize(statement);
        if (rc == SQLITE_OK) {
            if (changes)
                *changes = sqlite3_changes(FDb);
            return true;
        }
        // Another connection holds the file. Finalizing above released whatever this
        // connection held, so the other one can finish while we wait.
        if (isBusy(rc) && Clock::now() < FDeadline && !ZQMain_Beenden()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryStepMs));
            continue;
        }
        fehler.code = rc;
        fehler.message = message;
        return false;
    }
}

void CDatenbank::statementFailed(const QString& caller, const Fehler& fehler)
{
    // The raw SQLite message replaces any text preset by the caller.
    FLastFehler = fehler.message;
    ZQLogException(kCategory, caller, std::make_exception_ptr(EZQDatenbankFehler(fehler.message)), false);
    dbLog(caller, fehler.message);
}

void CDatenbank::SetKey(const QString& key)
{
    auto lock = Lock();
    // QString size counts UTF-16 units; with dbkeylen 4, "ABCDEF" becomes "ABCD" and "AB" becomes
    // "AB  ".
    qsizetype length = std::min<qsizetype>(key.size(), dbkeylen);
    // Never keep half of a surrogate pair: it would not survive the trip through UTF-8.
    if (length < key.size() && length > 0 && key.at(length - 1).isHighSurrogate())
        --length;
    FAktKey = filled(key.left(length), dbkeylen);
}

bool CDatenbank::ReadKey()
{
    auto lock = Lock();
    ZQJumpScope scope(u"CDatenbank.ReadKey"_s);
    FDeadline = Clock::now() + std::chrono::milliseconds(FSperreWartezeit);
    // Only Gefunden gives true, so a missing key and a failure both return false, told apart only
    // by LastFehler.
    return readLocked() == Lesen::Gefunden;
}

CDatenbank::Lesen CDatenbank::readLocked()
{
    const QString caller = u"CDatenbank.ReadKey"_s;
    resetLast();
    if (!ensureConnected())
        return Lesen::Fehler;
    const QString key = shown(FAktKey);
    // Preset so that the missing-key case leaves this text; only a found row clears it.
    FLastFehler = u"Schlüssel "_s + quoted(key) + u" nicht vorhanden."_s;
    dbLog(caller, u".. Lese Schluessel "_s + quoted(key) + u" aus "_s + quoted(dbname + u'\\' + dbtable));

    Fehler fehler;
    QList<QStringList> rows;
    // The key is bound with its blank filling, so it matches stored keys only together with their
    // filling.
    if (!exec(u"SELECT * FROM "_s + dbtable + u' ' + u"WHERE Hauptschluessel = ?"_s, {FAktKey}, &rows, nullptr,
              fehler)) {
        statementFailed(caller, fehler);
        return Lesen::Fehler;
    }
    if (rows.size() == 1) {
        const QStringList& row = rows.first();
        FLastKey = filled(row.value(0), dbkeylen);
        FLastDatensatz = filled(row.value(1), dbdslen);
        FLastFehler.clear();
        // Making the read key current lets a following WriteKey of the same key take the update
        // path.
        FAktKey = FLastKey;
        FAktDatensatz = FLastDatensatz;
        dbLog(caller, u" -> Erfolg"_s);
        return Lesen::Gefunden;
    }
    if (rows.isEmpty()) {
        dbLog(caller, u" !! Datensatz zum Schlüssel "_s + quoted(key) + u" existiert nicht"_s);
        return Lesen::Fehlt;
    }
    // More than one row for the key also counts as a failure.
    FLastFehler = u" !!! Schwerwiegender Fehler! Es existieren mehrere Datensätze zum Key "_s + quoted(key) + u'.';
    return Lesen::Fehler;
}

bool CDatenbank::WriteKey()
{
    auto lock = Lock();
    const QString caller = u"CDatenbank.WriteKey"_s;
    ZQJumpScope scope(caller);
    FDeadline = Clock::now() + std::chrono::milliseconds(FSperreWartezeit);
    const QString key = shown(FAktKey);
    dbLog(caller, u"Schreibe Datensatz zu Schlüssel "_s + quoted(key) + u" in "_s + quoted(dbname + u'\\' + dbtable));
    if (key.isEmpty()) {
        FLastFehler = u"Keine Angabe vom Schlüssel beim Schreiben!"_s;
        return false;
    }

    bool insert = false;
    // The current key was neither read nor written last, so the row may exist and the caller would
    // not have seen it.
    if (FLastKey != FAktKey) {
        dbLog(caller, u" -- Abweichender Schlüssel "_s + quoted(shown(FLastKey)) + u"<>"_s + quoted(key) +
                          u" -> Prüfe, ob neuer Datensatz"_s);
        // readLocked blanks FAktDatensatz, and overwrites it on success, so the value to write is
        // saved and restored around it.
        const QString value = FAktDatensatz;
        const Lesen found = readLocked();
        FAktDatensatz = value;
        if (found == Lesen::Fehler)
            return false;
        if (found == Lesen::Gefunden) {
            FLastFehler = u"Datensatz zum Schlüssel "_s + quoted(key) + u" wurde zuvor nicht gelesen!"_s;
            // The check has read the row, but the caller has not seen it: a second attempt
            // must be refused as well, or it would overwrite the row blindly.
            FLastKey = QString(dbkeylen, u' ');
            FLastDatensatz = QString(dbdslen, u' ');
            dbLog(caller, u" !! Schlüssel vorhanden ... DS wurde zuvor nicht gelesen!"_s);
            return false;
        }
        // No row exists, so this write becomes an insert.
        insert = true;
    }

    FLastFehler = u"Schlüssel "_s + quoted(key) + u" konnte nicht geschrieben werden."_s;
    // Needed on the update path, where this call has not read anything and the connection may
    // since have been closed.
    if (!ensureConnected())
        return false;
    QString statement;
    QStringList binds;
    if (insert) {
        dbLog(caller, u" -> Neuer Schlüssel"_s);
        statement = u"INSERT INTO "_s + dbtable + u" (Hauptschluessel, Datensatz) "_s + u"VALUES (?, ?)"_s;
        binds = QStringList{FAktKey, FAktDatensatz};
    } else {
        statement = u"UPDATE "_s + dbtable + u' ' + u"SET Datensatz = ?"_s + u' ' + u"WHERE Hauptschluessel = ?"_s;
        binds = QStringList{FAktDatensatz, FAktKey};
    }
    Fehler fehler;
    int changes = 0;
    if (!exec(statement, binds, nullptr, &changes, fehler)) {
        statementFailed(caller, fehler);
        return false;
    }
    // Any count but one fails, including zero when an UPDATE finds no row for the key.
    if (changes != 1) {
        FLastFehler = u"  !!! Schwerwiegender Fehler! Es existieren mehrere Datensätze zum Key "_s + quoted(key) + u'.';
        return false;
    }
    // The written key now counts as read, so further writes of the same key update without a new
    // read.
    FLastKey = FAktKey;
    FLastDatensatz = FAktDatensatz;
    FLastFehler.clear();
    dbLog(caller, u" -> Erfolg"_s);
    return true;
}

QString CDatenbank::AktDatensatz() const
{
    auto lock = Lock();
    return FAktDatensatz;
}

void CDatenbank::SetAktDatensatz(const QString& value)
{
    auto lock = Lock();
    FAktDatensatz = value;
}

QString CDatenbank::LastFehler() const
{
    auto lock = Lock();
    return FLastFehler;
}

QString CDatenbank::DateiName() const
{
    auto lock = Lock();
    return dbfile;
}

// Stays true after the first damaged file has been seen, even when the reconnect afterwards
// succeeded.
bool CDatenbank::LastFehlerDBCorrupted() const
{
    auto lock = Lock();
    return FLastFehlerDBCorrupted;
}

int CDatenbank::SperreWartezeit() const
{
    auto lock = Lock();
    return FSperreWartezeit;
}

// Not checked for range; only the next Connect, ReadKey or WriteKey picks it up when it sets
// FDeadline.
void CDatenbank::SetSperreWartezeit(int milliseconds)
{
    auto lock = Lock();
    FSperreWartezeit = milliseconds;
}

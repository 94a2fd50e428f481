#pragma once

#include "core/storage/datenbank.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

struct sqlite3;

// The local key/value store on an encrypted SQLite file (SQLCipher): one file
// "<Daten folder><name>.sqldb" per database name with one table of (key, value) rows.
// Keys are stored filled with blanks to 255 characters; values as written.
//
// Any thread: every call takes the object's lock (see IZQDatenbank::Lock for sequences).
// Other connections to the same file (another client process) are covered by the
// database's own locking: a statement that finds the file locked is retried every 10 ms
// for up to SperreWartezeit milliseconds.
//
// A file that cannot be decrypted (wrong passphrase, damaged) is replaced by an empty
// database once per object; after that, connecting fails with the cause.
class CDatenbank : public IZQDatenbank {
public:
    // No file access; the file is located and opened by Connect.
    CDatenbank(const QString& name, const QString& table);
    ~CDatenbank() override;

    CDatenbank(const CDatenbank&) = delete;
    CDatenbank& operator=(const CDatenbank&) = delete;

    // Opens the database, creating the file and the table when missing. Does nothing
    // but check the table when already open.
    bool Connect() override;
    // Cuts the key to 255 characters and fills it with blanks to 255.
    void SetKey(const QString& key) override;
    // True when exactly one row has the current key; the current value is then that
    // row's value filled with blanks to 1000 characters. Otherwise the current value is
    // 1000 blanks.
    bool ReadKey() override;
    // Inserts a new key, or updates the key that was read or written last.
    bool WriteKey() override;
    QString AktDatensatz() const override;
    void SetAktDatensatz(const QString& value) override;
    QString LastFehler() const override;

    // The database file (empty before the first Connect).
    QString DateiName() const;
    // A damaged file has been replaced by this object (it is never replaced twice).
    bool LastFehlerDBCorrupted() const;
    // How long a locked database is retried, in milliseconds (60000 unless changed).
    int SperreWartezeit() const;
    void SetSperreWartezeit(int milliseconds);

private:
    using Clock = std::chrono::steady_clock;
    enum class Lesen { Gefunden, Fehlt, Fehler };
    struct Fehler;

    bool connectLocked();
    bool ensureConnected();
    bool openFile(Fehler& fehler);
    bool checkTable();
    bool removeDatabaseFiles();
    void closeConnection();
    void resetLast();
    Lesen readLocked();
    bool exec(const QString& sql, const QStringList& binds, QList<QStringList>* rows, int* changes, Fehler& fehler);
    void statementFailed(const QString& caller, const Fehler& fehler);

    static constexpr int dbkeylen = 255;
    static constexpr int dbdslen = 1000;

    const QString dbname;
    const QString dbtable;
    QString dbfile;
    bool dbtable_vorh = false;

    QString FAktKey;
    QString FAktDatensatz;
    QString FLastKey;
    QString FLastDatensatz;
    QString FLastFehler;
    bool FLastFehlerDBCorrupted = false;
    int FSperreWartezeit = 60000;

    sqlite3* FDb = nullptr;
    // When the public call in progress stops retrying a locked database.
    Clock::time_point FDeadline;
};

#pragma once

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/shellhooks.h"
#include "core/threading/projectlock.h"

#include <QFile>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The debug log: category-filtered entries written to a log file in the Debug folder
// (and to the debug memo of the main window) while a debug mode is active. Debug mode
// is started and ended by the server; categories are switched by the server or in the
// debug panel. One instance, created by the start queue; it registers itself as the
// process's debug log for its lifetime. Any thread.
class CZQDebug final : public IZQDebugLog {
public:
    CZQDebug();
    ~CZQDebug() override;
    CZQDebug(const CZQDebug&) = delete;
    CZQDebug& operator=(const CZQDebug&) = delete;

    // Starts debug mode with a log file of that plain name in the Debug folder (empty:
    // a time-stamped name). The same name while active keeps the running log; another
    // name ends it first. Throws EZQException for a name that is not a plain file name
    // and when the file cannot be created.
    void Debug_Start(const QString& datei_name);
    void Debug_Ende();

    void OptionsReset();
    void Option_Add(const QString& kenn, const QString& beschr);
    void Option_Set(const QString& opt, bool val);
    bool Option_Get(const QString& opt) const;
    QList<CZQDebug_Option> Options() const;

    bool Aktiv() const;
    // The log file while debug mode is active, else empty.
    QString AktuelleDebugDatei() const;

    void WriteToConsole(const QString& opt, const QString& aufruf, const QString& txt, bool SendToMain) override;
    bool Enabled(const QString& category) const override;

    // The memo form of a log line: broken every 250 characters, cut after 1250.
    static QString MemoText(const QString& line);
    // The file form of a log line (time stamp, cut at 102400 characters, CR LF).
    static QString FileLine(const QString& stamp, const QString& line);

private:
    void notify(const CZQDebug_Option& option) const;
    void notifyModus(bool aktiv) const;
    void writeLocked(const QString& opt, const QString& aufruf, const QString& txt, bool SendToMain);

    // Serialises entries and closing: a writer waits about 500 ms for its turn and then
    // drops the entry; closing waits for the writer. Recursive, because a hook called
    // while writing may log itself. Built on a mutex and a condition variable (thread
    // checkers do not follow the timed-lock calls of the C library).
    class WriteLock {
    public:
        bool tryLockFor(std::chrono::milliseconds timeout);
        void lock();
        void unlock();

    private:
        std::mutex FMutex;
        std::condition_variable FFree;
        std::thread::id FOwner;
        int FDepth = 0;
    };
    mutable WriteLock FWriteMutex;
    mutable ZQMutex FStateMutex;
    bool FAktiv = false;
    std::unique_ptr<QFile> FStream;
    QString FDbg_File;
    QString FDbg_File_Name;
    QString FDbg_Writing_Txt;
    QList<CZQDebug_Option> FOptions;
};

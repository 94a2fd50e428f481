#pragma once

#include "core/threading/projectlock.h"

#include <QString>

#include <mutex>

// Locks shared between the clients of one user: a flock on a lock file, one handle per
// file for the whole process ("appprocess.lock", "NotPopUp.lock", "NotService.lock").
// Whether another client runs is answered by trying the exclusive lock, never by
// deleting the file. Any thread.
class ZQLockFile {
public:
    enum class Mode { Shared, Exclusive };

    // The one handle of this process for path (the same object for every caller).
    static ZQLockFile& For(const QString& path);

    enum class Result { Locked, InUse, Failed };

    // Releases what this process holds on the file, then tries the lock once; never
    // blocks. Creates the file when missing. InUse: another process holds it in a way
    // that excludes mode, trying again later may succeed. On failure ErrorText() tells why.
    Result TryLock(Mode mode);
    bool Lock(Mode mode) { return TryLock(mode) == Result::Locked; }
    void Release();
    bool Held() const;
    QString ErrorText() const;
    const QString& Path() const { return FPath; }

    explicit ZQLockFile(QString path) : FPath(std::move(path)) {}
    ZQLockFile(const ZQLockFile&) = delete;
    ZQLockFile& operator=(const ZQLockFile&) = delete;

private:
    void releaseLocked();

    const QString FPath;
    mutable ZQMutex FMutex;
    int FFd = -1;
    QString FError;
};

// The process lock on "appprocess.lock" in the work folder: 1 shared, 2 exclusive,
// 3 release. Nothing (false) while the work folder is unknown.
// Mode 2 with wait retries every 10 ms until it gets the lock (true) or the program
// ends (false). Mode 1 always waits, whatever wait says, but at most 30 seconds: the
// other client holds the file exclusively only for its start-up maintenance, and a
// client starting in that moment must not fail. While waiting the status line says so
// and names the reason; on the main thread the wait keeps serving the event loop and
// the blocking hand-offs, so the window stays responsive and no task that needs the
// main thread deadlocks it. Any thread.
bool ZQFile_ProzessSperre(int mode, const QString& reason, bool wait);

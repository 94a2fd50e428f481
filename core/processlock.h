#pragma once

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

    // Releases what this process holds on the file, then takes the lock. Shared waits
    // for a running exclusive holder; Exclusive never blocks. Creates the file when
    // missing. On failure ErrorText() tells why.
    bool Lock(Mode mode);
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
    mutable std::mutex FMutex;
    int FFd = -1;
    QString FError;
};

// The process lock on "appprocess.lock" in the work folder: mode 1 shared, 2 exclusive
// (with wait: retried every 10 ms while the status line names the reason), 3 release.
// Nothing (false) while the work folder is unknown. Main thread when waiting.
bool ZQFile_ProzessSperre(int mode, const QString& reason, bool wait);

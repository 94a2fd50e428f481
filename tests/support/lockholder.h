#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another client: a child process that takes a flock of the given kind and keeps it until
// told to stop.
class LockHolder {
public:
    LockHolder(const QString& path, int operation)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(FRelease) != 0)
            return;
        const QByteArray file = QFile::encodeName(path);
        FChild = ::fork();
        if (FChild == 0) {
            const int fd = ::open(file.constData(), O_RDWR | O_CREAT, 0600);
            const char ok = (fd >= 0 && ::flock(fd, operation) == 0) ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(FRelease[0], &c, 1);
            ::_exit(0);
        }
        char ok = '0';
        (void)!::read(ready[0], &ok, 1);
        FLocked = ok == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() { stop(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return FLocked; }
    void stop()
    {
        if (FChild <= 0)
            return;
        const char c = 'x';
        (void)!::write(FRelease[1], &c, 1);
        ::waitpid(FChild, nullptr, 0);
        ::close(FRelease[0]);
        ::close(FRelease[1]);
        FChild = -1;
    }

private:
    pid_t FChild = -1;
    int FRelease[2] = {-1, -1};
    bool FLocked = false;
};

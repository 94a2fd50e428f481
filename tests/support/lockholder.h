#pragma once

#include <QFile>
#include <QString>

#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Another client: a separate process (util-linux flock) that takes a lock of the given
// kind and keeps it until told to stop. Spawned, not forked: a forked child of a test
// with running threads can hang in a sanitizer's locks before it ever takes the lock.
class LockHolder {
public:
    LockHolder(const QString& path, int operation)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        // A socket, so that telling a holder that has already ended raises no SIGPIPE.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, FRelease) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const QByteArray file = QFile::encodeName(path);
        const char* mode = (operation & LOCK_EX) != 0 ? "-x" : "-s";
        const char* wait = (operation & LOCK_NB) != 0 ? "-n" : "-w";
        const char* waitArg = (operation & LOCK_NB) != 0 ? nullptr : "600";
        // The holder says "1" once it has the lock and keeps it until its input ends or
        // a line arrives; without the lock (-n) it ends at once and says nothing.
        std::vector<const char*> argv{"flock", mode, wait};
        if (waitArg)
            argv.push_back(waitArg);
        for (const char* a : {file.constData(), "sh", "-c", "echo 1; read x"})
            argv.push_back(a);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, FRelease[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addclose(&actions, FRelease[1]);
        if (::posix_spawnp(&FChild, "flock", &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
            FChild = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        ::close(FRelease[0]);
        FRelease[0] = -1;
        char ok = '0';
        // Generous, but never forever: a holder that cannot start fails the test.
        pollfd p{ready[0], POLLIN, 0};
        if (FChild > 0 && ::poll(&p, 1, 60000) > 0)
            (void)!::read(ready[0], &ok, 1);
        FLocked = ok == '1';
        ::close(ready[0]);
    }
    ~LockHolder() { stop(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return FLocked; }
    void stop()
    {
        if (FRelease[1] >= 0) {
            (void)!::send(FRelease[1], "x\n", 2, MSG_NOSIGNAL);
            ::close(FRelease[1]);
            FRelease[1] = -1;
        }
        if (FChild > 0) {
            ::waitpid(FChild, nullptr, 0);
            FChild = -1;
        }
    }

private:
    pid_t FChild = -1;
    int FRelease[2] = {-1, -1};
    bool FLocked = false;
};

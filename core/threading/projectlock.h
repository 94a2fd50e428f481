#pragma once

#include <mutex>
#include <shared_mutex>

// The project's own locks. In checked builds every thread counts the project locks it
// holds, so that a blocking hand-off to the main thread made while one is held stops the
// program right there: the main thread may be waiting for that very lock, and the
// deadlock would otherwise show as a hang somewhere else. Any thread.
namespace zqlock {

#ifdef PELMORA_LOCK_CHECKS
inline thread_local int heldByThisThread = 0;
inline void Acquired()
{
    ++heldByThisThread;
}
inline void Released()
{
    --heldByThisThread;
}
inline int HeldByThisThread()
{
    return heldByThisThread;
}
#else
inline void Acquired() {}
inline void Released() {}
inline int HeldByThisThread()
{
    return 0;
}
#endif

// Checked builds: ends the program with a message naming what was attempted when the
// calling thread holds a project lock. Other builds: nothing.
void AssertNoneHeld(const char* attempt);

} // namespace zqlock

// A lock that counts itself as held while it is.
template <class Mutex> class ZQLock {
public:
    void lock()
    {
        FMutex.lock();
        zqlock::Acquired();
    }
    bool try_lock()
    {
        if (!FMutex.try_lock())
            return false;
        zqlock::Acquired();
        return true;
    }
    void unlock()
    {
        zqlock::Released();
        FMutex.unlock();
    }

protected:
    Mutex FMutex;
};

using ZQMutex = ZQLock<std::mutex>;
using ZQRecursiveMutex = ZQLock<std::recursive_mutex>;

class ZQSharedMutex : public ZQLock<std::shared_mutex> {
public:
    void lock_shared()
    {
        FMutex.lock_shared();
        zqlock::Acquired();
    }
    bool try_lock_shared()
    {
        if (!FMutex.try_lock_shared())
            return false;
        zqlock::Acquired();
        return true;
    }
    void unlock_shared()
    {
        zqlock::Released();
        FMutex.unlock_shared();
    }
};

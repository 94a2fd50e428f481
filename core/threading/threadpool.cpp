/*
 * One never-freed pool keeps a deque of jobs under one mutex: start either wakes an idle thread or
 * detaches a new one, and each thread takes jobs in queue order forever.
 */
#include "core/threading/threadpool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class GrowingPool {
public:
    void start(std::function<void()> job)
    {
        std::unique_lock lock(FMutex);
        FJobs.push_back(std::move(job));
        // FIdle counts threads blocked in wait; a new thread starts only when queued jobs
        // outnumber them, e.g. 2 idle and 3 queued starts one.
        if (FIdle >= FJobs.size()) {
            lock.unlock();
            FWake.notify_one();
            return;
        }
        std::thread([this] { work(); }).detach();
    }

private:
    void work()
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            while (FJobs.empty()) {
                ++FIdle;
                FWake.wait(lock, [this] { return !FJobs.empty(); });
                --FIdle;
            }
            std::function<void()> job = std::move(FJobs.front());
            FJobs.pop_front();
            lock.unlock();
            job();
            // Clearing the job destroys its captures before the lock is taken again.
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    std::size_t FIdle = 0;
};

GrowingPool& pool()
{
    // Never destroyed: idle threads may still wait on it while the process exits.
    static GrowingPool* instance = new GrowingPool;
    return *instance;
}

} // namespace

void ZQPool_Start(std::function<void()> job)
{
    pool().start(std::move(job));
}

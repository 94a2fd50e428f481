#pragma once

#include <functional>

// Runs jobs on pool threads, starting a new thread whenever no idle one is free: tasks
// wait by polling and many wait at once, so a pool sized to the cores would starve.
// Threads stay once started (each keeps its jump-history stack, so the pool must not
// churn through threads); the pool is as large as the most tasks that ever ran at once.
// Any thread.
void ZQPool_Start(std::function<void()> job);

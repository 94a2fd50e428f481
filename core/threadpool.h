#pragma once

#include <functional>

// Runs jobs on pool threads, starting a new thread whenever no idle one is free: tasks
// wait by polling and many wait at once, so a pool sized to the cores would starve.
// Idle threads end after 30 seconds. Any thread.
void ZQPool_Start(std::function<void()> job);

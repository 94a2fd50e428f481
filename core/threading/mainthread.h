#pragma once

#include <functional>

// The process-wide slot of the blocking hand-off to the main thread.

// Main thread. Runs the pending blocking hand-off, if any; true when one ran.
// Called from the event loop and from every wait the main thread performs, so that a
// task blocked on the main thread never deadlocks a main thread waiting for it.
bool ZQTask_ServeSyncHandoff();

// Main thread. Serves pending blocking hand-offs for up to maxMillis; true when any ran.
bool ZQTask_ServeSyncHandoffs(int maxMillis);

// Main thread. Waits about maxMillis while serving blocking hand-offs and, withEvents,
// the event loop (painting, input, queued jobs): the main thread never just sleeps, so
// neither the window freezes nor a task that needs the main thread deadlocks the wait.
// Without events for waits inside a teardown, where queued jobs must not run.
void ZQTask_ServeMainThreadWork(int maxMillis, bool withEvents = true);

// Any thread but the main thread. Places body in the slot and blocks until the main
// thread ran it; false when there is no main loop to run it (the body did not run).
// The caller must hold SyncBusy.
bool ZQTask_RunInSyncSlot(std::function<void()> body);

// Any thread. Queues body for the main thread, behind what is queued already; false
// when there is no application object (the body is dropped).
bool ZQTask_PostToMain(std::function<void()> body);

// Main thread. Runs the queued jobs one at a time, in order.
void ZQTask_RunQueuedJobs();

// SyncBusy (the process-wide flag, with its own lock): a blocking hand-off from a background thread is outstanding.
bool ZQTask_TryTakeSyncBusy();
void ZQTask_ReleaseSyncBusy();
bool ZQTask_SyncBusy();

#pragma once

#include <functional>

// The process-wide slot of the blocking hand-off to the main thread.

// Main thread. Runs the pending blocking hand-off, if any; true when one ran.
// Called from the event loop and from every wait the main thread performs, so that a
// task blocked on the main thread never deadlocks a main thread waiting for it.
bool ZQTask_ServeSyncHandoff();

// Main thread. Serves pending blocking hand-offs for up to maxMillis; true when any ran.
bool ZQTask_ServeSyncHandoffs(int maxMillis);

// Any thread but the main thread. Places body in the slot and blocks until the main
// thread ran it. The caller must hold SyncBusy.
void ZQTask_RunInSyncSlot(std::function<void()> body);

// Any thread. Posts body to the main thread's event queue.
void ZQTask_PostToMain(std::function<void()> body);

// SyncBusy: a blocking hand-off from a background thread is outstanding.
bool ZQTask_TryTakeSyncBusy();
void ZQTask_ReleaseSyncBusy();
bool ZQTask_SyncBusy();

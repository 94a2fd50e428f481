/*
 * Routes log entries from any thread to the one registered log object, or drops them while none is
 * registered. Writers share the lock, so they run concurrently; registration takes it exclusively.
 */
#include "core/diagnostics/debuglog.h"
#include "core/threading/projectlock.h"
#include <mutex>
#include <shared_mutex>

namespace {
ZQSharedMutex registrationLock;
IZQDebugLog* registered = nullptr;
} // namespace

void ZQDebug_Register(IZQDebugLog* log)
{
    // Exclusive: this waits until every write in progress has left, so once it returns no thread
    // still calls the previous log.
    std::unique_lock lock(registrationLock);
    registered = log;
}

bool ZQDebug_Enabled(const QString& category)
{
    std::shared_lock lock(registrationLock);
    return registered && registered->Enabled(category);
}

void ZQDebug_Write(const QString& category, const QString& caller, const QString& text, bool toMain)
{
    std::shared_lock lock(registrationLock);
    if (registered && registered->Enabled(category))
        registered->WriteToConsole(category, caller, text, toMain);
}

void ZQDebug_WriteLines(const QString& category, const QString& caller, const QStringList& lines, bool toMain)
{
    std::shared_lock lock(registrationLock);
    if (!registered || !registered->Enabled(category))
        return;
    for (const QString& line : lines)
        registered->WriteToConsole(category, caller, line, toMain);
}

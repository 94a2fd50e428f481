/*
 * Records the main thread's standard and kernel ids during static initialisation and compares
 * against them; ids print as upper-case hexadecimal padded to four digits, so 255 gives "00FF".
 */
#include "core/threading/threads.h"

#include "platform/systemidentity.h"

#include <thread>

namespace {
// Static initialisation runs on the thread that starts the program.
const std::thread::id mainThread = std::this_thread::get_id();
const std::uint64_t mainThreadKernelId = platform::currentThreadId();
} // namespace

bool ZQTask_IsMainThread()
{
    return std::this_thread::get_id() == mainThread;
}

std::uint64_t ZQTask_ThreadID()
{
    return platform::currentThreadId();
}

std::uint64_t ZQTask_MainThreadID()
{
    return mainThreadKernelId;
}

QString ZQTask_ThreadIDText(std::uint64_t id)
{
    return QString::number(id, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

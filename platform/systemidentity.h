#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// Any thread. Read once from the operating system and cached; "-unknown-" when the
// system cannot tell.
QString computerName();
QString userName();

// Any thread. The kernel's id of the calling thread (what tools such as top show).
std::uint64_t currentThreadId();

// Any thread. The folder that holds the running executable, ending in "/"; empty when
// it cannot be determined.
QString programFolder();

} // namespace platform

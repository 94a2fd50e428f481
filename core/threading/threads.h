#pragma once

#include <QString>

#include <cstdint>

// Thread identity. Any thread.

// The main thread is the thread that initialised the program (and runs the UI loop).
bool ZQTask_IsMainThread();
std::uint64_t ZQTask_ThreadID();
std::uint64_t ZQTask_MainThreadID();
// Upper-case hexadecimal, at least four digits.
QString ZQTask_ThreadIDText(std::uint64_t id);

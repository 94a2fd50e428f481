#pragma once

#include <QtGlobal>

#include <array>

namespace demo {

// Ports in the order of the client's server table: index 0 the default host, 1 and 2 the
// other first-connect servers, 3 to 6 the cluster nodes.
inline constexpr int kTableSize = 7;
using PortTable = std::array<quint16, kTableSize>;

// The identity "vantor" places its ports around one base: 20120, 20128, 20129, 20121..20124.
// A shifted base keeps that shape, so a client configured with the same base finds every
// role where it expects it.
inline constexpr int kDefaultPortBase = 20120;
inline constexpr std::array<int, kTableSize> kPortOffsets{0, 8, 9, 1, 2, 3, 4};
inline constexpr int kLargestOffset = 9;

// The caller keeps base + kLargestOffset within the port range.
inline PortTable PortTableFromBase(int base)
{
    PortTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<size_t>(i)] = static_cast<quint16>(base + kPortOffsets[static_cast<size_t>(i)]);
    return table;
}

} // namespace demo

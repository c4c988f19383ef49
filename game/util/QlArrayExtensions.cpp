#include "game/util/QlArrayExtensions.h"

#include <chrono>

namespace th {

std::uint32_t QlArrayExtensions::ClockSeed() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Fold the high bits in: two shuffles a few nanoseconds apart still differ.
    const auto u = static_cast<std::uint64_t>(ticks);
    return static_cast<std::uint32_t>(u ^ (u >> 32));
}

} // namespace th

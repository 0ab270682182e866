// Durations and moments at the 100-nanosecond resolution the hub's records use. Records and the code
// that reads or writes times need only this; the clock is in Clock.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace duvran {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using Moment = std::chrono::time_point<std::chrono::system_clock, Ticks>;

inline constexpr std::int64_t kTicksPerMillisecond = 10'000;

}  // namespace duvran

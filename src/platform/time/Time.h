// Durations and moments at the 100-nanosecond resolution the hub's records use, and the clock
// that code asks for "now" so tests can fix it.
#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace duvran {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using Moment = std::chrono::time_point<std::chrono::system_clock, Ticks>;

inline constexpr std::int64_t kTicksPerMillisecond = 10'000;

class IClock {
public:
    virtual ~IClock() = default;
    virtual Moment Now() const = 0;
};

class SystemClock final : public IClock {
public:
    Moment Now() const override {
        return std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now());
    }
    static const SystemClock& Instance() {
        static const SystemClock clock;
        return clock;
    }
};

}  // namespace duvran

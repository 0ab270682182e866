// A moment together with the offset from UTC it was stated in, as the hub's date-times travel.
#pragma once

#include <cstdint>

#include "platform/time/Moment.h"

namespace duvran {

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59.9999999Z: the range a date-time may take.
inline constexpr Moment kMinMoment{Ticks{-621'355'968'000'000'000}};
inline constexpr Moment kMaxMoment{Ticks{2'534'023'007'999'999'999}};

// The moment `length` before `at`, kept within the range a date-time may take: lengths read from
// outside may be anything, and the subtraction must not wrap.
inline Moment Earlier(Moment at, Ticks length) {
    if (length.count() >= 0) return length > at - kMinMoment ? kMinMoment : at - length;
    return -length > kMaxMoment - at ? kMaxMoment : at - length;
}

struct DateTimeOffset {
    Moment utc = kMinMoment;
    // From -840 to 840.
    std::int32_t offsetMinutes = 0;

    Moment Local() const { return utc + std::chrono::minutes(offsetMinutes); }

    // Two date-times are equal when they name the same moment, whatever offsets they were stated in.
    friend bool operator==(const DateTimeOffset& a, const DateTimeOffset& b) { return a.utc == b.utc; }
};

}  // namespace duvran

// Reading and writing moments as ISO 8601 text ("2026-12-15T10:00:00Z").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/DateTimeOffset.h"
#include "platform/time/Moment.h"

namespace duvran {

// Reads a date, or a date and time with 'T' or one blank between them, seconds and up to seven
// fraction digits optional, and an optional "Z" or "+hh:mm"/"-hh:mm" offset. A text without an
// offset is taken as UTC. Anything else gives none.
std::optional<Moment> ParseIsoMoment(std::string_view text);

// "yyyy-MM-ddTHH:mm:ss[.fffffff]Z", the fraction trimmed of trailing zeros and left out when zero.
std::string FormatIsoMoment(Moment moment);

// The profile date-times travel in as JSON: "yyyy-MM-dd", optionally 'T' and "HH:mm", optionally
// ":ss" and a fraction of 1 to 16 digits (seven kept), then optionally 'Z' or an offset "+hh" or
// "+hh:mm" of at most 14 hours. A text without an offset is taken in the machine's local offset at
// that time. Anything else, or a moment outside 0001..9999, gives none.
std::optional<DateTimeOffset> ParseIsoDateTimeOffset(std::string_view text);

// "yyyy-MM-ddTHH:mm:ss[.fffffff]+hh:mm": the local time at the offset, the fraction trimmed of
// trailing zeros and left out when zero, the offset always written ("+00:00", never "Z").
std::string FormatIsoDateTimeOffset(const DateTimeOffset& value);

// The machine's offset from UTC, in minutes, at a local wall-clock time given as seconds since
// 1970-01-01 read as if it were UTC. A local time that a change of offset skips or repeats takes
// the smaller of the two offsets.
std::int32_t LocalOffsetMinutes(std::int64_t localSeconds);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);

}  // namespace duvran

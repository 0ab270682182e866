// Reading and writing moments as ISO 8601 text ("2026-12-15T10:00:00Z").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/Time.h"

namespace duvran {

// Reads a date, or a date and time with 'T' or one blank between them, seconds and up to seven
// fraction digits optional, and an optional "Z" or "+hh:mm"/"-hh:mm" offset. A text without an
// offset is taken as UTC. Anything else gives none.
std::optional<Moment> ParseIsoMoment(std::string_view text);

// "yyyy-MM-ddTHH:mm:ss[.fffffff]Z", the fraction trimmed of trailing zeros and left out when zero.
std::string FormatIsoMoment(Moment moment);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);

}  // namespace duvran

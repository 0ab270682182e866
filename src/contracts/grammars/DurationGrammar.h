// Duration text ("1h30m", "7d", "2w"): whole numbers with units, largest unit first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/Moment.h"

namespace duvran::contracts {

struct DurationGrammar {
    // The largest duration the grammar reads, in milliseconds (about 292 years).
    static constexpr std::int64_t kMaxMilliseconds = 9'223'372'036'854;

    // Whether the text is a duration; the duration is zero on failure. Never throws.
    static bool TryRead(std::string_view text, Ticks& duration);
    static std::optional<Ticks> Read(std::string_view text);
    // Throws std::invalid_argument for a negative duration (a programming error).
    static std::string Write(Ticks duration);
    // The unit's position in the unit table (y w d h m s ms), or -1. Exact and case-sensitive.
    static int IndexOf(std::string_view unit);

    // The messages of the JSON binding's duration member failures.
    static std::string NotADuration(std::string_view text);
    static constexpr std::string_view kWrittenAsText = "A duration is written as text, such as 30s or 7d.";
};

}  // namespace duvran::contracts

// Duration values of options ("30s", "10m", "12h", "7d"): reading, writing and the refusal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/Moment.h"

namespace duvran::cli {

struct Durations {
    static std::optional<Ticks> Parse(std::string_view text);
    // The duration text of a positive duration; empty for absent, zero or negative.
    static std::string Write(std::optional<Ticks> duration);
    static std::string Refusal(std::string_view value, std::string_view flag);
};

}  // namespace duvran::cli

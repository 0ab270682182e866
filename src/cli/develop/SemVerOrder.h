// The one order of version texts that version lists and comparisons share: semantic versions by
// their precedence, anything else by its ordinal text.
#pragma once

#include <string_view>

namespace duvran::cli {

struct SemVerOrder {
    // Negative, zero or positive. Two semantic versions compare by precedence (1.9.0 before 1.10.0,
    // 1.0.0-rc.1 before 1.0.0); as soon as either isn't one, the texts compare ordinally.
    static int Compare(std::string_view a, std::string_view b);
    // As a "less" for sorting.
    bool operator()(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }
};

}  // namespace duvran::cli

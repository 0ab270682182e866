/*
 * Turns size text into a byte count by splitting it into a number and a unit and multiplying the
 * two as doubles. TryRead does the work with Multiplier and TrimSpaces, and Read wraps its result
 * in an optional.
 */
#include "contracts/grammars/SizeGrammar.h"

#include <array>

#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {
std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The unit is upper-cased before the lookup, so "MiB" and "mib" both find "MIB". An empty unit
// means bytes; an unknown one gives none.
std::optional<double> Multiplier(std::string_view unit) {
    struct Entry {
        std::string_view name;
        double multiplier;
    };
    static constexpr std::array<Entry, 14> kUnits{{
        {"", 1.0},
        {"B", 1.0},
        {"K", 1024.0},
        {"KB", 1024.0},
        {"KIB", 1024.0},
        {"M", 1048576.0},
        {"MB", 1048576.0},
        {"MIB", 1048576.0},
        {"G", 1073741824.0},
        {"GB", 1073741824.0},
        {"GIB", 1073741824.0},
        {"T", 1099511627776.0},
        {"TB", 1099511627776.0},
        {"TIB", 1099511627776.0},
    }};
    std::string upper = text::ToUpperInvariant(unit);
    for (const auto& entry : kUnits) {
        if (entry.name == upper) return entry.multiplier;
    }
    return std::nullopt;
}
}  // namespace

bool SizeGrammar::TryRead(std::string_view text, std::int64_t& bytes) {
    bytes = 0;
    text = TrimSpaces(text);
    std::size_t at = 0;
    while (at < text.size() && text::IsAsciiDigit(text[at])) ++at;
    if (at < text.size() && text[at] == '.') {
        std::size_t fractionStart = ++at;
        while (at < text.size() && text::IsAsciiDigit(text[at])) ++at;
        if (at == fractionStart) return false;  // a '.' needs a digit after it
    }
    // Nothing was consumed: the text is empty, or starts with a sign, a unit letter or another
    // character that begins no number.
    if (at == 0) return false;
    auto number = text::ParseDouble(text.substr(0, at));
    if (!number) return false;
    auto multiplier = Multiplier(TrimSpaces(text.substr(at)));
    if (!multiplier) return false;
    double product = *number * *multiplier;
    // The bound is 2^63, the first value too large for int64, and casting such a double would be
    // undefined. The negated test also refuses NaN. The cast then drops any fraction: "1.5K" gives
    // 1536, "1.5" gives 1.
    if (!(product < 9223372036854775808.0)) return false;
    bytes = static_cast<std::int64_t>(product);
    return true;
}

std::optional<std::int64_t> SizeGrammar::Read(std::string_view text) {
    std::int64_t bytes = 0;
    if (!TryRead(text, bytes)) return std::nullopt;
    return bytes;
}

std::string SizeGrammar::FlagRefusal(std::optional<std::string_view> value, std::string_view flag) {
    return "'" + std::string(value.value_or("")) + "' isn't a size: write " + std::string(flag) +
           " as bytes with an optional unit, such as 512MiB or 3GiB.";
}

}  // namespace duvran::contracts

// Size text ("512MiB", "3GiB", "1.5T"): a number with an optional 1024-based unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct SizeGrammar {
    // Whether the text is a size below 2^63 bytes; bytes is 0 on failure. Never throws.
    static bool TryRead(std::string_view text, std::int64_t& bytes);
    static std::optional<std::int64_t> Read(std::string_view text);
    // The refusal of a size option's value (an absent value shows as '').
    static std::string FlagRefusal(std::optional<std::string_view> value, std::string_view flag);
};

}  // namespace duvran::contracts

// Request body sizes written as a count of bytes with an optional unit ("10MB", "512", "1KB").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace duvran::contracts {

struct RequestSize {
    // Whether the text is a size; bytes is 0 on failure. Units are 1024-based and matched without
    // regard to case; the number is one to nine ASCII digits and not zero. Never throws: the
    // caller words the refusal.
    static bool TryParse(std::optional<std::string_view> text, std::int64_t& bytes);
};

}  // namespace duvran::contracts

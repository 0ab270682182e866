// Store keys: a plain key stays as it is, anything else becomes "_" and its base64url form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct KeyEncoding {
    static constexpr std::size_t kMaxBytes = 200;
    // None for the empty key or one of more than 200 UTF-8 bytes.
    static std::optional<std::string> TryEncode(std::string_view raw);
};

}  // namespace duvran::contracts

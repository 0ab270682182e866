// Base64 in its standard and URL-safe alphabets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::text {

std::string Base64Encode(std::string_view bytes, bool padded = true);
// The URL-safe alphabet ('-' and '_'), without padding.
std::string Base64UrlEncode(std::string_view bytes);
// Strict: only the alphabet's characters, padding only where the standard form puts it,
// unused trailing bits zero. Anything else gives none.
std::optional<std::string> Base64Decode(std::string_view text);
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace duvran::text

// Percent-encoding of UTF-8 text, byte by byte, for the places that each keep their own set of
// characters bare (URI segments, header parameters).
#pragma once

#include <string>
#include <string_view>

namespace duvran::text {

// ASCII letters, ASCII digits and the characters of `keptPunctuation` stay; every other byte is
// written "%" and two upper-case hexadecimal digits.
std::string PercentEncode(std::string_view text, std::string_view keptPunctuation);

}  // namespace duvran::text

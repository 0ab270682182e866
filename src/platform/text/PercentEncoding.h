// Percent-encoding of UTF-8 text, byte by byte, for the places that each keep their own set of
// characters bare (URI segments, header parameters).
#pragma once

#include <string>
#include <string_view>

namespace duvran::text {

// ASCII letters, ASCII digits and the characters of `keptPunctuation` stay; every other byte is
// written "%" and two upper-case hexadecimal digits.
std::string PercentEncode(std::string_view text, std::string_view keptPunctuation);

// Every "%" and two hexadecimal digits (either case) as the byte they name; a "%" not followed by
// two of them, and '+', stay as they are. Bytes that do not make UTF-8 become U+FFFD.
std::string PercentDecode(std::string_view text);

}  // namespace duvran::text

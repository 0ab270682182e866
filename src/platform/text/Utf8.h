// UTF-8 walking and the few Unicode rules the program compares and trims texts by.
// Display widths and grapheme clusters live beside it; nothing here allocates unless it returns text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace duvran::text {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `at` and moves `at` past it; a malformed sequence gives U+FFFD and
// moves on by one byte, so a walk always ends.
char32_t NextCodePoint(std::string_view text, std::size_t& at);
void AppendUtf8(std::string& out, char32_t cp);
bool IsValidUtf8(std::string_view text);
// The bytes as they are when they are valid UTF-8; otherwise each malformed sequence becomes U+FFFD.
std::string ToValidUtf8(std::string bytes);
// Bytes read as ISO-8859-1 (each byte the code point of its value), as UTF-8.
std::string FromLatin1(std::string_view bytes);
std::size_t CodePointCount(std::string_view text);

// White space as the platform's runtime counts it: the Unicode separators plus TAB..CR, U+0085, U+00A0.
bool IsWhiteSpace(char32_t cp);
std::string_view TrimEnd(std::string_view text);
std::string_view Trim(std::string_view text);

// Simple (one-to-one) Unicode lower and upper case, the same whatever the machine's locale.
std::string ToLowerInvariant(std::string_view text);
std::string ToUpperInvariant(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);  // ordinal, ignoring case

// Orders texts as their UTF-16 code units would be ordered, which is how the hub and the other
// programs sharing these rules sort "ordinal". Negative, zero or positive.
int CompareOrdinal(std::string_view a, std::string_view b);

inline bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsAsciiLower(char c) {
    return c >= 'a' && c <= 'z';
}
inline bool IsAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace duvran::text

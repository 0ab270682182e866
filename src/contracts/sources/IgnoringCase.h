// Prefix and suffix tests that ignore letter case the way the rest of the program compares texts
// ignoring case, counted in characters rather than bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text/Utf8.h"

namespace duvran::contracts::sources {

// The byte length of the first `count` characters of text, or npos when it has fewer.
inline std::size_t BytesOfFirst(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (; count > 0; --count) {
        if (at >= text.size()) return std::string_view::npos;
        text::NextCodePoint(text, at);
    }
    return at;
}

// The byte offset where the last `count` characters of text start, or npos when it has fewer.
inline std::size_t StartOfLast(std::string_view text, std::size_t count) {
    std::size_t at = text.size();
    for (; count > 0; --count) {
        if (at == 0) return std::string_view::npos;
        --at;
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    }
    return at;
}

inline bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    std::size_t end = BytesOfFirst(text, text::CodePointCount(prefix));
    return end != std::string_view::npos && text::EqualsIgnoreCase(text.substr(0, end), prefix);
}

// The ending of text that equals suffix ignoring case, in the text's own letters; empty when none.
inline std::string_view EndingIgnoreCase(std::string_view text, std::string_view suffix) {
    std::size_t start = StartOfLast(text, text::CodePointCount(suffix));
    if (start == std::string_view::npos || !text::EqualsIgnoreCase(text.substr(start), suffix)) return {};
    return text.substr(start);
}

inline bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    return suffix.empty() || !EndingIgnoreCase(text, suffix).empty();
}

}  // namespace duvran::contracts::sources

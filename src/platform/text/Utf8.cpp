/*
 * Decodes, checks, trims, case-maps and compares UTF-8 text. Nearly everything rests on
 * NextCodePoint, which reports a malformed byte as kReplacement with a step of one byte; a real
 * U+FFFD takes three, and IsValidUtf8 and MapCase use that difference to tell them apart.
 * Functions that build text write code points back through AppendUtf8. White space and case beyond
 * ASCII come from utf8proc's tables, with shortcuts for ASCII.
 */
#include "platform/text/Utf8.h"

#include <algorithm>

#include <utf8proc.h>

namespace duvran::text {

// The caller must make sure that `at` is inside the text, as the first byte is read unchecked.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        ++at;
        return b0;
    }
    std::size_t need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte gives the number of continuation bytes, its payload bits and the smallest
    // value that needs this length. 0xC0, 0xC1 and bytes above 0xF4 cannot start a valid sequence
    // and fall to the last branch with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + need >= text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        unsigned char b = byte(at + i);
        // Only the lead byte is given up, so a good character after it survives: 0xC3 followed by
        // 'A' gives U+FFFD and then 'A'.
        if ((b & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        // Each byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 would be 0, below 0x800), values past U+10FFFF and
    // surrogates (ED A0 80 would be U+D800).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += need + 1;
    return cp;
}

// Does not check cp, so callers must pass a valid code point. U+00E9 becomes 0xC0 | 0x03 and 0x80
// | 0x29, that is C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string ToValidUtf8(std::string bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t at = 0; at < bytes.size();) AppendUtf8(out, NextCodePoint(bytes, at));
    return out;
}

std::string FromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // The cast keeps 0xE9 as U+00E9; a signed char would be extended into a huge code point.
    for (char byte : bytes) AppendUtf8(out, static_cast<unsigned char>(byte));
    return out;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t before = at;
        char32_t cp = NextCodePoint(text, at);
        // A replacement is accepted only if the text really spells U+FFFD in its three bytes.
        if (cp == kReplacement && !(at - before == 3 && text.substr(before, 3) == "\xEF\xBF\xBD"))
            return false;
    }
    return true;
}

std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Each malformed byte counts as one, in step with how ToValidUtf8 replaces them.
        NextCodePoint(text, at);
        ++count;
    }
    return count;
}

bool IsWhiteSpace(char32_t cp) {
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0) return true;
    // The separators below U+1680 are already covered by the line above, so common text skips the
    // table lookup.
    if (cp < 0x1680) return false;
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP;
}

std::string_view TrimEnd(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t at = start;
        // The step back over continuation bytes may land on a character that ends too early. For a
        // space followed by a stray 0x80, decoding stops at 1 while end is 2, so trimming stops
        // and the stray byte stays.
        if (!IsWhiteSpace(NextCodePoint(text, at)) || at != end) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view Trim(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        if (!IsWhiteSpace(NextCodePoint(text, next))) break;
        at = next;
    }
    return TrimEnd(text.substr(at));
}

namespace {
template <typename Map>
std::string MapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(map(b)));
            ++at;
            continue;
        }
        std::size_t start = at;
        char32_t cp = NextCodePoint(text, at);
        // One byte consumed means malformed input, not a real U+FFFD.
        if (cp == kReplacement && at - start == 1) {
            out.push_back(text[start]);  // keep bytes that are not text as they are
            continue;
        }
        AppendUtf8(out, static_cast<char32_t>(map(static_cast<utf8proc_int32_t>(cp))));
    }
    return out;
}
}  // namespace

std::string ToLowerInvariant(std::string_view text) {
    return MapCase(text, [](utf8proc_int32_t c) { return utf8proc_tolower(c); });
}

std::string ToUpperInvariant(std::string_view text) {
    return MapCase(text, [](utf8proc_int32_t c) { return utf8proc_toupper(c); });
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (IsAsciiUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    auto isAscii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (a.size() != b.size()) {
        // Only letters beyond ASCII change their length when upper-cased: two ASCII texts of other
        // lengths differ without upper-casing either.
        if (isAscii(a) && isAscii(b)) return false;
    } else {
        bool ascii = true;
        // Until the first byte beyond ASCII both texts are aligned, so a differing pair settles
        // the answer. After it, the full upper-casing below decides.
        for (std::size_t i = 0; ascii && i < a.size(); ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]);
            unsigned char y = static_cast<unsigned char>(b[i]);
            if (x >= 0x80 || y >= 0x80)
                ascii = false;
            else if (lower(x) != lower(y))
                return false;
        }
        if (ascii) return true;
    }
    // Also reached for different lengths, since case can cross the ASCII border: U+017F takes two
    // bytes but upper-cases to "S", so it equals "s".
    return ToUpperInvariant(a) == ToUpperInvariant(b);
}

int CompareOrdinal(std::string_view a, std::string_view b) {
    // Code points from U+E000 to U+FFFF sort above the surrogates that carry U+10000 and beyond in
    // UTF-16, so they are lifted above every supplementary code point before comparing.
    auto key = [](char32_t cp) -> uint32_t { return cp >= 0xE000 && cp <= 0xFFFF ? cp + 0x200000 : cp; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (static_cast<unsigned char>(a[i]) < 0x80 && static_cast<unsigned char>(b[j]) < 0x80) {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
            ++i, ++j;
            continue;
        }
        // With the lift, U+FFFD becomes 0x20FFFD and sorts after U+1F600, just as 0xFFFD sorts
        // after the surrogate 0xD83D.
        uint32_t x = key(NextCodePoint(a, i));
        uint32_t y = key(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    // All code points matched so far, so the text with some left over is the greater one: "ab"
    // comes after "a".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace duvran::text

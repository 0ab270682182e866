/*
 * Finds where a grapheme cluster ends by asking utf8proc whether a break lies between neighbouring
 * code points.
 */
#include "platform/text/Graphemes.h"

#include <utf8proc.h>

#include "platform/text/Utf8.h"

namespace duvran::text {

std::size_t NextGraphemeEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    std::size_t next = at;
    char32_t previous = NextCodePoint(text, next);
    // A replacement that used one byte marks malformed input; U+FFFD itself takes three.
    if (previous == kReplacement && next == at + 1) return next;
    // Carried from pair to pair, since some breaks depend on earlier code points, as in flags.
    utf8proc_int32_t state = 0;
    while (next < text.size()) {
        std::size_t after = next;
        char32_t current = NextCodePoint(text, after);
        if (current == kReplacement && after == next + 1) break;
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(current), &state)) {
            break;
        }
        previous = current;
        next = after;
    }
    return next;
}

}  // namespace duvran::text

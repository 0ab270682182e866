// The marks and controls that change the order or the direction in which a terminal shows text.
#pragma once

namespace duvran::text {

// The Arabic letter mark (U+061C), the left-to-right and right-to-left marks (U+200E, U+200F), the
// embeddings and overrides (U+202A to U+202E) and the isolates (U+2066 to U+2069). Printed text
// writes them out, so that what is shown is what is there.
inline bool IsDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// What printed text writes out besides the controls: the direction controls, the line and paragraph
// separators U+2028 and U+2029, which some readers take for a line end, and the byte-order mark
// U+FEFF, which a terminal shows as nothing.
inline bool IsWrittenOutMark(char32_t c) {
    return IsDirectionControl(c) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

}  // namespace duvran::text

// Makes text from outside terminal-safe before it is printed, and measures printed text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace duvran::cli {

// A character is written out when it could move the cursor, change the terminal's state or reorder
// the text on screen: C0 controls but TAB, DEL, C1 controls, and the bidirectional embedding,
// override and isolate controls. LF and CR show as \n and \r, the direction controls as \u and four
// lower-case hex digits, the rest as \x and two. Malformed UTF-8 from outside becomes U+FFFD first.
struct TerminalText {
    static bool IsWrittenOut(char32_t character);

    // The text itself (moved, not copied) when nothing in it needs writing out.
    static std::string Visible(std::string_view text);
    static std::string Visible(std::string&& text);
    static std::string Visible(const char* text) { return Visible(std::string_view(text)); }

    // The same for a text of several lines: LF and CR LF stay line breaks (as LF); a CR that ends
    // the text is written out.
    static std::string VisibleLines(std::string_view text);

    // Whether Visible would change the text.
    static bool NeedsWritingOut(std::string_view text);

    // The width of printed text in UTF-16 code units: a character above U+FFFF counts 2, any other 1.
    // Every column width and padding is counted with this.
    static std::size_t Width(std::string_view text);
};

}  // namespace duvran::cli

// Makes text from outside terminal-safe before it is printed, and measures printed text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json/PrivateKeyText.h"
#include "platform/text/Secret.h"

namespace duvran::cli {

// A character is written out when it could move the cursor, change the terminal's state or reorder
// the text on screen: C0 controls but TAB, DEL, C1 controls, and the bidirectional embedding,
// override and isolate controls. LF and CR show as \n and \r, the direction controls as \u and four
// lower-case hex digits, the rest as \x and two. Malformed UTF-8 from outside becomes U+FFFD first.
//
// A private key is never printed: a key's text in any of the forms people keep keys in (PEM and PGP
// armour, OpenSSH, SSH2, PuTTY: contracts::KeyFormat), from its begin line through its end line or to
// the text's end, shows as kWithheld, wherever it stands in the text, whatever the text is. A begin
// line with nothing after it but white space and punctuation holds no key and stays (a refusal says
// what a key file's first line must be). Only Revealed keeps a key, for what a command shows on purpose.
struct TerminalText {
    static constexpr std::string_view kWithheld = contracts::kKeyWithheld;

    static bool IsWrittenOut(char32_t character);

    // The text itself (moved, not copied) when nothing in it needs writing out or withholding.
    static std::string Visible(std::string_view text);
    static std::string Visible(std::string&& text);
    static std::string Visible(const char* text) { return Visible(std::string_view(text)); }

    // The same for a text of several lines: LF and CR LF stay line breaks (as LF); a CR that ends
    // the text is written out.
    static std::string VisibleLines(std::string_view text);

    // A text of a sequence printed one text at a time (a table's column, the lines of a list, a
    // stream's lines): where it lies within a key that an earlier text of the sequence began, or
    // begins one it does not end, the key's part is kWithheld (contracts::KeyRun), before the text
    // is made visible.
    static std::string InRun(contracts::KeyRun& run, std::string text);

    // A secret's text that a command shows on purpose (a revealed secret, what the hub hands out
    // once), terminal-safe and whole, a private key included.
    static std::string Revealed(const text::Secret& secret);

    // Whether the text holds a private key that Visible withholds.
    static bool HoldsKey(std::string_view text);
    // The text with each private key replaced by kWithheld and nothing else changed: for a text that
    // is split into lines before each is made visible, where a line alone can't tell that it lies
    // inside a key.
    static std::string Withheld(std::string_view text);
    // For lines that are views into `text` (in its order), whether each lies inside a private key of
    // the text, so that the lines are printed one by one (a diff) as kWithheld; empty when the text
    // holds none.
    static std::vector<bool> WithheldLines(std::string_view text, std::span<const std::string_view> lines);

    // Whether a character of the text needs writing out.
    static bool NeedsWritingOut(std::string_view text);

    // The width of printed text in UTF-16 code units: a character above U+FFFF counts 2, any other 1.
    // Every column width and padding is counted with this.
    static std::size_t Width(std::string_view text);
};

}  // namespace duvran::cli

/*
 * Turns outside text into what may be shown on a terminal. Private keys are withheld first, on the
 * whole text, and then control characters, certain marks and malformed bytes are replaced.
 * FirstToWriteOut finds where that work starts, so that text which needs none is copied or moved
 * as it is, and AppendWrittenOut rebuilds the rest from there. Visible gives a single line,
 * VisibleLines keeps the line breaks, and Revealed leaves out the withholding.
 */
#include "cli/base/TerminalText.h"

#include "contracts/json/PrivateKeyText.h"
#include "platform/text/DirectionControls.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Where the text first holds a character to write out or a malformed sequence; npos when nowhere.
std::size_t FirstToWriteOut(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            // The ASCII half of IsWrittenOut, repeated here so that plain text needs no decoding;
            // the two must be changed together.
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return at;
            ++at;
            continue;
        }
        std::size_t start = at;
        char32_t character = text::NextCodePoint(text, at);
        if (TerminalText::IsWrittenOut(character)) return start;
        // A genuine U+FFFD takes three bytes in UTF-8, so a replacement that used up one byte
        // stands for a malformed one. It must be found here, or the raw byte would be copied
        // through with the clean part.
        if (character == text::kReplacement && at - start == 1) return start;  // malformed byte
    }
    return std::string_view::npos;
}

void AppendWrittenOut(std::string& out, char32_t character) {
    if (character == '\n') {
        out.append("\\n");
    } else if (character == '\r') {
        out.append("\\r");
    } else if (character > 0xFF) {
        out.append("\\u");
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(character >> shift) & 0xF]);
    } else {
        out.append("\\x");
        out.push_back(kHexDigits[(character >> 4) & 0xF]);
        out.push_back(kHexDigits[character & 0xF]);
    }
}

// Appends the text with every character from `from` on that needs it written out.
void AppendWrittenOut(std::string& out, std::string_view text, std::size_t from) {
    // Copied unchecked, so `from` must be a position FirstToWriteOut gave, or the text's size when
    // nothing needs writing out.
    out.append(text.substr(0, from));
    for (std::size_t at = from; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        // Both branches move `at` on: the comma steps past the ASCII byte and then yields it, and
        // NextCodePoint advances it itself.
        char32_t character = byte < 0x80 ? (++at, byte) : text::NextCodePoint(text, at);
        if (TerminalText::IsWrittenOut(character)) {
            AppendWrittenOut(out, character);
        } else {
            text::AppendUtf8(out, character);
        }
    }
}

std::string WriteOut(std::string_view text, std::size_t from) {
    std::string out;
    out.reserve(text.size() + 16);
    AppendWrittenOut(out, text, from);
    return out;
}

void AppendVisible(std::string& out, std::string_view text) {
    const std::size_t from = FirstToWriteOut(text);
    AppendWrittenOut(out, text, from == std::string_view::npos ? text.size() : from);
}

// For VisibleLines, which writes characters out later, line by line; doing it while keys are
// withheld would turn the line breaks into \n.
void AppendAsIs(std::string& out, std::string_view text) {
    out.append(text);
}

}  // namespace

// Besides the controls, the marks of text::IsWrittenOutMark. What lies above U+00FF is written \u
// and four digits.
bool TerminalText::IsWrittenOut(char32_t c) {
    return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F) || text::IsWrittenOutMark(c);
}

bool TerminalText::NeedsWritingOut(std::string_view text) {
    return FirstToWriteOut(text) != std::string_view::npos;
}

bool TerminalText::HoldsKey(std::string_view text) {
    return contracts::FindKeyToWithhold(text).has_value();
}

std::string TerminalText::Withheld(std::string_view text) {
    return contracts::WithholdKeysIn(text);
}

// Each line must be a view into `text`, in the order of the text, because its offset is the
// distance between the two data pointers and the keys are walked forward only. An empty result
// means that no key was found, so check for it before indexing.
std::vector<bool> TerminalText::WithheldLines(std::string_view text,
                                              std::span<const std::string_view> lines) {
    contracts::KeyBlocks keys(text);
    auto key = keys.Next();
    if (!key) return {};
    std::vector<bool> withheld(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto begin = static_cast<std::size_t>(lines[i].data() - text.data());
        while (key && begin >= key->end) key = keys.Next();
        if (!key) break;
        // The line overlaps the key. For a key from 10 to 30, a line at 5 of 6 characters ends at
        // 11 and is withheld, while one of 5 ends at 10 and is not; a line at 30 is already past
        // it.
        withheld[i] = begin + lines[i].size() > key->begin;
    }
    return withheld;
}

std::string TerminalText::Visible(std::string_view text) {
    contracts::KeyBlocks keys(text);
    // The first key has been taken from `keys` by now, so it is passed along with the walk.
    if (const auto key = keys.Next()) return contracts::WithholdingKeys(text, keys, key, AppendVisible);
    std::size_t from = FirstToWriteOut(text);
    return from == std::string_view::npos ? std::string(text) : WriteOut(text, from);
}

std::string TerminalText::Visible(std::string&& text) {
    contracts::KeyBlocks keys(text);
    if (const auto key = keys.Next()) return contracts::WithholdingKeys(text, keys, key, AppendVisible);
    std::size_t from = FirstToWriteOut(text);
    // The point of this overload: text with nothing to change is moved out, not copied.
    return from == std::string_view::npos ? std::move(text) : WriteOut(text, from);
}

// The run is advanced by each call, so the pieces of one text must share it and come in order.
// Text outside a run comes back as it is, with no character written out.
std::string TerminalText::InRun(contracts::KeyRun& run, std::string text) {
    const contracts::KeyRun::Step step = run.Next(text);
    if (!step.runs) return text;
    return contracts::KeyRun::Shown(text, step);
}

// The secret is shown on purpose, so no key is withheld from it, but control characters are still
// written out.
std::string TerminalText::Revealed(const text::Secret& secret) {
    const std::string& text = secret.Reveal();
    std::size_t from = FirstToWriteOut(text);
    return from == std::string_view::npos ? text : WriteOut(text, from);
}

std::string TerminalText::VisibleLines(std::string_view text) {
    // Declared outside the block because `text` may point into it for the rest of the method.
    std::string kept;
    contracts::KeyBlocks keys(text);
    if (const auto key = keys.Next()) {
        kept = contracts::WithholdingKeys(text, keys, key, AppendAsIs);
        text = kept;
    }
    // A line feed counts as needing to be written out, so only a single clean line returns here.
    if (!NeedsWritingOut(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (;;) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only the carriage return of a line ending is dropped: "a\r\nb" gives two lines, while
        // one elsewhere shows as \r.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        std::size_t from = FirstToWriteOut(line);
        AppendWrittenOut(out, line, from == std::string_view::npos ? line.size() : from);
        if (end == std::string_view::npos) break;
        out.push_back('\n');
        text.remove_prefix(end + 1);
    }
    return out;
}

// An estimate by code point: one column up to U+FFFF and two above, so "aé" is 2 and U+1F600 is 2.
// Control characters count as one, so measure text after it was made visible.
std::size_t TerminalText::Width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            ++width;
            continue;
        }
        width += text::NextCodePoint(text, at) > 0xFFFF ? 2 : 1;
    }
    return width;
}

}  // namespace duvran::cli

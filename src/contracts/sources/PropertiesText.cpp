/*
 * Turns properties text into entries and back, and classifies the labels that say where a value
 * came from. Reading runs in three stages: LineReader joins physical lines into one logical line,
 * Split cuts that line into key and value while it is still escaped, and Unescape then decodes
 * each half. Cutting before decoding is what lets an escaped separator or space stay inside a key.
 * Escape is the counterpart of Split and Unescape, so a change to what either of them treats as
 * special has to be matched there.
 */
#include "contracts/sources/PropertiesText.h"

#include <array>
#include <unordered_set>

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

// Line breaks are deliberately not in this set, so SkipSpaces cannot run from one line into the
// next.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}
bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}
// Next tests this only before any text of an entry has been gathered; later in the line both
// characters are ordinary text.
bool IsCommentStart(char c) {
    return c == '#' || c == '!';
}
bool IsSeparator(char c) {
    return c == '=' || c == ':';
}

// Walks the text one logical line at a time, counting line breaks (CR LF is one).
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    std::int32_t LineNumber() const { return line_; }

    // The next logical line, or none for a comment or blank line.
    std::optional<std::string> Next() {
        // Indentation goes first, so an indented comment is still a comment and a line of white
        // space alone counts as blank.
        SkipSpaces();
        if (AtEnd()) return std::nullopt;
        if (IsCommentStart(text_[at_])) {
            SkipRestOfLine();
            return std::nullopt;
        }
        if (IsBreak(text_[at_])) {
            PassBreak();
            return std::nullopt;
        }
        std::string gathered;
        // Each pass takes one physical line; the loop goes round again only when that line ends in
        // a continuing backslash.
        for (;;) {
            std::size_t start = at_;
            while (at_ < text_.size() && !IsBreak(text_[at_])) ++at_;
            std::string_view chunk = text_.substr(start, at_ - start);
            std::size_t backslashes = 0;
            while (backslashes < chunk.size() && chunk[chunk.size() - 1 - backslashes] == '\\') ++backslashes;
            // Backslashes pair up as escaped backslashes, so only an odd run leaves one over to
            // continue the line. A line ending in two stands for a literal backslash and ends
            // there; one ending in three keeps two and continues.
            const bool continues = backslashes % 2 == 1;
            if (continues) chunk.remove_suffix(1);
            gathered.append(chunk);
            PassBreak();
            if (!continues) return gathered;
            // A backslash continuing into the end of the text, or into an empty line, ends the line
            // here; a continuation that gathered nothing yields no entry at all.
            if (AtEnd()) return NoneIfEmpty(std::move(gathered));
            // The indentation of a continuation line is dropped, so "a=b\" followed by "   c"
            // gives "a=bc".
            SkipSpaces();
            if (AtEnd() || IsBreak(text_[at_])) return NoneIfEmpty(std::move(gathered));
            // Only backslash lines came before, so the entry has not started yet and a comment
            // here is still a comment. Once something is gathered, "#" or "!" is part of the
            // entry.
            if (gathered.empty() && IsCommentStart(text_[at_])) {
                SkipRestOfLine();
                return std::nullopt;
            }
        }
    }

  private:
    static std::optional<std::string> NoneIfEmpty(std::string text) {
        if (text.empty()) return std::nullopt;
        return text;
    }
    void SkipSpaces() {
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    }
    void SkipRestOfLine() {
        while (at_ < text_.size() && !IsBreak(text_[at_])) ++at_;
        PassBreak();
    }
    // Does nothing at the end of the text, so a last line without a break does not raise the line
    // count.
    void PassBreak() {
        if (at_ >= text_.size()) return;
        if (text_[at_] == '\r') {
            ++at_;
            if (at_ < text_.size() && text_[at_] == '\n') ++at_;
        } else if (text_[at_] == '\n') {
            ++at_;
        } else {
            return;
        }
        ++line_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::int32_t line_ = 1;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The UTF-16 code unit of "\uXXXX" at `at` (the backslash), or -1.
int UnicodeEscapeAt(std::string_view text, std::size_t at) {
    // The bounds test comes first because an escape takes six characters: the backslash, the "u"
    // and four hex digits.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        int digit = HexValue(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Escapes become their characters. "\u" escapes are UTF-16 code units: a high and a low surrogate
// in a row make one character, and a surrogate on its own, which UTF-8 cannot hold, becomes U+FFFD.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // A backslash with nothing after it is kept as it is, since there is no character for it
        // to escape.
        if (c != '\\' || i + 1 == text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        char next = text[i + 1];
        if (next != 'u') {
            switch (next) {
                case 't':
                    out.push_back('\t');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                default:
                    out.push_back(next);
                    break;
            }
            i += 2;
            continue;
        }
        int unit = UnicodeEscapeAt(text, i);
        if (unit < 0) {
            out.push_back('u');
            i += 2;
            continue;
        }
        i += 6;
        char32_t cp = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            int low = UnicodeEscapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                     (static_cast<char32_t>(low) - 0xDC00);
                i += 6;
            } else {
                // Only the high half has been consumed here, so an escape that follows it is
                // decoded by itself on the next pass.
                cp = text::kReplacement;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = text::kReplacement;
        }
        text::AppendUtf8(out, cp);
    }
    return out;
}

// Cuts at the first unescaped separator or white space. "a = b", "a=b" and "a b" all give "a" and
// "b", while "a==b" gives "=b" because only one separator is taken. White space at the end of the
// value is kept.
PropertyEntry Split(std::string_view line, std::int32_t lineNumber) {
    std::size_t keyEnd = 0;
    while (keyEnd < line.size()) {
        char c = line[keyEnd];
        if (c == '\\') {
            // Steps over the escaped character too, so "a\:b=c" has the key "a:b". This can
            // overshoot a line that ends in a backslash, which the std::min below corrects.
            keyEnd += 2;
            continue;
        }
        if (IsSeparator(c) || IsSpace(c)) break;
        ++keyEnd;
    }
    keyEnd = std::min(keyEnd, line.size());
    std::size_t valueStart = keyEnd;
    bool separated = false;
    if (valueStart < line.size()) {
        // Records whether the key ended at a real separator or at white space; after white space,
        // one "=" or ":" may still follow.
        separated = IsSeparator(line[valueStart]);
        ++valueStart;
    }
    while (valueStart < line.size()) {
        char c = line[valueStart];
        if (IsSpace(c)) {
            ++valueStart;
        } else if (!separated && IsSeparator(c)) {
            separated = true;
            ++valueStart;
        } else {
            break;
        }
    }
    return {Unescape(line.substr(0, keyEnd)), Unescape(line.substr(valueStart)), lineNumber};
}

void AppendUnicodeEscape(std::string& out, unsigned unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
}

// The order matters: IsIntegrationLevel uses the first two by index and IsProjectLevel the last
// two.
constexpr std::array<std::string_view, 4> kLevels = {
    "integration-secret:", "integration-variable:", "secret:", "variable:"};

}  // namespace

std::vector<PropertyEntry> PropertiesText::Read(std::string_view text) {
    std::vector<PropertyEntry> entries;
    LineReader reader(text);
    while (!reader.AtEnd()) {
        // Taken before Next, which moves the count past the whole logical line; the entry needs
        // the number of its first line.
        std::int32_t line = reader.LineNumber();
        if (auto logical = reader.Next()) entries.push_back(Split(*logical, line));
    }
    return entries;
}

std::vector<std::string> PropertiesText::Keys(std::string_view text) {
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    for (auto& entry : Read(text)) {
        // The set receives a copy, so the key can be moved out afterwards.
        if (seen.insert(entry.Key).second) keys.push_back(std::move(entry.Key));
    }
    return keys;
}

std::string PropertiesText::Escape(std::string_view text, bool isKey) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    bool leading = true;  // every character so far is white space
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = text::NextCodePoint(text, at);
        switch (cp) {
            case U'\t':
                out += "\\t";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\f':
                out += "\\f";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U' ':
                out += isKey || leading ? "\\ " : " ";
                break;
            case U'!':
            case U'#':
            case U':':
            case U'=':
                // In a value these stay bare: Line puts "=" in front, and after that separator
                // Split takes no other.
                if (isKey) out.push_back('\\');
                out.push_back(static_cast<char>(cp));
                break;
            case U'\\':
                out += "\\\\";
                break;
            default:
                if (cp < 0x20 || cp > 0x7E) {
                    if (cp >= 0x10000) {
                        char32_t v = cp - 0x10000;
                        AppendUnicodeEscape(out, 0xD800 + (v >> 10));
                        AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
                    } else {
                        AppendUnicodeEscape(out, cp);
                    }
                } else {
                    out.push_back(static_cast<char>(cp));
                }
        }
        leading = leading && (cp == U' ' || cp == U'\t' || cp == U'\f');
    }
    return out;
}

std::string PropertiesText::Line(std::string_view key, std::string_view value) {
    return Escape(key, true) + "=" + Escape(value, false) + "\n";
}

std::optional<std::string_view> ValueSources::LevelOf(std::string_view source) {
    for (std::string_view level : kLevels) {
        // The size test demands an environment name after the prefix, so "secret:" alone has no
        // level. The result views the constant in kLevels, not the source.
        if (source.size() > level.size() && source.starts_with(level)) return level;
    }
    return std::nullopt;
}

bool ValueSources::IsIntegrationLevel(std::string_view source) {
    auto level = LevelOf(source);
    return level == kLevels[0] || level == kLevels[1];
}

bool ValueSources::IsProjectLevel(std::string_view source) {
    // "dapr" carries no prefix, so LevelOf finds no level for it and it has to be tested by
    // itself.
    if (source == "dapr") return true;
    auto level = LevelOf(source);
    return level == kLevels[2] || level == kLevels[3];
}

std::optional<std::string_view> ValueSources::EnvironmentOf(std::string_view source) {
    auto level = LevelOf(source);
    if (!level) return std::nullopt;
    // A view into the source, valid only as long as the text behind it: "secret:prod" gives
    // "prod".
    std::string_view environment = source.substr(level->size());
    if (environment == "default") return std::nullopt;
    return environment;
}

bool ValueSources::IsIntegrationFile(std::string_view source) {
    // The suffix is 11 characters long, so a bare ".properties" with no name in front is refused.
    return source.size() > 11 && source.ends_with(".properties");
}

}  // namespace duvran::contracts

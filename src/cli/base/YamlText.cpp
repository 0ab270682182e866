/*
 * Walks a JSON value depth first and appends YAML to one string, with a Writer holding that output
 * and the path of the member being written. Objects and arrays recurse through Write, Item and
 * Child, each level two blanks deeper. Scalars meet in YamlText::Scalar, which leaves a string
 * plain unless NeedsQuotes finds that it would read back differently. Strings with line feeds
 * become literal blocks when they follow a key and IsBlock accepts them. The path and the
 * document's kind together decide how numbers, booleans and nulls are written.
 */
#include "cli/base/YamlText.h"

#include <vector>

#include "contracts/grammars/DocumentScalars.h"
#include "contracts/sources/ProxyTextPositions.h"
#include "platform/text/DirectionControls.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using MemberPath = std::vector<std::optional<std::string_view>>;

constexpr char kHex[] = "0123456789abcdef";
// Looked up for a text's first character only: "-a" is quoted, while "a-b" may stay plain.
constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// What may not stand as it is in a scalar written plain or as a block: controls, what a YAML reader
// takes for a line break (U+0085, U+2028, U+2029) or refuses (U+FEFF in a text, U+FFFE, U+FFFF,
// surrogates), and the direction controls that would reorder the text on a terminal.
bool IsWrittenOut(char32_t c) {
    return IsControl(c) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF ||
           (c >= 0xD800 && c <= 0xDFFF) || text::IsDirectionControl(c);
}

// The next character, and whether it is written out; a malformed byte is, and is written U+FFFD.
bool NextIsWrittenOut(std::string_view text, std::size_t& at) {
    // A real U+FFFD takes three bytes in UTF-8, so a replacement that consumed a single byte can
    // only stand for a malformed one.
    const std::size_t start = at;
    const char32_t c = text::NextCodePoint(text, at);
    return IsWrittenOut(c) || (c == text::kReplacement && at - start == 1);
}

// At the start of a line, "..." or "---" before a blank or the end marks a document's end or start.
bool IsDocumentMarker(std::string_view text) {
    return (text.starts_with("...") || text.starts_with("---")) &&
           (text.size() == 3 || text[3] == ' ' || text[3] == '\t');
}

// A reader takes a key written plain or quoted for a simple key only within 1024 characters.
constexpr std::size_t kLongestSimpleKey = 1000;

bool IsScalar(const json::Value& value) {
    return !value.IsObject() && !value.IsArray();
}

// The lines of a text without its trailing line feeds.
std::vector<std::string_view> BlockLines(std::string_view text) {
    while (text.ends_with('\n')) text.remove_suffix(1);
    // Holds at least one line: "a\nb\n" gives "a" and "b", and an empty text gives one empty line,
    // which IsBlock refuses. The views point into the caller's text.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

char32_t LastCodePoint(std::string_view text) {
    // Steps back over continuation bytes (10xxxxxx) and then onto the lead byte: for "a" followed
    // by C3 A9, from 3 to 2 to 1, where decoding gives U+00E9.
    std::size_t at = text.size();
    while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
    if (at > 0) --at;
    return text::NextCodePoint(text, at);
}

// Both callers rule out an empty text first, as there is no character to decode in one.
bool StartsOrEndsWithWhiteSpace(std::string_view text) {
    std::size_t at = 0;
    return text::IsWhiteSpace(text::NextCodePoint(text, at)) || text::IsWhiteSpace(LastCodePoint(text));
}

// Lives for one call. It keeps a reference to the output and views of the node's own keys and
// kind, so both must outlive it.
class Writer {
  public:
    Writer(std::string& out, std::optional<std::string_view> kind) : out_(out), kind_(kind) {}

    void Write(const json::Value& node, int indent) {
        if (node.IsObject()) {
            const auto& object = node.AsObject();
            if (object.empty()) return Line(indent, "{}");
            for (const auto& [key, value] : object) {
                Pad(indent);
                const std::string written = YamlText::NeedsQuotes(key) ? YamlText::Quote(key) : std::string(key);
                // Measured on the written form, since quotes and escapes count towards the
                // reader's limit too.
                if (text::CodePointCount(written) > kLongestSimpleKey) {
                    // Too long for a simple key: an explicit one, its value on the next line.
                    out_.append("? ").append(written).push_back('\n');
                    Pad(indent);
                } else {
                    out_.append(written);
                }
                out_.push_back(':');
                // Pushed around the child alone, so that the path names the member being written
                // and is back to its parent for the next key.
                path_.emplace_back(key);
                Child(value, indent);
                path_.pop_back();
            }
            return;
        }
        if (node.IsArray()) {
            const auto& items = node.AsArray();
            if (items.empty()) return Line(indent, "[]");
            // One entry without a name stands for every element, so positions in an array don't
            // tell its items apart.
            path_.emplace_back();
            for (const auto& item : items) Item(item, indent);
            path_.pop_back();
            return;
        }
        Line(indent, Scalar(node));
    }

    void Item(const json::Value& item, int indent) {
        // A string with line feeds is quoted here and not written as a block; blocks are written
        // by Child alone.
        if (IsScalar(item)) {
            Pad(indent);
            out_.append("- ").append(Scalar(item)).push_back('\n');
            return;
        }
        // Written two further in, then the first line's last two blanks become the dash, so the
        // item's first line follows it and its other lines line up under it.
        const std::size_t at = out_.size() + static_cast<std::size_t>(indent);
        // Relies on Write starting with indent + 2 blanks for any object or array, empty ones
        // included: [[1]] is first "  - 1", then "- - 1".
        Write(item, indent + 2);
        out_[at] = '-';
    }

  private:
    // The indent must not be negative: the cast would turn -1 into a huge count.
    void Pad(int indent) { out_.append(static_cast<std::size_t>(indent), ' '); }

    void Line(int indent, std::string_view text) {
        Pad(indent);
        out_.append(text).push_back('\n');
    }

    // For the 1 in {"kind":"K","a":[{"b":1}]} the path asked about is "a", no name, "b". Without a
    // kind the answer is false.
    bool HoldsText() const { return kind_ && contracts::ProxyTextPositions::HoldsText(*kind_, path_); }

    std::string Scalar(const json::Value& value) const { return YamlText::Scalar(&value, HoldsText()); }

    // What follows a key's colon.
    void Child(const json::Value& value, int indent) {
        // Empty containers stay on the key's line, whereas Write would put them on a line of their
        // own.
        if (value.IsObject() && value.AsObject().empty()) {
            out_.append(" {}\n");
        } else if (value.IsArray() && value.AsArray().empty()) {
            out_.append(" []\n");
        } else if (!IsScalar(value)) {
            out_.push_back('\n');
            Write(value, indent + 2);
        } else if (value.IsString() && value.AsString().find('\n') != std::string::npos &&
                   YamlText::IsBlock(value.AsString())) {
            const std::string_view text = value.AsString();
            // "|" reads back with one final line feed and "|-" with none, which are the two
            // endings IsBlock lets through.
            out_.append(text.ends_with('\n') ? " |\n" : " |-\n");
            // The extra indent also keeps a line such as "---" away from the first column, where
            // it would mark a document.
            for (auto line : BlockLines(text)) Line(indent + 2, line);
        } else {
            out_.push_back(' ');
            out_.append(Scalar(value)).push_back('\n');
        }
    }

    std::string& out_;
    std::optional<std::string_view> kind_;
    MemberPath path_;
};

}  // namespace

std::string YamlText::Write(const json::Value& node) {
    std::string out;
    Write(out, node, 0);
    return out;
}

void YamlText::Write(std::string& builder, const json::Value& node, int indent) {
    // The kind comes from the node passed in, so a nested object written by its own call is judged
    // by its own "kind".
    Writer(builder, KindOf(node)).Write(node, indent);
}

void YamlText::WriteItem(std::string& builder, const json::Value& item, int indent) {
    // Without a kind HoldsText is false for every scalar in the item.
    Writer(builder, std::nullopt).Item(item, indent);
}

std::optional<std::string_view> YamlText::KindOf(const json::Value& node) {
    if (!node.IsObject()) return std::nullopt;
    const json::Value* kind = node.AsObject().Find("kind");
    if (kind == nullptr || !kind->IsString()) return std::nullopt;
    return std::string_view(kind->AsString());
}

std::string YamlText::Scalar(const json::Value* value, bool holdsText) {
    if (value == nullptr || value->IsNull() || value->IsUndefined()) return "null";
    if (value->IsString()) {
        const std::string_view text = value->AsString();
        // holdsText plays no part for strings; quoting alone keeps them strings.
        return NeedsQuotes(text) ? Quote(text) : std::string(text);
    }
    return contracts::DocumentScalars::Written(Json(*value), holdsText);
}

std::string YamlText::Json(const json::Value& value) {
    // The number's text is passed through without conversion, so no digits are lost on the way. A
    // string, object or array would come out as "null", so callers handle those first.
    if (value.IsNumber()) return std::string(value.AsNumberText());
    if (value.IsBool()) return value.AsBool() ? "true" : "false";
    return "null";
}

bool YamlText::NeedsQuotes(std::string_view text) {
    // Must come first: the checks below read the first and last character.
    if (text.empty()) return true;
    if (StartsOrEndsWithWhiteSpace(text)) return true;
    // Compared in exactly these spellings, the ones a YAML reader resolves to null or a boolean.
    static constexpr std::string_view kWords[] = {"~",    "null", "Null",  "NULL",  "true",
                                                  "True", "TRUE", "false", "False", "FALSE"};
    for (auto word : kWords) {
        if (text == word) return true;
    }
    if (kIndicators.find(text.front()) != std::string_view::npos) return true;
    // "a: b" and "a:" would read as a mapping and "a #b" would lose its end to a comment, while
    // "a:b" and "a#b" can stay plain.
    if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos ||
        text.ends_with(':') || IsDocumentMarker(text)) {
        return true;
    }
    // Catches tabs and line feeds as well, so a colon followed by a tab is quoted although the
    // search above looks for a blank.
    for (std::size_t at = 0; at < text.size();) {
        if (NextIsWrittenOut(text, at)) return true;
    }
    // Last, what looks harmless by its characters but would resolve to another type.
    return !contracts::DocumentScalars::ResolvesToString(text);
}

std::string YamlText::Quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = text::NextCodePoint(text, at);
        switch (c) {
            case '\t':
                out.append("\\t");
                continue;
            case '\n':
                out.append("\\n");
                continue;
            case '\r':
                out.append("\\r");
                continue;
            case '"':
                out.append("\\\"");
                continue;
            case '\\':
                out.append("\\\\");
                continue;
            default:
                break;
        }
        // A malformed byte becomes the character U+FFFD itself, not an escape, so the output is
        // valid UTF-8.
        if (c == text::kReplacement && at - start == 1) {
            text::AppendUtf8(out, text::kReplacement);
        } else if (IsWrittenOut(c)) {
            out.append("\\u");
            // Four hex digits from the highest down: U+2028 gives 2, 0, 2, 8.
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
        } else {
            out.append(text.substr(start, at - start));
        }
    }
    out.push_back('"');
    return out;
}

bool YamlText::IsBlock(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char c = text[at];
        // Tab and line feed count as controls but may stand in a block. A carriage return may not,
        // since a reader would take it for a line break.
        if (NextIsWrittenOut(text, at) && !(at == start + 1 && (c == '\t' || c == '\n'))) return false;
    }
    // BlockLines drops all trailing line feeds and "|" gives back one, so a second would be lost.
    if (text.ends_with("\n\n")) return false;
    for (auto line : BlockLines(text)) {
        // Leading blanks would be taken for indentation, so such a text, like one with an empty
        // line inside, is quoted instead.
        if (line.empty() || StartsOrEndsWithWhiteSpace(line)) return false;
    }
    return true;
}

}  // namespace duvran::cli

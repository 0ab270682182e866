/*
 * Builds JSON text by appending tokens to one string, driven call by call or from a whole Value
 * tree. Before a value or member name is appended, BeforeValue works out from filled_ and
 * afterName_ whether a comma and a line break are due. String contents and names then pass through
 * AppendEscaped, which copies runs that need no escaping in bulk and sends the rest to the escape
 * helpers. Starts and ends must pair up, since they push and pop filled_, and a Name must come
 * directly before its member's value.
 */
#include "platform/json/Writer.h"

#include <array>
#include <charconv>
#include <cmath>

#include "platform/json/JsonError.h"
#include "platform/text/Numbers.h"
#include "platform/text/DirectionControls.h"
#include "platform/text/Utf8.h"

namespace duvran::json {

namespace {

// ASCII bytes written as they are, per escape mode.
constexpr std::array<bool, 128> SafeAscii(Escaping escaping) {
    // All entries begin false, so controls and 0x7F, which the loop leaves out, stay marked for
    // escaping.
    std::array<bool, 128> safe{};
    for (int c = 0x20; c < 0x7F; ++c) safe[c] = true;
    safe['"'] = false;
    safe['\\'] = false;
    if (escaping == Escaping::Standard) {
        for (char c : {'&', '\'', '+', '<', '>', '`'}) safe[static_cast<unsigned char>(c)] = false;
    }
    return safe;
}
constexpr auto kStandardSafe = SafeAscii(Escaping::Standard);
constexpr auto kMinimalSafe = SafeAscii(Escaping::Minimal);

constexpr char kHex[] = "0123456789ABCDEF";

void AppendUnicodeEscape(std::string& out, char32_t unit) {
    char buffer[6] = {'\\',
                      'u',
                      kHex[(unit >> 12) & 0xF],
                      kHex[(unit >> 8) & 0xF],
                      kHex[(unit >> 4) & 0xF],
                      kHex[unit & 0xF]};
    out.append(buffer, sizeof buffer);
}

// The marks of text::IsWrittenOutMark, written out in printed JSON as terminal-safe text writes them
// ("\u202e", lower-case digits).
void AppendMarkEscape(std::string& out, char32_t cp) {
    constexpr char kLowerHex[] = "0123456789abcdef";
    char buffer[6] = {'\\',
                      'u',
                      kLowerHex[(cp >> 12) & 0xF],
                      kLowerHex[(cp >> 8) & 0xF],
                      kLowerHex[(cp >> 4) & 0xF],
                      kLowerHex[cp & 0xF]};
    out.append(buffer, sizeof buffer);
}

// An ASCII byte that the mode does not keep.
void AppendAsciiEscape(std::string& out, unsigned char c, Escaping escaping) {
    switch (c) {
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case '"':
            if (escaping == Escaping::Minimal) {
                out += "\\\"";
                return;
            }
            break;
        default:
            break;
    }
    AppendUnicodeEscape(out, c);
}

void AppendEscaped(std::string& out, std::string_view text, Escaping escaping) {
    const auto& safe = escaping == Escaping::Standard ? kStandardSafe : kMinimalSafe;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t run = at;
        // The test against 0x80 must come before the lookup, because the table has only 128
        // entries.
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80 &&
               safe[static_cast<unsigned char>(text[run])]) {
            ++run;
        }
        out.append(text.data() + at, run - at);
        at = run;
        if (at == text.size()) break;
        auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            AppendAsciiEscape(out, c, escaping);
            ++at;
            continue;
        }
        // NextCodePoint moves `at` past what it read, so the start is kept to measure and copy the
        // original bytes.
        std::size_t start = at;
        char32_t cp = text::NextCodePoint(text, at);
        // A genuine U+FFFD takes three bytes in UTF-8, so a replacement that consumed a single
        // byte stands for a malformed one.
        bool malformed = cp == text::kReplacement && at - start == 1;
        if (escaping == Escaping::Minimal) {
            if (cp >= 0x80 && cp <= 0x9F) {
                AppendUnicodeEscape(out, cp);
            } else if (text::IsWrittenOutMark(cp)) {
                AppendMarkEscape(out, cp);
            } else if (malformed) {
                text::AppendUtf8(out, text::kReplacement);
            } else {
                out.append(text.data() + start, at - start);
            }
        } else if (cp > 0xFFFF) {
            // For U+1F600, v is 0xF600: its upper ten bits 0x3D give D83D, its lower ten bits
            // 0x200 give DE00.
            char32_t v = cp - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (v >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnicodeEscape(out, cp);
        }
    }
}

}  // namespace

void Writer::NewLine(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void Writer::BeforeValue() {
    // The comma and line break were already placed before the member's name, so its value follows
    // the colon directly.
    if (afterName_) {
        afterName_ = false;
        return;
    }
    if (filled_.empty()) return;
    // In [1,2] the 1 finds false and sets it to true without a comma; the 2 finds true and gets
    // one.
    if (filled_.back()) out_ += ',';
    filled_.back() = true;
    if (options_.indented) NewLine(filled_.size());
}

void Writer::Open(char bracket) {
    BeforeValue();
    // filled_ holds one entry per open bracket, so with maxDepth 64 the 65th nested start throws.
    if (filled_.size() >= options_.maxDepth) {
        throw JsonWriteError(
            JsonWriteError::Limit::Depth,
            "it nests arrays and objects more than " + std::to_string(options_.maxDepth) + " levels deep.");
    }
    out_ += bracket;
    filled_.push_back(false);
}

void Writer::Close(char bracket) {
    // Needs a matching Open, as back() on an empty vector is undefined. The kind of bracket isn't
    // compared.
    bool filled = filled_.back();
    filled_.pop_back();
    // The pop comes first so that the closing bracket is indented like the line that opened it; an
    // empty container gets no line break.
    if (filled && options_.indented) NewLine(filled_.size());
    out_ += bracket;
}

void Writer::Name(std::string_view name) {
    BeforeValue();
    Quoted(name);
    out_ += options_.indented ? ": " : ":";
    afterName_ = true;
}

void Writer::Quoted(std::string_view text) {
    out_ += '"';
    AppendEscaped(out_, text, options_.escaping);
    out_ += '"';
}

void Writer::Null() {
    BeforeValue();
    out_ += "null";
}

void Writer::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void Writer::Int64(std::int64_t value) {
    BeforeValue();
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void Writer::UInt64(std::uint64_t value) {
    BeforeValue();
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void Writer::Double(double value) {
    // Checked before BeforeValue, so a refused number leaves neither a stray comma nor changed
    // state behind.
    if (!std::isfinite(value)) {
        throw JsonWriteError(JsonWriteError::Limit::NotANumber,
                             "the number " + text::FormatDouble(value) + " isn't a finite number.");
    }
    BeforeValue();
    out_ += text::FormatDouble(value);
}

void Writer::NumberText(std::string_view text) {
    BeforeValue();
    out_ += text;
}

void Writer::String(std::string_view text) {
    BeforeValue();
    Quoted(text);
}

void Writer::VerbatimString(std::string_view text) {
    BeforeValue();
    out_ += '"';
    out_ += text;
    out_ += '"';
}

// Recurses through the same token calls a caller would use, so separators and indentation come out
// alike, and the depth check in Open also bounds the recursion.
void Writer::Write(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Undefined:
        case Value::Kind::Null:
            Null();
            return;
        case Value::Kind::Bool:
            Bool(value.AsBool());
            return;
        case Value::Kind::Number:
            NumberText(value.AsNumberText());
            return;
        case Value::Kind::String:
            String(value.AsString());
            return;
        case Value::Kind::Array:
            StartArray();
            for (const Value& element : value.AsArray()) Write(element);
            EndArray();
            return;
        case Value::Kind::Object:
            StartObject();
            for (const auto& [name, member] : value.AsObject()) {
                Name(name);
                Write(member);
            }
            EndObject();
            return;
    }
}

void Writer::Raw(const RawText& text) {
    if (text.HoldsNothing()) throw JsonError("A raw JSON value that holds nothing cannot be written.");
    // The raw text counts as one element: brackets inside it don't enter filled_ and so aren't
    // held against maxDepth.
    BeforeValue();
    out_ += text.Text();
}

std::string Write(const Value& value, const WriterOptions& options) {
    // The writer is local, so if writing throws, the partial text is dropped with it.
    Writer writer(options);
    writer.Write(value);
    return writer.Take();
}

}  // namespace duvran::json

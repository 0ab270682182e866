// Writing JSON text: compact or indented by two spaces, with one of two escape modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/RawText.h"
#include "platform/json/Value.h"

namespace duvran::json {

enum class Escaping {
    // What every request body and record uses: printable ASCII as it is, except " & ' + < > `
    // which, like controls and every non-ASCII character, are written "\uXXXX" (upper-case hex,
    // surrogate pairs beyond the basic plane); the backslash as "\\"; \b \t \n \f \r short.
    Standard,
    // What printed output uses: only the quotation mark, the backslash, control characters and
    // the direction controls U+202A to U+202E and U+2066 to U+2069 (as "\u202e", so that a value
    // cannot reorder what a terminal shows) are escaped; every other character stays as UTF-8.
    Minimal,
};

struct WriterOptions {
    Escaping escaping = Escaping::Standard;
    // Two spaces per level, "\n" between lines, a space after each member's colon; empty arrays
    // and objects stay "[]" and "{}". No line break after the last bracket.
    bool indented = false;
    // Arrays and objects nested this deep are written; one level more fails (JsonWriteError).
    std::size_t maxDepth = 64;
};

// Appends to one text; the caller drives it token by token. Misuse (a value where a member name
// is due, an unbalanced end) is a programming error and not checked beyond what keeps the text
// well formed in correct use.
class Writer {
  public:
    explicit Writer(WriterOptions options = {}) : options_(options) {}

    void StartObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void StartArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Name(std::string_view name);

    void Null();
    void Bool(bool value);
    void Int64(std::int64_t value);
    void UInt64(std::uint64_t value);
    // The shortest text that reads back to the same double ("1", "0.1", "1E+20"); a value that
    // is not finite cannot be written (JsonWriteError).
    void Double(double value);
    // A number's JSON text, written as it is.
    void NumberText(std::string_view text);
    void String(std::string_view text);
    // A text the caller knows to need no escaping in either mode (the printable ASCII of dates and
    // Base64, whose '+' is kept as it is), written between quotes unchanged.
    void VerbatimString(std::string_view text);
    // An undefined value is written as null.
    void Write(const Value& value);
    // A value's exact text, as it stands: no spacing or escape of it changes. One that holds
    // nothing cannot be written (JsonError).
    void Raw(const RawText& text);

    const std::string& Text() const { return out_; }
    // The text so far; writing may go on after it, into a new text.
    std::string Take() { return std::exchange(out_, std::string()); }

  private:
    void Open(char bracket);
    void Close(char bracket);
    void BeforeValue();
    void NewLine(std::size_t depth);
    void Quoted(std::string_view text);

    WriterOptions options_;
    std::string out_;
    // Per open array or object: whether it has an element yet.
    std::vector<bool> filled_;
    bool afterName_ = false;
};

std::string Write(const Value& value, const WriterOptions& options = {});

}  // namespace duvran::json

// JSON values written as YAML for people: block mappings and sequences indented by two spaces,
// plain scalars where they read back as the same value, double-quoted strings otherwise, literal
// blocks for texts of several lines. What it writes reads back as the same JSON (malformed UTF-8
// becomes U+FFFD), and no character of it can disturb a terminal: every character outside YAML's
// printable set, every line break but LF, and the direction controls stand only escaped in a
// double-quoted scalar.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace duvran::cli {

struct YamlText {
    // The value as YAML; every line ends with "\n"; no document marker.
    static std::string Write(const json::Value& node);
    // The same, appended to the builder from the given indent on.
    static void Write(std::string& builder, const json::Value& node, int indent);
    // One element of a sequence from the given indent on, as Write writes the elements of a
    // document without a kind; for a list written an element at a time.
    static void WriteItem(std::string& builder, const json::Value& item, int indent);
    // The top object's "kind" when it is a string.
    static std::optional<std::string_view> KindOf(const json::Value& node);

    // One scalar: "null" for none or null, a string as it is or quoted, any other value as its
    // JSON text, tagged where that would read back as another value.
    static std::string Scalar(const json::Value* value, bool holdsText);
    // The JSON text of a number (as received), a boolean or null.
    static std::string Json(const json::Value& value);
    static bool NeedsQuotes(std::string_view text);
    static std::string Quote(std::string_view text);
    // Whether a text of several lines can be written as a literal block and read back the same.
    static bool IsBlock(std::string_view text);
};

}  // namespace duvran::cli

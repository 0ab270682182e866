// What a YAML scalar of a resource document means as a JSON value, and how a number or boolean is
// written back to YAML so that it reads as the same value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

// The typed value of a scalar.
struct ScalarValue {
    enum class Kind { Null, Bool, Integer, Float, Number, Text };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double floating = 0;
    std::string text;  // Number: its JSON text exactly as written; Text: the text

    static ScalarValue Null() { return {}; }
    static ScalarValue Bool(bool b) { return {Kind::Bool, b}; }
    static ScalarValue Integer(std::int64_t i) { return {Kind::Integer, false, i}; }
    static ScalarValue Float(double d) { return {Kind::Float, false, 0, d}; }
    static ScalarValue Text(std::string_view t) { return {Kind::Text, false, 0, 0, std::string(t)}; }

    // The JSON text of a null, boolean or number; none for a text.
    std::optional<std::string> JsonText() const;
    bool operator==(const ScalarValue&) const = default;
};

struct DocumentScalars {
    static constexpr std::string_view kIntTag = "tag:yaml.org,2002:int";
    static constexpr std::string_view kFloatTag = "tag:yaml.org,2002:float";
    static constexpr std::string_view kBoolTag = "tag:yaml.org,2002:bool";

    // plain: written without quotes and not as a block. holdsText: the caller's rule for the member.
    static ScalarValue Read(std::optional<std::string_view> text, bool plain, bool holdsText,
                            std::optional<std::string_view> tag);
    // The YAML text of a JSON number or boolean text, with a tag where plain text would read back
    // as another value.
    static std::string Written(std::string_view jsonText, bool holdsText);
    static bool ResolvesToString(std::string_view text);
    static bool HoldsText(std::optional<std::string_view> kind, std::string_view memberName);
    static ScalarValue Resolve(std::optional<std::string_view> text);
    static std::optional<ScalarValue> Tagged(std::string_view text, std::optional<std::string_view> tag);
    static ScalarValue Number(std::string_view text);
    static bool Canonical(std::string_view text);
    static bool IsFinite(const ScalarValue& value);
};

}  // namespace duvran::contracts

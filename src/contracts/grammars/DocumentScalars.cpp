/*
 * Turns the text of a YAML scalar into a typed value, and writes JSON numbers and booleans as YAML
 * that reads back the same. Read takes quoted text as it is, lets a fitting tag decide next
 * through Tagged, and leaves the rest to Resolve. Written passes its text through Read and adds a
 * tag when the result differs, so a change in how scalars are read also changes what is written.
 */
#include "contracts/grammars/DocumentScalars.h"

#include <cmath>

#include "contracts/grammars/ConfigurationKinds.h"
#include "contracts/grammars/ContractPatterns.h"
#include "platform/text/Numbers.h"

namespace duvran::contracts {

std::optional<std::string> ScalarValue::JsonText() const {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return boolean ? "true" : "false";
        case Kind::Integer:
            return std::to_string(integer);
        case Kind::Float:
            return text::FormatDouble(floating);
        case Kind::Number:
            // The original spelling is returned, so digits that a double couldn't hold are kept.
            return text;
        case Kind::Text:
            break;
    }
    return std::nullopt;
}

ScalarValue DocumentScalars::Number(std::string_view text) {
    ScalarValue v;
    v.kind = ScalarValue::Kind::Number;
    v.text = std::string(text);
    return v;
}

// A coarse filter, not a number grammar: "1-2" passes and is left to the parsers. A leading zero
// is allowed only alone or before a point, so "007" stays text while "0.5" goes on.
bool DocumentScalars::Canonical(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    if (text[0] == '0' && text.size() > 1 && text[1] != '.') return false;
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') return false;
    }
    return true;
}

ScalarValue DocumentScalars::Resolve(std::optional<std::string_view> text) {
    if (!text || text->empty() || *text == "~" || *text == "null" || *text == "Null" || *text == "NULL") {
        return ScalarValue::Null();
    }
    std::string_view t = *text;
    if (t == "true" || t == "True" || t == "TRUE") return ScalarValue::Bool(true);
    if (t == "false" || t == "False" || t == "FALSE") return ScalarValue::Bool(false);
    if (Canonical(t)) {
        if (auto integer = text::ParseInt64(t)) return ScalarValue::Integer(*integer);
        // Only text with a point or an exponent is tried as a double. Digits that ParseInt64 gives
        // no value for therefore stay text instead of being rounded.
        if (t.find_first_of(".eE") != std::string_view::npos) {
            if (auto floating = text::ParseDouble(t)) return ScalarValue::Float(*floating);
        }
    }
    return ScalarValue::Text(t);
}

// None means that the tag settles nothing, for example an int tag on "abc", and Read then resolves
// the text as if it were untagged.
std::optional<ScalarValue> DocumentScalars::Tagged(std::string_view text, std::optional<std::string_view> tag) {
    if (!tag) return std::nullopt;
    if (*tag == kIntTag || *tag == kFloatTag) {
        if (ContractPatterns::IsJsonNumber(text)) return Number(text);
        return std::nullopt;
    }
    if (*tag == kBoolTag) {
        if (text == "true") return ScalarValue::Bool(true);
        if (text == "false") return ScalarValue::Bool(false);
    }
    return std::nullopt;
}

ScalarValue DocumentScalars::Read(std::optional<std::string_view> text, bool plain, bool holdsText,
                                  std::optional<std::string_view> tag) {
    // A quoted empty scalar is an empty text, whereas a plain empty one resolves to null.
    if (!plain) return ScalarValue::Text(text.value_or(""));
    if (text) {
        if (auto tagged = Tagged(*text, tag)) return *tagged;
    }
    ScalarValue v = Resolve(text);
    // Numbers and booleans go back to their written text, so a plain 123 becomes "123", while null
    // stays null. A tag that fits has already returned above and so outranks this rule.
    if (holdsText && v.kind != ScalarValue::Kind::Null && v.kind != ScalarValue::Kind::Text) {
        return ScalarValue::Text(text.value_or(""));
    }
    return v;
}

bool DocumentScalars::IsFinite(const ScalarValue& value) {
    return value.kind != ScalarValue::Kind::Float || std::isfinite(value.floating);
}

std::string DocumentScalars::Written(std::string_view jsonText, bool holdsText) {
    bool boolean = jsonText == "true" || jsonText == "false";
    if (!boolean && !ContractPatterns::IsJsonNumber(jsonText)) return std::string(jsonText);
    ScalarValue back = Read(jsonText, true, holdsText, std::nullopt);
    // Compares spellings, not values: "-0" doesn't come back as "-0" from an integer and is
    // written "!!int -0". Where the member holds text, "true" reads back as Text, which has no
    // JSON text, and so becomes "!!bool true".
    if (IsFinite(back) && back.JsonText() == jsonText) return std::string(jsonText);
    if (boolean) return "!!bool " + std::string(jsonText);
    if (jsonText.find_first_of(".eE") != std::string_view::npos) return "!!float " + std::string(jsonText);
    return "!!int " + std::string(jsonText);
}

bool DocumentScalars::ResolvesToString(std::string_view text) {
    // Resolve can report a very long whole number as text, so JSON numbers are ruled out before
    // asking it.
    if (ContractPatterns::IsJsonNumber(text)) return false;
    return Resolve(text).kind == ScalarValue::Kind::Text;
}

bool DocumentScalars::HoldsText(std::optional<std::string_view> kind, std::string_view memberName) {
    return kind && memberName == "metadata" && ConfigurationKinds::IsKnown(*kind);
}

}  // namespace duvran::contracts

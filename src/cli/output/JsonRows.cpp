/*
 * Parses JSON replies and reads members out of them as texts, numbers, flags and lists. The entry
 * points that take text either fall back to an empty result or throw JsonError, depending on
 * whether the caller can go on without a readable reply. The readers that take a node go through
 * Member, which holds the rule for a missing node and for one that is not an object; AnyCase walks
 * the members itself. Pointers and references handed out point into the caller's value, so that
 * value must outlive them.
 */
#include "cli/output/JsonRows.h"

#include <stdexcept>

#include "cli/output/ByteSizes.h"
#include "cli/output/Records.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// Turns only a parse failure into none; any other exception passes through.
std::optional<json::Value> TryParse(std::string_view text) {
    try {
        return json::Parse(text);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

json::Value EmptyArray() { return json::Value(json::Value::Array{}); }

// The member, or nullptr when the node is none or lacks it.
const json::Value* Member(const json::Value* node, std::string_view name) {
    // No node is an ordinary case and reads as a missing member, which lets lookups be chained
    // without checks between them. A node that is JSON null is not the same: it is a value that is
    // no object, so it throws.
    if (!node) return nullptr;
    if (!node->IsObject()) throw std::logic_error("a JSON row must be an object");
    return node->AsObject().Find(name);
}

std::optional<std::int64_t> WholeNumber(const json::Value& value) {
    if (!value.IsNumber()) return std::nullopt;
    const std::string_view number = value.AsNumberText();
    // A number text with a leading plus is not taken as whole, so ValueText shows it as it stands.
    if (number.starts_with('+')) return std::nullopt;
    return text::ParseInt64(number);
}

std::string ItemText(const json::Value& item) {
    if (item.IsString()) return std::string(item.AsString());
    if (item.IsNull() || item.IsUndefined()) return {};
    // Objects and arrays, and also numbers and booleans, are shown as JSON here: true stays "true"
    // in a list, while ValueText turns it into "yes".
    return Records::Compact(item);
}

}  // namespace

json::Value JsonRows::Read(std::string_view text) {
    auto value = TryParse(text);
    return value && value->IsArray() ? std::move(*value) : EmptyArray();
}

json::Value JsonRows::Rows(std::string_view text) {
    auto value = TryParse(text);
    if (!value || !value->IsObject()) return EmptyArray();
    json::Value* items = value->AsObject().Find("items");
    // The array is moved out of the parsed document, which ends with this call, so the result
    // depends on nothing local.
    return items && items->IsArray() ? std::move(*items) : EmptyArray();
}

std::optional<json::Value> JsonRows::One(std::string_view text) {
    auto value = TryParse(text);
    if (!value || !value->IsObject()) return std::nullopt;
    return value;
}

std::optional<std::string> JsonRows::MemberText(std::string_view text, std::string_view name) {
    const std::optional<json::Value> top = One(text);
    return top ? OptionalText(*top, name) : std::nullopt;
}

json::Value JsonRows::Document(std::string_view text) {
    // A parse failure leaves as the JsonError that json::Parse throws, the same type as the
    // refusal below, so callers handle both in one place.
    json::Value value = json::Parse(text);
    if (!value.IsObject()) throw json::JsonError("A record must be a JSON object.");
    return value;
}

void JsonRows::RequireAnswer(std::string_view text, json::Value::Kind kind) {
    const bool array = kind == json::Value::Kind::Array;
    // An unsupported kind is the caller's mistake, not a bad reply, hence the different exception
    // type.
    if (!array && kind != json::Value::Kind::Object) throw std::invalid_argument("kind");
    // The first character of a JSON value says what it is; white space may stand before it.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // The cheap test of the first character comes before the scan of the whole text. It can't
    // stand alone: "[1" begins like an array but is no JSON.
    if (first == std::string_view::npos || text[first] != (array ? '[' : '{') || !json::IsJson(text))
        throw json::JsonError(array ? "The answer must be a JSON array." : "The answer must be a JSON object.");
}

const json::Value& JsonRows::Spec(const json::Value* node) {
    // The shared empty object lives until the program ends, so a reference to it can be returned
    // when the node has no usable spec.
    static const json::Value empty{json::Value::Object{}};
    const json::Value* spec = Member(node, "spec");
    return spec && spec->IsObject() ? *spec : empty;
}

std::string JsonRows::Text(const json::Value* node, std::string_view name) {
    const json::Value* member = Member(node, name);
    return member ? ValueText(*member) : std::string();
}

std::string JsonRows::ValueText(const json::Value& value) {
    switch (value.GetKind()) {
        case json::Value::Kind::String:
            return std::string(value.AsString());
        case json::Value::Kind::Bool:
            return value.AsBool() ? "yes" : "no";
        case json::Value::Kind::Number:
            // A whole number is printed anew from its value; one that does not parse as a 64-bit
            // integer, such as 1.5, keeps the text it came with.
            if (auto whole = WholeNumber(value)) return std::to_string(*whole);
            return std::string(value.AsNumberText());
        default:
            return {};
    }
}

const json::Value* JsonRows::AnyCase(const json::Value& node, std::string_view name, std::string* spelled) {
    // A value that is not an object gives nullptr here, where Member would throw.
    if (!node.IsObject()) return nullptr;
    const json::Value* found = nullptr;
    for (const auto& [member, value] : node.AsObject()) {
        if (!text::EqualsIgnoreCase(member, name)) continue;
        // The loop goes on after a match so that the last spelling wins: looking for "NAME" in
        // {"Name":1,"name":2} finds 2 and sets the spelling to "name". Without a match, the
        // caller's string is left untouched.
        found = &value;
        if (spelled) spelled->assign(std::string_view(member));
    }
    return found;
}

std::optional<std::string> JsonRows::OptionalText(const json::Value* node, std::string_view name) {
    const json::Value* member = Member(node, name);
    if (!member || !member->IsString()) return std::nullopt;
    return std::string(member->AsString());
}

std::optional<std::int64_t> JsonRows::Number(const json::Value* node, std::string_view name) {
    const json::Value* member = Member(node, name);
    // Booleans, null, objects and arrays are turned away before the lenient read gets to interpret
    // them.
    if (member == nullptr || !(member->IsNumber() || member->IsString())) return std::nullopt;
    // As the member's record reads it: a whole number, also as a string holding one.
    try {
        return contracts::DuvranJson::Read<std::int64_t>(*member, contracts::DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

bool JsonRows::Flag(const json::Value* node, std::string_view name) {
    const json::Value* member = Member(node, name);
    // The string "true" and the number 1 both give false.
    return member && member->IsBool() && member->AsBool();
}

std::vector<std::string> JsonRows::Items(const json::Value* node, std::string_view name) {
    std::vector<std::string> items;
    const json::Value* member = Member(node, name);
    if (!member || !member->IsArray()) return items;
    items.reserve(member->AsArray().size());
    // Empty texts are kept, so an item's index here is its index in the JSON array.
    for (const json::Value& item : member->AsArray()) items.push_back(ItemText(item));
    return items;
}

std::string JsonRows::List(const json::Value* node, std::string_view name) {
    std::string joined;
    const json::Value* member = Member(node, name);
    if (!member || !member->IsArray()) return joined;
    // A flag, and not a test for empty text, decides on the separator, since the first item may
    // itself be empty: ["","a"] gives ", a".
    bool first = true;
    for (const json::Value& item : member->AsArray()) {
        if (!first) joined.append(", ");
        first = false;
        joined.append(ItemText(item));
    }
    return joined;
}

json::Value JsonRows::Strings(std::span<const std::string> texts) {
    json::Value::Array array;
    array.reserve(texts.size());
    for (const std::string& text : texts) array.push_back(json::Value::String(text));
    return json::Value(std::move(array));
}

std::string JsonRows::Bytes(std::optional<std::int64_t> count) {
    // Zero and negative counts leave the cell blank, just as a missing count does.
    return count && *count > 0 ? ByteSizes::Of(static_cast<double>(*count)) : std::string();
}

}  // namespace duvran::cli

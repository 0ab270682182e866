/*
 * Splits the headers of a stored event into CloudEvents attributes and the rest, and renders both
 * as lines. Of flattens the reply's map first; Lines and OtherHeaders then share the test in
 * IsAttribute, so a header appears in exactly one of the two. Decoding is all or nothing: a value
 * that can't be decoded completely is shown as stored, not half decoded.
 */
#include "cli/events/CloudEventLines.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// The position is the rank, so this order is the print order: subject has rank 2. kExtension is
// both the array's size and the rank of a name not found, so it has to grow with the list.
constexpr std::array<std::string_view, CloudEventLines::kExtension> kAttributes{
    "type", "source", "subject", "id", "time", "datacontenttype", "dataschema", "specversion"};

constexpr std::string_view kPrefix = "ce-";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the decoded bytes waiting to be read as UTF-8; false when they aren't valid UTF-8, which
// the binding never writes.
bool Flush(std::string& pending, std::string& text) {
    // Bytes wait here because one character can span several escapes: %C3%A9 is é, but neither
    // byte is valid UTF-8 alone.
    if (pending.empty()) return true;
    if (!text::IsValidUtf8(pending)) return false;
    text += pending;
    pending.clear();
    return true;
}

std::string Line(std::string_view name, std::string_view value) {
    std::string line;
    line.reserve(name.size() + 2 + value.size());
    line.append(name).append(": ").append(value);
    return line;
}

}  // namespace

// The length test comes first because name[2] is read.
bool CloudEventLines::IsAttribute(std::string_view name) {
    return name.size() >= kPrefix.size() && text::EqualsIgnoreCase(name.substr(0, 2), "ce") && name[2] == '-';
}

int CloudEventLines::Rank(std::string_view attribute) {
    const auto found = std::find(kAttributes.begin(), kAttributes.end(), attribute);
    // For a name not found the distance is the array's size, 8, which equals kExtension.
    return static_cast<int>(found - kAttributes.begin());
}

std::string CloudEventLines::Value(std::string_view stored) {
    std::string text;
    std::string pending;
    text.reserve(stored.size());
    for (std::size_t at = 0; at < stored.size();) {
        if (stored[at] != '%') {
            if (!Flush(pending, text)) return std::string(stored);
            text.push_back(stored[at++]);
            continue;
        }
        // An escape needs the percent sign and two digits; 50%2 has two characters left and is
        // returned as stored.
        if (stored.size() - at < 3) return std::string(stored);
        const int high = HexValue(stored[at + 1]);
        const int low = HexValue(stored[at + 2]);
        if (high < 0 || low < 0) return std::string(stored);
        // For %4A the digits are 4 and 10, giving 74, the letter J.
        pending.push_back(static_cast<char>(high * 16 + low));
        at += 3;
    }
    if (!Flush(pending, text)) return std::string(stored);
    return text;
}

CloudEventLines::Headers CloudEventLines::Of(
    const std::optional<json::OrderedMap<std::optional<std::string>>>& stored) {
    Headers headers;
    if (!stored) return headers;
    headers.Reserve(stored->size());
    for (const auto& [name, value] : *stored) headers.Append(name, value.value_or(""));
    return headers;
}

std::vector<std::string> CloudEventLines::Lines(const Headers& headers) {
    struct Attribute {
        int rank;
        std::string name;
        // Views the caller's headers, which outlive this vector; the name is a lower-cased copy
        // and has to be owned.
        std::string_view value;
    };
    std::vector<Attribute> attributes;
    for (const auto& [name, value] : headers) {
        if (!IsAttribute(name)) continue;
        std::string attribute = text::ToLowerInvariant(std::string_view(name).substr(kPrefix.size()));
        const int rank = Rank(attribute);
        attributes.push_back({rank, std::move(attribute), value});
    }
    std::stable_sort(attributes.begin(), attributes.end(), [](const Attribute& a, const Attribute& b) {
        // Extension attributes share rank 8, so the name decides among them.
        if (a.rank != b.rank) return a.rank < b.rank;
        return text::CompareOrdinal(a.name, b.name) < 0;
    });
    std::vector<std::string> lines;
    lines.reserve(attributes.size());
    for (const Attribute& attribute : attributes)
        lines.push_back(Line(attribute.name, Value(attribute.value)));
    return lines;
}

std::vector<std::string> CloudEventLines::OtherHeaders(const Headers& headers) {
    std::vector<const Headers::Entry*> others;
    for (const auto& entry : headers) {
        if (!IsAttribute(entry.first)) others.push_back(&entry);
    }
    std::stable_sort(others.begin(), others.end(), [](const Headers::Entry* a, const Headers::Entry* b) {
        return text::CompareOrdinal(a->first, b->first) < 0;
    });
    std::vector<std::string> lines;
    lines.reserve(others.size());
    for (const Headers::Entry* entry : others) lines.push_back(Line(entry->first, entry->second));
    return lines;
}

}  // namespace duvran::cli

/*
 * Checks durations, sizes and spec versions against the contracts' grammars and words the
 * refusals. The duration and size checks give back the offending text, which the caller passes to
 * Refusal with a subject, while the version check gives the finished message. None means there is
 * nothing to refuse, which covers values that these checks don't apply to.
 */
#include "cli/documents/ValueRefusals.h"

#include <algorithm>

#include "contracts/grammars/DurationGrammar.h"
#include "contracts/grammars/SemVer.h"
#include "contracts/grammars/SizeGrammar.h"
#include "contracts/sources/IntegrationTemplates.h"

namespace duvran::cli {

namespace {

bool Marks(const json::Value& schema, std::string_view pattern) {
    if (!schema.IsObject()) return false;
    const json::Value* written = schema.AsObject().Find("pattern");
    // The whole pattern must match character for character, so a schema's pattern and kPattern
    // have to be changed together or its members go unchecked.
    return written != nullptr && written->IsString() && written->AsString() == pattern;
}

// A scalar's text: a string as it is, a number or a truth value as its JSON; none for null, lists
// and mappings, which the type check speaks for.
std::optional<std::string> ScalarText(const json::Value& value) {
    switch (value.GetKind()) {
        case json::Value::Kind::String:
            return value.AsString();
        case json::Value::Kind::Number:
            // The number's own text goes to the grammar, so an unquoted 512 is judged just as
            // "512" in quotes would be.
            return value.AsNumberText();
        case json::Value::Kind::Bool:
            return std::string(value.AsBool() ? "true" : "false");
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> DurationValues::NotADuration(const json::Value& schema, const json::Value& value) {
    if (!Marks(schema, kPattern)) return std::nullopt;
    return NotADuration(value);
}

std::optional<std::string> DurationValues::NotADuration(const json::Value& value) {
    auto text = ScalarText(value);
    if (!text) return std::nullopt;
    // Only whether the text reads matters here; the parsed value is dropped.
    Ticks duration{};
    if (contracts::DurationGrammar::TryRead(*text, duration)) return std::nullopt;
    return text;
}

// The subject goes in as it is and the text in quotes: "timeout" and "5x" begin "timeout is '5x',
// which isn't a duration."
std::string DurationValues::Refusal(std::string_view subject, std::string_view text) {
    return std::string(subject) + " is '" + std::string(text) +
           "', which isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, "
           "largest first, such as 1d for a day or 1h30m.";
}

std::optional<std::string> SizeValues::NotASize(const json::Value& schema, const json::Value& value) {
    if (!Marks(schema, kPattern)) return std::nullopt;
    return NotASize(value);
}

std::optional<std::string> SizeValues::NotASize(const json::Value& value) {
    auto text = ScalarText(value);
    // Null, a list or a mapping gives none, so none doesn't prove that the value is a size.
    if (!text) return std::nullopt;
    std::int64_t bytes = 0;
    if (contracts::SizeGrammar::TryRead(*text, bytes)) return std::nullopt;
    return text;
}

std::string SizeValues::Refusal(std::string_view subject, std::string_view text) {
    return std::string(subject) + " is '" + std::string(text) +
           "', which isn't a size. Write it as bytes with an optional unit, such as 512MiB or 3GiB.";
}

bool SpecVersions::IsVersion(std::string_view text) {
    auto version = contracts::SemVer::TryParse(text);
    // Build metadata is legal in a semantic version but refused here, so "1.2.0+5" is no version
    // while "1.2.0-beta.1" is.
    return version && !version->Build();
}

std::string SpecVersions::VersionRefusal(std::string_view text) {
    return "'" + std::string(text) + "' isn't a semantic version, such as 1.2.0 or 1.3.0-beta.1.";
}

std::optional<std::string> SpecVersions::Refusal(std::optional<std::string_view> kind,
                                                 std::string_view version) {
    if (!kind) return std::nullopt;
    if (*kind == "deployment") {
        // "latest" is matched in this exact case, and only for a deployment; an integration kind
        // with "latest" falls to the version test below and is refused.
        if (version == "latest" || IsVersion(version)) return std::nullopt;
        return "'" + std::string(version) +
               "' isn't latest or a semantic version, such as 1.2.0 or 1.3.0-beta.1.";
    }
    const auto kinds = contracts::IntegrationTemplates::IntegrationKinds();
    // A kind that isn't in the list passes with whatever version it has, even one that doesn't
    // parse.
    if (std::find(kinds.begin(), kinds.end(), *kind) == kinds.end() || IsVersion(version))
        return std::nullopt;
    return VersionRefusal(version);
}

}  // namespace duvran::cli

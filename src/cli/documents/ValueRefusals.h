// When a value doesn't read as what its member wants, and how the refusal reads: durations and
// sizes for the members the built-in schemas mark with their patterns, and the version of a
// deployment or of an integration-like spec. The grammars themselves are the contracts'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace duvran::cli {

// A member schema's pattern marks it as a duration or a size; the pattern is compared as text and
// never run as a regular expression.
struct DurationValues {
    static constexpr std::string_view kPattern =
        "^(0|([0-9]+y)?([0-9]+w)?([0-9]+d)?([0-9]+h)?([0-9]+m)?([0-9]+s)?([0-9]+ms)?)$";

    // The value's text when the schema (a JSON object) marks a duration and the value, a scalar,
    // doesn't read as one; none otherwise.
    static std::optional<std::string> NotADuration(const json::Value& schema, const json::Value& value);
    // The same for a member already known to be marked.
    static std::optional<std::string> NotADuration(const json::Value& value);
    static std::string Refusal(std::string_view subject, std::string_view text);
};

struct SizeValues {
    static constexpr std::string_view kPattern =
        R"(^[ ]*([0-9]+(\.[0-9]+)?|\.[0-9]+)[ ]*([bB]|[kKmMgGtT]([bB]|[iI][bB])?)?[ ]*$)";

    static std::optional<std::string> NotASize(const json::Value& schema, const json::Value& value);
    static std::optional<std::string> NotASize(const json::Value& value);
    static std::string Refusal(std::string_view subject, std::string_view text);
};

struct SpecVersions {
    // A semantic version 2.0 without build metadata.
    static bool IsVersion(std::string_view text);
    static std::string VersionRefusal(std::string_view text);
    // The refusal of a spec's version for its kind: a deployment takes "latest" or a version, the
    // integration kinds a version; other kinds take anything.
    static std::optional<std::string> Refusal(std::optional<std::string_view> kind, std::string_view version);
};

}  // namespace duvran::cli

// ".properties" text as the Camel launcher reads it (comments, the three separators, backslash and
// \u escapes, continuation lines), the escaping that writes it back, and the source labels the hub
// gives resolved configuration values. Texts are UTF-8; files read as ISO-8859-1 go through
// text::FromLatin1 first. Nothing here opens a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::contracts {

struct PropertyEntry {
    std::string Key;        // unescaped
    std::string Value;      // unescaped; "" when none
    std::int32_t Line = 0;  // where the entry's logical line begins, from 1

    bool operator==(const PropertyEntry&) const = default;
};

struct PropertiesText {
    // The entries in text order, duplicates included.
    static std::vector<PropertyEntry> Read(std::string_view text);
    // The distinct keys in order of first appearance.
    static std::vector<std::string> Keys(std::string_view text);
    // Plain ASCII that reads back to the same key (isKey) or value.
    static std::string Escape(std::string_view text, bool isKey);
    // One line of a written file: key "=" value and a line feed.
    static std::string Line(std::string_view key, std::string_view value);
};

// The source text the hub labels a resolved value with: a level prefix and an environment name,
// "dapr", or the path of one of the integration's properties files.
struct ValueSources {
    static std::optional<std::string_view> LevelOf(std::string_view source);
    static bool IsIntegrationLevel(std::string_view source);
    static bool IsProjectLevel(std::string_view source);
    // None for "default" (a value held for no particular environment) or a source without level.
    static std::optional<std::string_view> EnvironmentOf(std::string_view source);
    static bool IsIntegrationFile(std::string_view source);
};

}  // namespace duvran::contracts

// When a kamelet file is empty to Camel, and the kamelet names that belong to the platform.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct KameletDocuments {
    static constexpr std::array<std::string_view, 5> PlatformNames = {
        "duvran-log", "duvran-event-sink", "duvran-event-source", "entitystore-sink", "entitystore-source"};

    // Every character is Java white space; an empty text is empty too.
    static bool IsEmptyToCamel(std::string_view text);
    // Java's idea of white space: the Unicode separators but the no-break ones, TAB..CR and FS..US.
    static bool IsJavaWhiteSpace(char32_t c);
    static std::string EmptyRefusal(std::string_view path);
    // None unless name is one of PlatformNames (compared exactly).
    static std::optional<std::string> PlatformNameRefusal(std::string_view document, std::string_view name);
};

}  // namespace duvran::contracts

// The configuration names integration sources read: property placeholders ({{name}}), properties
// functions (${properties:name}) and Java property reads; which placeholders no variable or secret
// can serve; the route-template parameters that only look like placeholders; and the kamelets the
// sources use. Sources are searched as Camel reads them (CamelSourceText), so comments never count.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::contracts {

struct PlaceholderFinding {
    std::int32_t Line = 0;  // of the "{{", from 1
    std::string Text;       // as written, "{{" to "}}" inclusive
    bool Refused = false;   // an error; otherwise a warning
    std::string Message;

    bool operator==(const PlaceholderFinding&) const = default;
};

struct PlaceholderGrammar {
    // One source file of an integration; an empty text is passed over.
    struct File {
        std::string_view Path;
        std::string_view Text;
    };

    // The names below are distinct and in ordinal order.
    static std::vector<std::string> PlaceholdersOf(std::span<const File> files);
    static std::vector<std::string> PropertyReferencesOf(std::span<const File> files);
    static std::vector<std::string> KameletReferencesOf(std::span<const File> files);
    // The placeholder names of plain texts (no comment handling).
    static std::vector<std::string> Placeholders(std::span<const std::string_view> texts);

    // The findings of one YAML or XML file, in text order. Declared names are the properties a
    // kamelet declares; defined names those the integration's own properties files define.
    static std::vector<PlaceholderFinding> Classify(std::string_view path, std::string_view text,
                                                    std::span<const std::string> declared,
                                                    std::span<const std::string> defined);

    static std::string NameRefusal(std::string_view name);

    // Whether the inner text of a placeholder reads: with the property name, or with none for a
    // Camel function such as env:HOME. `name` views into `inner`.
    static bool TryRead(std::string_view inner, std::optional<std::string_view>& name);

    static std::set<std::string, std::less<>> TemplateParameters(std::string_view path, std::string_view text,
                                                                 std::string_view camelText);
    static std::optional<std::string> PropertyInjectName(std::string_view arguments);

    // The Camel function prefixes, in their documented order.
    static std::span<const std::string_view> FunctionPrefixes();
};

}  // namespace duvran::contracts

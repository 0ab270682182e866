// The keys the Camel launcher reads from an integration directory's application.properties, and
// the Camel version the directory asks for there or through camelVersion in integration.yaml
// (the launcher key wins), with the version the hub offers for it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/documents/IntegrationSource.h"
#include "contracts/api/CamelLines.h"
#include "contracts/sources/PropertiesText.h"

namespace duvran::cli {

// A Camel version as declared: the text, the file that declares it ("application.properties" or
// "integration.yaml") and its line there, from 1.
struct CamelVersionDeclaration {
    std::string Version;
    std::string File;
    std::int32_t Line = 1;

    friend bool operator==(const CamelVersionDeclaration&, const CamelVersionDeclaration&) = default;
};

struct LauncherKeys {
    static constexpr std::string_view kCamelVersionKey = "camel.jbang.camel-version";
    // The launcher's dependency keys.
    static constexpr std::array<std::string_view, 2> DependencyKeys = {"camel.jbang.dependencies",
                                                                       "camel.jbang.dependencies.main"};

    // The file uploaded as "application.properties", at the top of the directory; none without one.
    static const SourceFile* PropertiesFile(const IntegrationSource& source);
    // Its entries, read as ISO-8859-1; none without the file. A read failure is a refusal (exit 8).
    static std::optional<std::vector<contracts::PropertyEntry>> Entries(const IntegrationSource& source);
    // The Camel version the run and the build take: the last camel.jbang.camel-version of
    // application.properties when its value isn't empty, else camelVersion of integration.yaml.
    static std::optional<CamelVersionDeclaration> DeclaredCamelVersion(const IntegrationSource& source);
    // The part of that the entries of application.properties decide: the last camel-version key
    // when its value isn't empty; none otherwise (an empty last key sets nothing, and overrides
    // nothing).
    static std::optional<CamelVersionDeclaration> PropertiesCamelVersion(
        const std::vector<contracts::PropertyEntry>& entries);
    // The declared version unless it is a line written M.m.x.
    static std::optional<std::string> ExactCamelVersion(const IntegrationSource& source);
    // The refusal of a camel.jbang.camel-version entry whose value is a range; none for any other.
    static std::optional<std::string> RangeRefusal(const contracts::PropertyEntry& entry);
    static std::vector<std::string> VersionsOf(const contracts::CamelLines& lines);
    // What the hub offers for the declaration: the launcher key's version only when offered as it
    // is; camelVersion resolved against the offered versions (a line M.m.x to its highest).
    static std::optional<std::string> Offered(const contracts::CamelLines& lines,
                                              const CamelVersionDeclaration& declared);
    // The first line, from 1, that holds the key; 1 when none does or there is no text.
    static std::int32_t LineOf(const std::optional<std::string>& text, std::string_view key);
    // The same in a text that is there, without copying it.
    static std::int32_t LineIn(std::string_view text, std::string_view key);
    // camelVersion of integration.yaml as text: a string as it is, another value as its JSON; none
    // when it is missing, null or empty.
    static std::optional<std::string> ManifestCamelVersion(const IntegrationSource& source);
};

}  // namespace duvran::cli

// The role a file of an integration directory plays when the Camel launcher runs the directory,
// and its camelCase name as records carry it.
#pragma once

#include <optional>
#include <string_view>

namespace duvran::contracts {

enum class CamelFileRole {
    Other = 0,       // skipped, a resource, or a YAML or XML file without a route
    Route = 1,       // YAML with a route marker, or XML whose root element is a route root
    Java = 2,        // a Java source
    Kamelet = 3,     // <name>.kamelet.yaml
    Properties = 4,  // a .properties file
    Jar = 5,         // a .jar file
    Manifest = 6,    // the directory's own integration.yaml at its top
    Unloadable = 7,  // a top-level source in another letter case (Hello.JAVA), which the launcher fails on
};

// "other", "route", "java", "kamelet", "properties", "jar", "manifest", "unloadable".
std::string_view CamelFileRoleName(CamelFileRole role);
// The exact camelCase name back to its role; anything else gives none.
std::optional<CamelFileRole> ParseCamelFileRole(std::string_view name);

}  // namespace duvran::contracts

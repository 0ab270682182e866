// The texts `init` scaffolds new integrations and resource documents from, and the template and
// kind names. Names and values are inserted as given (the caller has checked them); every text
// ends with one line feed and holds no carriage return. Writes nothing itself.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct IntegrationTemplates {
    // The document kinds that run as an integration.
    static std::span<const std::string_view> IntegrationKinds();
    // The templates `init` accepts, "integration" (the default) first.
    static std::span<const std::string_view> TemplateNames();

    // The property the routes of both integration templates read, and the properties file the
    // caller writes beside them.
    static constexpr std::string_view ApplicationProperties = "message=hello from duvran\n";

    static std::string Route(std::string_view name);
    static std::string HttpEndpointRoute(std::string_view name);
    // "integration.yaml": camelVersion is set when given, else shown commented with the fallback line.
    static std::string Manifest(std::string_view name, std::string_view camelVersion,
                                std::string_view fallbackLine);
    static std::string Document(std::string_view kind, std::string_view name, std::string_view project);
    // The spec lines of a kind, without a final line feed; an unknown kind gets change-tracking's.
    static std::string Spec(std::string_view kind, std::string_view name);
    static std::string ApiFile(std::string_view name, std::string_view project, std::string_view environment);
};

}  // namespace duvran::contracts

// Which texts may name a resource, an environment, a kamelet or an API version, the valid name
// suggested for an invalid one, and the refusal sentences.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct DocumentNames {
    // Lower-case ASCII letters, digits and '-', not empty, and not a ULID.
    static bool IsValid(std::string_view name);
    static std::optional<std::string> Suggest(std::string_view name);
    static std::string Refusal(std::string_view name);
    static std::string EnvironmentRefusal(std::string_view name);
    static std::string KameletNameRefusal(std::string_view name);
    static bool IsApiVersionName(std::string_view name);
    static std::string ApiVersionNameRefusal(std::string_view name);
    // The common wording: quoted is the name already in single quotes.
    static std::string Refused(std::string_view quoted, std::string_view name,
                               const std::optional<std::string>& suggestion);
};

}  // namespace duvran::contracts

// Camel versions written as a line with a trailing ".x" (4.22.x): what the launcher makes of them,
// and which of the versions the hub offers such a line stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::contracts {

struct CamelVersionRange {
    static bool IsRange(std::string_view version);
    // The refusal of a range in the launcher key camel.jbang.camel-version.
    static std::string Refusal(std::string_view version);
    // The offered version to use: the wanted one itself when offered, else for a range such as
    // 4.22.x the greatest offered 4.22.* by precedence, as offered; none otherwise.
    static std::optional<std::string> Resolve(const std::vector<std::string>& offered, std::string_view wanted);
};

}  // namespace duvran::contracts

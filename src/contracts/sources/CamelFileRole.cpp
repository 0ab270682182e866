/*
 * Maps file roles to their names and back through one table that both directions share.
 */
#include "contracts/sources/CamelFileRole.h"

#include <array>

namespace duvran::contracts {

namespace {
// The position is the enumerator's value, so both must keep the same order.
constexpr std::array<std::string_view, 8> kNames = {"other", "route",      "java",     "kamelet",
                                                    "properties", "jar", "manifest", "unloadable"};
}

std::string_view CamelFileRoleName(CamelFileRole role) {
    // A value outside the enumeration gives an empty name instead of reading past the table.
    auto index = static_cast<std::size_t>(role);
    return index < kNames.size() ? kNames[index] : std::string_view{};
}

std::optional<CamelFileRole> ParseCamelFileRole(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<CamelFileRole>(i);
    }
    return std::nullopt;
}

}  // namespace duvran::contracts

/*
 * Looks a name up among the exact keys first, then accepts it if it begins with one of the
 * prefixes.
 */
#include "contracts/sources/PlatformProperties.h"

#include <algorithm>

namespace duvran::contracts {

bool PlatformProperties::Fills(std::string_view name) {
    if (std::find(Keys.begin(), Keys.end(), name) != Keys.end()) return true;
    return std::any_of(Prefixes.begin(), Prefixes.end(),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace duvran::contracts

// Which built integration versions can be deployed, and the latest of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contracts/specs/IntegrationVersionSpec.h"

namespace duvran::contracts {

struct IntegrationVersions {
    // Whether the version built: its bundle digest is present and not empty.
    static bool IsDeployable(const IntegrationVersionSpec& version);
    // The text of the latest deployable version whose text is a semantic version; none when none is.
    static std::optional<std::string> Latest(const std::vector<IntegrationVersionSpec>& versions);
};

}  // namespace duvran::contracts

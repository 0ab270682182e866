// The query pairs that narrow a telemetry read to one integration.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/session/Target.h"

namespace duvran::cli {

struct TelemetryFilter {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // ("project", project), ("integration", name).
    static Pairs Of(const Target& target) {
        return {{"project", target.Project.Value}, {"integration", target.Name}};
    }
};

}  // namespace duvran::cli

// The figures the integration status shows below its table: what each environment it runs in
// handled lately.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/session/Target.h"

namespace duvran::cli {

class Session;

struct StatusFigures {
    // Lines after the status table for the environments it showed, narrowed to `environment` when
    // one was given. Reads telemetry of its own; a failed read prints nothing.
    static void Write(Session& session, const Target& target, std::span<const std::string> environments,
                      const std::optional<std::string>& environment);
};

}  // namespace duvran::cli

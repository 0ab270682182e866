#include "cli/telemetry/StatusFigures.h"

namespace duvran::cli {

// The telemetry figures come with the metric views; until then the status ends with its table.
void StatusFigures::Write(Session& /*session*/, const Target& /*target*/,
                          std::span<const std::string> /*environments*/,
                          const std::optional<std::string>& /*environment*/) {}

}  // namespace duvran::cli

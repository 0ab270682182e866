#include "cli/delivery/ApiRows.h"

namespace duvran::cli {

Rows::Texts ApiRows::Summaries(const ApplySet& /*set*/, std::string_view /*project*/) {
    return {};
}

std::vector<std::string> ApiRows::Reprojected(const ApplySet& /*set*/,
                                              std::span<const contracts::ApplyResult> /*rows*/,
                                              std::string_view /*project*/) {
    return {};
}

void ApiRows::WriteReprojected(Shell& /*shell*/, std::span<const std::string> /*environments*/) {}

void ApiRows::WriteDeployments(Session& /*session*/, std::span<const contracts::ApplyResult> /*rows*/,
                               const std::optional<std::string>& /*environment*/) {}

void GatewayInstances::WriteSiteServed(Session& /*session*/, std::span<const std::string> /*environments*/) {}

}  // namespace duvran::cli

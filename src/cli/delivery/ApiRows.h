// What an apply prints after its rows about APIs and gateways: the API summary beside each row,
// the environments whose gateways changed, where the sites serve them, and the hints about API
// deployments. The deployment hints and the site sentence still print nothing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/documents/ApplySet.h"
#include "cli/session/Rows.h"
#include "contracts/api/ApplyResult.h"

namespace duvran::cli {

class Session;
class Shell;

struct ApiRows {
    // Kind "api-version" with both metadata.api and metadata.name given.
    static bool IsVersion(const YamlDocument& document);
    // By row key (Rows::FlowKey).
    static Rows::Texts Summaries(const ApplySet& set, std::string_view project);
    static std::vector<std::string> Reprojected(const ApplySet& set,
                                                std::span<const contracts::ApplyResult> rows,
                                                std::string_view project);
    static void WriteReprojected(Shell& shell, std::span<const std::string> environments);
    static void WriteDeployments(Session& session, std::span<const contracts::ApplyResult> rows,
                                 const std::optional<std::string>& environment);
};

struct GatewayInstances {
    static void WriteSiteServed(Session& session, std::span<const std::string> environments);
};

}  // namespace duvran::cli

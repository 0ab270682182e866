// What an apply prints after its rows about APIs and gateways: the API summary beside each row,
// the environments whose gateways changed, where the sites serve them, and the hints about API
// deployments.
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
    // For each API version the rows created or changed: the deploy command where a deployment of it
    // serves an older definition, and where nothing deploys it yet (into the apply's environment,
    // else a placeholder). An API whose deployments can't be read gets no hint.
    static void WriteDeployments(Session& session, std::span<const contracts::ApplyResult> rows,
                                 const std::optional<std::string>& environment);
};

}  // namespace duvran::cli

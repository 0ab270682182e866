// The one place that decides which built version "latest" stands for: the highest stable semantic
// version among the versions whose bundle built, the first of equals, as stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/api/Document.h"
#include "contracts/specs/IntegrationVersionSpec.h"

namespace duvran::cli {

class Session;
struct Target;

struct LatestVersion {
    // Either the version or the refusal to print.
    struct Resolved {
        std::optional<std::string> Version;
        std::optional<CliError> Refusal;
    };

    static std::optional<std::string> Of(
        const std::vector<contracts::Document<contracts::IntegrationVersionSpec>>& versions);
    // The spec of that version; none also when the versions can't be read, which `failure` (when
    // given) then holds.
    static std::optional<contracts::IntegrationVersionSpec> Spec(Session& session, std::string_view project,
                                                                 std::string_view name,
                                                                 std::optional<CliError>* failure = nullptr);
    // A failed read is handed back as the refusal, unchanged.
    static Resolved Resolve(Session& session, const Target& target);
};

}  // namespace duvran::cli

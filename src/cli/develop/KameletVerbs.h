// The verbs behind get kamelets, describe kamelet and delete kamelet: the project's usage list,
// one project kamelet's YAML (with a clear refusal for a kamelet that comes with the platform),
// and a delete whose refusal explains the permission it needs.
#pragma once

#include <optional>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/session/Target.h"

namespace duvran::cli {

class Session;

struct KameletVerbs {
    static int List(Session& session);
    static int Describe(Session& session, std::optional<std::string_view> kamelet);
    static int Delete(Session& session, std::optional<std::string_view> kamelet, bool yes);

    // "[project/]name": a resource name for the project, the kamelet pattern for the name; the
    // project resolved as usual when the text has none.
    static bool TryKamelet(const Session& session, std::optional<std::string_view> text, Target& target,
                           std::optional<CliError>& refusal);
    // Whether the usage list of the target's project lists its name as a platform kamelet; false
    // when the list can't be read.
    static bool IsThePlatforms(Session& session, const Target& target);
    // The reply's error, with the permission a project kamelet needs added to a 403 "forbidden".
    static CliError Refusal(const Target& target, const ApiResponse& reply);
};

}  // namespace duvran::cli

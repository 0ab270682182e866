/*
 * Splits the text at its first '@', has the session read the front as a target and joins both
 * halves into one name, or gives a refusal instead.
 */
#include "cli/fleet/ApiVersionName.h"

#include "cli/session/Session.h"

namespace duvran::cli {

bool ApiVersionName::TryRead(const Session& call, std::string_view written, ApiVersionName& name,
                             std::optional<CliError>& refusal) {
    name = {};
    const std::size_t at = written.find('@');
    // "@1.0", "orders@" and "orders" all stop here; "orders@1@2" passes with version "1@2".
    if (at == std::string_view::npos || at == 0 || at + 1 == written.size()) {
        refusal = CliError(ExitCodes::kUsage,
                           "'" + std::string(written) + "' has no version: write it as project/api@version.");
        return false;
    }
    Target target;
    if (!call.TryTarget(written.substr(0, at), target, refusal)) return false;
    name = {std::move(target.Project.Value), std::move(target.Name), std::string(written.substr(at + 1)),
            std::move(target.Project.Source)};
    refusal.reset();
    return true;
}

}  // namespace duvran::cli

// What a changed value reaches: each deployment as the change report sees it, and the whole reach
// of one change (the deployments, the environments that couldn't be read, the production ones, and
// the API versions and subscriptions that use the value). Plain values; the scans fill them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/specs/DesiredState.h"

namespace duvran::cli {

struct ReachedDeployment {
    std::string Environment;
    std::string Project;
    // The deployment's name, which is its integration's.
    std::string Name;
    contracts::DesiredState State = contracts::DesiredState::unknown;
    std::int64_t RestartNonce = 0;
    // A version, or "latest".
    std::string Version;
    // The deployment's variable overrides by name; only the names are asked about.
    std::map<std::string, std::string, std::less<>> Overrides;

    // "<environment>/<project>/<name>".
    std::string Id() const;
    // "unknown", "started" or "stopped".
    std::string StateWord() const;
    // The deployment's hub route.
    std::string Route() const;
    // "deployment <Id> restarted".
    std::string Restarted() const;
    // "Deployment <Id> was not restarted." and the command that restarts it.
    std::string NotRestarted() const;
    // "Deployment dev/shop/orders may have been restarted.": its restart's answer never came whole.
    std::string MayHaveRestarted() const;
    Fix RestartFix() const;

    friend bool operator==(const ReachedDeployment&, const ReachedDeployment&) = default;
};

struct Reach {
    std::string Project;
    // Environments in the order examined; within one, in the hub's order.
    std::vector<ReachedDeployment> Deployments;
    // Environments whose deployments couldn't be read, in the order examined.
    std::vector<std::string> Unreadable;
    // Per environment, in the order examined, how many deployments the hub listed without a name:
    // each is left out (nothing says which it is), the rest of the environment is reached as listed.
    std::vector<std::pair<std::string, std::int64_t>> Nameless;
    std::set<std::string, std::less<>> Production;
    // "<project>/<api>@<version>".
    std::vector<std::string> ApiVersions;
    // (environment, "<project>/<subscription>").
    std::vector<std::pair<std::string, std::string>> Subscriptions;
    // The list of environments itself couldn't be read, so nothing in any of them is listed.
    bool EnvironmentsUnread = false;
    // Deployments whose version couldn't be read, so whether they read the value isn't known.
    std::vector<ReachedDeployment> VersionUnread;
    // Why the first list that couldn't be read (of the environments, or of one's deployments), or
    // the first version, couldn't be: a restart of what it lists can't be told apart from one of
    // nothing.
    std::optional<CliError> Unread;

    // The environments of the reached deployments that are production, once each, in ordinal order.
    std::vector<std::string> ProductionReached() const;

    friend bool operator==(const Reach&, const Reach&) = default;
};

}  // namespace duvran::cli

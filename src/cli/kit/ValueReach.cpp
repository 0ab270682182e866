/*
 * Builds the texts that describe a reached deployment (its id, state, hub route, restart messages
 * and restart command) and boils a reach down to the production environments it touches. The
 * messages share one id, so they name a deployment alike. Everything is computed from the fields
 * on each call, and nothing is stored or sent.
 */
#include "cli/kit/ValueReach.h"

#include "cli/client/Routes.h"
#include "cli/output/ShellWords.h"

namespace duvran::cli {

std::string ReachedDeployment::Id() const {
    return Environment + "/" + Project + "/" + Name;
}

std::string ReachedDeployment::StateWord() const {
    switch (State) {
        case contracts::DesiredState::started:
            return "started";
        case contracts::DesiredState::stopped:
            return "stopped";
        case contracts::DesiredState::unknown:
            break;
    }
    return "unknown";
}

std::string ReachedDeployment::Route() const {
    return Routes::Deployment(Environment, Project, Name);
}

std::string ReachedDeployment::Restarted() const {
    return "deployment " + Id() + " restarted";
}

std::string ReachedDeployment::NotRestarted() const {
    return "Deployment " + Id() + " was not restarted.";
}

std::string ReachedDeployment::MayHaveRestarted() const {
    return "Deployment " + Id() + " may have been restarted.";
}

Fix ReachedDeployment::RestartFix() const {
    // The environment travels as --env, not inside the name: dev/shop/orders gives duvran restart
    // shop/orders --env dev.
    return {"To restart it, run:", ShellWords::Line({"duvran", "restart", Project + "/" + Name, "--env", Environment})};
}

std::vector<std::string> Reach::ProductionReached() const {
    std::set<std::string, std::less<>> reached;
    for (const ReachedDeployment& deployment : Deployments) {
        if (Production.contains(deployment.Environment)) reached.insert(deployment.Environment);
    }
    return {reached.begin(), reached.end()};
}

}  // namespace duvran::cli

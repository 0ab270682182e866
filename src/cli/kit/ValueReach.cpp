#include "cli/kit/ValueReach.h"

#include "cli/client/Routes.h"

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

std::vector<std::string> Reach::ProductionReached() const {
    std::set<std::string, std::less<>> reached;
    for (const ReachedDeployment& deployment : Deployments) {
        if (Production.contains(deployment.Environment)) reached.insert(deployment.Environment);
    }
    return {reached.begin(), reached.end()};
}

}  // namespace duvran::cli

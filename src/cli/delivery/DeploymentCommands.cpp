#include "cli/delivery/DeploymentCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void DeploymentCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                               Shell& /*shell*/) {
    root.Add(Verb::Named("deploy", "Deploy a version of one or more integrations to an environment."));
    root.Add(Verb::Named("promote", "Promote a deployment's version from one environment to another."));
    root.Add(Verb::Named("rollback", "Roll a deployment back to its previous version."));
    root.Add(Verb::Named("stop", "Stop a deployment without removing it."));
    root.Add(Verb::Named("start", "Start a stopped deployment."));
    root.Add(Verb::Named("restart", "Restart a deployment with freshly resolved configuration."));
    root.Add(Verb::Named("undeploy", "Remove deployments from an environment.", {"remove"}));
}

}  // namespace duvran::cli

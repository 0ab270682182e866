#include "cli/delivery/DeploymentCommands.h"

#include "cli/delivery/DeploymentVerbs.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"

namespace duvran::cli {

namespace {

std::shared_ptr<cmdline::Command> Deploy(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("deploy", "Deploy a version of one or more integrations to an environment.");
    auto integrations = Verb::Many("integrations", "The integrations, each as project/name.");
    command->Add(integrations);
    command->Add(options.Common.File);
    command->Add(options.DeliveryFlags.RunVersion);
    command->Add(options.DeliveryFlags.Stopped);
    command->Add(options.DeliveryFlags.Set);
    command->Add(options.DeliveryFlags.Unset);
    command->Add(options.DeliveryFlags.Force);
    command->Add(options.DeliveryFlags.NoWait);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integrations](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Deploy(options, session, parse, parse.GetValue(*integrations));
        });
}

}  // namespace

void DeploymentCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& /*groups*/,
                               Shell& shell) {
    root.Add(Deploy(options, shell));
    root.Add(Verb::Named("promote", "Promote a deployment's version from one environment to another."));
    root.Add(Verb::Named("rollback", "Roll a deployment back to its previous version."));
    root.Add(Verb::Named("stop", "Stop a deployment without removing it."));
    root.Add(Verb::Named("start", "Start a stopped deployment."));
    root.Add(Verb::Named("restart", "Restart a deployment with freshly resolved configuration."));
    root.Add(Verb::Named("undeploy", "Remove deployments from an environment.", {"remove"}));
}

}  // namespace duvran::cli

/*
 * Puts the API deployment listing under the shared get verb, then adds the api and subscription
 * commands with their help texts to the root.
 */
#include "cli/commands/ApiCommands.h"

#include "cli/commands/ApiDeploymentListing.h"
#include "cli/options/Verb.h"

namespace duvran::cli {

void ApiCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    groups.Get->Add(ApiDeploymentListing::List(options, shell));
    root.Add(Verb::Named("api", "Deploy, promote and roll back API versions."));
    root.Add(Verb::Named("subscription", "Manage API subscriptions."));
}

}  // namespace duvran::cli

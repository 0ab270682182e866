/*
 * Registers the authoring and inspection commands on the root by name and description, and adds
 * the listing of integrations to the get group. That listing reuses option objects from
 * TreeOptions, so it shares them with other commands.
 */
#include "cli/delivery/DeliveryCommands.h"

#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"

namespace duvran::cli {

void DeliveryCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                             cmdline::Command& /*version*/, Shell& /*shell*/) {
    // RootHelp looks up each of the names added to the root here and throws if one is missing or
    // present twice, so a rename has to be made in its lists as well. The order of these calls
    // does not affect the root help.
    root.Add(Verb::Named("init", "Scaffold an integration directory or a generated document."));
    root.Add(Verb::Named("validate", "Run the checks an apply runs, without sending anything."));
    root.Add(Verb::Named("apply", "Publish documents and integration directories."));
    root.Add(Verb::Named("diff",
                         "Show what an apply would do. Exits 2 when anything would change and 7 when "
                         "anything would be refused."));
    root.Add(Verb::Named("run", "Publish a directory, deploy it and follow its logs."));
    root.Add(Verb::Named("dev", "Run an integration on this machine."));
    root.Add(Verb::Named("kamelets", "Pull a project's kamelets to this machine."));
    root.Add(Verb::Named("status", "Show where an integration runs and in what state."));
    root.Add(Verb::Named("logs", "Print the logs of an integration in one environment."));
    root.Add(Verb::Named("invoke", "Send a message into a running route."));
    root.Add(Verb::Named("export", "Export the documents as YAML for duvran apply."));
    root.Add(Verb::Named("versions", "List an integration's published versions, newest first."));
    auto integrations = Verb::Named("integrations", "List the integrations of a project.");
    integrations->Add(options.DeliveryFlags.Kind);
    integrations->Add(options.Common.Labels);
    // The options go on first, since the move leaves the local pointer empty. The get group must
    // already exist, as it is dereferenced unchecked.
    groups.Get->Add(std::move(integrations));
}

}  // namespace duvran::cli

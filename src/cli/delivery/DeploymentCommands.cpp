/*
 * Builds the commands that change what is deployed and adds them to the root. Each builder creates
 * a command, adds its argument and the shared options it accepts, and passes it to
 * CommandActions::OnServer with a handler. When the handler runs, it reads its argument from the
 * parse result and calls the matching function of DeploymentVerbs, which also gets the options and
 * the parse result to read the flags itself. The work on deployments is therefore all behind
 * DeploymentVerbs; this code fixes only the shape of the command line.
 */
#include "cli/delivery/DeploymentCommands.h"

#include "cli/delivery/DeploymentVerbs.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"

namespace duvran::cli {

namespace {

// Takes several integrations at once, unlike the other builders here except Undeploy.
std::shared_ptr<cmdline::Command> Deploy(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("deploy", "Deploy a version of one or more integrations to an environment.");
    // Kept in a local because the same object serves twice: it is added to the command, and the
    // handler later passes it to GetValue to fetch the parsed values.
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
    // The handler runs long after this function has returned. It holds the options by reference,
    // so the TreeOptions must outlive the command, and the argument by shared pointer, which keeps
    // that object alive by itself. The other builders follow the same pattern.
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integrations](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Deploy(options, session, parse, parse.GetValue(*integrations));
        });
}

// Makes a new argument on every call, so each command has its own object, and a handler must
// capture the one that was added to its command. Exactly one value is required.
std::shared_ptr<Verb::TextArgument> Integration() {
    return std::make_shared<Verb::TextArgument>("integration", "Integration as project/name.",
                                                cmdline::kExactlyOne);
}

// stop and start: the word and the desired state it writes.
std::shared_ptr<cmdline::Command> State(TreeOptions& options, Shell& shell, std::string_view word,
                                        std::string_view description, std::string_view state) {
    auto command = Verb::Named(std::string(word), std::string(description));
    auto integration = Integration();
    command->Add(integration);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The word and the state arrive as views, so the handler keeps its own string copies; a
    // captured view could outlive the text it points to. For stop it holds "stop" and "stopped",
    // and passes both on.
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration, word = std::string(word), state = std::string(state)](
            Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::State(options, session, parse, parse.GetValue(*integration), word, state);
        });
}

// Offers no dry run, unlike deploy, promote and rollback; only the confirmation and reason options
// are added.
std::shared_ptr<cmdline::Command> Restart(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("restart", "Restart a deployment with freshly resolved configuration.");
    auto integration = Integration();
    command->Add(integration);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Restart(options, session, parse, parse.GetValue(*integration));
        });
}

// The two environments come from the From and To options, not from arguments. The handler does not
// read them; DeploymentVerbs::Promote gets the options and the parse result for that.
std::shared_ptr<cmdline::Command> Promote(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("promote", "Promote a deployment's version from one environment to another.");
    auto integration = Integration();
    command->Add(integration);
    command->Add(options.DeliveryFlags.From);
    command->Add(options.DeliveryFlags.To);
    // The same option object that deploy uses, so a change to its wording or default shows in both
    // commands.
    command->Add(options.DeliveryFlags.Stopped);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Promote(options, session, parse, parse.GetValue(*integration));
        });
}

// Has no option for choosing a version: the command line names only the integration.
std::shared_ptr<cmdline::Command> Rollback(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("rollback", "Roll a deployment back to its previous version.");
    auto integration = Integration();
    command->Add(integration);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Rollback(options, session, parse, parse.GetValue(*integration));
        });
}

// Accepts a list of integrations, a file and the All option side by side. Nothing here settles how
// they combine; all of them reach DeploymentVerbs::Undeploy through the parse result.
std::shared_ptr<cmdline::Command> Undeploy(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("undeploy", "Remove deployments from an environment.", {"remove"});
    auto integrations = Verb::Many("integrations", "The integrations, each as project/name.");
    command->Add(integrations);
    command->Add(options.Common.File);
    command->Add(options.DeliveryFlags.All);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integrations](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Undeploy(options, session, parse, parse.GetValue(*integrations));
        });
}

}  // namespace

// RootHelp lists these seven names under its deploy heading and throws if one is missing or added
// twice, so a name changed here must change there too. The help follows the order of that list,
// not of these calls.
void DeploymentCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& /*groups*/,
                               Shell& shell) {
    root.Add(Deploy(options, shell));
    root.Add(Promote(options, shell));
    root.Add(Rollback(options, shell));
    // Stop and start share one builder and differ only in the word, the description and the
    // desired state. Another such command would need just one more call, plus its name in
    // RootHelp's list to be shown.
    root.Add(State(options, shell, "stop", "Stop a deployment without removing it.", "stopped"));
    root.Add(State(options, shell, "start", "Start a stopped deployment.", "started"));
    root.Add(Restart(options, shell));
    root.Add(Undeploy(options, shell));
}

}  // namespace duvran::cli

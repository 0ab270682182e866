/*
 * Builds the command tree for scaffolding, publishing, running and inspecting integrations and
 * kamelets. Small builder functions create a command, register its arguments and flags, and bind
 * an action that reads the parse result and calls a verb class such as LoopVerbs. Init and
 * Validate are bound through Here and work with the shell; the other actions defined here go
 * through CommandActions::OnServer and receive a session. DeliveryCommands::AddTo then hangs the
 * results under the root, the generic groups and the version command. Flags come from one shared
 * TreeOptions, while positional arguments are made inside the builders.
 */
#include "cli/develop/DeliveryCommands.h"

#include "cli/develop/DocumentCommands.h"
#include "cli/develop/IntegrationVerbs.h"
#include "cli/develop/KameletPull.h"
#include "cli/develop/KameletVerbs.h"
#include "cli/develop/LoopVerbs.h"
#include "cli/develop/ScaffoldVerbs.h"
#include "cli/develop/VersionComparison.h"
#include "cli/kit/IntegrationDelete.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/LogFlags.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"

namespace duvran::cli {

namespace {

// A local word: no session, the run's settings and the shell.
template <class Body>
std::shared_ptr<cmdline::Command> Here(std::shared_ptr<cmdline::Command> command, Body body) {
    // DoesHere takes an action object, so the body is wrapped in a FunctionAction. The wrapper
    // drops the InvocationSettings argument, so a body that needs the options or the shell has to
    // capture them, as Init and Validate do.
    return CommandActions::DoesHere(
        std::move(command),
        std::make_shared<cmdline::FunctionAction>(
            [body = std::move(body)](const cmdline::ParseResult& parse, const cmdline::InvocationSettings&) {
                return body(parse);
            }));
}

std::shared_ptr<cmdline::Command> Init(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("init", "Scaffold an integration directory or a generated document.");
    // This pointer is used twice: to register the argument and, in the lambda, to look its value
    // up. Both must be the same object, because CommonOptions::Read is given the symbol itself and
    // not its text.
    auto name = Verb::Required("name", "The integration name.", Verb::Place::Name);
    command->Add(name);
    command->Add(options.DeliveryFlags.InitKind);
    command->Add(options.DeliveryFlags.CamelVersion);
    command->Add(options.DeliveryFlags.NoManifest);
    return Here(std::move(command), [&options, &shell, name](const cmdline::ParseResult& parse) {
        // Read gives an optional; an absent name reaches ScaffoldVerbs::Init as an empty string.
        // The flags registered above aren't read here, so the callee gets both options and parse
        // to look them up.
        return ScaffoldVerbs::Init(options, shell, parse, CommonOptions::Read(parse, *name).value_or(""));
    });
}

// Takes its input through the same Common.File option as Apply and Diff. The action is bound
// through Here, so ScaffoldVerbs::Validate gets the shell and no session.
std::shared_ptr<cmdline::Command> Validate(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("validate", "Run the checks an apply runs, without sending anything.");
    command->Add(options.Common.File);
    command->Add(options.DeliveryFlags.RefreshSchemas);
    return Here(std::move(command), [&options, &shell](const cmdline::ParseResult& parse) {
        return ScaffoldVerbs::Validate(options, shell, parse);
    });
}

// The lambda reads no flag itself. LoopVerbs::Apply gets the whole parse result and the option
// objects, so a flag it is to read must also be registered in this list.
std::shared_ptr<cmdline::Command> Apply(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("apply", "Publish documents and integration directories.");
    command->Add(options.Common.File);
    command->Add(options.DeliveryFlags.Bump);
    command->Add(options.DeliveryFlags.PublishVersion);
    command->Add(options.DeliveryFlags.Prune);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    command->Add(options.Common.Origin);
    command->Add(options.Common.NoOrigin);
    // The command is moved away here, so its arguments and flags have to be added before this
    // call. What OnServer returns is the command to hang in the tree.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [&options](Session& session, const cmdline::ParseResult& parse) {
                                        return LoopVerbs::Apply(options, session, parse);
                                    });
}

// The exit codes promised in the help text come from LoopVerbs::Diff, whose result is returned
// unchanged. A change to them there has to be matched in this text.
std::shared_ptr<cmdline::Command> Diff(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("diff",
                               "Show what an apply would do. Exits 2 when anything would change and 7 when "
                               "anything would be refused.");
    command->Add(options.Common.File);
    // A different option object from the Prune that Apply registers, so code used by both verbs
    // has to read the one belonging to the command that was parsed.
    command->Add(options.DeliveryFlags.DiffPrune);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [&options](Session& session, const cmdline::ParseResult& parse) {
                                        return LoopVerbs::Diff(options, session, parse);
                                    });
}

// The group gets no action in this function; the nested pull does. It hangs under the root, apart
// from the command of the same word that GetKamelets builds for the get group.
std::shared_ptr<cmdline::Command> Kamelets(TreeOptions& options, Shell& shell) {
    auto group = Verb::Named("kamelets", "Pull a project's kamelets to this machine.");
    auto pull =
        Verb::Named("pull",
                    "Write the project's and the platform's kamelets to a directory, for running with "
                    "plain Camel.");
    auto directory = Verb::Optional(
        "directory", "The directory to write them to, outside any integration directory.", Verb::Place::Path);
    pull->Add(directory);
    group->Add(CommandActions::OnServer(std::move(pull), options, shell,
                                        [directory](Session& session, const cmdline::ParseResult& parse) {
                                            // Kept as an optional, so that Pull can tell a
                                            // directory that was left out from one that was typed.
                                            const auto typed = CommonOptions::Read(parse, *directory);
                                            return KameletPull::Pull(session, typed);
                                        }));
    return group;
}

// Fixes the place to Name for the arguments below. A path, such as the directory of pull, has to
// go to Verb directly.
std::shared_ptr<Verb::TextArgument> Required(cmdline::SymbolText name, cmdline::SymbolText description) {
    return Verb::Required(std::move(name), std::move(description), Verb::Place::Name);
}

// Gives a new argument object on each call. A builder therefore calls it once, adds the result and
// captures that same pointer; a second call inside the action would give an object that was never
// registered.
std::shared_ptr<Verb::TextArgument> IntegrationArgument() {
    return Required("integration", "Integration as project/name.");
}

// Takes three values, for example shop/orders, then 3, then 4, and hands them to Compare in the
// order they are added. Swapping from and to would turn the diff round, with added lines shown as
// removed.
std::shared_ptr<cmdline::Command> VersionCompare(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "compare", "Show the file differences between two versions of an integration, as a unified diff.");
    auto integration = IntegrationArgument();
    auto from = Required("from", "The version compared from.");
    auto to = Required("to", "The version compared to.");
    command->Add(integration);
    command->Add(from);
    command->Add(to);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [integration, from, to](Session& session, const cmdline::ParseResult& parse) {
            // The integration goes on as an optional, so the callee decides what an absent one
            // means. The two versions are flattened to text, and an absent one becomes an empty
            // string.
            return VersionComparison::Compare(session, CommonOptions::Read(parse, *integration),
                                              CommonOptions::Read(parse, *from).value_or(""),
                                              CommonOptions::Read(parse, *to).value_or(""));
        });
}

// The command's word is only the noun, because the verb comes from the group AddTo puts it in.
// DescribeIntegration uses the same word under another group, so the two don't collide.
std::shared_ptr<cmdline::Command> DeleteIntegration(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "integration",
        "Delete an integration that isn't deployed, with its versions and its own variables and secrets.");
    auto integration = IntegrationArgument();
    command->Add(integration);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            // Yes is read here and passed as a plain value, so IntegrationDelete::Delete doesn't
            // need the options object.
            return IntegrationDelete::Delete(session, CommonOptions::Read(parse, *integration),
                                             CommonOptions::Read(parse, *options.Common.Yes));
        });
}

std::shared_ptr<Verb::TextArgument> KameletArgument() {
    return Required("kamelet", "The kamelet, as project/name.");
}

// There is no argument or flag to register, so the action captures nothing and ignores the parse
// result. KameletVerbs::List works from the session it is given.
std::shared_ptr<cmdline::Command> GetKamelets(TreeOptions& options, Shell& shell) {
    return CommandActions::OnServer(
        Verb::Named("kamelets", "List the kamelets a project may use."), options, shell,
        [](Session& session, const cmdline::ParseResult&) { return KameletVerbs::List(session); });
}

std::shared_ptr<cmdline::Command> DescribeKamelet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("kamelet", "Print one kamelet.");
    auto kamelet = KameletArgument();
    command->Add(kamelet);
    return CommandActions::OnServer(
        std::move(command), options, shell, [kamelet](Session& session, const cmdline::ParseResult& parse) {
            // The text isn't split into project and name here; the callee gets it as typed, or
            // nothing when it is absent.
            return KameletVerbs::Describe(session, CommonOptions::Read(parse, *kamelet));
        });
}

// The condition in the help text, that no version references the kamelet, isn't checked in this
// function. It only passes the name and the value of Yes to KameletVerbs::Delete.
std::shared_ptr<cmdline::Command> DeleteKamelet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("kamelet", "Delete a kamelet no version references.");
    auto kamelet = KameletArgument();
    command->Add(kamelet);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [&options, kamelet](Session& session, const cmdline::ParseResult& parse) {
                                        return KameletVerbs::Delete(
                                            session, CommonOptions::Read(parse, *kamelet),
                                            CommonOptions::Read(parse, *options.Common.Yes));
                                    });
}

std::shared_ptr<cmdline::Command> Status(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("status", "Show where an integration runs and in what state.");
    auto integration = IntegrationArgument();
    command->Add(integration);
    // Registering the flag is what makes it part of this command's syntax. Its value isn't among
    // the arguments of the Status call below.
    command->Add(options.DeliveryFlags.Watch);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [integration](Session& session, const cmdline::ParseResult& parse) {
                                        return IntegrationVerbs::Status(
                                            session, CommonOptions::Read(parse, *integration));
                                    });
}

// "versions" and "get versions": two commands, one verb.
std::shared_ptr<cmdline::Command> Versions(TreeOptions& options, Shell& shell, cmdline::SymbolText name) {
    // Each call builds a new command with its own integration argument, so the two places it hangs
    // in share the option objects but not the argument.
    auto command = Verb::Named(name, "List an integration's published versions, newest first.");
    auto integration = IntegrationArgument();
    command->Add(integration);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [integration](Session& session, const cmdline::ParseResult& parse) {
                                        return IntegrationVerbs::Versions(
                                            session, CommonOptions::Read(parse, *integration));
                                    });
}

// "version create" and "create version": two commands, one verb.
std::shared_ptr<cmdline::Command> CreateVersion(TreeOptions& options, Shell& shell,
                                                cmdline::SymbolText name) {
    // The word depends on the parent: "create" under the version command, "version" under the
    // create group. The rest is common, so a flag added here appears on both forms.
    auto command =
        Verb::Named(name, "Build a new version of an integration on the same or another Camel line.");
    auto integration = IntegrationArgument();
    command->Add(integration);
    // The same option object that Init registers, as PublishVersion is the one Apply registers.
    // Changing either definition in TreeOptions changes those commands too.
    command->Add(options.DeliveryFlags.CamelVersion);
    command->Add(options.DeliveryFlags.PublishVersion);
    command->Add(options.DeliveryFlags.Note);
    command->Add(options.Common.Reason);
    command->Add(options.Common.Origin);
    command->Add(options.Common.NoOrigin);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [integration](Session& session, const cmdline::ParseResult& parse) {
                                        return IntegrationVerbs::CreateVersion(
                                            session, CommonOptions::Read(parse, *integration));
                                    });
}

// With no integration argument there is nothing for the lambda to capture. The project to list
// isn't chosen here, as List receives only the session.
std::shared_ptr<cmdline::Command> GetIntegrations(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("integrations", "List the integrations of a project.");
    command->Add(options.DeliveryFlags.Kind);
    command->Add(options.Common.Labels);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [](Session& session, const cmdline::ParseResult&) { return IntegrationVerbs::List(session); });
}

std::shared_ptr<cmdline::Command> DescribeIntegration(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("integration", "Read one integration with its versions and deployments.");
    auto integration = IntegrationArgument();
    command->Add(integration);
    command->Add(options.DeliveryFlags.Readme);
    command->Add(options.DeliveryFlags.SourceFile);
    command->Add(options.DeliveryFlags.FileVersion);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [integration](Session& session, const cmdline::ParseResult& parse) {
                                        return IntegrationVerbs::Describe(
                                            session, CommonOptions::Read(parse, *integration));
                                    });
}

std::shared_ptr<cmdline::Command> GetCamelLines(TreeOptions& options, Shell& shell) {
    return CommandActions::OnServer(
        Verb::Named("camel-lines", "List the Camel lines an integration may be built on."), options, shell,
        [](Session& session, const cmdline::ParseResult&) { return IntegrationVerbs::CamelLines(session); });
}

std::shared_ptr<cmdline::Command> DescribeVersion(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("version", "Read one published version with its digests and dependencies.");
    auto integration = IntegrationArgument();
    // A separate symbol from the command, although both carry the word "version". The lambda
    // captures this argument to read its value.
    auto version = Required("version", "The version.");
    command->Add(integration);
    command->Add(version);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [integration, version](Session& session, const cmdline::ParseResult& parse) {
            return IntegrationVerbs::DescribeVersion(session, CommonOptions::Read(parse, *integration),
                                                     CommonOptions::Read(parse, *version).value_or(""));
        });
}

// One command with two paths, so it registers the flags for both. It is bound through OnServer
// whichever path is taken, which means a local run gets a session as well.
std::shared_ptr<cmdline::Command> Run(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("run", "Publish a directory, deploy it and follow its logs.");
    command->Add(options.RunArguments.Directory);
    command->Add(options.DeliveryFlags.Bump);
    command->Add(options.DeliveryFlags.NoLogs);
    command->Add(options.DeliveryFlags.Local);
    command->Add(options.DeliveryFlags.Reload);
    command->Add(options.DeliveryFlags.WithSecrets);
    command->Add(options.Common.Reason);
    command->Add(options.Common.Origin);
    command->Add(options.Common.NoOrigin);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [&options](Session& session, const cmdline::ParseResult& parse) {
                                        // With Local set, control goes to the function that "dev
                                        // run" also calls, so DevRun receives parse results from
                                        // two commands. Bump, NoLogs, Local, Reason, Origin and
                                        // NoOrigin are registered on this one but not on "dev
                                        // run", so DevRun can't count on them being there.
                                        if (parse.GetValue(*options.DeliveryFlags.Local)) {
                                            return LoopVerbs::DevRun(options, session, parse);
                                        }
                                        return LoopVerbs::Run(options, session, parse);
                                    });
}

std::shared_ptr<cmdline::Command> Logs(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("logs", "Print the logs of an integration in one environment.");
    auto integration = IntegrationArgument();
    command->Add(integration);
    // This reference only shortens the registration. The action goes through options instead, so
    // nothing refers to the local name once the builder has returned.
    const LogFlags& log = options.LogFlags;
    log.AddTo(*command);
    command->Add(log.From);
    command->Add(log.To);
    command->Add(options.DeliveryFlags.LogAgent);
    command->Add(log.CorrelationId);
    command->Add(log.Histogram);
    command->Add(log.Interval);
    command->Add(log.TopErrors);
    command->Add(options.DeliveryFlags.Build);
    command->Add(options.DeliveryFlags.BuildVersion);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            // The integration travels as a ready value, because its argument object is local to
            // this builder and can't be reached through options. The flags can be, so they travel
            // as options and parse together.
            return LoopVerbs::Logs(options, session, parse, CommonOptions::Read(parse, *integration));
        });
}

std::shared_ptr<cmdline::Command> Invoke(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("invoke", "Send a message into a running route.");
    auto integration = IntegrationArgument();
    command->Add(integration);
    command->Add(options.DeliveryFlags.Endpoint);
    command->Add(options.DeliveryFlags.MessageBody);
    command->Add(options.DeliveryFlags.Headers);
    command->Add(options.DeliveryFlags.Timeout);
    // A different option object from the LogAgent that Logs registers, so the two commands' agent
    // flags are defined and read separately.
    command->Add(options.DeliveryFlags.InvokeAgent);
    command->Add(options.Common.Reason);
    command->Add(options.Common.Yes);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            return LoopVerbs::Invoke(options, session, parse, CommonOptions::Read(parse, *integration));
        });
}

std::shared_ptr<cmdline::Command> Dev(TreeOptions& options, Shell& shell) {
    auto dev = Verb::Named("dev", "Run an integration on this machine.");
    auto run = Verb::Named("run", "Run a directory here against an environment's resolved configuration.");
    run->Add(options.RunArguments.Directory);
    // Reload and WithSecrets are the same objects that Run registers, so DevRun can read them in
    // one way whichever command was typed.
    run->Add(options.DeliveryFlags.Reload);
    run->Add(options.DeliveryFlags.WithSecrets);
    dev->Add(CommandActions::OnServer(std::move(run), options, shell,
                                      [&options](Session& session, const cmdline::ParseResult& parse) {
                                          return LoopVerbs::DevRun(options, session, parse);
                                      }));
    return dev;
}

}  // namespace

// The actions keep references to options and shell and run later, so both must still exist when a
// command is executed. The Create, Get, Describe and Delete groups are dereferenced without a
// check and have to be set before this call.
void DeliveryCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                             cmdline::Command& version, Shell& shell) {
    root.Add(Init(options, shell));
    root.Add(Validate(options, shell));
    root.Add(Apply(options, shell));
    root.Add(Diff(options, shell));
    root.Add(Run(options, shell));
    root.Add(Dev(options, shell));
    root.Add(Kamelets(options, shell));
    root.Add(Status(options, shell));
    root.Add(Logs(options, shell));
    root.Add(Invoke(options, shell));
    root.Add(DocumentCommands::Export(options, shell));
    root.Add(Versions(options, shell, "versions"));
    // The caller supplies this command and is responsible for its place in the tree: it gains
    // subcommands here but isn't attached to the root.
    version.Add(CreateVersion(options, shell, "create"));
    version.Add(VersionCompare(options, shell));
    groups.Create->Add(CreateVersion(options, shell, "version"));
    groups.Get->Add(GetIntegrations(options, shell));
    groups.Describe->Add(DescribeIntegration(options, shell));
    groups.Delete->Add(DeleteIntegration(options, shell));
    groups.Get->Add(GetKamelets(options, shell));
    groups.Describe->Add(DescribeKamelet(options, shell));
    groups.Delete->Add(DeleteKamelet(options, shell));
    groups.Get->Add(Versions(options, shell, "versions"));
    groups.Get->Add(GetCamelLines(options, shell));
    groups.Describe->Add(DescribeVersion(options, shell));
}

}  // namespace duvran::cli

// Hub commands for tests, built as command groups build theirs on the session: reads, a write to
// an environment behind the production rule and a confirmation, a delete behind the typed name, the
// project and target a command resolves, the hub's release, and the run's settings; and the stored
// contexts and keys of the shells they run in.
#pragma once

#include <string>

#include <initializer_list>
#include <utility>
#include <vector>

#include "cli/context/ContextFile.h"
#include "cli/context/Credentials.h"
#include "cli/core/Client.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/session/CommandActions.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "support/FakeKeyring.h"
#include "support/TestShell.h"

namespace duvran::cli {

// Writes the shell's "config.yaml".
inline void StoreContexts(testing::TestShell& shell, std::vector<StoredContext> contexts,
                          std::optional<std::string> current) {
    // The list given becomes the whole of the file written. Nothing here checks that the current
    // name is among the contexts.
    ContextFile file;
    file.Contexts = std::move(contexts);
    file.Current = std::move(current);
    file.Write(shell.ConfigDirectory());
}

// Gives the shell a keyring that holds these keys of the contexts named.
inline testing::FakeKeyring& KeysIn(testing::TestShell& shell,
                                    std::initializer_list<std::pair<const char*, const char*>> keys) {
    // The reference is taken before the pointer is moved. Moving a unique_ptr leaves the object
    // where it is, so tests can still set answers and count calls through it, as long as the shell
    // keeps the keyring.
    auto fake = std::make_unique<testing::FakeKeyring>();
    testing::FakeKeyring& keyring = *fake;
    // Entries go under the name that Credentials::EntryName makes of a context, so that tests
    // don't repeat how such a name is built.
    for (const auto& [name, key] : keys) keyring.Keys[Credentials::EntryName(name)] = key;
    shell.Keyring(std::move(fake));
    return keyring;
}

// Unset prints "-" and an empty text prints as nothing, so a test can tell the two apart.
inline std::string Shown(const std::optional<std::string>& value) {
    return value.value_or("-");
}

inline Client::TreeExtension ProbeCommands() {
    return [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        // The actions below run after this function has returned. What they capture by reference,
        // the shell and these common options, must therefore outlive the command tree; locals such
        // as the arguments are captured by copy.
        const CommonOptions& common = options.Common;
        auto probe = Verb::Named("probe", "Commands of the session tests.");

        probe->Add(CommandActions::OnThisMachine(
            Verb::Named("settings", "Print the run's settings."), options, shell,
            [&shell](Invocation& invocation, const cmdline::ParseResult&) {
                // Indexed by the value of OutputFormat, so the order must match that of its
                // members, and a new format needs an entry here or the read runs past the end.
                const char* formats[] = {"table", "json", "yaml"};
                shell.Out.WriteLine(
                    "context " + (invocation.Context ? invocation.Context->Name : "-") + ", server " +
                    Shown(invocation.Server) + (invocation.ServerFromOption ? " (--server)" : "") +
                    ", project " + Shown(invocation.Project) + ", --project " +
                    Shown(invocation.ProjectOption) + ", --env " + Shown(invocation.EnvironmentOption) +
                    ", reason " + Shown(invocation.Reason) + ", " +
                    formats[static_cast<int>(invocation.Format)] +
                    (invocation.NoHeaders ? ", no headers" : "") + (invocation.Quiet ? ", quiet" : "") +
                    (invocation.KeyFromVariable ? ", key from DUVRAN_API_KEY" : ""));
                if (invocation.KeptBackNote) shell.Out.WriteLine(*invocation.KeptBackNote);
                return 0;
            }));

        // Prints the body as it came, for the table format; with -o json or yaml the session
        // prints the record itself. The 0 returned is the command's exit code.
        const auto printBody = [&shell](std::string_view body) {
            shell.Out.WriteLine(body);
            return 0;
        };
        probe->Add(CommandActions::OnServer(Verb::Named("read", "Read things."), options, shell,
                                            [printBody](Session& session, const cmdline::ParseResult&) {
                                                return session.Read("api/v1/things", printBody,
                                                                    contracts::AsStored);
                                            }));
        // Read takes one reply, while ReadAll also follows the next links of a paged list, so
        // "list" can send several requests.
        probe->Add(CommandActions::OnServer(Verb::Named("list", "List all things."), options, shell,
                                            [printBody](Session& session, const cmdline::ParseResult&) {
                                                return session.ReadAll("api/v1/things", printBody,
                                                                       contracts::AsStored);
                                            }));
        // This action receives no parse result, and the request goes out without an Authorization
        // header, so no stored key is needed.
        probe->Add(CommandActions::OnAnyServer(
            Verb::Named("anyone", "Read without a key."), options, shell, [printBody](Session& session) {
                return session.Read("api/v1/open", printBody, contracts::AsStored);
            }));

        auto project = Verb::Named("project", "Print the target line of the project.");
        auto directory = Verb::Optional("directory", "Where to look for project.yaml.", Verb::Place::Path);
        project->Add(directory);
        probe->Add(CommandActions::OnServer(
            project, options, shell, [directory](Session& session, const cmdline::ParseResult& parse) {
                Sourced resolved;
                std::optional<CliError> refusal;
                // Find tells whether a folder was typed. Without one, nullopt is passed on, no
                // project.yaml is looked for and the context's project can apply.
                const auto* given = parse.Find(*directory);
                if (!session.TryProjectNear(
                        given ? std::optional<std::string>(parse.GetValue(*directory)) : std::nullopt,
                        resolved, refusal)) {
                    return session.Shell.Fail(*refusal);
                }
                TargetLine::Print(session, TargetLine::Compose(session.Server(), resolved, std::nullopt,
                                                               std::nullopt, std::nullopt));
                return 0;
            }));

        auto target = Verb::Named("target", "Print the target of a project/name argument.");
        auto text = Verb::Optional("name", "project/name", Verb::Place::Name);
        target->Add(text);
        probe->Add(CommandActions::OnServer(
            target, options, shell, [text](Session& session, const cmdline::ParseResult& parse) {
                Target resolved;
                std::optional<CliError> refusal;
                // GetValue hands over the whole text, and TryTarget splits, completes and checks
                // it. "sales/orders" prints "sales/orders (argument)"; plain "orders" with
                // --project opt prints "opt/orders (--project)".
                if (!session.TryTarget(parse.GetValue(*text), resolved, refusal))
                    return session.Shell.Fail(*refusal);
                session.Shell.Out.WriteLine(resolved.Qualified() + " (" + resolved.Project.Source + ")");
                return 0;
            }));

        auto write = Verb::Named("write", "Change things in an environment.");
        // Two loops, since a braced list needs one element type: the first holds options that take
        // a text, the second holds flags.
        for (const auto& option : {common.Reason, common.Origin}) write->Add(option);
        for (const auto& option : {common.NoOrigin, common.Yes}) write->Add(option);
        probe->Add(CommandActions::OnServer(
            write, options, shell, [&common](Session& session, const cmdline::ParseResult& parse) {
                ResolvedEnvironment environment;
                // The production rule comes first, so a refused write asks no question and sends
                // no change. On success the environment is filled in, and the name below refers
                // into it.
                if (auto refused = session.EnvironmentForWrite("--env", environment))
                    return session.Shell.Fail(*refused);
                const std::string& name = environment.Value.Value;
                const auto stop = Confirmation::Unless(
                    session.Shell, std::vector<std::string>{"This changes the things of " + name + "."},
                    "Change them?", CommonOptions::Read(parse, *common.Yes));
                if (stop.Stopped) return stop.ExitCode;
                // PublishHeaders carries the reason and the origin. The handler writes the line
                // for people; its revision comes from the reply's ETag, so a 7 there gives "things
                // prod updated (revision 7)", and no ETag gives no brackets.
                return session.Write(
                    "PUT", "api/v1/environments/" + name + "/things", DuvranClient::Json("{}"),
                    session.PublishHeaders(),
                    [&session, name](const ApiResponse& reply) {
                        Written::Line(
                            session, "things", name, "updated",
                            std::vector<std::optional<std::string>>{Written::Revision(reply.Revision)});
                        return 0;
                    },
                    contracts::AsStored);
            }));

        auto remove = Verb::Named("delete", "Delete a thing.");
        auto named = Verb::Optional("name", "The thing.", Verb::Place::Name);
        remove->Add(named);
        remove->Add(common.Yes);
        probe->Add(CommandActions::OnServer(
            remove, options, shell, [&common, named](Session& session, const cmdline::ParseResult& parse) {
                const std::string name = parse.GetValue(*named);
                const auto stop = Confirmation::UnlessNameTyped(
                    session.Shell, "This deletes " + name + " for good.", "Type its name to go on:", name,
                    CommonOptions::Read(parse, *common.Yes));
                if (stop.Stopped) return stop.ExitCode;
                // The record must be read before the delete, since it is gone afterwards. The
                // result is empty when the run's format doesn't need the record, which saves the
                // request.
                const auto before = session.ReadBeforeDelete(
                    "api/v1/things/" + name, RecordShape::Of("thing", {.name = name}).WithoutSpec());
                const ApiResponse reply = session.HubClient.Send(
                    "DELETE", "api/v1/things/" + name, std::nullopt, session.Headers(), session.Shell.Stop());
                // Send hands back a failed reply as a value, so it must be checked here before
                // anything is reported as deleted.
                if (!reply.Ok()) return session.Fail(reply);
                Written::Line(session, "thing", name, "deleted");
                // A first read that was answered with an error doesn't stop the delete; it only
                // leaves no record to print.
                if (before && before->Ok()) Written::Record(session, *before, contracts::AsStored);
                return 0;
            }));

        probe->Add(CommandActions::OnServer(
            Verb::Named("release", "Use what only 2026.2.1 has."), options, shell,
            [](Session& session, const cmdline::ParseResult&) {
                // Checked before the feature is used. A candidate such as 2026.2.1-rc.1 is let
                // through, while a hub that doesn't say its release is refused.
                if (auto refused = session.RequireHub({2026, 2, 1}, "duvran probe release"))
                    return session.Shell.Fail(*refused);
                session.Shell.Out.WriteLine("ok");
                return 0;
            }));
        probe->Add(CommandActions::OnServer(
            Verb::Named("environments", "Ask twice whether dev is production."), options, shell,
            [](Session& session, const cmdline::ParseResult&) {
                // Two questions about one environment let a test count how many requests they
                // cost.
                for (int i = 0; i < 2; ++i)
                    session.Shell.Out.WriteLine(session.IsProduction("dev") ? "production"
                                                                            : "not production");
                return 0;
            }));
        root.Add(probe);
    };
}

}  // namespace duvran::cli

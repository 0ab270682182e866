#include "cli/start/ContextCommands.h"

#include <vector>

#include "cli/base/Cancellation.h"
#include "cli/base/CleanUps.h"
#include "cli/base/TerminalText.h"
#include "cli/base/UsageRefusal.h"
#include "cli/client/Routes.h"
#include "cli/client/Url.h"
#include "cli/context/ContextFile.h"
#include "cli/context/Credentials.h"
#include "cli/context/LoginLine.h"
#include "cli/context/ServerAddress.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"

namespace duvran::cli {

namespace {

// Rows listed between two looks at the run's stop: a long listing still ends soon after a Ctrl+C.
constexpr std::size_t kRowsBetweenStopChecks = 1024;

std::shared_ptr<Verb::TextArgument> Required(cmdline::SymbolText name, cmdline::SymbolText description) {
    return Verb::Required(std::move(name), std::move(description), Verb::Place::Name);
}

void Say(Shell& shell, std::string_view line) {
    shell.Out.WriteLine(TerminalText::Visible(line));
}

// Server addresses are shown without any user name or password they were stored with.
std::string Shown(std::string_view server) {
    return Url::ForDisplay(server);
}

// A command of this machine on the context its one argument names, which must exist.
template <class Body>
std::shared_ptr<cmdline::Command> OnStoredContext(std::shared_ptr<cmdline::Command> command,
                                                  cmdline::SymbolText description, TreeOptions& options,
                                                  Shell& shell, Body body) {
    auto name = Required("name", std::move(description));
    command->Add(name);
    return CommandActions::OnThisMachine(
        std::move(command), options, shell,
        [&shell, name, body = std::move(body)](Invocation& invocation, const cmdline::ParseResult& parse) {
            const std::string chosen = parse.GetValue(*name);
            if (invocation.Contexts.Find(chosen) == nullptr)
                return shell.Fail(ContextCommands::NoContext(chosen));
            body(invocation.Contexts, chosen);
            return ExitCodes::kSuccess;
        });
}

// A key the keyring may still keep under a name no context holds after the run, with the command
// that removes it.
void SayWhatMayRemain(Shell& shell, KeyringOutcome outcome, std::string_view name) {
    const auto remains = Credentials::MayRemain(outcome, name);
    if (!remains) return;
    Say(shell, *remains);
    const Fix fix = Credentials::Removal(outcome, name);
    shell.Suggest(shell.Out, fix.LeadIn, {fix.Command});
}

// A change refused because DUVRAN_KEYRING=off keeps the run from the key the keyring may keep for
// the context, which the change would leave behind: `lead` says which change, `done` what it would
// do to the key.
CliError KeptOutOfTheKeyring(const std::string& lead, std::string_view done) {
    return CliError(ExitCodes::kAccess,
                    lead +
                        "DUVRAN_KEYRING=off keeps this run out of the keyring, so a key kept there for the "
                        "context can't be " +
                        std::string(done) + ".",
                    std::vector<std::string>{"Run the command again without DUVRAN_KEYRING=off."});
}

json::Value TextOrNull(const std::optional<std::string>& value) {
    return value ? json::Value::String(*value) : json::Value::Null();
}

}  // namespace

std::shared_ptr<cmdline::Command> ContextCommands::Group(TreeOptions& options, Shell& shell) {
    auto group = Verb::Named("context", "Manage the contexts on this machine.");
    group->Add(ContextList(options, shell));
    group->Add(ContextUse(options, shell));
    group->Add(ContextShow(options, shell));
    group->Add(ContextSet(options, shell));
    group->Add(ContextRename(options, shell));
    group->Add(ContextDelete(options, shell));
    return group;
}

std::shared_ptr<cmdline::Command> ContextCommands::ContextList(TreeOptions& options, Shell& shell) {
    return CommandActions::OnThisMachine(
        Verb::Named("list", "List the contexts and which one is current."), options, shell,
        [&shell](Invocation& invocation, const cmdline::ParseResult&) {
            Table table({"NAME", "SERVER", "PROJECT", "ENVIRONMENT", "CURRENT"});
            table.Empty = "No contexts on this machine.";
            const ContextFile& file = invocation.Contexts;
            std::size_t rows = 0;
            for (const StoredContext& context : file.Contexts) {
                if (++rows % kRowsBetweenStopChecks == 0) ThrowIfCancelled(shell.Stop());
                table.Add({context.Name, Shown(context.Server), context.Project.value_or(""),
                           context.Environment.value_or(""), file.Current == context.Name ? "*" : ""});
            }
            table.Write(shell.Out, shell.Error, invocation.NoHeaders, invocation.Quiet, shell.Stop());
            return ExitCodes::kSuccess;
        });
}

std::shared_ptr<cmdline::Command> ContextCommands::ContextUse(TreeOptions& options, Shell& shell) {
    return OnStoredContext(Verb::Named("use", "Make a context current."), "The context to make current.",
                           options, shell, [&shell](ContextFile& file, const std::string& name) {
                               file.Change(shell, [&name](ContextFile& now) { now.Current = name; });
                               shell.ChangeSaved = true;
                               Say(shell, "Context '" + name + "' is now current.");
                           });
}

std::shared_ptr<cmdline::Command> ContextCommands::ContextShow(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("show", "Show a context and the ID of its API key.");
    auto name = Verb::Optional("name", "The context. Defaults to the current one.", Verb::Place::Name);
    command->Add(name);
    return CommandActions::OnThisMachine(
        command, options, shell, [&shell, name](Invocation& invocation, const cmdline::ParseResult& parse) {
            const auto chosen = CommonOptions::Read(parse, *name);
            const ContextFile& file = invocation.Contexts;
            const auto wanted = chosen ? chosen : file.Current;
            const StoredContext* found = wanted ? file.Find(*wanted) : nullptr;
            if (found == nullptr) return shell.Fail(NoContext(wanted));
            const StoredContext context = *found;

            const auto key = Credentials::Read(shell, context);
            const auto keyId = KeyId(key ? std::optional<std::string_view>(key->Reveal()) : std::nullopt);

            if (invocation.Format != OutputFormat::Table) {
                json::Value::Object record;
                record.Set("name", json::Value::String(context.Name));
                record.Set("server", json::Value::String(Shown(context.Server)));
                record.Set("project", TextOrNull(context.Project));
                record.Set("environment", TextOrNull(context.Environment));
                record.Set("keyId", TextOrNull(keyId));
                record.Set("authorityFingerprint", TextOrNull(context.AuthorityFingerprint));
                Records::Write(shell.Out, json::Value(std::move(record)), invocation.Format);
                return ExitCodes::kSuccess;
            }
            Detail detail;
            detail.Add("context", context.Name)
                .Add("server", Shown(context.Server))
                .Add("project", context.Project.value_or("none"))
                .Add("environment", context.Environment.value_or("none"))
                .Add("key", keyId.value_or("none"))
                .Add("platform authority", context.AuthorityFingerprint);
            detail.Write(shell.Out);
            return ExitCodes::kSuccess;
        });
}

std::shared_ptr<cmdline::Command> ContextCommands::ContextSet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "set", "Change a context's server, project or environment (a new server removes its stored key).");
    auto name = Verb::Optional("name", "The context. Defaults to the current one.", Verb::Place::Name);
    command->Add(name);
    return CommandActions::OnThisMachine(
        command, options, shell, [&options, name](Invocation& invocation, const cmdline::ParseResult& parse) {
            return ContextSetRun(options, invocation, parse, CommonOptions::Read(parse, *name));
        });
}

int ContextCommands::ContextSetRun(const TreeOptions& options, Invocation& invocation,
                                   const cmdline::ParseResult& parse, std::optional<std::string> name) {
    Shell& shell = invocation.Shell;
    ContextFile& file = invocation.Contexts;
    const auto wanted = name ? name : file.Current;
    const StoredContext* found = wanted ? file.Find(*wanted) : nullptr;
    if (found == nullptr) return shell.Fail(NoContext(wanted));
    const StoredContext old = *found;

    const CommonOptions& common = options.Common;
    const auto server = CommonOptions::Read(parse, *common.Server);
    const auto project = CommonOptions::Read(parse, *common.Project);
    const auto environment = CommonOptions::Read(parse, *common.Env);
    if (const auto empty = GivenNoName(server, project, environment)) {
        return shell.Fail(CliError(ExitCodes::kUsage, UsageRefusal::NeedsValue(*empty), std::nullopt,
                                   std::vector<Fix>{UsageRefusal::Help(parse)}));
    }
    if (!server && !project && !environment) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "Nothing to change: give --server, --project or --env."));
    }

    if (environment) WarnAboutProduction(shell, invocation, *environment);

    const bool sameServer = !server || ServerAddress::Same(*server, old.Server);
    bool removed = false;
    std::optional<CliError> refused;
    const std::string refusedLead = "Can't change the server of context '" + old.Name + "': ";
    // A move cut before config.yaml is saved puts back the key it removed: the context stays on its
    // server, with its key. What the stores held is read first, to be put back.
    std::optional<KeyChange> moving;
    CleanUps::Held change;
    if (!sameServer) {
        moving.emplace(shell, old.Name, true);
        change = shell.OnAbandon.Add(
            [&moving]() -> CleanUps::Step { return [&moving] { moving->TakeBack(); }; },
            "the key of context '" + old.Name + "', removed before config.yaml was saved");
    }
    const auto save = [&] {
        if (moving) {
            switch (moving->RemoveBeforeMove(removed)) {
                case KeyringOutcome::NotFound:
                    break;
                case KeyringOutcome::OutOfReach:
                    // A session that can reach the keyring would read the old server's key there for
                    // the new one.
                    refused = CliError(ExitCodes::kAccess,
                                       refusedLead + "this session can't use the keyring to remove its key.",
                                       std::vector<std::string>{
                                           "Run the command again in a session that can use the keyring."});
                    return;
                case KeyringOutcome::NotAsked:
                    // Nothing was asked or removed: nothing to put back.
                    change.GiveUp();
                    refused = KeptOutOfTheKeyring(refusedLead, "removed");
                    return;
                default:
                    // The key may have gone all the same (removed, then not read again): the held
                    // step puts it back.
                    refused = Credentials::KeptKey(refusedLead + "its stored key couldn't be removed.");
                    return;
            }
        }
        // The change goes onto the context as the file holds it now, so what another run changed
        // since this one read the file stays.
        file.Change(shell, [&](ContextFile& now) {
            const StoredContext* current = now.Find(old.Name);
            StoredContext changed = current != nullptr ? *current : old;
            if (server) changed.Server = *server;
            if (project) changed.Project = project;
            if (environment) changed.Environment = environment;
            if (!sameServer) changed.AuthorityFingerprint.reset();
            now.Put(std::move(changed));
        });
        shell.ChangeSaved = true;
        if (change) change.GiveUp();
    };
    if (change) {
        if (!change.While(save)) throw OperationCancelled();
    } else {
        save();
    }
    if (refused) {
        change.Run();
        return shell.Fail(*refused);
    }

    std::string changes;
    const auto note = [&changes](std::string_view what, const std::optional<std::string>& value) {
        if (!value) return;
        if (!changes.empty()) changes += ", ";
        changes.append(what).append(" ").append(*value);
    };
    note("server", server ? std::optional<std::string>(Shown(*server)) : std::nullopt);
    note("project", project);
    note("environment", environment);
    Say(shell, "Context '" + old.Name + "' updated (" + changes + ").");
    if (removed) Say(shell, "Its stored key for " + Shown(old.Server) + " was removed.");
    if (removed) {
        shell.Suggest(shell.Out, "To log in to " + Shown(*server) + ", run:",
                      {Invocation::LoginCommand(*server, old.Name)});
    }
    return ExitCodes::kSuccess;
}

void ContextCommands::WarnAboutProduction(Shell& shell, Invocation& invocation,
                                          std::string_view environment) {
    if (!invocation.Server || invocation.Server->empty()) return;
    const std::string name(environment);
    const auto couldNotCheck = [&shell, &name] {
        shell.Warn("Couldn't check whether environment '" + name + "' is a production environment.",
                   {Fix{"Check it with:", ShellWords::Line({"duvran", "describe", "environment", name})}});
    };
    try {
        const auto& key = invocation.Key();
        if (!key || key->Empty()) return;
    } catch (const CliException&) {
        // The key can't be read from its store here: the command goes on, only unchecked.
        couldNotCheck();
        return;
    }
    auto client = invocation.Client();
    const ApiResponse reply = client->Get(Routes::Environment(environment), shell.Stop());
    client->Dispose();
    if (!reply.Ok()) {
        couldNotCheck();
        return;
    }
    const auto document = JsonRows::One(reply.Body);
    if (document && JsonRows::Flag(JsonRows::Spec(*document), "isProduction")) {
        shell.Warn("'" + name + "' is a production environment: every write to it needs --env " + name + ".");
    }
}

std::shared_ptr<cmdline::Command> ContextCommands::ContextRename(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("rename", "Rename a context.");
    auto oldName = Required("old", "The context to rename.");
    auto newName = Required("new", "The new name.");
    command->Add(oldName);
    command->Add(newName);
    return CommandActions::OnThisMachine(
        command, options, shell,
        [&shell, oldName, newName](Invocation& invocation, const cmdline::ParseResult& parse) {
            const std::string from = parse.GetValue(*oldName);
            const std::string to = parse.GetValue(*newName);
            ContextFile& file = invocation.Contexts;
            const StoredContext* found = file.Find(from);
            if (found == nullptr) return shell.Fail(NoContext(from));
            if (file.Find(to) != nullptr) {
                return shell.Fail(
                    CliError(ExitCodes::kUsage, "Context '" + to + "' already exists. Choose another name."));
            }
            if (auto refusal = NotAName(to)) return shell.Fail(*refusal);
            const StoredContext renamed = *found;
            const auto key = Credentials::Read(shell, renamed);
            // Kept out of the keyring, a run that finds no key in the file can't tell whether the
            // keyring keeps the context's: it would move none, and leave the context's only key under
            // a name no context holds.
            if (!key && Credentials::KeptOut(shell)) {
                return shell.Fail(KeptOutOfTheKeyring("Can't rename context '" + from + "': ", "moved"));
            }

            // A rename ended part way leaves no key under a name no context holds: before
            // config.yaml is saved, the copy stored under the new name is taken back; after it,
            // the key under the old name is removed. Each stage changes only with the abandon held
            // off, so that it undoes what is there, not what was. The new name brings no key but
            // the old one's: whatever was stored under it before (a run cut part way) goes first.
            enum class Stage { Copying, Saved };
            Stage stage = Stage::Copying;
            KeyChange copy(shell, to, false);
            CleanUps::Held change = shell.OnAbandon.Add(
                [&]() -> CleanUps::Step {
                    return [&shell, &stage, &copy, from] {
                        if (stage == Stage::Saved) {
                            Credentials::TakeBack(shell, from);
                        } else {
                            copy.TakeBack();
                        }
                    };
                },
                key ? "the key of context '" + from + "', stored under '" + to + "' as well" : std::string());
            bool kept = false;
            const bool saved = change.While([&] {
                // The key is stored under the new name first: a store that fails leaves the
                // context and its key as they were, not a renamed context without one.
                if (!(key ? copy.Store(key->Reveal()) : copy.Clear())) {
                    kept = true;
                    return;
                }
                file.Change(shell, [&](ContextFile& now) {
                    const StoredContext* current = now.Find(from);
                    StoredContext moved = current != nullptr ? *current : renamed;
                    const bool wasCurrent = now.Current == from;
                    now.Remove(from);
                    moved.Name = to;
                    now.Put(std::move(moved));
                    if (wasCurrent) now.Current = to;
                });
                stage = Stage::Saved;
                shell.ChangeSaved = true;
            });
            if (!saved) throw OperationCancelled();
            // What the keyring keeps under the new name would be read before the context's own key,
            // and sent to its server once the keyring answers again: nothing is renamed.
            if (kept) {
                return shell.Fail(
                    Credentials::KeptKey("Can't rename context '" + from + "' to '" + to +
                                         "': the keyring may hold a key under the new name that "
                                         "couldn't be removed."));
            }
            KeyRemoval removal;
            const bool removed = change.While([&] {
                removal = Credentials::Delete(shell, from);
                change.GiveUp();
            });
            if (!removed) throw OperationCancelled();
            Say(shell, "Context '" + from + "' renamed to '" + to + "'.");
            // The key moved with the context (or none was stored), so what the keyring may keep
            // under the old name is no context's.
            SayWhatMayRemain(shell, removal.Keyring, from);
            // What the keyring may hold under the name taken stands beside the key the file keeps
            // for the renamed context: a login where the keyring answers replaces both.
            if (auto stale = copy.Stale()) {
                Say(shell, Credentials::BesideTheNewKey(*stale, to));
                if (auto replacement = Credentials::Replacement(*stale, LoginLine::For(renamed.Server, to)))
                    shell.Suggest(shell.Out, replacement->LeadIn, {replacement->Command});
            }
            return ExitCodes::kSuccess;
        });
}

std::shared_ptr<cmdline::Command> ContextCommands::ContextDelete(TreeOptions& options, Shell& shell) {
    return OnStoredContext(
        Verb::Named("delete", "Delete a context and its stored key."), "The context to delete.", options,
        shell, [&shell](ContextFile& file, const std::string& name) {
            const KeyRemoval removal = Credentials::Delete(shell, name);
            file.Change(shell, [&name](ContextFile& now) { now.Remove(name); });
            shell.ChangeSaved = true;
            if (Credentials::MayRemain(removal.Keyring, name)) {
                Say(shell, "Context '" + name + "' deleted.");
                SayWhatMayRemain(shell, removal.Keyring, name);
            } else if (removal.Keyring == KeyringOutcome::Done || removal.InFile) {
                Say(shell, "Context '" + name + "' deleted with its key.");
            } else {
                Say(shell, "Context '" + name + "' deleted.");
            }
        });
}

std::optional<CliError> ContextCommands::NotAName(std::string_view name) {
    const std::string refused = "'" + std::string(name) + "' isn't a context name";
    constexpr std::string_view kExample = ". Use a name such as 'staging'.";
    if (name.empty()) return CliError(ExitCodes::kUsage, refused + std::string(kExample));
    if (name.front() == '-') {
        return CliError(ExitCodes::kUsage, refused + ": a name can't start with '-'" + std::string(kExample));
    }
    return std::nullopt;
}

std::optional<std::string> ContextCommands::GivenNoName(const std::optional<std::string>& server,
                                                        const std::optional<std::string>& project,
                                                        const std::optional<std::string>& environment) {
    if (server && server->empty()) return "--server";
    if (project && project->empty()) return "--project";
    if (environment && environment->empty()) return "--env";
    return std::nullopt;
}

CliError ContextCommands::NoContext(std::optional<std::string_view> name) {
    if (!name) {
        return CliError(ExitCodes::kUsage, "No current context.", std::nullopt,
                        std::vector<Fix>{{"To log in, run:", "duvran login <server>"}});
    }
    return CliError(ExitCodes::kUsage, "There is no context '" + std::string(*name) + "'.", std::nullopt,
                    std::vector<Fix>{{"List the contexts with:", "duvran context list"}});
}

std::optional<std::string> ContextCommands::KeyId(std::optional<std::string_view> key) {
    if (!key) return std::nullopt;
    const auto first = key->find('_');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = key->find('_', first + 1);
    if (second == std::string_view::npos || second == first + 1) return std::nullopt;
    return std::string(key->substr(first + 1, second - first - 1));
}

}  // namespace duvran::cli

/*
 * Registers the secret and variable commands and carries out the reveal of a secret and the delete
 * of either kind. Both operations first resolve the name and the integration into a ValueTarget,
 * which then supplies the route, the wording and the flags of everything printed. One Delete
 * serves secrets and variables, with a Kind choosing the route and the words. It tells which
 * deployments use the value before it asks, and sends the DELETE only after the question is
 * passed. A dry run ends before both.
 */
#include "cli/configuration/SecretCommands.h"

#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/kit/ValueChange.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Confirmation.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/specs/SecretSpec.h"

namespace duvran::cli {

namespace {

using Kind = SecretCommands::Kind;
using ValueTarget = SecretCommands::ValueTarget;

std::shared_ptr<Verb::TextArgument> ValueArgument(cmdline::SymbolText name, cmdline::SymbolText description) {
    return Verb::Required(std::move(name), std::move(description), Verb::Place::Name);
}

// The command that sets the deleted value again at the same level. A secret's value is never part
// of a command line; a variable's is left for the user to fill in.
std::string SetAgain(const ValueTarget& target, const Kind& kind) {
    // The same level flags go into either form of the command, so running it writes back to the
    // level the delete took the value from.
    const std::vector<std::string> flags = target.Flags();
    const std::string qualified = target.Target.Qualified();
    if (kind == Kind::Secret()) {
        std::vector<std::string> words{"duvran", "secret", "set", qualified};
        words.insert(words.end(), flags.begin(), flags.end());
        return ShellWords::Line(std::span<const std::string>(words));
    }
    // The placeholder is joined on after ShellWords::Line has built the words, so it isn't handled
    // as one of them. With the qualified name shop/url and the flag text "--env prod" the result
    // is "duvran variable set shop/url <value> --env prod"; Suffix supplies the space before the
    // flags and adds none when there are no flags.
    return ShellWords::Line({"duvran", "variable", "set", qualified}) + " <value>" +
           SecretCommands::Suffix(ShellWords::Line(std::span<const std::string>(flags)));
}

// Builds the delete command for either kind; kind.Noun serves both as the command's word and as
// the name of its argument. The handler holds `kind` by reference and runs only once the command
// line is parsed, so the Kind passed in must outlive the command.
std::shared_ptr<cmdline::Command> DeleteCommand(TreeOptions& options, Shell& shell, const Kind& kind,
                                                cmdline::SymbolText description,
                                                cmdline::SymbolText argumentHelp,
                                                cmdline::SymbolText integrationHelp) {
    auto command = Verb::Named(kind.Noun, std::move(description));
    auto name = ValueArgument(kind.Noun, std::move(argumentHelp));
    auto integration = SecretCommands::Integration(std::move(integrationHelp));
    // The handler must read the same option objects that are added to the command, so both are
    // taken from the shared options once and captured.
    const auto dryRun = options.Common.DryRun;
    const auto yes = options.Common.Yes;
    command->Add(name);
    command->Add(integration);
    command->Add(dryRun);
    command->Add(yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [name, integration, dryRun, yes, &kind](Session& session, const cmdline::ParseResult& parse) {
            return SecretCommands::Delete(
                session, parse.GetValue(*name), CommonOptions::Read(parse, *integration), kind,
                CommonOptions::Read(parse, *dryRun), CommonOptions::Read(parse, *yes));
        });
}

}  // namespace

// Setting and revealing sit under the nouns, while listing, describing and deleting join the
// generic verbs, whose groups must already exist because they are dereferenced here. Only
// variables get a describe command.
void SecretCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    auto variable = Verb::Named("variable", "Set variables. To delete one, run:\nduvran delete variable");
    variable->Add(VariableSet(options, shell));
    root.Add(variable);
    auto secret = Verb::Named("secret", "Set and reveal secrets. To delete one, run:\nduvran delete secret");
    secret->Add(SecretSet(options, shell));
    secret->Add(SecretReveal(options, shell));
    root.Add(secret);
    groups.Get->Add(Variables(options, shell));
    groups.Describe->Add(DescribeVariable(options, shell));
    groups.Delete->Add(DeleteVariable(options, shell));
    groups.Get->Add(Secrets(options, shell));
    groups.Delete->Add(DeleteSecret(options, shell));
}

std::shared_ptr<cmdline::Command> SecretCommands::SecretReveal(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("reveal", "Print a secret's value where the environment allows reveals.");
    auto name = ValueArgument("secret", "The secret, as project/name.");
    auto integration = Integration("The integration whose own secret to reveal.");
    command->Add(name);
    command->Add(integration);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [name, integration](Session& session, const cmdline::ParseResult& parse) {
                                        return Reveal(session, parse.GetValue(*name),
                                                      CommonOptions::Read(parse, *integration));
                                    });
}

std::shared_ptr<cmdline::Command> SecretCommands::DeleteVariable(TreeOptions& options, Shell& shell) {
    return DeleteCommand(options, shell, Kind::Variable(),
                         "Delete a variable's default, or with --env one environment's override.",
                         "The variable, as project/name.", "The integration whose own variable to delete.");
}

std::shared_ptr<cmdline::Command> SecretCommands::DeleteSecret(TreeOptions& options, Shell& shell) {
    return DeleteCommand(options, shell, Kind::Secret(),
                         "Delete a secret's default, or with --env one environment's override.",
                         "The secret, as project/name.", "The integration whose own secret to delete.");
}

int SecretCommands::Reveal(Session& session, std::optional<std::string_view> name,
                           std::optional<std::string_view> integration) {
    ValueTarget target;
    std::optional<CliError> error;
    // A false return must come with `error` filled in, since it is dereferenced at once; `target`
    // is usable only after a true one.
    if (!TryValue(session, name, integration, target, error)) return session.Shell.Fail(*error);
    const ApiResponse reply =
        session.HubClient.Get(Route(target, Kind::Secret()) + "/reveal", session.Shell.Stop());
    if (!reply.Ok()) return session.Shell.Fail(RevealFailure(target, reply));
    const auto spec = DuvranClient::Read<contracts::SecretSpec>(reply.Body);
    // A record that carries no value falls back to a default Secret, so the absent optional is
    // never dereferenced.
    const text::Secret value = spec.value.value_or(text::Secret());
    // The value exactly as stored, for the program that reads it; a person at a terminal sees its
    // control characters written out rather than sent to the terminal, and the whole value, which is
    // what was asked for, a private key included.
    session.Shell.Out.Write(
        (session.Shell.OutputIsTerminal ? TerminalText::Revealed(value) : value.Reveal()) + "\n");
    return ExitCodes::kSuccess;
}

// Turns a failed reveal into the error to show. The code reveal_not_allowed gets its own
// explanation, which is also told whether the target named no environment; if the reply holds no
// error, an access error with an empty message stands in. Every other failure takes the general
// refusal with the verb "reveal".
CliError SecretCommands::RevealFailure(const ValueTarget& target, const ApiResponse& reply) {
    const auto refusal = DuvranClient::Refusal(reply.Body);
    if (refusal && refusal->code == "reveal_not_allowed") {
        return ApiFailure::RevealRefused(reply.Error.value_or(CliError(ExitCodes::kAccess, "")), refusal,
                                         !target.Target.Environment);
    }
    return Refusal(target, Kind::Secret(), reply, "reveal");
}

int SecretCommands::Delete(Session& session, std::optional<std::string_view> name,
                           std::optional<std::string_view> integration, const Kind& kind, bool dryRun,
                           bool yes) {
    ValueTarget target;
    std::optional<CliError> error;
    if (!TryValue(session, name, integration, target, error)) return session.Shell.Fail(*error);
    WriteTargetLine(session, target);
    const std::string& project = target.Target.Project.Value;
    // The reach is worked out before anything is deleted, because it is shown ahead of the
    // question and used again after the delete to tell what the deployments take instead.
    const Reach reach = ValueChange::Reached(session, project, target.Target.Name, kind.Route,
                                             target.Target.Environment, target.Integration, std::nullopt);
    ValueChange::Write(session, reach, UseIt(reach.Deployments.size()), std::nullopt);

    const std::optional<std::string> owner[] = {target.Owner()};
    const std::string qualified = target.Target.Qualified();
    // A dry run has already printed the target and the reach; it returns here, so it neither asks
    // nor sends the DELETE.
    if (dryRun) {
        Written::Line(session, kind.Noun, qualified, "would be deleted" + target.ForEnvironment(), owner);
        WriteStoredRecord(session, target, kind, "would be deleted");
        return ExitCodes::kSuccess;
    }
    // With `yes` false the answer decides; a stop returns its own exit code and leaves the value
    // untouched.
    const Confirmation::Stop stop = Confirmation::Stopped(
        session.Shell, Confirmation::Asked(session.Shell, {}, DeleteQuestion(target, kind), yes));
    if (stop.Stopped) return stop.ExitCode;

    const std::string route = Route(target, kind);
    // The record has to be read before the DELETE, as it can't be fetched from the route
    // afterwards. A failed read doesn't hold up the delete: the output below then gets a null
    // record.
    const auto before = session.ReadBeforeDelete(route, Shape(target, kind));
    const ApiResponse reply =
        session.HubClient.Send("DELETE", route, std::nullopt, session.Headers(), session.Shell.Stop());
    if (!reply.Ok()) return session.Shell.Fail(Refusal(target, kind, reply, kind.Verb));
    Written::Line(session, kind.Noun, qualified, "deleted" + target.ForEnvironment(), owner);
    Written::Record(session, kind.Noun, target.Address(), "deleted",
                    before && before->Ok() ? &*before : nullptr);
    ValueDeletion::WriteWhatTheyTake(session, reach, target.Target.Name,
                                     Fix{"To set it again, run:", SetAgain(target, kind)});
    return ExitCodes::kSuccess;
}

// Words the question for four cases, so the user sees which level is about to go. Without an
// environment it says "default"; with one it names the environment instead. For the noun secret,
// the name shop/key, integration crm and environment prod, it reads "Delete secret 'shop/key' of
// integration 'crm' in environment 'prod'?".
std::string SecretCommands::DeleteQuestion(const ValueTarget& target, const Kind& kind) {
    const std::string q = "'" + target.Target.Qualified() + "'";
    const auto& environment = target.Target.Environment;
    if (!environment) {
        if (!target.Integration) return "Delete the default " + kind.Noun + " " + q + "?";
        return "Delete the default " + kind.Noun + " " + q + " of integration '" + *target.Integration + "'?";
    }
    if (!target.Integration)
        return "Delete " + kind.Noun + " " + q + " of environment '" + *environment + "'?";
    return "Delete " + kind.Noun + " " + q + " of integration '" + *target.Integration +
           "' in environment '" + *environment + "'?";
}

// Only a count of exactly 1 takes the singular, so 0 reads "0 deployments use it:".
std::string SecretCommands::UseIt(std::size_t count) {
    return count == 1 ? "1 deployment uses it:" : std::to_string(count) + " deployments use it:";
}

// Puts one space before a text that isn't empty, so callers can append it without leaving a
// trailing space: "--env prod" becomes " --env prod", and an empty text stays empty.
std::string SecretCommands::Suffix(std::string_view text) {
    return text.empty() ? std::string() : " " + std::string(text);
}

}  // namespace duvran::cli

// The set commands of variables and secrets: a secret's value read (a file, a hidden prompt, a
// pipe, or a file's bytes), the whole-document write over the stored revision, and the reach around
// it: which deployments take the value, the production question before a restart, the restart.
#include <utility>

#include "cli/base/Shell.h"
#include "cli/client/DuvranClient.h"
#include "cli/configuration/SecretCommands.h"
#include "cli/kit/ValueChange.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/specs/SecretSpec.h"
#include "contracts/specs/VariableSpec.h"

namespace duvran::cli {

namespace {

using Kind = SecretCommands::Kind;
using ValueTarget = SecretCommands::ValueTarget;

// The description of the stored value; none when there is no stored value. A stored value that
// doesn't bind throws (the unreadable reply): the write would drop its description at the revision
// read.
template <class Spec>
std::optional<std::string> StoredDescription(const StoredRecord& current) {
    if (!current.Found()) return std::nullopt;
    const auto document = current.As<contracts::Document<Spec>>();
    return document.spec ? document.spec->description : std::nullopt;
}
}  // namespace

// Both set commands build the option here, so its name stays the same as the " --restart" that
// RestartLine adds to the command it suggests.
std::shared_ptr<Verb::FlagOption> SecretCommands::Restart() {
    return Verb::Flag("--restart",
                      "Restart the deployments that use the value, instead of waiting for their next start.");
}

// Builds the command and its action. The value is a positional argument here, unlike a secret's,
// which is read later from a file or from standard input.
std::shared_ptr<cmdline::Command> SecretCommands::VariableSet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Set a variable's default, or with --env one environment's override.");
    auto name = Verb::Required("variable", "The variable, as project/name.", Verb::Place::Name);
    auto value = Verb::Required("value", "The value.", Verb::Place::Value);
    auto integration =
        Integration("The integration whose own variable to set (only its deployments receive it).");
    auto description = Verb::Text("--description", "Description of the variable.");
    auto restart = Restart();
    // Handles of the shared options are copied into locals so that the action below captures them,
    // not the whole option tree behind the reference.
    const auto dryRun = options.Common.DryRun;
    const auto yes = options.Common.Yes;
    command->Add(name);
    command->Add(value);
    command->Add(integration);
    command->Add(description);
    command->Add(restart);
    command->Add(dryRun);
    command->Add(yes);
    command->Add(options.Common.Reason);
    // The action runs after this function has returned, so it captures by value: a reference to
    // any of these locals would dangle by then.
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& session, const cmdline::ParseResult& parse) {
            // The last braces fill SetFlags by position: restart, dry run, yes. All three are
            // flags, so a swapped pair would still compile and could, for one, take --dry-run for
            // --yes.
            return SetVariable(session, parse.GetValue(*name), CommonOptions::Read(parse, *integration),
                               parse.GetValue(*value), CommonOptions::Read(parse, *description),
                               {CommonOptions::Read(parse, *restart), CommonOptions::Read(parse, *dryRun),
                                CommonOptions::Read(parse, *yes)});
        });
}

std::shared_ptr<cmdline::Command> SecretCommands::SecretSet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Set a secret's default, or with --env one environment's override.");
    auto name = Verb::Required("secret", "The secret, as project/name.", Verb::Place::Name);
    auto integration =
        Integration("The integration whose own secret to set (only its deployments receive it).");
    auto fromFile = Verb::Text("--from-file", "File to read the value from, instead of standard input.");
    auto asFile = Verb::Flag("--as-file", "Store the file (up to 128 KiB) and give routes its path.");
    auto description = Verb::Text("--description", "Description of the secret.");
    auto restart = Restart();
    const auto dryRun = options.Common.DryRun;
    const auto yes = options.Common.Yes;
    command->Add(name);
    command->Add(integration);
    command->Add(fromFile);
    command->Add(asFile);
    command->Add(description);
    command->Add(restart);
    command->Add(dryRun);
    command->Add(yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& session, const cmdline::ParseResult& parse) {
            // Source is filled by position too: the file, the description, then whether the file
            // itself is stored. The first two are both texts, so the compiler wouldn't notice them
            // swapped.
            return SetSecret(session, parse.GetValue(*name), CommonOptions::Read(parse, *integration),
                             {CommonOptions::Read(parse, *fromFile), CommonOptions::Read(parse, *description),
                              CommonOptions::Read(parse, *asFile)},
                             {CommonOptions::Read(parse, *restart), CommonOptions::Read(parse, *dryRun),
                              CommonOptions::Read(parse, *yes)});
        });
}

// Resolves the target, prepares the command line that a later hint repeats, and hands WriteValue a
// callback that builds the document. The callback waits for the stored record because the
// description may have to come from it.
int SecretCommands::SetVariable(Session& session, std::optional<std::string_view> name,
                                std::optional<std::string_view> integration, const std::string& value,
                                const std::optional<std::string>& description, SetFlags flags) {
    ValueTarget target;
    std::optional<CliError> error;
    // TryValue sets the error whenever it returns false, which is what makes reading it here
    // valid.
    if (!TryValue(session, name, integration, target, error)) return session.Shell.Fail(*error);
    // The command as the user could type it again: for the value red with --env eu it ends in "red
    // --env eu". --description is left out, since a second run without it carries over the
    // description this run stored.
    std::vector<std::string> words{"duvran", "variable", "set", target.Target.Qualified(), value};
    // Flags returns a fresh vector, so its strings can be moved out of it.
    for (std::string& flag : target.Flags()) words.push_back(std::move(flag));
    const std::string line = ShellWords::Line(std::span<const std::string>(words));
    // The captures are references, which is fine only because WriteValue calls the body before it
    // returns. Keeping the callback for later would need copies.
    const BodyOf body = [&value, &description](const StoredRecord& current) {
        contracts::VariableSpec spec;
        // The write replaces the whole document, so a description that isn't given again has to be
        // carried over or it would be lost.
        spec.description = description ? description : StoredDescription<contracts::VariableSpec>(current);
        spec.value = value;
        return DuvranClient::Write(spec);
    };
    // The final false says that the target line hasn't been printed yet, so WriteValue prints it.
    return WriteValue(session, target, Kind::Variable(), body, line, flags, false);
}

// Goes the way of SetVariable with two differences: the value is read here, after the target is
// known to be well formed, and the target line comes before that reading instead of inside
// WriteValue.
int SecretCommands::SetSecret(Session& session, std::optional<std::string_view> name,
                              std::optional<std::string_view> integration, const Source& source,
                              SetFlags flags) {
    ValueTarget target;
    std::optional<CliError> error;
    if (!TryValue(session, name, integration, target, error)) return session.Shell.Fail(*error);
    // Above the prompt, so that the user sees where the typed value goes.
    WriteTargetLine(session, target);
    // With --as-file the file's bytes become the value; otherwise TryReadValue gets it, from the
    // named file when there is one. Both report through the same error, and nothing has been sent
    // to the hub for the write when they fail.
    text::Secret value;
    const bool read = source.AsFile ? TryReadFile(session.Shell, source.FromFile, value, error)
                                    : TryReadValue(session.Shell, source.FromFile, value, error);
    if (!read) return session.Shell.Fail(*error);
    // The words hold no value, because this line is printed as part of the restart hint and a
    // secret must not show up there.
    std::vector<std::string> words{"duvran", "secret", "set", target.Target.Qualified()};
    for (std::string& flag : target.Flags()) words.push_back(std::move(flag));
    const std::string line = ShellWords::Line(std::span<const std::string>(words));
    const BodyOf body = [&value, &source](const StoredRecord& current) {
        contracts::SecretSpec spec;
        // As for a variable, the stored description survives a set that doesn't name a new one.
        spec.description =
            source.Description ? source.Description : StoredDescription<contracts::SecretSpec>(current);
        spec.keyId = std::string();
        spec.value = value;
        // Set only for --as-file; otherwise the format keeps the default of SecretSpec.
        if (source.AsFile) spec.format = "file";
        return DuvranClient::Write(spec);
    };
    return WriteValue(session, target, Kind::Secret(), body, line, flags, true);
}

// The shared second half of both commands, in a fixed order: target line, reach, production
// question, write, report, restart. Everything that can stop the command by choice comes before
// the write, and restarts come after it, so that no deployment is restarted for a value that
// wasn't stored.
int SecretCommands::WriteValue(Session& session, const ValueTarget& target, const Kind& kind,
                               const BodyOf& body, const std::string& line, SetFlags flags, bool shown) {
    if (!shown) WriteTargetLine(session, target);
    const std::string& project = target.Target.Project.Value;
    // Worked out before the write, because the question, the dry run and the restarts all use this
    // one list of deployments.
    const Reach reach = ValueChange::Reached(session, project, target.Target.Name, kind.Route,
                                             target.Target.Environment, target.Integration, line);
    // With --restart but no deployment reached there is nothing to announce, so the production
    // question is skipped as well.
    const bool restarts = flags.Restart && !reach.Deployments.empty();
    if (restarts) {
        // Printed ahead of the question, so that the user knows what would restart when answering
        // it.
        ValueChange::WriteRestarting(session, reach, flags.DryRun);
        const Confirmation::Stop stop = Ask(session, reach, flags.Yes);
        // Nothing is written yet at this point: a stopped answer leaves the stored value as it
        // was.
        if (stop.Stopped) return stop.ExitCode;
    }
    // An array of one because the line takes a span of details; the entry is none for a project's
    // own value.
    const std::optional<std::string> owner[] = {target.Owner()};
    const std::string qualified = target.Target.Qualified();
    // The dry run ends here, before the only Put. It words the outcome as "would be set" for
    // variables and secrets alike, without telling a creation from an update.
    if (flags.DryRun) {
        Written::Line(session, kind.Noun, qualified, "would be set" + target.ForEnvironment(), owner);
        if (restarts)
            ValueChange::WriteReaders(session, reach);
        else
            ValueChange::Write(session, reach, TakesTheValue(reach.Deployments.size()), std::nullopt);
        WriteStoredRecord(session, target, kind, "would be set");
        return ExitCodes::kSuccess;
    }
    // The body is called with the stored record found for this route and returns the full document
    // to send. The variant leaves room for an error in place of a document, which these bodies
    // never return: they throw instead.
    const ApiResponse reply = StoredRecord::Put(
        session, Route(target, kind), Shape(target, kind), StoredRecord::Absent::NotFoundOrForbidden,
        [&body](const StoredRecord& current) -> std::variant<std::string, CliError> {
            return body(current);
        });
    // kind.Verb is the permission named in the hint: author for variables, operate for secrets.
    if (!reply.Ok()) return session.Shell.Fail(Refusal(target, kind, reply, kind.Verb));

    const bool secret = kind == Kind::Secret();
    // A secret is reported as "set" whatever the status. For a variable, 201 gives "created" and
    // any other successful status "updated".
    const std::string outcome = secret ? "set" : reply.Status == 201 ? "created" : "updated";
    // The answer's revision and id are this value's only when it is this value: another record's
    // answer prints nothing of it, and restarts nothing from it.
    WriteEnd end(session);
    end.Took([&] {
        Written::Answering(Shape(target, kind), reply.Body);
        const std::optional<std::string> details[] = {target.Owner(), Written::Revision(reply.Revision)};
        Written::Line(session, kind.Noun, qualified, outcome + target.ForEnvironment(), details);
        Written::Record(session, kind.Noun, target.Address(),
                        secret ? outcome + target.ForEnvironment() : outcome, &reply);
    });
    if (!end.Whole()) {
        // Nothing is restarted from an answer that isn't the value written: each restart asked for
        // is said to be left, with its command.
        if (flags.Restart) ValueChange::LeaveRestarts(end, reach);
        return end.End();
    }
    // Reached only when the answer was whole. The restart's own result becomes the exit code, so a
    // value can be stored and the command still end with a failure.
    if (flags.Restart) return ValueChange::Restart(session, reach);
    // Without --restart the deployments keep the old value until they next start, so they are
    // listed together with the command that restarts them now.
    ValueChange::Write(session, reach, TakesTheValue(reach.Deployments.size()),
                       RestartLine(reach.Deployments.size(), line));
    return ExitCodes::kSuccess;
}

// Decides whether the restarts may go on. An empty result means no production environment is
// reached, and then no question is asked even without --yes.
Confirmation::Stop SecretCommands::Ask(Session& session, const Reach& reach, bool yes) {
    const std::vector<std::string> production = reach.ProductionReached();
    if (production.empty()) return {};
    std::string names;
    // Quotes and joins the names: eu and us become "'eu', 'us'", and the sentence then ends in
    // "are production environments."
    for (const std::string& name : production) names += (names.empty() ? "'" : ", '") + name + "'";
    const std::string consequence =
        names + (production.size() == 1 ? " is a production environment." : " are production environments.");
    // One question for them all; an environment whose mark couldn't be read decides first, since
    // without --yes it stops the write whatever the others are.
    std::string_view asked = production.front();
    for (const std::string& name : production) {
        if (session.ProductionMark(name).Value == ProductionRule::Mark::Unknown) {
            asked = name;
            break;
        }
    }
    return ProductionQuestion::Ask(session, asked, consequence, "Continue?", yes);
}

// The count picks singular or plural: 1 gives "1 deployment takes", while 0 and 2 give "0
// deployments take" and "2 deployments take". The colon leads into the list that follows.
std::string SecretCommands::TakesTheValue(std::size_t count) {
    return count == 1 ? "1 deployment takes the new value at its next start:"
                      : std::to_string(count) + " deployments take the new value at their next start:";
}

// Appends the flag to the line the caller built, so "duvran secret set shop/token --env eu"
// becomes the same command with --restart at its end.
Fix SecretCommands::RestartLine(std::size_t count, std::string_view line) {
    return Fix{count == 1 ? "To restart it now, run:" : "To restart them now, run:",
               std::string(line) + " --restart"};
}

}  // namespace duvran::cli

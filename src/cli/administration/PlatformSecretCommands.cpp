/*
 * Builds the set, list and delete verbs for platform secrets and runs them against the hub. A
 * verb's command is bound to a server session, and its action reads the parsed options and hands
 * them to a function that returns the exit code. Setting and deleting refuse an unusable name
 * first and only then print the server line and go on to the hub. Listing takes one of two paths:
 * rows streamed through redaction for the machine formats, or typed rows gathered whole for the
 * table. The functions at the end word the "used by" cell from the secret's status.
 */
#include "cli/administration/PlatformSecretCommands.h"

#include <utility>

#include "cli/base/Shell.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Api.h"
#include "cli/kit/SecretInput.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Records.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/json/Redaction.h"
#include "contracts/sources/PlaceholderGrammar.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using SecretDocument = contracts::Document<contracts::PlatformSecretSpec>;

// The collection that both listing paths read; a single secret is addressed through Routes
// instead.
constexpr std::string_view kSecrets = "api/v1/platform/secrets";

// Shared by set and delete, which change something, so the user sees which server is meant before
// a value is asked for or a deletion confirmed. Listing doesn't print it.
void WriteServerLine(Session& session) {
    TargetLine::PrintServer(session);
}

}  // namespace

std::shared_ptr<cmdline::Command> PlatformSecretCommands::Group(TreeOptions& options, Shell& shell) {
    auto group = Verb::Named("secret", "Set, list and delete platform secrets (values are never printed).");
    group->Add(Set(options, shell));
    group->Add(List(options, shell));
    group->Add(Delete(options, shell));
    return group;
}

std::shared_ptr<cmdline::Command> PlatformSecretCommands::Set(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Set a platform secret from a hidden prompt, a pipe or --from-file.");
    auto name = Verb::Required("name", "The secret's name.", Verb::Place::Name);
    auto fromFile = Verb::Text("--from-file", "File to read the value from, instead of standard input.");
    command->Add(name);
    command->Add(fromFile);
    command->Add(options.Common.Reason);
    // The action runs after this function has returned, so it captures the option handles by
    // value; captured by reference they would dangle.
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& session, const cmdline::ParseResult& parse) {
            return SetSecret(session, parse.GetValue(*name), CommonOptions::Read(parse, *fromFile));
        });
}

std::shared_ptr<cmdline::Command> PlatformSecretCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("list", "List platform secrets, without values.");
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [](Session& session, const cmdline::ParseResult&) { return ListSecrets(session); });
}

std::shared_ptr<cmdline::Command> PlatformSecretCommands::Delete(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("delete", "Delete a platform secret.");
    auto name = Verb::Required("name", "The secret's name.", Verb::Place::Name);
    // Held in a local so that the by-value capture below copies this one handle and not the whole
    // options tree.
    const auto yes = options.Common.Yes;
    command->Add(name);
    command->Add(yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& session, const cmdline::ParseResult& parse) {
            return DeleteSecret(session, parse.GetValue(*name), CommonOptions::Read(parse, *yes));
        });
}

// Replaces the secret whole. The value is read before any request is made, so a failed read of the
// prompt, pipe or file leaves the hub untouched.
int PlatformSecretCommands::SetSecret(Session& session, std::string_view name,
                                      const std::optional<std::string>& fromFile) {
    // Checked before the value is read: nobody types a secret only to learn that its name was
    // refused, and the name is known to fit the grammar before it goes into a route.
    if (auto refusal = Refused(name)) return session.Shell.Fail(*refusal);
    WriteServerLine(session);
    text::Secret value;
    std::optional<CliError> error;
    // A false return must come with an error, since it is dereferenced here without a test.
    if (!SecretInput::TryReadValue(session.Shell, fromFile, value, error)) return session.Shell.Fail(*error);
    contracts::PlatformSecretSpec spec;
    spec.keyId = std::string();
    // Moved, so that no second copy of the value stays behind in the local.
    spec.value = std::move(value);
    const RecordShape shape = RecordShape::Of("platform-secret", {.name = std::string(name)});
    // Nothing is merged from the stored record: the body is written once, when the lambda is made,
    // and the callback returns that same text whatever record it is given.
    const ApiResponse reply = StoredRecord::Put(
        session, Routes::PlatformSecret(name), shape, StoredRecord::Absent::NotFoundOrForbidden,
        [body = DuvranClient::Write(spec)](const StoredRecord&) -> std::variant<std::string, CliError> {
            return body;
        });
    if (!reply.Ok()) return session.Fail(reply);
    // The record printed is without the secret values the hub may have sent along.
    return Written::Answered(session, reply, shape, contracts::RedactAs<SecretDocument>, [&] {
        const std::optional<std::string> details[] = {Written::Revision(reply.Revision)};
        Written::Line(session, "platform-secret", name, "set", details);
    });
}

// The format decides how much is held in memory: other formats pass rows on as they come, while
// the table needs all of them before its first line.
int PlatformSecretCommands::ListSecrets(Session& session) {
    if (session.Invocation.Format != OutputFormat::Table) {
        // Each row written as its page arrives, without the secret values the hub may have sent along.
        return session.ReadRows(kSecrets, {}, contracts::RedactAs<SecretDocument>);
    }
    // The table sizes its columns and looks up the e-mails at once: the typed rows are kept.
    std::vector<SecretDocument> rows;
    // A failure on the way ends the command before the table is written, so a partial list is
    // never shown as if it were complete.
    const ApiResponse reply =
        Pages::CollectRows(session.HubClient, kSecrets, *session.Wait, session.Shell.Stop(), rows);
    if (!reply.Ok()) return session.Fail(reply);
    std::vector<std::string> actors;
    // Rows that name no updater add nothing to the lookup; their cell is made from nullopt further
    // down.
    for (const SecretDocument& row : rows)
        if (row.updatedBy) actors.push_back(*row.updatedBy);
    const ActorEmails emails = ActorEmails::Read(session, actors);
    // Read once, so that the ages in all rows are measured from the same moment.
    const Moment now = session.Shell.Clock.Now();
    Table table({"name", "key id", "updated by", "updated", "used by"});
    table.Empty = "No platform secrets.";
    // Each row is named as identity names a platform secret: its name, else its own name inside its id.
    static const RecordShape kNamed = RecordShape::Of("platform-secret", {});
    for (const SecretDocument& row : rows) {
        // A row without a spec, a key id or any use keeps its place in the table with empty cells.
        table.Add({kNamed.NameOf(row), row.spec ? row.spec->keyId.value_or("") : std::string(),
                   emails.Of(row.updatedBy ? std::optional<std::string_view>(*row.updatedBy) : std::nullopt),
                   Cells::Ago(row.updatedAt, now), UsedBy(row).value_or("")});
    }
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                session.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

// The order is refusal, server line, question, request: the user confirms with the target server
// already on the screen, and a stop returns its own exit code before anything is sent.
int PlatformSecretCommands::DeleteSecret(Session& session, std::string_view name, bool yes) {
    if (auto refusal = Refused(name)) return session.Shell.Fail(*refusal);
    WriteServerLine(session);
    const Confirmation::Stop stop = Confirmation::Stopped(
        session.Shell,
        Confirmation::Asked(session.Shell, {}, "Delete platform secret '" + std::string(name) + "'?", yes));
    if (stop.Stopped) return stop.ExitCode;
    WrittenAddress address;
    address.Name = std::string(name);
    return Api::Delete(session, Routes::PlatformSecret(name), "platform-secret", name, address,
                       RecordShape::Of("platform-secret", {.name = std::string(name)}));
}

// Shared by set and delete so that both accept exactly the same names; none means the name can be
// used.
std::optional<CliError> PlatformSecretCommands::Refused(std::string_view name) {
    if (contracts::ContractPatterns::IsName(name)) return std::nullopt;
    return CliError(ExitCodes::kUsage, contracts::PlaceholderGrammar::NameRefusal(name));
}

std::optional<std::string> PlatformSecretCommands::UsedBy(const SecretDocument& document) {
    const auto status = contracts::StatusAs<contracts::PlatformSecretStatus>(document);
    if (!status || !status->usedBy) return std::nullopt;
    std::string cell;
    for (const auto& use : *status->usedBy) {
        if (!use) continue;
        // The separator depends on the text so far and not on the index, so a skipped null entry
        // at the front leaves no leading comma.
        cell += (cell.empty() ? "" : ", ") + Use(*use);
    }
    if (cell.empty()) return std::nullopt;
    return cell;
}

// A forwarding use is told by its line numbers, the other kinds by their name: a dns-connection
// named edge gives "DNS connection edge".
std::string PlatformSecretCommands::Use(const contracts::PlatformSecretUse& use) {
    const std::string kind = use.kind.value_or("");
    if (kind == "telemetry-forwarding") return Words(kind) + " (" + Lines(use.lines) + ")";
    return Words(kind) + " " + use.name.value_or("");
}

std::string PlatformSecretCommands::Lines(const std::optional<std::vector<std::int32_t>>& lines) {
    if (lines && lines->size() == 1) return "line " + std::to_string(lines->front());
    std::string text = "lines ";
    if (!lines) return text;
    for (std::size_t i = 0; i < lines->size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string((*lines)[i]);
    return text;
}

// A kind outside these four is shown as the hub sent it, so an unfamiliar one still appears in the
// cell.
std::string PlatformSecretCommands::Words(std::string_view kind) {
    if (kind == "provider") return "identity provider";
    if (kind == "dns-connection") return "DNS connection";
    if (kind == "authority") return "certificate authority";
    if (kind == "telemetry-forwarding") return "telemetry forwarding";
    return std::string(kind);
}

}  // namespace duvran::cli

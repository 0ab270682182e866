// The read commands of variables and secrets: one level's list with the integrations' own values
// merged in, what one deployment receives, and one variable in detail. A listing takes its
// environment only from --env; what a deployment receives resolves it from every source.
#include <utility>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/configuration/SecretCommands.h"
#include "cli/kit/ActorEmails.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/Records.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/json/Redaction.h"
#include "contracts/specs/SecretSpec.h"
#include "contracts/specs/VariableSpec.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using Kind = SecretCommands::Kind;
using VariableDocument = contracts::Document<contracts::VariableSpec>;
using SecretDocument = contracts::Document<contracts::SecretSpec>;

// Whether an item of the integrations' own values belongs to the listed level: the same
// environment, or none on either side (a null member counts as none).
bool SameEnvironment(const json::Value& item, const std::optional<std::string>& environment) {
    // An item that is not an object, or that has no such member, ends up as a null pointer here
    // and is handled as an item without an environment.
    const json::Value* member = item.IsObject() ? item.AsObject().Find("environment") : nullptr;
    // An item without an environment belongs only to a listing of defaults, so it is left out as
    // soon as --env names one.
    if (member == nullptr || member->IsNull() || member->IsUndefined()) return !environment;
    // A member that is neither a string nor null matches no listing. The names are compared
    // exactly, so "Staging" does not match "staging".
    return environment && member->IsString() && std::string_view(member->AsString()) == *environment;
}

// What a deployment receives, as it may be printed: a secret's value never leaves as it came, and
// the mask stands for it, as in the table. Only what the record declares is kept, so a value in
// another member, or one more level down, is never printed; and an entry is masked unless it says
// it holds no secret in so many words, whatever the case of its members' names, however often each
// one stands.
json::Value Masked(std::string_view body) {
    json::Value value = json::Parse(body);
    // This runs before the loops below, so they walk only the members that are left after it.
    contracts::KeepDeclared<contracts::ResolvedConfiguration>(value);
    if (!value.IsObject()) return value;
    for (auto& [name, member] : value.AsObject()) {
        // The loop does not stop at the first match, because one object can hold both "entries"
        // and "Entries", and each array has to be gone through.
        if (text::EqualsIgnoreCase(name, "entries") && member.IsArray()) {
            for (json::Value& entry : member.AsArray()) {
                if (!entry.IsObject()) continue;
                bool plain = true;
                for (const auto& [key, held] : entry.AsObject()) {
                    if (text::EqualsIgnoreCase(key, "secret"))
                        plain = plain && held.IsBool() && !held.AsBool();
                }
                if (plain) continue;
                for (auto& [key, held] : entry.AsObject()) {
                    // A null value stays null, so the json and yaml forms still tell an entry
                    // without a value from a masked one.
                    if (text::EqualsIgnoreCase(key, "value") && !held.IsNull())
                        held = json::Value::String(std::string(SecretCommands::kMask));
                }
            }
        }
    }
    return value;
}

// Gives the "items" array of a page, or an empty array when the body is not an object, has no such
// member or holds something other than an array there. List therefore merges nothing from such a
// body instead of failing.
json::Value::Array ItemsOf(std::string_view body) {
    json::Value page = json::Parse(body);
    if (!page.IsObject()) return {};
    json::Value* items = page.AsObject().Find("items");
    if (items == nullptr || !items->IsArray()) return {};
    // The parsed page is local to this call, so its array can be moved out rather than copied.
    return std::move(items->AsArray());
}

// Collects who last updated each row, in row order. Rows without an updater are skipped and
// repeated updaters stay in the list, so its length and positions do not line up with the rows.
template <class DocumentType>
std::vector<std::string> Actors(const std::vector<DocumentType>& rows) {
    std::vector<std::string> actors;
    for (const auto& row : rows)
        if (row.updatedBy) actors.push_back(*row.updatedBy);
    return actors;
}

// The table of one level's list, and the note when the defaults are empty.
template <class DocumentType, class Cell>
int WriteTable(Session& session, std::string_view body, const Kind& kind, std::string_view project,
               const std::optional<std::string>& environment, const std::optional<std::string>& integration,
               const Cell& cell) {
    const std::vector<DocumentType> rows = Pages::RowsOf<DocumentType>(body);
    const std::vector<std::string> actors = Actors(rows);
    // The emails of all rows are looked up in one call before the loop, which then only asks the
    // result for each row's own.
    const ActorEmails emails = ActorEmails::Read(session, actors);
    // The clock is read once, so all ages in the table are measured from the same moment.
    const Moment now = session.Shell.Clock.Now();
    // The fourth heading has to agree with the `cell` function the caller passes: ListKind pairs
    // "value" with the variable's value and "key id" with the secret's key id.
    Table table({"name", "integration", "environment", kind == Kind::Variable() ? "value" : "key id",
                 "updated by", "updated"});
    // This text is set only for a listing of one environment. For defaults it is none, and
    // NoDefault below speaks instead, so an empty table gets one explanation and not two.
    table.Empty = SecretCommands::NoValue(kind, project, integration, environment);
    // Each value is named as identity names it: its name, else its own name inside its id.
    const RecordShape named = RecordShape::Of(
        kind == Kind::Variable() ? "variable" : "secret",
        {.project = std::string(project), .environment = environment, .integration = integration});
    for (const DocumentType& row : rows) {
        // The integration comes from the row, since the merged list mixes levels. The environment
        // comes from the listed level, since List merged in only items that match it; for defaults
        // the column is blank.
        table.Add({named.NameOf(row), row.integration.value_or(""), environment.value_or(""), cell(row),
                   emails.Of(row.updatedBy ? std::optional<std::string_view>(*row.updatedBy) : std::nullopt),
                   Cells::Ago(row.updatedAt, now)});
    }
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                session.Invocation.Quiet);
    // Only an empty list of defaults gets the note, and --quiet drops it. The exit code stays a
    // success either way.
    if (rows.empty() && !environment && !session.Invocation.Quiet)
        SecretCommands::NoDefault(session, kind, project, integration);
    return ExitCodes::kSuccess;
}

// The project of a listing: the argument, checked, or the command's own.
bool TryListedProject(Session& session, std::optional<std::string_view> argument, std::string& project,
                      std::optional<CliError>& refusal) {
    // An empty argument counts as none given, so both cases fall back to the command's own
    // project.
    Sourced sourced;
    const bool found = argument && !argument->empty() ? session.TryProject(*argument, sourced, refusal)
                                                      : session.TryProject(sourced, refusal);
    // The project is assigned even when the lookup failed, so a caller may use it only after a
    // true result; on false it reports the refusal.
    project = sourced.Value;
    return found;
}

// Checks the project, the integration and the environment in turn, has List fetch and merge the
// values, then writes the result in the chosen format. Both kinds share this path and differ only
// in redaction, the table's fourth column and the words of the messages.
int ListKind(Session& session, std::optional<std::string_view> argument,
             std::optional<std::string_view> integrationText, const Kind& kind) {
    std::string project;
    std::optional<CliError> refusal;
    if (!TryListedProject(session, argument, project, refusal)) return session.Shell.Fail(*refusal);
    std::optional<std::string> integration;
    // This needs the project from the step above, because text of the form "project/integration"
    // is checked against it.
    if (!SecretCommands::TryIntegration(integrationText, project, integration, refusal))
        return session.Shell.Fail(*refusal);
    // A copy is taken, so that an empty --env can be turned into none, which lists defaults,
    // without changing the session's own record of the command line.
    std::optional<std::string> environment = session.Invocation.EnvironmentOption;
    if (environment && environment->empty()) environment.reset();
    const SecretCommands::Listed listed =
        SecretCommands::List(session, project, environment, integration, kind);
    // List has already printed the failure, so only its exit code is passed on; printing here
    // would report it twice.
    if (!listed.Text) return listed.ExitCode;
    if (session.Invocation.Format != OutputFormat::Table) {
        if (kind == Kind::Secret()) {
            json::Value value = json::Parse(*listed.Text);
            // The parsed tree is redacted in place before it is handed to the writer. For
            // variables below, the writer gets the text together with the redaction to apply.
            contracts::RedactAs<contracts::Page<SecretDocument>>(value);
            Records::Write(session.Shell.Out, value, session.Invocation.Format);
        } else {
            Records::Write(session.Shell.Out, *listed.Text, session.Invocation.Format,
                           contracts::RedactAs<contracts::Page<VariableDocument>>);
        }
        // Structured output ends here, so an empty list of defaults in json or yaml comes without
        // the note that the table adds.
        return ExitCodes::kSuccess;
    }
    if (kind == Kind::Secret()) {
        // A secret's row shows the id of its key, never its value. A row without a spec or a key
        // id shows a blank cell.
        return WriteTable<SecretDocument>(session, *listed.Text, kind, project, environment, integration,
                                          [](const SecretDocument& row) {
                                              return row.spec ? row.spec->keyId.value_or("") : std::string();
                                          });
    }
    return WriteTable<VariableDocument>(
        session, *listed.Text, kind, project, environment, integration,
        [](const VariableDocument& row) { return row.spec ? row.spec->value.value_or("") : std::string(); });
}

}  // namespace

// Builds the command for two different reads. With --resolved, --integration names the deployment
// to show and must be given; without it, the option is a filter and may be left out. The parser
// does not enforce this: Resolved checks it when the command runs.
std::shared_ptr<cmdline::Command> SecretCommands::Variables(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("variables", "List the variables of a project and its integrations.");
    auto project = Verb::Optional("project", "The project. Defaults to the current one.", Verb::Place::Name);
    auto resolved = Verb::Flag("--resolved", "Show what one deployment receives. Requires --integration.");
    auto integration =
        Integration("The integration whose own variables to list, or whose deployment --resolved shows.");
    command->Add(project);
    command->Add(resolved);
    command->Add(integration);
    // The argument and option handles are captured by copy, because the action runs after this
    // function has returned.
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& session, const cmdline::ParseResult& parse) {
            return ListVariables(session, std::optional<std::string_view>(parse.GetValue(*project)),
                                 CommonOptions::Read(parse, *resolved),
                                 CommonOptions::Read(parse, *integration));
        });
}

// There is no --resolved here: what a deployment receives, secrets included, is shown by the
// variables command, where secret entries are masked.
std::shared_ptr<cmdline::Command> SecretCommands::Secrets(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("secrets", "List the secrets of a project and its integrations, without values.");
    auto project = Verb::Optional("project", "The project. Defaults to the current one.", Verb::Place::Name);
    auto integration = Integration("The integration whose own secrets to list.");
    command->Add(project);
    command->Add(integration);
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& session, const cmdline::ParseResult& parse) {
            return ListSecrets(session, std::optional<std::string_view>(parse.GetValue(*project)),
                               CommonOptions::Read(parse, *integration));
        });
}

// The parser only makes sure a name is given. TryValue later splits "project/name", or takes a
// bare name as one of the resolved project.
std::shared_ptr<cmdline::Command> SecretCommands::DescribeVariable(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("variable", "Show a variable's value and description.");
    auto name = Verb::Required("variable", "The variable, as project/name.", Verb::Place::Name);
    auto integration = Integration("The integration whose own variable to show.");
    command->Add(name);
    command->Add(integration);
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& session, const cmdline::ParseResult& parse) {
            return Describe(session, parse.GetValue(*name), CommonOptions::Read(parse, *integration));
        });
}

int SecretCommands::ListVariables(Session& session, std::optional<std::string_view> project, bool resolved,
                                  std::optional<std::string_view> integration) {
    // The resolved view is a different read, not a filter on the list, so it branches off before
    // ListKind. `checked` owns the project text that Resolved sees as a view, and it lives until
    // that call returns.
    if (resolved) {
        std::string checked;
        std::optional<CliError> refusal;
        if (!TryListedProject(session, project, checked, refusal)) return session.Shell.Fail(*refusal);
        return Resolved(session, checked, integration);
    }
    return ListKind(session, project, integration, Kind::Variable());
}

int SecretCommands::ListSecrets(Session& session, std::optional<std::string_view> project,
                                std::optional<std::string_view> integration) {
    return ListKind(session, project, integration, Kind::Secret());
}

// Reads the chosen level and, when no integration is named, a second collection with the
// integrations' own values, then joins both into one page. When the text is none, the failure is
// already printed and the exit code is the one to return.
SecretCommands::Listed SecretCommands::List(Session& session, std::string_view project,
                                            const std::optional<std::string>& environment,
                                            const std::optional<std::string>& integration, const Kind& kind) {
    const ApiResponse first =
        Pages::ReadAll(session.HubClient, Collection(kind, project, environment, integration), *session.Wait,
                       session.Shell.Stop());
    if (!first.Ok()) return {std::nullopt, session.Fail(first)};
    // With an integration named, the first read already is that integration's own level, so there
    // is nothing to merge.
    if (integration) return {first.Body, ExitCodes::kSuccess};
    // This collection is not limited to one environment by its path, so its items are filtered
    // below.
    const ApiResponse own =
        Pages::ReadAll(session.HubClient, Routes::Project(project) + "/integration-" + kind.Route,
                       *session.Wait, session.Shell.Stop());
    // A hub that answers 404 here leaves the first list as the whole result. Any other failure
    // fails the command, even though the first read succeeded, rather than show a partial list as
    // complete.
    if (own.Status == 404) return {first.Body, ExitCodes::kSuccess};
    if (!own.Ok()) return {std::nullopt, session.Fail(own)};
    json::Value::Array items = ItemsOf(first.Body);
    // Matches go after the project's own items, without sorting or removing repeats. When listing
    // staging, integration items for staging, production and no environment add only the first. A
    // name set both on the project and on an integration gives two rows, told apart by the
    // integration column.
    for (json::Value& item : ItemsOf(own.Body))
        if (SameEnvironment(item, environment)) items.push_back(std::move(item));
    // The merged page is built anew with "items" as its only member; other members of the two
    // replies are not carried over.
    json::Value::Object page;
    page.Set("items", json::Value(std::move(items)));
    return {json::Write(json::Value(std::move(page))), ExitCodes::kSuccess};
}

// Shows the configuration one deployment receives, which takes a project, an integration and an
// environment together. All three are settled before the first request to the hub below.
int SecretCommands::Resolved(Session& session, std::string_view project,
                             std::optional<std::string_view> integrationText) {
    if (!integrationText || integrationText->empty()) {
        return session.Shell.Fail(CliError(
            ExitCodes::kUsage, "--resolved requires --integration.", std::nullopt,
            std::vector<Fix>{
                {"To see what a deployment receives, run:",
                 "duvran get variables --env <environment> --resolved --integration <integration>"}}));
    }
    std::optional<std::string> integration;
    std::optional<CliError> refusal;
    if (!TryIntegration(integrationText, project, integration, refusal)) return session.Shell.Fail(*refusal);
    ResolvedEnvironment environment;
    // Unlike a listing, where no environment means defaults, this view cannot do without one, so
    // an unresolved environment is refused.
    if (!session.TryEnvironment(environment, refusal)) return session.Shell.Fail(*refusal);
    // Only the status of this read matters; its body is not used. An integration that cannot be
    // read is thus reported by its own reply, not by that of the deployment's route.
    const ApiResponse read =
        session.HubClient.Get(Routes::Integration(project, *integration), session.Shell.Stop());
    if (!read.Ok()) return session.Fail(read);
    const ApiResponse reply =
        session.HubClient.Get(Routes::InEnvironment(environment.Value.Value, project, "deployments") + "/" +
                                  *integration + "/configuration",
                              session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // The typed form serves the table only. The json and yaml branch starts again from the raw
    // body, through Masked.
    const auto configuration = DuvranClient::Read<contracts::ResolvedConfiguration>(reply.Body);
    if (session.Invocation.Format != OutputFormat::Table) {
        Records::Write(session.Shell.Out, Masked(reply.Body), session.Invocation.Format);
        return ExitCodes::kSuccess;
    }
    Table table({"name", "value", "source"});
    if (configuration.entries) {
        for (const contracts::ResolvedEntry& entry : contracts::Present(*configuration.entries)) {
            // The mask always has the same eight characters, so it does not give away a secret's
            // length. In the table it also stands for a secret entry that has no value, where json
            // and yaml keep null.
            table.Add({entry.name.value_or(""),
                       entry.HoldsSecret() ? std::string(kMask) : entry.value.value_or(""),
                       entry.source.value_or("")});
        }
    }
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                session.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

int SecretCommands::Describe(Session& session, std::optional<std::string_view> name,
                             std::optional<std::string_view> integration) {
    ValueTarget target;
    std::optional<CliError> error;
    if (!TryValue(session, name, integration, target, error)) return session.Shell.Fail(*error);
    // The target decides the level, so this reads one override or one default and does not fall
    // back from the first to the second.
    const ApiResponse reply = session.HubClient.Get(Route(target, Kind::Variable()), session.Shell.Stop());
    // The detail view is written by a lambda that captures by reference and uses `reply`, `target`
    // and `session`, so it must run before Describe returns.
    return session.PrintRead(
        reply, Shape(target, Kind::Variable()).WithoutSpec(),
        [&](std::string_view body) {
            const auto document = DuvranClient::Read<VariableDocument>(body);
            // The email lookup takes a list, so the single updater becomes a list of one, or an
            // empty list when the document names none.
            const std::vector<std::string> actors = document.updatedBy
                                                        ? std::vector<std::string>{*document.updatedBy}
                                                        : std::vector<std::string>{};
            const ActorEmails emails = ActorEmails::Read(session, actors);
            const std::string value = document.spec ? document.spec->value.value_or("") : std::string();
            const std::string description =
                document.spec ? TerminalText::Visible(document.spec->description.value_or(""))
                              : std::string();
            std::string updated = Cells::Ago(document.updatedAt, session.Shell.Clock.Now());
            const std::string by = emails.Of(
                document.updatedBy ? std::optional<std::string_view>(*document.updatedBy) : std::nullopt);
            // With both an age and an email the line reads "<age> by <email>"; with no age it is
            // the email alone, without a leading " by ".
            if (!by.empty()) updated += (updated.empty() ? "" : " by ") + by;
            Detail detail;
            // A missing spec, a missing value and an empty value all show as "(empty)", so this
            // view does not tell them apart. A missing description shows as "-".
            detail.Add("variable", target.Named())
                .Add("ID", document.uid)
                .Add("value", value.empty() ? "(empty)" : value)
                .Add("description", description.empty() ? "-" : description)
                .Add("updated", updated)
                .Add("revision", Cells::Revision(reply.Revision));
            detail.Write(session.Shell.Out);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<VariableDocument>);
}

std::optional<std::string> SecretCommands::NoValue(const Kind& kind, std::string_view project,
                                                   const std::optional<std::string>& integration,
                                                   const std::optional<std::string>& environment) {
    // Defaults give none, because an empty list of defaults is explained by NoDefault with a
    // command to try.
    if (!environment) return std::nullopt;
    return "No " + kind.Noun + " in environment " + *environment + " for " + Owner(project, integration) +
           ".";
}

// Prints a note, not a failure, that suggests a command for one environment. The environment it
// names is only a suggestion; the listing itself did not use it.
void SecretCommands::NoDefault(Session& session, const Kind& kind, std::string_view project,
                               const std::optional<std::string>& integration) {
    // The placeholder stays when neither source below names an environment. DUVRAN_ENV comes
    // before the context, and an empty value in either counts as not set.
    std::string environment = "<environment>";
    const auto variable = session.Shell.Variable("DUVRAN_ENV");
    if (variable && !variable->empty())
        environment = *variable;
    else if (session.Invocation.Context && session.Invocation.Context->Environment &&
             !session.Invocation.Context->Environment->empty())
        environment = *session.Invocation.Context->Environment;
    // For project shop with DUVRAN_ENV set to staging and integration billing, the command ends in
    // "shop --env staging --integration billing", which keeps the reader on the same integration.
    std::string command = "duvran get " + kind.Route + " " + std::string(project) + " --env " + environment;
    if (integration) command += " --integration " + *integration;
    session.Shell.Labelled("note: ",
                           "No default " + kind.Noun + " for " + Owner(project, integration) +
                               ". Without --env, only defaults are listed.",
                           {}, {}, {Fix{"To list one environment's values, run:", command}});
}

}  // namespace duvran::cli

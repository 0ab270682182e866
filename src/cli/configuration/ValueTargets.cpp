// What the variable and secret commands share: kinds, value targets, routes, the target line, the
// refusals with their grant hint and the record of a dry run.
#include <utility>

#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/configuration/SecretCommands.h"
#include "cli/resolution/Names.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "contracts/grammars/DocumentNames.h"

namespace duvran::cli {

namespace {

// The one status at which Refusal considers adding its hint.
constexpr int kForbidden = 403;

}  // namespace

// The three texts are the noun for messages and record kinds, the path segment for routes, and the
// permission for refusals. The static local gives each call the same object, so references to it
// stay valid for the whole run.
const SecretCommands::Kind& SecretCommands::Kind::Variable() {
    static const Kind kind{"variable", "variables", "author"};
    return kind;
}

const SecretCommands::Kind& SecretCommands::Kind::Secret() {
    static const Kind kind{"secret", "secrets", "operate"};
    return kind;
}

// Gives, for an integration's value, a text such as "shop/color (integration mail)".
std::string SecretCommands::ValueTarget::Named() const {
    return Target.Qualified() + (Integration ? " (integration " + *Integration + ")" : "");
}

// None means that the project itself owns the value; callers pass it on as an optional detail of
// the printed line.
std::optional<std::string> SecretCommands::ValueTarget::Owner() const {
    if (!Integration) return std::nullopt;
    return "integration " + *Integration;
}

// Starts with a space so that it can be appended directly: "would be set" turns into "would be set
// for eu", and stays as it is for a default.
std::string SecretCommands::ValueTarget::ForEnvironment() const {
    return Target.Environment ? " for " + *Target.Environment : std::string();
}

WrittenAddress SecretCommands::ValueTarget::Address() const {
    WrittenAddress address;
    address.Name = Target.Name;
    address.Project = Target.Project.Value;
    address.Environment = Target.Environment;
    address.Integration = Integration;
    return address;
}

// Gives back the options that select this same target. Option and value are separate words, since
// the caller joins them into a command line; leaving one out would make the repeated command
// change a different value.
std::vector<std::string> SecretCommands::ValueTarget::Flags() const {
    std::vector<std::string> flags;
    if (Integration) {
        flags.emplace_back("--integration");
        flags.push_back(*Integration);
    }
    if (Target.Environment) {
        flags.emplace_back("--env");
        flags.push_back(*Target.Environment);
    }
    return flags;
}

// Turns the command line into a target. On failure the error is set and target is left untouched,
// since it is assigned only after every check has passed.
bool SecretCommands::TryValue(const Session& session, std::optional<std::string_view> name,
                              std::optional<std::string_view> integration, ValueTarget& target,
                              std::optional<CliError>& error) {
    cli::Target read;
    if (!session.TryValueTarget(name, read, error)) return false;
    std::optional<std::string> owner;
    // Comes after the name because the integration is checked against the project that was read
    // from it.
    if (!TryIntegration(integration, read.Project.Value, owner, error)) return false;
    // Only --env on this command line selects an override: DUVRAN_ENV and the context's
    // environment would turn a change of the default into one of an override unseen.
    const auto& environment = session.Invocation.EnvironmentOption;
    // An empty --env counts as not given, so the default is what changes.
    if (environment && !environment->empty()) read.Environment = *environment;
    target = ValueTarget{std::move(owner), std::move(read)};
    return true;
}

// Accepts the integration alone or with its project. For a value in project shop, "mail" and
// "shop/mail" both give mail, while "store/mail" is refused. Without the option it succeeds and
// leaves the integration empty.
bool SecretCommands::TryIntegration(std::optional<std::string_view> text, std::string_view project,
                                    std::optional<std::string>& integration, std::optional<CliError>& error) {
    // Cleared first, so that a caller's earlier value can't pass for the result when no option was
    // given or the check fails.
    integration.reset();
    if (!text) return true;
    const Names::Split split = Names::SplitProject(text);
    // Both parts must be valid names before the projects are compared, so a malformed text gets
    // the refusal about names, not the one about projects.
    if ((split.Project && !contracts::DocumentNames::IsValid(*split.Project)) ||
        !contracts::DocumentNames::IsValid(split.Name)) {
        error = CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(*text));
        return false;
    }
    if (split.Project && *split.Project != project) {
        error = CliError(ExitCodes::kUsage, "Integration '" + std::string(*text) + "' is in project '" +
                                                *split.Project + "', not '" + std::string(project) + "'.");
        return false;
    }
    // The project part is dropped: it is either missing or equal to the value's project by now.
    integration = split.Name;
    return true;
}

// Picks the path of one of four levels: an integration's value in an environment, a project's
// value in an environment, an integration's default, a project's default.
std::string SecretCommands::Collection(const Kind& kind, std::string_view project,
                                       const std::optional<std::string>& environment,
                                       const std::optional<std::string>& integration) {
    // Has to be tested first. Either single test below would also match when both are given, and
    // would drop the other part and address another level's value.
    if (environment && integration)
        return Routes::IntegrationValuesIn(*environment, project, *integration, kind.Route);
    if (environment) return Routes::InEnvironment(*environment, project, kind.Route);
    if (integration) return Routes::Integration(project, *integration) + "/" + kind.Route;
    return Routes::Project(project) + "/" + kind.Route;
}

// Describes the record that an answer must match: its kind, name, project, environment and
// integration. WriteValue uses it for the Put and again to check the answer.
RecordShape SecretCommands::Shape(const ValueTarget& target, const Kind& kind) {
    RecordShape shape = RecordShape::Of(kind.Noun, {.name = target.Target.Name,
                                                    .project = target.Target.Project.Value,
                                                    .environment = target.Target.Environment,
                                                    .integration = target.Integration});
    // An integration's own value may go by the kind of its level.
    if (target.Integration) shape = shape.OrKind("integration-" + kind.Noun);
    return shape;
}

// The name is escaped here because it becomes one path segment; the rest of the path comes from
// Collection.
std::string SecretCommands::Route(const ValueTarget& target, const Kind& kind) {
    return Collection(kind, target.Target.Project.Value, target.Target.Environment, target.Integration) +
           "/" + Routes::Escape(target.Target.Name);
}

// Unlike ValueTarget::Owner this names a project too, and puts the project before the integration:
// "integration shop/mail" or "project shop".
std::string SecretCommands::Owner(std::string_view project, const std::optional<std::string>& integration) {
    if (integration) return "integration " + std::string(project) + "/" + *integration;
    return "project " + std::string(project);
}

// Says where the value goes before it is written. Each part carries the option it came from; --env
// is the right source for the environment because TryValue takes it from nowhere else.
void SecretCommands::WriteTargetLine(const Session& session, const ValueTarget& target) {
    const std::optional<Sourced> integration =
        target.Integration ? std::optional<Sourced>(Sourced{*target.Integration, "--integration"})
                           : std::nullopt;
    const std::string server = session.Server();
    // Without an environment the default is being set, and a line of its own form says so.
    const std::string line =
        target.Target.Environment
            ? TargetLine::Compose(server, target.Target.Project, Sourced{*target.Target.Environment, "--env"},
                                  std::nullopt, integration)
            : TargetLine::ComposeDefault(server, target.Target.Project, integration);
    TargetLine::Print(session, line);
}

std::shared_ptr<Verb::TextOption> SecretCommands::Integration(cmdline::SymbolText description) {
    return Verb::Text("--integration", std::move(description));
}

// Passes on the hub's error, or a general one when the reply holds none, and adds a hint in one
// case: a project's own value refused with 403 and the code "forbidden". For a secret in shop the
// hint begins "Project secrets need operate on all of project 'shop'."
CliError SecretCommands::Refusal(const ValueTarget& target, const Kind& kind, const ApiResponse& reply,
                                 std::string_view verb) {
    CliError error = reply.Error.value_or(CliError(ExitCodes::kRefused, "The hub refused the request."));
    // A command that already names an integration gets no hint, since adding --integration is what
    // the hint suggests.
    if (target.Integration || reply.Status != kForbidden) return error;
    // A 403 alone isn't enough: the body must also carry the code, so that a refusal for another
    // reason doesn't get advice about grants.
    const auto refusal = DuvranClient::Refusal(reply.Body);
    if (!refusal || refusal->code != "forbidden") return error;
    // Created only when missing, so that lines the error already has are kept.
    if (!error.Extra) error.Extra.emplace();
    error.Extra->push_back("Project " + kind.Noun + "s need " + std::string(verb) + " on all of project '" +
                           target.Target.Project.Value +
                           "'. With a grant limited to integrations, add --integration <integration> for an "
                           "integration's own " +
                           kind.Noun + ".");
    return error;
}

// A dry run has no answer to a write, so the record comes from reading what is stored now. The
// table format returns before that request.
void SecretCommands::WriteStoredRecord(Session& session, const ValueTarget& target, const Kind& kind,
                                       std::string_view outcome) {
    if (session.Invocation.Format == OutputFormat::Table) return;
    const ApiResponse stored = session.HubClient.Get(Route(target, kind), session.Shell.Stop());
    // A failed read, such as for a value that doesn't exist yet, passes no reply and doesn't fail
    // the dry run.
    Written::Record(session, kind.Noun, target.Address(), outcome, stored.Ok() ? &stored : nullptr);
}

}  // namespace duvran::cli

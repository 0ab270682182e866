/*
 * Fetches one page of the hub's activity feed and shows it with repeated items of one source
 * upload folded together. AddTo registers the command, whose action runs List; List checks the
 * options, builds the query, sends it and gives PrintTable to the session as the table printer.
 * PrintTable looks up the actors' e-mails and then passes the items through Rows, which relies on
 * SameUpload and UploadedIntegration. The folding therefore applies to the table alone, not to the
 * body handed to PrintRead.
 */
#include "cli/telemetry/ActivityCommands.h"

#include "cli/base/Shell.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/ActivityWords.h"
#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/output/TextPatterns.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Page.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

using contracts::ActivityItem;

// One set of option objects serves both sides: AddTo puts them on the command, and List looks up
// the parsed values through the same objects.
struct ActivityOptions {
    std::shared_ptr<Verb::NumberOption> Limit =
        Verb::Number("--limit", "How many changes to read, at most 1,000.", "a whole number");
    std::shared_ptr<Verb::TextOption> Before = Verb::Text("--before", "Read changes older than this seq.");
    std::shared_ptr<Verb::TextOption> After =
        Verb::Text("--after", "Read changes newer than this seq, or 0 for the oldest.");
    std::shared_ptr<Verb::TextOption> Integration = Verb::Text(
        "--integration", "Show only the changes to this integration, written as project/name or as a name.");
    std::shared_ptr<Verb::TextOption> Api =
        Verb::Text("--api", "Show only the changes to this API, written as project/name or as a name.");
};

// An option left out and one given an empty value both come back as an empty string, so callers
// need only one test.
std::string Typed(const cmdline::ParseResult& parse, const Verb::TextOption& option) {
    return CommonOptions::Read(parse, option).value_or("");
}

// Conflicting filters and an unreadable time window fail before a request is sent. After a good
// reply the rows are printed first and the hint for the next page follows, while the exit code
// stays the one from printing.
int List(Session& call, const TreeOptions& options, const ActivityOptions& own) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    const std::string integration = Typed(parse, *own.Integration);
    const std::string api = Typed(parse, *own.Api);
    if (!integration.empty() && !api.empty())
        return shell.Fail(CliError(ExitCodes::kUsage, "--integration and --api can't be used together."));
    TimeWindow window;
    std::optional<CliError> refusal;
    if (!Arguments::TryWindow("", Typed(parse, *options.LogFlags.From), Typed(parse, *options.LogFlags.To),
                              shell.Clock.Now(), window, refusal))
        return shell.Fail(*refusal);

    // The project comes from the filter or from --project as typed: the stored context would narrow
    // the feed without the user asking.
    TelemetryFilter::Named ofIntegration = TelemetryFilter::Split(integration, false);
    TelemetryFilter::Named ofApi = TelemetryFilter::Split(api, false);
    // The first project found wins: from --integration, then from --api, then --project. With
    // "--integration shop/orders --project crm" the query asks for project shop. Only the Project
    // member is moved here, so the names are still intact when they join the query below.
    std::optional<std::string> project = ofIntegration.Project ? std::move(ofIntegration.Project)
                                         : ofApi.Project
                                             ? std::move(ofApi.Project)
                                             : CommonOptions::Read(parse, *options.Common.Project);
    std::vector<QueryPair> query;
    query.emplace_back("project", std::move(project));
    query.emplace_back("environment", CommonOptions::Read(parse, *options.Common.Env));
    query.emplace_back("integration", std::move(ofIntegration.Name));
    query.emplace_back("api", std::move(ofApi.Name));
    for (auto& [key, value] : window) query.emplace_back(key, std::move(value));
    // The limit is a number and must be turned into text, which needs a value; the text options
    // can be passed on as optionals.
    if (const auto limit = CommonOptions::Read(parse, *own.Limit))
        query.emplace_back("limit", std::to_string(*limit));
    query.emplace_back("before", CommonOptions::Read(parse, *own.Before));
    query.emplace_back("after", CommonOptions::Read(parse, *own.After));

    const ApiResponse reply = call.HubClient.Get(Routes::WithQuery("api/v1/activity", query), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    std::optional<std::string> empty;
    // The message is set only when no further page exists. A page without rows that still has a
    // successor doesn't prove that there are no changes.
    if (!reply.Next) empty = Pages::Narrows(query) ? "No changes match the filters." : "No changes found.";
    const int code = call.PrintRead(
        reply,
        [&call, &empty](std::string_view body) {
            std::vector<ActivityItem> items = Pages::RowsOf<ActivityItem>(body);
            return ActivityCommands::PrintTable(call, items, empty);
        },
        contracts::RedactAs<contracts::Page<ActivityItem>>);
    Pages::WriteNext(shell, parse, reply.Next, "changes");
    return code;
}

// Items without an actor give an empty string, so SameUpload treats two of them as having the same
// actor.
std::string StoredActor(const ActivityItem& item) {
    return item.actor ? ActorEmails::Written(*item.actor) : std::string();
}

}  // namespace

// An item counts only when its action matches the route pattern, the two captured groups name a
// source upload, and the target is an integration or a version of one with both project and name.
// Failing any of these gives no value, which SameUpload depends on.
std::optional<std::pair<std::string, std::string>> ActivityCommands::UploadedIntegration(
    const ActivityItem& item) {
    if (!item.action) return std::nullopt;
    const auto route = TextPatterns::RoutePattern().Find(*item.action);
    if (!route || !ActivityWords::IsSourceUpload(*route->Group(1), *route->Group(2))) return std::nullopt;
    ActivityWords::Target target = ActivityWords::Target::Parse(item);
    if (target.kind != "integration" && target.kind != "integration-version") return std::nullopt;
    if (!target.project || !target.name) return std::nullopt;
    return std::pair{std::move(*target.project), std::move(*target.name)};
}

bool ActivityCommands::SameUpload(const ActivityItem& a, const ActivityItem& b) {
    // Without the test for a missing or empty id, two unrelated items that both lack one would
    // compare as equal here.
    if (!a.correlationId || a.correlationId->empty() || a.correlationId != b.correlationId) return false;
    if (StoredActor(a) != StoredActor(b)) return false;
    const auto first = UploadedIntegration(a);
    // Two items that are not uploads both give nullopt, and those compare equal; this return keeps
    // them from being folded.
    if (!first) return false;
    return first == UploadedIntegration(b);
}

// Each item is compared with the last kept one only, so just neighbouring items fold. Uploads A,
// A, B, A of one request become A, B, A. An item is moved only after its comparison, and the kept
// one stays whole for the next.
std::vector<ActivityItem> ActivityCommands::Rows(std::vector<ActivityItem> items) {
    std::vector<ActivityItem> kept;
    kept.reserve(items.size());
    for (ActivityItem& item : items) {
        if (!kept.empty() && SameUpload(kept.back(), item)) continue;
        kept.push_back(std::move(item));
    }
    return kept;
}

// The items are moved out of the span, so the caller must not use their contents afterwards. The
// actors have to be collected before that move, and they include those of items that Rows later
// drops.
int ActivityCommands::PrintTable(Session& call, std::span<ActivityItem> items,
                                 const std::optional<std::string>& empty) {
    std::vector<std::string> actors;
    actors.reserve(items.size());
    for (const ActivityItem& item : items) actors.push_back(StoredActor(item));
    const ActorEmails emails = ActorEmails::Read(call, actors);
    Table table({"time", "actor", "action", "target", "outcome", "project", "environment"});
    table.Empty = empty;
    for (const ActivityItem& item :
         Rows({std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())})) {
        table.Add({Cells::Time(item.at), emails.Of(item.actor ? &*item.actor : nullptr),
                   ActivityWords::Of(item), ActivityWords::TargetOf(item.target, item.project),
                   item.outcome.value_or(""), item.project.value_or(""), item.environment.value_or("")});
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

// The action keeps a plain pointer to the options tree, which must therefore outlive the command.
// The command's own options are shared with the lambda and live as long as it does.
void ActivityCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    auto command = Verb::Named("activity", "List recent changes to projects, newest first.");
    auto own = std::make_shared<const ActivityOptions>();
    command->Add(own->Limit);
    command->Add(own->Before);
    command->Add(own->After);
    command->Add(own->Integration);
    command->Add(own->Api);
    command->Add(options.LogFlags.From);
    command->Add(options.LogFlags.To);
    const TreeOptions* tree = &options;
    root.Add(CommandActions::OnServer(
        std::move(command), options, shell,
        [tree, own](Session& call, const cmdline::ParseResult&) { return List(call, *tree, *own); }));
}

}  // namespace duvran::cli

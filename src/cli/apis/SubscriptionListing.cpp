// The subscriptions of a project, in one environment or in all of them, each beside its calls of the
// last day. The figures are read only once the list has come, and only for the table.
#include <array>
#include <string_view>
#include <utility>

#include "cli/apis/SubscriptionCommands.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "contracts/json/Redaction.h"

namespace duvran::cli {

namespace {

using SubscriptionDocument = contracts::Document<contracts::ApiSubscriptionSpec>;

// How many blank cells Row adds when there is no usage. It must equal the number of figures the
// other branch pushes, or the environment cell would land under the wrong header.
constexpr std::size_t kFigureColumns = 3;

// Other formats hand the rows straight to ReadRows; the table first gathers them all, because one
// usage read serves every row and happens after the last has arrived.
int List(Session& call, const std::optional<std::string>& api) {
    Sourced project;
    std::optional<CliError> refusal;
    if (!call.TryProject(project, refusal)) return call.Shell.Fail(*refusal);
    // Only a missing project ends the command. When this stays none it decides three things
    // together: the project-wide route, an empty environment for the usage read, and the extra
    // last column.
    std::optional<std::string> environment;
    ResolvedEnvironment resolved;
    // Without an environment the project's every environment is listed.
    if (call.TryEnvironment(resolved, refusal)) environment = resolved.Value.Value;
    const std::string base = environment
                                 ? Routes::InEnvironment(*environment, project.Value, "api-subscriptions")
                                 : Routes::Subscriptions(project.Value);
    // The API filter travels in the query; the rows that come back are not filtered again here.
    const std::array<QueryPair, 1> query{QueryPair{"api", api.value_or("")}};
    const std::string route = Routes::WithQuery(base, query);

    if (call.Invocation.Format != OutputFormat::Table) {
        return call.ReadRows(route, {}, contracts::RedactAs<SubscriptionDocument>);
    }

    // Both callbacks hold this by reference: the first fills it, the second reads it, so it has to
    // outlive the ReadRows call.
    std::vector<SubscriptionDocument> documents;
    return call.ReadRows(
        route,
        {[&documents](json::Value& row) {
             // A row that isn't a JSON object is skipped, and so gets no line in the table. The
             // row is moved from, so nothing may use it afterwards.
             if (row.IsObject())
                 documents.push_back(contracts::DuvranJson::Read<SubscriptionDocument>(
                     std::move(row), contracts::DuvranJson::Lenient));
         },
         [&] {
             // Stays none with Quiet, with an empty list, or when the last day can't be read; Row
             // then leaves the figure cells blank.
             std::optional<SubscriptionUsage::ByKey> usage;
             // An empty list has no row to show figures on.
             if (!call.Invocation.Quiet && !documents.empty())
                 usage = SubscriptionUsage::Read(call, project.Value, environment.value_or(""));
             // The order is a contract with Row: eight cells from the subscription, three figures,
             // then the environment if shown. A column added here needs its cell at the same
             // position there.
             std::vector<std::string> columns{"name",      "project", "apis",       "gateway",
                                              "type",      "active",  "rate limit", "expires",
                                              "calls 24h", "limited", "last call"};
             if (!environment) columns.emplace_back("environment");
             Table table(std::move(columns));
             // With API "orders", project "shop" and environment "prod" this becomes "No
             // subscriptions to API orders in project shop, environment prod."
             std::string empty = "No subscriptions";
             if (api && !api->empty()) empty += " to API " + *api;
             empty += " in project " + project.Value;
             if (environment) empty += ", environment " + *environment;
             table.Empty = empty + ".";
             for (const SubscriptionDocument& document : documents)
                 table.Add(SubscriptionCommands::Row(document, project.Value, !environment, usage));
             table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
             return ExitCodes::kSuccess;
         }},
        contracts::RedactAs<SubscriptionDocument>);
}

}  // namespace

std::vector<std::string> SubscriptionCommands::Row(const SubscriptionDocument& document,
                                                   std::string_view project, bool withEnvironment,
                                                   const std::optional<SubscriptionUsage::ByKey>& usage) {
    // A document without a spec still gets a row, built from an empty one.
    const contracts::ApiSubscriptionSpec spec = document.spec.value_or(contracts::ApiSubscriptionSpec{});
    // Named as identity names it: its name, else its own name inside its id.
    const std::string name =
        RecordShape::Of("api-subscription", {.project = std::string(project)}).NameOf(document);
    const std::string environment = contracts::Served::EnvironmentOf(&document);
    const std::vector<std::string> apis = contracts::TextsOf(spec.apis);
    // Absent members turn into blank cells, except that a subscription without an active flag
    // shows "yes".
    std::vector<std::string> cells{name,
                                   std::string(project),
                                   Cells::Joined(apis),
                                   spec.gateway ? TerminalText::Visible(*spec.gateway) : std::string(),
                                   spec.type.value_or(""),
                                   spec.active.value_or(true) ? "yes" : "no",
                                   Arguments::Write(spec.rateLimit),
                                   spec.expiresAt ? Cells::Day(spec.expiresAt->utc) : std::string()};
    if (usage) {
        // The key must be built from the same three parts as in the usage map, such as
        // "prod/shop/mobile". The environment comes from the document itself, so a list over all
        // environments still finds the right figures.
        const auto found = usage->find(SubscriptionUsage::Key(environment, project, name));
        // Usage that was read but has no entry here means no recorded calls, so the counts come
        // from a zeroed entry and the last call is blank.
        const SubscriptionUsage entry = found != usage->end() ? found->second : SubscriptionUsage{};
        cells.push_back(Figures::Count(entry.Calls));
        cells.push_back(Figures::Count(entry.Limited));
        cells.push_back(entry.LastCall ? Figures::Time(*entry.LastCall) : std::string());
    } else {
        // Blank rather than zero, so that figures nobody could read aren't taken for a
        // subscription without calls.
        cells.insert(cells.end(), kFigureColumns, std::string());
    }
    if (withEnvironment) cells.push_back(environment);
    return cells;
}

std::shared_ptr<cmdline::Command> SubscriptionCommands::ListCommand(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("subscriptions", "List a project's subscriptions with their calls of the last day.");
    auto api = Verb::Text("--api", "Show only subscriptions to this API.");
    command->Add(api);
    // The option is captured by value because the handler runs after this function has returned.
    // It has to be the same option that was added to the command, since the parse result is read
    // through it.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [api](Session& call, const cmdline::ParseResult& parse) {
                                        return List(call, CommonOptions::Read(parse, *api));
                                    });
}

}  // namespace duvran::cli

/*
 * Builds the environment commands and carries out listing, describing and deleting, while creating
 * and changing are left to EnvironmentWrites. AddTo places the commands, and
 * CommandActions::OnServer ties each of those built here to a lambda that receives a Session with
 * the hub client, output format and shell. List routes are walked page by page, and members are
 * picked out of the JSON rows. A description gathers several requests into one Detail, where a
 * failed side request blanks or drops its part without failing the command. Deleting keeps a fixed
 * order: release check, dry run, confirmation, real delete.
 */
#include "cli/configuration/EnvironmentCommands.h"

#include <functional>
#include <stdexcept>
#include <utility>

#include "cli/base/Durations.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/configuration/EnvironmentWrites.h"
#include "cli/kit/Api.h"
#include "cli/kit/EventSizes.h"
#include "cli/kit/LaunchDefaultsFlags.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/Document.h"
#include "contracts/api/InstallationSettings.h"
#include "platform/json/JsonError.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

using contracts::StreamState;

constexpr std::string_view kEnvironments = "api/v1/environments";
constexpr std::string_view kAgents = "api/v1/agents";
constexpr std::string_view kSettings = "api/v1/settings/install";
// Deleting an environment after its dry run came with this release.
constexpr HubRelease kDelete{2026, 2, 1};

// The streams the description shows, under its own words.
constexpr std::pair<std::string_view, std::string_view> kShownStreams[] = {
    {"events", "events"}, {"entity events", "entities"}, {"schedule runs", "runs"}};

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

// A "-" stands for no entry and for an empty list. As Gateways returns an empty map after a failed
// read, it can also mean that the gateways could not be read.
std::string GatewaysOf(const EnvironmentCommands::GatewayMap& gateways, std::string_view name) {
    const auto found = gateways.find(name);
    return found == gateways.end() || found->second.empty() ? "-" : Cells::Joined(found->second);
}

std::string Bytes(const json::Value* budgets, std::string_view member) {
    return JsonRows::Bytes(JsonRows::Number(budgets, member));
}

// The gateways come from a route of their own, so they are read once before the list and then
// matched to each row by environment name.
int ListEnvironments(Session& call) {
    // Only the table shows the gateways.
    const EnvironmentCommands::GatewayMap gateways = call.Invocation.Format == OutputFormat::Table
                                                         ? EnvironmentCommands::Gateways(call)
                                                         : EnvironmentCommands::GatewayMap{};
    // Each row is named as identity names an environment: its id, else its name.
    const RecordShape named = RecordShape::Of("environment", {});
    // Headings and cells match by position, nine of each, so a column has to be added or moved in
    // both lists.
    return Api::List(
        call, kEnvironments,
        {"name", "order", "production", "events budget", "entity events", "entity store", "gateways",
         "agents", "schedule runs"},
        [&gateways, &named](const json::Value& item) -> std::optional<std::vector<std::string>> {
            const json::Value& spec = JsonRows::Spec(item);
            const json::Value* budgets = EnvironmentWrites::ObjectOf(&spec, "budgets");
            std::string name = named.NameOf(item);
            // Looked up before the row is built, because the row's first cell moves name away and
            // a later lookup would search for a moved-from string.
            std::string shown = GatewaysOf(gateways, name);
            return std::vector<std::string>{std::move(name),
                                            JsonRows::Text(spec, "order"),
                                            YesNo(JsonRows::Flag(spec, "isProduction")),
                                            Bytes(budgets, "eventsBytes"),
                                            Bytes(budgets, "entityEventsBytes"),
                                            Bytes(budgets, "entityStoreBytes"),
                                            std::move(shown),
                                            EnvironmentCommands::Agents(item),
                                            Bytes(budgets, "runsBytes")};
        },
        "No environments found.", contracts::RedactAs<contracts::Document<contracts::EnvironmentSpec>>);
}

// Every row of a list route, typed; none when a page is refused or doesn't read.
template <class T>
std::optional<std::vector<T>> RowsOrNone(Session& call, std::string route) {
    // A refused page arrives through the callback and an unreadable one as a JsonError. The flag
    // is checked after the loop, so rows from earlier pages are dropped and not returned as if
    // they were the full list. It is declared outside the try because the callback holds a
    // reference to it.
    bool refused = false;
    std::vector<T> rows;
    try {
        auto pages = Pages::ReadAll<T>(
            call.HubClient, std::move(route), [&refused](const ApiResponse&) { refused = true; }, *call.Wait,
            call.Shell.Stop());
        while (auto row = pages.Next()) rows.push_back(std::move(*row));
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    if (refused) return std::nullopt;
    return rows;
}

// Every item of a list route handed on as its page arrives; false when a page failed.
bool EachItem(Session& call, std::string_view route,
              const std::function<void(const json::Value& item)>& item) {
    // Items from pages before the failure have already reached the callback, so after false
    // whatever it gathered is partial. Gateways, AddDeployments and AddAgents throw theirs away in
    // that case.
    return Pages::EachRow(call.HubClient, route, *call.Wait, call.Shell.Stop(), item).Ok();
}

// The result is the command's exit code. The target is printed first, so that a refusal or the
// question below is read against the environment it concerns.
int DeleteEnvironment(Session& call, const cmdline::ParseResult& parse, const std::string& name) {
    Shell& shell = call.Shell;
    EnvironmentWrites::PrintTarget(call, name);
    // Has to come before the dry run, so that no DELETE goes to a hub the release check refuses.
    if (auto refusal = call.RequireHub(kDelete, "duvran delete environment")) return shell.Fail(*refusal);
    const std::string route = Routes::Environment(name);
    const QueryPair dryRun[] = {{"dryRun", "true"}};
    // The dry run uses the same method and route as the real delete and differs by its dryRun
    // query. If the hub refuses it, the command ends here, before the user is asked to type
    // anything.
    const ApiResponse planned = call.HubClient.Send("DELETE", Routes::WithQuery(route, dryRun), std::nullopt,
                                                    call.Headers(), shell.Stop());
    if (!planned.Ok()) return call.Fail(planned);
    // The user has to type this environment's name, and the value of the yes option is passed
    // along. When Stopped is set the delete must not go out, and ExitCode is the command's result.
    const auto stop = Confirmation::UnlessNameTyped(
        shell,
        "Deleting environment '" + name +
            "' also deletes its variables, secrets, stored events and dead letters. You can't undo this.",
        "Type the environment's name to delete it:", name,
        CommonOptions::Read(parse, *call.Options.Common.Yes));
    if (stop.Stopped) return stop.ExitCode;
    // The route goes without the dryRun query this time, so this is the request that deletes. The
    // dry run's reply is handed on as the planned record.
    return Api::Delete(call, route, "environment", name, WrittenAddress{name}, RecordShape::Environment(name),
                       StoredRecord::Planned(planned));
}

// Describe and Delete each get an argument object of their own from here, with the same name and
// wording.
std::shared_ptr<Verb::TextArgument> EnvironmentArgument() {
    return Verb::Required("name", "The environment.", Verb::Place::Name);
}

}  // namespace

// The four groups used below are checked before anything is built, so a missing one throws without
// leaving the root half filled.
void EnvironmentCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                                Shell& shell) {
    if (!groups.Get || !groups.Describe || !groups.Delete || !groups.Create)
        throw std::invalid_argument("groups");
    auto env = Verb::Named("env", "Create and change environments.", {"environment", "envs", "environments"});
    env->Add(EnvironmentWrites::Create(options, shell, "create"));
    env->Add(EnvironmentWrites::Set(options, shell));
    root.Add(env);
    // A second command from the same factory, because the name and aliases differ by place: "env
    // create" on one side, "create environment" on the other.
    groups.Create->Add(
        EnvironmentWrites::Create(options, shell, "environment", {"env", "envs", "environments"}));
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
    groups.Delete->Add(Delete(options, shell));
}

// The shorter and singular spellings are aliases, so under get, env, envs and environment all
// reach this list.
std::shared_ptr<cmdline::Command> EnvironmentCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("environments",
                               "List the environments in order, with their budgets, gateways and agents.",
                               {"env", "envs", "environment"});
    return CommandActions::OnServer(command, options, shell, [](Session& call, const cmdline::ParseResult&) {
        return ListEnvironments(call);
    });
}

std::shared_ptr<cmdline::Command> EnvironmentCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("environment", "Show an environment with its settings, budgets and deployments.",
                    {"env", "envs", "environments"});
    auto name = EnvironmentArgument();
    command->Add(name);
    // The argument is captured by value, as a shared pointer, so it outlives this method. GetValue
    // is given that same object to find what was typed, so a fresh argument of the same name
    // wouldn't do.
    return CommandActions::OnServer(command, options, shell,
                                    [name](Session& call, const cmdline::ParseResult& parse) {
                                        return DescribeOne(call, parse.GetValue(*name));
                                    });
}

// Yes is the shared option object from the tree and not a new one, since DeleteEnvironment looks
// its value up through the session's Common.Yes.
std::shared_ptr<cmdline::Command> EnvironmentCommands::Delete(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("environment", "Delete an environment and everything in it.",
                               {"env", "envs", "environments"});
    auto name = EnvironmentArgument();
    command->Add(name);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(command, options, shell,
                                    [name](Session& call, const cmdline::ParseResult& parse) {
                                        return DeleteEnvironment(call, parse, parse.GetValue(*name));
                                    });
}

// Groups the gateways by environment in one walk: a gateway edge marked default in prod gives
// "edge (default)" under prod. A failed page yields an empty map instead of a partial one, so
// callers show "-" and not a list that is silently too short.
EnvironmentCommands::GatewayMap EnvironmentCommands::Gateways(Session& session) {
    GatewayMap gateways;
    const RecordShape named = RecordShape::Of("gateway", {});
    const bool read = EachItem(session, Routes::kGateways, [&gateways, &named](const json::Value& item) {
        const json::Value& spec = JsonRows::Spec(item);
        std::string text = named.NameOf(item);
        if (JsonRows::Flag(spec, "default")) text += " (default)";
        gateways[JsonRows::Text(spec, "environment")].push_back(std::move(text));
    });
    return read ? gateways : GatewayMap{};
}

// With 2 agents online of 3 the text is "2/3 online". A status without the counts gives "0/0
// online", while a document without a status gives an empty text, which the table shows as it is
// and Add turns into "-".
std::string EnvironmentCommands::Agents(const json::Value& document) {
    const json::Value* status = EnvironmentWrites::ObjectOf(&document, "status");
    if (status == nullptr) return "";
    return std::to_string(JsonRows::Number(status, "agentsOnline").value_or(0)) + "/" +
           std::to_string(JsonRows::Number(status, "agentsTotal").value_or(0)) + " online";
}

// The environment's own document is the main request, and its body starts the callback that makes
// the others. Rows appear in the order they are added here, and nothing is written until all are
// gathered. The exit code is success even when a side request failed. The callback refers to
// locals of this method, so it has to run before session.Read returns.
int EnvironmentCommands::DescribeOne(Session& session, std::string_view name) {
    const std::string environment(name);
    return session.Read(
        Routes::Environment(name), RecordShape::Environment(name).WithoutSpec(),
        [&session, &environment](std::string_view body) {
            Detail detail;
            Add(detail, JsonRows::Document(body), InstallationLaunchDefaults(session));
            detail.Add("gateways", GatewaysOf(Gateways(session), environment));
            AddDeployments(session, detail, environment);
            // The streams are requested only once the agents were read, so a failed agent list
            // leaves out both tables.
            if (AddAgents(session, detail, environment)) AddStreams(session, detail, environment);
            detail.Write(session.Shell.Out);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<contracts::EnvironmentSpec>>);
}

// Keeps two cases apart: settings that were read but hold no launch defaults give Empty(), while a
// refused or unreadable reply gives none. Merging them would present an unknown state as a known
// absence.
std::optional<contracts::LaunchDefaults> EnvironmentCommands::InstallationLaunchDefaults(Session& session) {
    const ApiResponse reply = session.HubClient.Get(kSettings, session.Shell.Stop());
    if (!reply.Ok()) return std::nullopt;
    try {
        const auto settings = DuvranClient::Read<contracts::Document<contracts::SettingsSpec>>(reply.Body);
        if (settings.spec && settings.spec->launchDefaults) return settings.spec->launchDefaults;
        return contracts::LaunchDefaults::Empty();
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// The protection counts for production alone. A non-production environment shows as allowed even
// when its allowLatestVersion is false.
std::string EnvironmentCommands::LatestVersion(bool production, const json::Value* protection) {
    if (!production) return "allowed (non-production)";
    return JsonRows::Flag(protection, "allowLatestVersion") ? "allowed" : "not allowed";
}

// Adds the rows that come from the document already read, plus the installation's launch defaults
// handed in by the caller. The protection and budgets pointers refer into the document and can be
// null when the spec has no such object, so a new row must allow for that.
void EnvironmentCommands::Add(Detail& detail, const json::Value& document,
                              const std::optional<contracts::LaunchDefaults>& installation) {
    const json::Value& spec = JsonRows::Spec(document);
    const json::Value* protection = EnvironmentWrites::ObjectOf(&spec, "protection");
    const json::Value* budgets = EnvironmentWrites::ObjectOf(&spec, "budgets");
    const bool production = JsonRows::Flag(spec, "isProduction");
    // A protection that leaves startOffline out has the hub's default, true.
    const json::Value* startOffline = protection ? protection->AsObject().Find("startOffline") : nullptr;
    const json::Value* certificates = spec.AsObject().Find("trustedCertificates");
    const auto environmentLaunch = EnvironmentWrites::StoredLaunchDefaults(spec);

    detail.Add("environment", RecordShape::Of("environment", {}).NameOf(document));
    detail.Add("ID", RecordShape::MemberText(document, contracts::RecordName::uid));
    detail.Add("display name", JsonRows::Text(spec, "displayName"));
    detail.Add("order", JsonRows::Text(spec, "order"));
    detail.Add("production", YesNo(production));
    detail.Add("secret reveal", JsonRows::Flag(protection, "allowSecretReveal") ? "allowed" : "not allowed");
    detail.Add("latest version", LatestVersion(production, protection));
    // An absent protection, an absent member and a null all show yes, which is the default; a
    // stored false shows no. The first two tests must stay ahead of Flag, so that a missing value
    // isn't judged as a stored one.
    detail.Add("start offline", YesNo(startOffline == nullptr || startOffline->IsNull() ||
                                      JsonRows::Flag(protection, "startOffline")));
    detail.Add("offline start limit", OfflineStartMaxAge(protection));
    detail.Add("events budget", Bytes(budgets, "eventsBytes"));
    detail.Add("entity events budget", Bytes(budgets, "entityEventsBytes"));
    detail.Add("schedule runs budget", Bytes(budgets, "runsBytes"));
    detail.Add("entity store budget", Bytes(budgets, "entityStoreBytes"));
    // An absent member, or one that isn't an array, counts as 0.
    detail.Add("trusted certificates",
               std::to_string(certificates && certificates->IsArray() ? certificates->AsArray().size() : 0));
    // Both launch rows weigh the environment's own defaults against the installation's, which are
    // none when the settings could not be read.
    detail.Add("launch properties",
               LaunchDefaultsFlags::EnvironmentPropertiesText(environmentLaunch, installation));
    detail.Add("Java options", LaunchDefaultsFlags::EnvironmentOptionsText(environmentLaunch, installation));
    const std::string agents = Agents(document);
    detail.Add("agents", agents.empty() ? "-" : agents);
}

// The stored duration is parsed and written back, so the row has the CLI's own notation and not
// the stored text. No stored value, or one written back as empty, shows as "-".
std::string EnvironmentCommands::OfflineStartMaxAge(const json::Value* protection) {
    const auto stored = JsonRows::OptionalText(protection, "offlineStartMaxAge");
    const std::string text = stored ? Durations::Write(Durations::Parse(*stored)) : std::string();
    return text.empty() ? "-" : text;
}

// Counts the deployments per project: rows for shop, shop and crm give "crm 1" and "shop 2",
// sorted by project because the map is ordered. An empty list shows "-", but after a failed read
// the row is left out, so the two can be told apart.
void EnvironmentCommands::AddDeployments(Session& session, Detail& detail, std::string_view name) {
    std::map<std::string, std::int64_t> perProject;
    // An item that isn't an object is still counted, under an empty project name.
    if (!EachItem(session, Routes::EnvironmentDeployments(name), [&perProject](const json::Value& item) {
            ++perProject[item.IsObject() ? JsonRows::Text(item, "project") : std::string()];
        })) {
        return;
    }
    std::vector<std::string> counts;
    counts.reserve(perProject.size());
    for (const auto& [project, count] : perProject) counts.push_back(project + " " + std::to_string(count));
    detail.Add("deployments", counts.empty() ? "-" : Cells::Joined(counts));
}

// Returns whether the whole list was read, which DescribeOne uses to decide on the streams. The
// table is added only then, so a partial list isn't shown.
bool EnvironmentCommands::AddAgents(Session& session, Detail& detail, std::string_view name) {
    const QueryPair query[] = {{"environment", std::string(name)}};
    // Taken once before the pages are read, so all ages in the table are measured against the same
    // moment.
    const Moment now = session.Shell.Clock.Now();
    Table table({"agent", "version", "last sync"});
    const bool read =
        EachItem(session, Routes::WithQuery(kAgents, query), [&table, now](const json::Value& item) {
            const json::Value& spec = JsonRows::Spec(item);
            // A missing status, a missing time and one that doesn't parse all leave the last sync
            // cell empty; the agent still gets its row.
            const auto at = JsonRows::OptionalText(EnvironmentWrites::ObjectOf(&spec, "lastStatus"), "at");
            const auto moment = at ? ParseIsoMoment(*at) : std::nullopt;
            table.Add({JsonRows::Text(spec, "name"), JsonRows::Text(spec, "buildVersion"),
                       moment ? Cells::Ago(*moment, now) : std::string()});
        });
    if (!read) return false;
    detail.AddTable("agents", std::move(table));
    return true;
}

// When the streams can't be read the table is left out, and the rest of the description stands.
void EnvironmentCommands::AddStreams(Session& session, Detail& detail, std::string_view name) {
    const auto rows = RowsOrNone<StreamState>(session, Routes::Streams(name));
    if (!rows) return;
    Table table({"holds", "messages", "size", "budget"});
    // The fixed list sets the order and the wording, so "entity events" is shown for the stream
    // named entities. A stream the hub didn't return is skipped, and returned streams outside the
    // list aren't shown. The row pointers refer into rows, which must stay unchanged during the
    // loop.
    for (const auto& [holds, stream] : kShownStreams) {
        const StreamState* row = EnvironmentWrites::Row(*rows, stream);
        if (row == nullptr) continue;
        table.Add({std::string(holds), std::to_string(row->messages), EventSizes::Size(row->bytes),
                   EventSizes::Limit(row->maxBytes)});
    }
    detail.AddTable("event streams", std::move(table));
}

}  // namespace duvran::cli

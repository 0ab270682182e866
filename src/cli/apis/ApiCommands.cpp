/*
 * Lists, describes and deletes APIs and their versions, and hangs these commands into the command
 * tree together with the deployment and subscription ones. A verb first turns its text into a
 * project, an API and perhaps a version, and ends with the refusal when that fails. A describe
 * then reads its main record and adds sections from further reads; versions and subscriptions are
 * read quietly, so a failure there leaves a gap in the output and not an error. A delete prints
 * its target, asks, and only then sends the request. The verbs share no state but the session they
 * are handed.
 */
#include "cli/apis/ApiCommands.h"

#include <map>
#include <utility>

#include "cli/apis/ApiDeployCommands.h"
#include "cli/apis/ApiFigures.h"
#include "cli/apis/GatewayRules.h"
#include "cli/apis/SubscriptionCommands.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/fleet/ApiDeployments.h"
#include "cli/fleet/ApiVersionName.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ListTable.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/records/WebhookChannels.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using contracts::ApiSpec;
using contracts::ApiSubscriptionSpec;
using contracts::ApiVersionSpec;
using contracts::Document;
using Row = ApiDeploymentListing::Row;

constexpr std::string_view kApiArgument = "API as project/name.";
constexpr std::string_view kVersionArgument = "The version, as project/api@version.";

// Every page of a list that only adds detail: a failed read, or one that doesn't read as T, adds
// nothing and says nothing.
template <class T>
std::vector<T> QuietRows(Session& call, std::string_view route) {
    std::vector<T> rows;
    try {
        // Rows from pages read before a failure are dropped as well, so the caller gets the whole
        // list or an empty one, never a part. Only a JSON error is caught here; anything else that
        // is thrown goes on to the caller.
        if (!Pages::CollectRows<T>(call.HubClient, route, *call.Wait, call.Shell.Stop(), rows).Ok())
            return {};
    } catch (const json::JsonError&) {
        return {};
    }
    return rows;
}

// The tables of a describe: headers as the run says, never names only.
void WriteSection(Session& call, const Table& table) {
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, false);
}

void WriteTitle(Session& call, std::string_view title) {
    call.Shell.Out.Write("\n" + std::string(title) + "\n");
}

void PrintProjectTarget(Session& call, const Sourced& project) {
    TargetLine::Print(call,
                      TargetLine::Compose(call.Server(), project, std::nullopt, std::nullopt, std::nullopt));
}

// Whether the command goes on after the question; when it stops, the exit code to end with.
std::optional<int> Refused(Session& call, std::span<const std::string> consequences,
                           std::string_view question) {
    const bool yes = CommonOptions::Read(call.Parse, *call.Options.Common.Yes);
    const Confirmation::Stop stop =
        Confirmation::Stopped(call.Shell, Confirmation::Asked(call.Shell, consequences, question, yes));
    if (stop.Stopped) return stop.ExitCode;
    return std::nullopt;
}

int ListApisIn(Session& call) {
    Sourced project;
    std::optional<CliError> refusal;
    if (!call.TryProject(project, refusal)) return call.Shell.Fail(*refusal);
    return ListTable::Read<Document<ApiSpec>>(
        call, Routes::Apis(project.Value), [&](std::vector<Document<ApiSpec>>& apis) {
            Table table({"name", "prefix", "versions", "deployed"});
            table.Empty = "No APIs in project " + project.Value + ".";
            // Names alone need neither versions nor deployments.
            const bool detailed = !call.Invocation.Quiet && !apis.empty();
            // Keyed by API name, with one text per deployment: version v2 of orders in prod adds
            // "v2 in prod" under orders. The listing is read once for the whole project, without
            // an API to narrow it, and shared out here. The loop below then only has to look up
            // each name.
            std::map<std::string, std::vector<std::string>, std::less<>> deployed;
            if (detailed) {
                for (const Row& row : ApiDeploymentListing::Read(call, project.Value, std::nullopt))
                    deployed[row.Api].push_back(row.Version + " in " + row.Environment);
            }
            // Each API is named as identity names it: its name, else its own name inside its id.
            const RecordShape named = RecordShape::Of("api", {.project = project.Value});
            for (const auto& api : apis) {
                const std::string name = named.NameOf(api);
                const std::string prefix = api.spec ? api.spec->prefix.value_or("") : "";
                if (!detailed) {
                    // With names only, the last two cells are left out, since nothing was read to
                    // fill them.
                    table.Add({name, prefix});
                    continue;
                }
                std::vector<std::string> versions;
                // A document without a name has no route of its own to read versions from.
                if (!name.empty()) {
                    // This is one more list read per API, so a project with 30 named APIs makes 30
                    // of them. A read that fails leaves the versions cell of that API empty and
                    // the listing goes on.
                    for (const auto& version : ApiCommands::Versions(call, project.Value, name))
                        versions.push_back(contracts::Served::VersionOf(&version));
                }
                const auto where = deployed.find(name);
                table.Add({name, prefix, Cells::Joined(versions),
                           where == deployed.end() ? "" : Cells::Joined(where->second)});
            }
            table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
            return ExitCodes::kSuccess;
        });
}

int DescribeApiOf(Session& call, const std::string& text) {
    Target target;
    std::optional<CliError> refusal;
    if (!call.TryTarget(text, target, refusal)) return call.Shell.Fail(*refusal);
    const std::string& project = target.Project.Value;
    return call.Read(
        Routes::Api(project, target.Name), RecordShape::Of("api", {.name = target.Name, .project = project}).WithoutSpec(),
        [&](std::string_view body) {
            const auto api = DuvranClient::Read<Document<ApiSpec>>(body);
            Detail()
                .Add("API", target.Qualified())
                .Add("ID", api.uid)
                .Add("prefix", api.spec ? api.spec->prefix : std::nullopt)
                .Write(call.Shell.Out);

            // Read once here and handed to both the figures and the subscriptions below. If the
            // environments can't be had, the list is empty and the subscriptions section shows its
            // title without rows.
            const std::vector<std::string> environments = ApiCommands::EnvironmentNames(call);
            const auto versions = ApiCommands::Versions(call, project, target.Name);
            WriteTitle(call, "VERSIONS");
            Table table({"version", "type", "rate limit"});
            // Holds one entry per version in the order of the table, with an empty text for a
            // version that has no type, so its length matches the version count. The figures
            // further down take it, which is why it outlives the loop.
            std::vector<std::string> types;
            types.reserve(versions.size());
            for (const auto& version : versions) {
                const ApiVersionSpec spec = version.spec.value_or(ApiVersionSpec{});
                types.push_back(spec.type.value_or(""));
                table.Add(
                    {contracts::Served::VersionOf(&version), types.back(), Arguments::Write(spec.rateLimit)});
            }
            WriteSection(call, table);

            ApiCommands::WriteDeployments(call, project, target.Name);
            ApiFigures::Write(call, target.Qualified(), types, environments);
            ApiCommands::WriteSubscriptions(call, project, target.Name, environments);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<Document<ApiSpec>>);
}

int ListVersionsOf(Session& call, const std::string& text) {
    Target target;
    std::optional<CliError> refusal;
    if (!call.TryTarget(text, target, refusal)) return call.Shell.Fail(*refusal);
    const std::string& project = target.Project.Value;
    using Versions = std::vector<Document<ApiVersionSpec>>;
    return ListTable::Read<Document<ApiVersionSpec>>(
        call, Routes::ApiVersions(project, target.Name), [&](Versions& versions) {
            Table table({"version", "type", "rate limit", "channel", "deployed in"});
            table.Empty = "API " + target.Qualified() + " has no version.";
            // Keyed by version, because the listing is already narrowed to this one API. A version
            // in both staging and prod collects the two names, and they are joined into a single
            // cell; a version without an entry gets an empty cell. Names-only output and an empty
            // list skip the read.
            std::map<std::string, std::vector<std::string>, std::less<>> deployed;
            if (!call.Invocation.Quiet && !versions.empty()) {
                for (const Row& row : ApiDeploymentListing::Read(call, project, target.Name))
                    deployed[row.Version].push_back(row.Environment);
            }
            for (const auto& version : versions) {
                const std::string name = contracts::Served::VersionOf(&version);
                const ApiVersionSpec spec = version.spec.value_or(ApiVersionSpec{});
                const auto where = deployed.find(name);
                table.Add({name, spec.type.value_or(""), Arguments::Write(spec.rateLimit),
                           spec.channel.value_or(""),
                           where == deployed.end() ? "" : Cells::Joined(where->second)});
            }
            table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
            return ExitCodes::kSuccess;
        });
}

int DescribeVersionOf(Session& call, const std::string& text, bool openApi) {
    ApiVersionName name;
    std::optional<CliError> refusal;
    if (!ApiVersionName::TryRead(call, text, name, refusal)) return call.Shell.Fail(*refusal);
    const std::string route = Routes::ApiVersion(name.Project, name.Api, name.Version);
    if (openApi) {
        // The OpenAPI document has a route of its own below the version, so this branch doesn't
        // read the version record at all and returns before the description starts. A failed reply
        // becomes the command's exit code through the session.
        const ApiResponse reply = call.HubClient.Get(route + "/openapi", call.Shell.Stop());
        if (!reply.Ok()) return call.Fail(reply);
        // The document itself, also in the table format: YAML only when asked for. A body that is no
        // document is the unreadable reply, never an empty one.
        JsonRows::RequireAnswer(reply.Body);
        Records::Write(call.Shell.Out, reply.Body, call.Invocation.Format, contracts::AsStored);
        return ExitCodes::kSuccess;
    }
    return call.Read(
        route,
        RecordShape::Of("api-version",
                        {.name = name.Version, .project = name.Project, .api = name.Api, .version = name.Version})
            .WithoutSpec(),
        [&](std::string_view body) {
            const auto version = DuvranClient::Read<Document<ApiVersionSpec>>(body);
            const ApiVersionSpec spec = version.spec.value_or(ApiVersionSpec{});
            std::vector<std::string> places;
            // The listing covers all versions of the API, so the others are filtered out here.
            // With v1 in staging and v2 in staging and prod, describing v2 keeps two places, one
            // line each.
            for (const Row& row : ApiDeploymentListing::Read(call, name.Project, name.Api)) {
                if (row.Version == name.Version)
                    places.push_back(ApiCommands::DeployedIn(row, name.Project, name.Api, name.Version));
            }
            const std::string rateLimit = Arguments::Write(spec.rateLimit);
            const std::string channel = spec.channel.value_or("");
            Detail detail;
            detail.Add("API version", name.Qualified())
                .Add("ID", version.uid)
                .Add("type", spec.type)
                .Add("rate limit", rateLimit.empty() ? "-" : rateLimit)
                .Add("channel", channel.empty() ? "-" : channel)
                .Add("OpenAPI", ApiCommands::HasOpenApi(spec) ? "yes" : "no");
            if (places.empty()) {
                detail.Add("deployed in", "nowhere");
            } else {
                detail.AddRows("deployed in", places);
            }
            detail.Write(call.Shell.Out);
            ApiCommands::WriteJsonSection(call, "ROUTES", spec.routes);
            ApiCommands::WriteJsonSection(call, "CLUSTERS", spec.clusters);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<Document<ApiVersionSpec>>);
}

int DeleteApiOf(Session& call, const std::string& text) {
    Target target;
    std::optional<CliError> refusal;
    if (!call.TryTarget(text, target, refusal)) return call.Shell.Fail(*refusal);
    const std::string& project = target.Project.Value;
    // Printed before the question, so that the user sees which project is meant, and where that
    // name came from, while it is still possible to say no.
    PrintProjectTarget(call, target.Project);
    const std::string consequence[] = {"Deleting API '" + target.Qualified() +
                                       "' also deletes its versions and client certificates. You can't undo "
                                       "this."};
    // Nothing has been sent up to this point. A value here is the exit code to end with, and an
    // empty optional lets the delete go ahead.
    if (auto stopped = Refused(call, consequence, "Delete it?")) return *stopped;
    WrittenAddress address;
    address.Name = target.Name;
    address.Project = project;
    // The record shape carries the same name and project as the route and the address, so all
    // three have to be changed together.
    return Api::Delete(call, Routes::Api(project, target.Name), "api", target.Qualified(), address,
                       RecordShape::Of("api", {.name = target.Name, .project = project}));
}

int DeleteVersionOf(Session& call, const std::string& text) {
    ApiVersionName name;
    std::optional<CliError> refusal;
    if (!ApiVersionName::TryRead(call, text, name, refusal)) return call.Shell.Fail(*refusal);
    PrintProjectTarget(call, Sourced{name.Project, name.ProjectSource});
    // No consequences are listed for a version; the question alone names what goes, for example:
    // Delete version 'v2' of API 'shop/orders'?
    if (auto stopped =
            Refused(call, {},
                    "Delete version '" + name.Version + "' of API '" + name.Project + "/" + name.Api + "'?"))
        return *stopped;
    // A version's address gives the version text twice, as the name of the record and as the
    // version, and adds the API it belongs to. The address of an API, in DeleteApiOf, sets only
    // name and project.
    WrittenAddress address;
    address.Name = name.Version;
    address.Project = name.Project;
    address.Api = name.Api;
    address.Version = name.Version;
    return Api::Delete(
        call, Routes::ApiVersion(name.Project, name.Api, name.Version), "api-version", name.Qualified(), address,
        RecordShape::Of("api-version",
                        {.name = name.Version, .project = name.Project, .api = name.Api, .version = name.Version}));
}

using TextVerb = int (*)(Session& call, const std::string& text);

// A command of one positional argument whose verb runs on the hub.
std::shared_ptr<cmdline::Command> OnArgument(TreeOptions& options, Shell& shell, cmdline::SymbolText word,
                                             cmdline::SymbolText description,
                                             cmdline::SymbolText argumentName,
                                             std::string_view argumentDescription, bool writes,
                                             TextVerb verb) {
    auto command = Verb::Named(std::move(word), std::move(description));
    auto argument =
        Verb::Required(std::move(argumentName), std::string(argumentDescription), Verb::Place::Name);
    command->Add(argument);
    // Refused reads the yes option from the parse, so a verb that asks a question has to be
    // registered with `writes` set. The verbs that only read get neither option.
    if (writes) {
        command->Add(options.Common.Yes);
        command->Add(options.Common.Reason);
    }
    // The argument is captured by value and is the same object that was added to the command,
    // because the parse result is asked for its value by that object. The verb is a plain function
    // pointer, so it can carry no further options; a command that needs one builds its own lambda,
    // as DescribeVersion does.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [argument, verb](Session& call, const cmdline::ParseResult& parse) {
                                        return verb(call, parse.GetValue(*argument));
                                    });
}

}  // namespace

// The same word may stand in more than one group: "api" and "apiversion" are each added under both
// describe and delete, with different verbs behind them. The deploy and subscription commands add
// themselves, and get the root as well because they are not limited to the groups used here.
void ApiCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    groups.Get->Add(ListApis(options, shell));
    groups.Describe->Add(DescribeApi(options, shell));
    groups.Get->Add(ListVersions(options, shell));
    groups.Describe->Add(DescribeVersion(options, shell));
    groups.Delete->Add(DeleteApi(options, shell));
    groups.Delete->Add(DeleteVersion(options, shell));
    groups.Get->Add(ApiDeploymentListing::List(options, shell));
    ApiDeployCommands::AddTo(options, root, shell);
    SubscriptionCommands::AddTo(options, root, groups, shell);
}

// Takes no argument: the project comes from the session, which refuses when it can't settle on
// one.
std::shared_ptr<cmdline::Command> ApiCommands::ListApis(TreeOptions& options, Shell& shell) {
    return CommandActions::OnServer(
        Verb::Named("apis", "List the APIs of a project."), options, shell,
        [](Session& call, const cmdline::ParseResult&) { return ListApisIn(call); });
}

std::shared_ptr<cmdline::Command> ApiCommands::DescribeApi(TreeOptions& options, Shell& shell) {
    return OnArgument(options, shell, "api",
                      "Show an API with its versions, deployments, calls of the last day and subscriptions.",
                      "api", kApiArgument, false, DescribeApiOf);
}

std::shared_ptr<cmdline::Command> ApiCommands::ListVersions(TreeOptions& options, Shell& shell) {
    return OnArgument(options, shell, "apiversions", "List the versions of one API.", "api", kApiArgument,
                      false, ListVersionsOf);
}

// Built by hand and not through OnArgument, whose verbs receive only the text of the argument and
// could not be told about the flag.
std::shared_ptr<cmdline::Command> ApiCommands::DescribeVersion(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("apiversion", "Show an API version with its routes and clusters.");
    auto argument = Verb::Required("apiversion", std::string(kVersionArgument), Verb::Place::Name);
    auto openApi = Verb::Flag("--openapi", "Print its OpenAPI document instead.");
    command->Add(argument);
    command->Add(openApi);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [argument, openApi](Session& call, const cmdline::ParseResult& parse) {
                                        return DescribeVersionOf(call, parse.GetValue(*argument),
                                                                 CommonOptions::Read(parse, *openApi));
                                    });
}

// The `true` adds the yes and reason options, which the describe command of the same name doesn't
// have.
std::shared_ptr<cmdline::Command> ApiCommands::DeleteApi(TreeOptions& options, Shell& shell) {
    return OnArgument(options, shell, "api", "Delete an API with its versions.", "api", kApiArgument, true,
                      DeleteApiOf);
}

std::shared_ptr<cmdline::Command> ApiCommands::DeleteVersion(TreeOptions& options, Shell& shell) {
    return OnArgument(options, shell, "apiversion", "Delete one version of an API.", "apiversion",
                      kVersionArgument, true, DeleteVersionOf);
}

std::vector<ApiCommands::VersionDocument> ApiCommands::Versions(Session& call, std::string_view project,
                                                                std::string_view api) {
    return QuietRows<VersionDocument>(call, Routes::ApiVersions(project, api));
}

// Only the names are kept; the number paired with each is dropped, and they come out in the order
// in which the container is walked. Without an order the result is empty, which callers can't tell
// from a hub that has no environments.
std::vector<std::string> ApiCommands::EnvironmentNames(Session& call) {
    const std::optional<ApiDeploymentListing::Order> order = ApiDeploymentListing::ReadOrder(call);
    std::vector<std::string> names;
    if (!order) return names;
    for (const auto& [name, number] : *order) names.push_back(name);
    return names;
}

// Fills three tables in one pass over the deployments and prints them afterwards, so that each
// section comes out whole although its rows are gathered side by side. Deployments get one row
// each, while addresses and rules may get none or several for the same deployment.
void ApiCommands::WriteDeployments(Session& call, std::string_view project, std::string_view api) {
    const std::vector<Row> rows = ApiDeploymentListing::Read(call, project, api);
    // One entry per row, repeats included, so that the emails are asked for in a single call
    // before the loop and only looked up inside it.
    std::vector<std::string> deployers;
    deployers.reserve(rows.size());
    for (const Row& row : rows) deployers.push_back(row.DeployedBy());
    const ActorEmails emails = ActorEmails::Read(call, deployers);
    // Worked out from the whole list at once and matched to the rows by index below, so the rows
    // must keep their order between here and the loop.
    const std::vector<std::string> states = ApiDeploymentListing::States(rows);

    Table deployments(
        {"environment", "version", "definition", "gateways", "deployed by", "deployed", "state"});
    Table addresses({"environment", "version", "address", "gateway", "served at"});
    Table rules({"environment", "version", "gateway", "rules"});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const json::Value& spec = JsonRows::Spec(*row.Document);
        const std::vector<std::string> gateways = JsonRows::Items(spec, "gateways");
        deployments.Add({row.Environment, row.Version, ApiDeployments::ShortDigest(row.Digest()),
                         Cells::Joined(gateways), emails.Of(row.DeployedBy()), Cells::Time(row.DeployedAt()),
                         states[i]});
        // No gateway serves it anywhere: nothing to look up.
        if (!gateways.empty()) {
            const ApiVersionName name{std::string(project), std::string(api), row.Version};
            // One lookup per deployment that names gateways, and one table row per address it
            // returns: a version served at two addresses in prod fills two rows.
            for (const ServedAt& served : ApiDeployments::Urls(call, row.Environment, name, gateways)) {
                // Whatever is not exactly "site" is shown as "hub", so a further kind of server
                // would need its own case here.
                addresses.Add({row.Environment, row.Version, served.Url, served.Gateway,
                               served.ServedBy == "site" ? "site" : "hub"});
            }
        }
        // Rules that are absent or not an object add nothing. Otherwise each gateway in the object
        // gets its own row, so rules for two gateways on v2 in prod give two rows that differ only
        // in gateway and narrowing.
        if (const json::Value* set = spec.AsObject().Find("rules"); set && set->IsObject()) {
            for (const auto& [gateway, narrowed] : set->AsObject())
                rules.Add({row.Environment, row.Version, gateway, GatewayRules::Narrowing(narrowed)});
        }
    }

    WriteTitle(call, "DEPLOYMENTS");
    // The other two tables are filled only from these rows, so they are empty too and returning
    // early loses nothing. The suggested command has the real project and API filled in, as in
    // shop/orders, and leaves the version and environment as placeholders. Only the real part goes
    // through ShellWords; the placeholders are added after it.
    if (rows.empty()) {
        call.Shell.Out.Write("No deployments.\n");
        call.Shell.Suggest(
            call.Shell.Out, "To deploy a version, run:",
            {"duvran api deploy " + ShellWords::Word(std::string(project) + "/" + std::string(api)) +
             "@<version> --env <environment>"});
        return;
    }
    WriteSection(call, deployments);
    // The pairs hold pointers, so the tables are not copied into the list. A table without rows is
    // left out together with its title, unlike the subscriptions section, whose title is printed
    // even when nothing follows.
    for (const auto& [title, table] : {std::pair<std::string_view, const Table*>{"ADDRESSES", &addresses},
                                       std::pair<std::string_view, const Table*>{"RULES", &rules}}) {
        if (table->RowCount() == 0) continue;
        WriteTitle(call, title);
        WriteSection(call, *table);
    }
}

// Subscriptions are read per environment, so this makes one list read for each name it is given,
// with the API as a filter in the query. The read is quiet: an environment that can't be read adds
// no rows and the remaining ones still appear.
void ApiCommands::WriteSubscriptions(Session& call, std::string_view project, std::string_view api,
                                     std::span<const std::string> environments) {
    Table table({"environment", "name", "gateway", "type", "active", "rate limit", "expires"});
    const QueryPair query[] = {{"api", std::string(api)}};
    const RecordShape named = RecordShape::Of("api-subscription", {.project = std::string(project)});
    for (const std::string& environment : environments) {
        const std::string route =
            Routes::WithQuery(Routes::InEnvironment(environment, project, "api-subscriptions"), query);
        for (const auto& subscription : QuietRows<Document<ApiSubscriptionSpec>>(call, route)) {
            // A subscription without a spec still gets its row, with empty texts for gateway and
            // type.
            const ApiSubscriptionSpec spec = subscription.spec.value_or(ApiSubscriptionSpec{});
            std::optional<Moment> expires;
            if (spec.expiresAt) expires = spec.expiresAt->utc;
            // A missing `active` counts as active, so only an explicit false is shown as "no". The
            // expiry stays an empty optional when the spec gives none.
            table.Add({environment, named.NameOf(subscription), spec.gateway.value_or(""),
                       spec.type.value_or(""), spec.active.value_or(true) ? "yes" : "no",
                       Arguments::Write(spec.rateLimit), Cells::Day(expires)});
        }
    }
    WriteTitle(call, "SUBSCRIPTIONS");
    WriteSection(call, table);
}

// Gives the environment's name, followed by notes in brackets when there are some: "prod" alone,
// or "prod (changed since deployed)". The notes come from the deployment record, its status and
// the channel in its own copy of the definition, not from the version record that is being
// described.
std::string ApiCommands::DeployedIn(const Row& row, std::string_view project, std::string_view api,
                                    std::string_view version) {
    const json::Value& spec = JsonRows::Spec(*row.Document);
    const json::Value* definition = spec.AsObject().Find("definition");
    const auto channel =
        definition && definition->IsObject() ? JsonRows::OptionalText(*definition, "channel") : std::nullopt;
    const json::Value* status = row.Document->AsObject().Find("status");
    // A status of another kind is treated as absent. The later lookups test this pointer before
    // they use it as an object, so the check has to come first.
    if (status && !status->IsObject()) status = nullptr;

    std::vector<std::string> notes;
    if (JsonRows::Flag(status, "changedSinceDeployed")) notes.emplace_back("changed since deployed");
    if (channel) {
        // The warning is recognised by its whole text: the expected sentence is built from
        // project, API, version and channel and compared with each stored warning. A change of
        // wording in Undeclared therefore stops matching warnings stored with the old one. Without
        // a channel there is no sentence to build, and the warnings are not looked at.
        const std::string undeclared =
            contracts::WebhookChannels::Undeclared(project, api, version, *channel);
        const json::Value* warnings = status ? status->AsObject().Find("warnings") : nullptr;
        if (warnings && warnings->IsArray()) {
            for (const json::Value& warning : warnings->AsArray()) {
                if (!warning.IsString() || warning.AsString() != undeclared) continue;
                std::string note = "not served: ";
                // Line breaks become spaces, so that the note stays on the one line it has in the
                // description.
                for (char c : undeclared) note += c == '\n' ? ' ' : c;
                notes.push_back(std::move(note));
            }
        }
    }
    if (notes.empty()) return row.Environment;
    return row.Environment + " (" + Cells::Joined(notes) + ")";
}

// Either a digest or the document itself is enough. An empty digest doesn't count and falls
// through to the document, which in turn must be neither undefined nor null: an empty digest
// beside a null document gives false.
bool ApiCommands::HasOpenApi(const ApiVersionSpec& spec) {
    if (spec.openApiDigest && !spec.openApiDigest->empty()) return true;
    return spec.openApi && !spec.openApi->IsUndefined() && !spec.openApi->IsNull();
}

void ApiCommands::WriteJsonSection(Session& call, std::string_view title,
                                   const std::optional<std::vector<json::Value>>& values) {
    // The title is written even when there are no values, so an empty section still shows. Title
    // and values are gathered into one text and go out in a single write, each value ending with a
    // line break.
    std::string text = "\n" + std::string(title) + "\n";
    if (values) {
        for (const json::Value& value : *values) text += Records::Readable(value) + "\n";
    }
    call.Shell.Out.Write(text);
}

}  // namespace duvran::cli

/*
 * Reads a project's API deployments from the hub and lists them as a table or as documents. Read
 * fetches the order of the environments first, then the deployments, and returns rows sorted by
 * that order, with the environment before its own noted on a row where there is one. States
 * compares a row with the same API and version in that earlier environment, so it needs rows the
 * user didn't ask to see, and ListIn therefore filters only after reading.
 */
#include "cli/fleet/ApiDeploymentListing.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>

#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/fleet/ApiDeployments.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/ApiDeployments.h"
#include "contracts/api/Document.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using Row = ApiDeploymentListing::Row;

constexpr std::string_view kEnvironments = "api/v1/environments";

// Every JSON object among the items of every page, the others left out with a warning; nothing when
// the read fails, whose reply is given.
ApiResponse Collect(Session& call, std::string_view route, std::vector<json::Value>& documents) {
    // A later page can fail after earlier ones gave rows, so the rows wait here and join the
    // caller's list only once the whole read succeeds. What other routes added before stays either
    // way.
    std::vector<json::Value> read;
    std::size_t leftOut = 0;
    ApiResponse reply = Pages::EachRow(
        call.HubClient, route, *call.Wait, call.Shell.Stop(),
        [&read](json::Value& item) { read.push_back(std::move(item)); }, &leftOut);
    if (!reply.Ok()) return reply;
    Pages::WarnLeftOut(call.Shell, leftOut);
    documents.insert(documents.end(), std::make_move_iterator(read.begin()),
                     std::make_move_iterator(read.end()));
    return reply;
}

// An environment's place in the order; one without a name has no routes to read.
void Place(ApiDeploymentListing::Order& order, const json::Value& environment) {
    if (!environment.IsObject()) return;
    // Named as identity names an environment: its id, else its name.
    static const RecordShape kNamed = RecordShape::Of("environment", {});
    const std::string id = kNamed.NameOf(environment);
    if (id.empty()) return;
    // An environment without an order number counts as 0 and so ties with those numbered 0.
    order.Set(id, JsonRows::Number(JsonRows::Spec(environment), "order").value_or(0));
}

bool ChangedSinceDeployed(const Row& row) {
    const json::Value* status = row.Document->AsObject().Find("status");
    return status && status->IsObject() && JsonRows::Flag(*status, "changedSinceDeployed");
}

// The row's notes, given the row of the same version in the environment before it (if any).
std::string StateWith(const Row& row, const Row* before) {
    std::string state;
    if (ChangedSinceDeployed(row)) state = "changed since deployed";
    // Any difference in digest counts, whichever side was deployed last. If test holds one digest
    // and prod another, prod's row says "waiting to be promoted from test", after "changed since
    // deployed" when both apply.
    if (before && before->Digest() != row.Digest()) {
        if (!state.empty()) state += ", ";
        state += "waiting to be promoted from " + before->Environment;
    }
    return state;
}

// The numbers a and b are the order of the left and the right row's environment. Ties fall to
// environment, API and version, compared as plain text, so version 1.10.0 comes before 1.9.0.
bool Precedes(std::int64_t a, const Row& left, std::int64_t b, const Row& right) {
    if (a != b) return a < b;
    if (const int c = text::CompareOrdinal(left.Environment, right.Environment)) return c < 0;
    if (const int c = text::CompareOrdinal(left.Api, right.Api)) return c < 0;
    return text::CompareOrdinal(left.Version, right.Version) < 0;
}

int ListIn(Session& call, const std::optional<std::string>& api) {
    Sourced project;
    std::optional<CliError> refusal;
    if (!call.TryProject(project, refusal)) return call.Shell.Fail(*refusal);
    // Without an environment set anywhere, every environment is listed.
    std::optional<std::string> environment;
    ResolvedEnvironment resolved;
    if (call.TryEnvironment(resolved, refusal)) environment = resolved.Value.Value;

    std::optional<ApiResponse> failed;
    const std::vector<Row> rows = ApiDeploymentListing::Read(call, project.Value, api, environment, failed);
    if (failed) return call.Fail(*failed);
    // Pointers into rows, which must stay in place until the table is filled: a row's distance
    // from the start of rows is also its index into states.
    std::vector<const Row*> shown;
    for (const Row& row : rows) {
        if (!environment || row.Environment == *environment) shown.push_back(&row);
    }

    if (call.Invocation.Format != OutputFormat::Table) {
        // The rows share their documents as const, so redaction works on copies.
        json::Value::Array documents;
        documents.reserve(shown.size());
        for (const Row* row : shown) documents.push_back(*row->Document);
        json::Value shownDocuments(std::move(documents));
        // API deployments are read as JSON nodes, as the table reads them, in every format.
        contracts::RedactNodes<std::vector<std::optional<contracts::Document<contracts::ApiDeploymentSpec>>>>(
            shownDocuments);
        Records::Write(call.Shell.Out, shownDocuments, call.Invocation.Format);
        return ExitCodes::kSuccess;
    }

    // Gathered from the shown rows only, and after the other formats have returned, since only the
    // table prints emails.
    std::vector<std::string> deployers;
    deployers.reserve(shown.size());
    for (const Row* row : shown) deployers.push_back(row->DeployedBy());
    const ActorEmails emails = ActorEmails::Read(call, deployers);
    // Against every row read, so a filtered environment still sees the one before it.
    const std::vector<std::string> states = ApiDeploymentListing::States(rows);

    Table table({"environment", "api", "definition", "gateways", "deployed by", "deployed", "state"});
    table.NameColumn = 1;
    table.Empty = ApiDeploymentListing::NoDeployment(project.Value, api, environment);
    for (const Row* row : shown) {
        const json::Value& spec = JsonRows::Spec(*row->Document);
        table.Add({row->Environment, project.Value + "/" + row->Api + "@" + row->Version,
                   ApiDeployments::ShortDigest(row->Digest()), JsonRows::List(spec, "gateways"),
                   emails.Of(row->DeployedBy()), Cells::Time(row->DeployedAt()),
                   states[static_cast<std::size_t>(row - rows.data())]});
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

}  // namespace

std::string Row::Digest() const {
    return JsonRows::Text(JsonRows::Spec(*Document), "definitionDigest");
}

std::string Row::DeployedBy() const {
    return JsonRows::Text(JsonRows::Spec(*Document), "deployedBy");
}

std::optional<Moment> Row::DeployedAt() const {
    const auto text = JsonRows::OptionalText(JsonRows::Spec(*Document), "deployedAt");
    if (!text) return std::nullopt;
    return Arguments::Date(*text);
}

std::vector<Row> ApiDeploymentListing::Read(Session& call, std::string_view project,
                                            std::optional<std::string_view> api) {
    // Stays empty, because with listing false no failure is recorded. Callers get an empty list
    // when the environments can't be read, and otherwise the rows of the routes that did answer.
    std::optional<ApiResponse> failed;
    return Read(call, project, api, std::nullopt, failed, false);
}

std::vector<Row> ApiDeploymentListing::Read(Session& call, std::string_view project,
                                            std::optional<std::string_view> api,
                                            std::optional<std::string_view> shown,
                                            std::optional<ApiResponse>& failed) {
    // Without a shown environment, a failure in any of them fails the listing.
    return Read(call, project, api, shown, failed, true);
}

std::vector<Row> ApiDeploymentListing::Read(Session& call, std::string_view project,
                                            std::optional<std::string_view> api,
                                            std::optional<std::string_view> shown,
                                            std::optional<ApiResponse>& failed, bool listing) {
    Order order;
    // The order must come first: it names the environments to read and later sorts the rows.
    const ApiResponse environments = ReadOrder(call, order);
    if (!environments.Ok()) {
        if (listing) failed = environments;
        return {};
    }

    std::vector<json::Value> documents;
    // Only a listing fails on a read it shows; an environment it doesn't show feeds no more than the
    // state column of the one after it.
    const auto collect = [&](const std::string& route, bool showsIt) {
        ApiResponse reply = Collect(call, route, documents);
        // Keeps the first failure that matters. When prod is listed and test comes before it, a
        // failed read of test only costs prod its "waiting" note, while a failed read of prod ends
        // the listing.
        if (listing && showsIt && !reply.Ok() && !failed) failed = std::move(reply);
    };
    // An empty API name counts as none given. With a name, one route covers the environments
    // together, so its failure can't be put down to one that isn't shown.
    if (api && !api->empty()) {
        collect(Routes::ApiDeploymentsOf(project, *api), true);
    } else {
        for (const auto& [environment, number] : order) {
            collect(Routes::InEnvironment(environment, project, "api-deployments"),
                    !shown || environment == *shown);
            if (failed) return {};
        }
    }
    // Catches a failure of the single API route, which the loop's own check doesn't cover.
    if (failed) return {};
    // A key written over one member of consecutive deployments is withheld before they are ordered.
    contracts::KeyStream keys = Records::ListRuns(call.Invocation.Format);
    for (json::Value& document : documents) keys.Next(document);

    // Row holds no order number, so it travels beside the row until the sort is done.
    struct Placed {
        std::int64_t Order;
        Row Deployment;
    };
    std::vector<Placed> placed;
    placed.reserve(documents.size());
    // Before scans the whole order, so its answer is kept per environment. "None before it" is
    // kept too, as a present key with no value.
    std::unordered_map<std::string, std::optional<std::string>> befores;
    // A deployment of an API goes by its version, as identity names it (else by its own name inside
    // its id); its names are read in any case, as replies are bound.
    const RecordShape named = RecordShape::Of("api-deployment", {.project = std::string(project)});
    for (json::Value& document : documents) {
        Row row;
        row.Environment = RecordShape::MemberText(document, contracts::RecordName::environment);
        row.Api = RecordShape::MemberText(document, contracts::RecordName::api);
        row.Version = named.NameOf(document);
        auto before = befores.find(row.Environment);
        if (before == befores.end())
            before = befores.emplace(row.Environment, Before(order, row.Environment)).first;
        row.Before = before->second;
        // The move empties the document, so the names above must be read first. Copies of a Row
        // then share this one document.
        row.Document = std::make_shared<const json::Value>(std::move(document));
        const std::int64_t* number = order.Find(row.Environment);
        // An environment missing from the order sorts as 0 and has none before it.
        placed.push_back({number ? *number : 0, std::move(row)});
    }
    // Rows equal in number, environment, API and version keep the order they were read in, which
    // decides the one States compares against.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return Precedes(a.Order, a.Deployment, b.Order, b.Deployment);
    });
    std::vector<Row> rows;
    rows.reserve(placed.size());
    for (Placed& each : placed) rows.push_back(std::move(each.Deployment));
    return rows;
}

ApiDeploymentListing::Order ApiDeploymentListing::OrderOf(const json::Value& environments) {
    Order order;
    // Anything but an array gives an empty order.
    if (!environments.IsArray()) return order;
    for (const json::Value& environment : environments.AsArray()) Place(order, environment);
    return order;
}

std::optional<ApiDeploymentListing::Order> ApiDeploymentListing::ReadOrder(Session& call) {
    Order order;
    // None means the read failed; an empty order means that it worked and found no environment it
    // could place.
    if (!ReadOrder(call, order).Ok()) return std::nullopt;
    return order;
}

ApiResponse ApiDeploymentListing::ReadOrder(Session& call, Order& order) {
    std::size_t leftOut = 0;
    // Environments are placed as they arrive, on top of whatever the order already holds, so pass
    // an empty one.
    ApiResponse reply = Pages::EachRow(
        call.HubClient, kEnvironments, *call.Wait, call.Shell.Stop(),
        [&order](json::Value& environment) { Place(order, environment); }, &leftOut);
    if (!reply.Ok()) {
        // Earlier pages may already be placed when a later one fails; a partial order would name
        // the wrong environment as the one before.
        order = Order{};
        return reply;
    }
    Pages::WarnLeftOut(call.Shell, leftOut);
    return reply;
}

// Finds the highest number strictly below the environment's own, with ties going to the name first
// in text order. With dev 10, qa 20, test 20 and prod 30, prod gets qa, qa and test both get dev,
// and dev gets none.
std::optional<std::string> ApiDeploymentListing::Before(const Order& order, std::string_view environment) {
    const std::int64_t* own = order.Find(environment);
    if (!own) return std::nullopt;
    const Order::Entry* best = nullptr;
    for (const Order::Entry& entry : order) {
        if (entry.second >= *own) continue;
        if (!best || entry.second > best->second ||
            (entry.second == best->second && text::CompareOrdinal(entry.first, best->first) < 0))
            best = &entry;
    }
    if (!best) return std::nullopt;
    return best->first;
}

// The result has one text per row, at the same index. Only the environment directly before is
// looked up: if test lacks a version that dev and prod hold, prod gets no note about dev.
std::vector<std::string> ApiDeploymentListing::States(std::span<const Row> rows) {
    using Key = std::tuple<std::string_view, std::string_view, std::string_view>;
    std::map<Key, const Row*> first;
    // The keys are views into the rows, so the map must not outlive them. emplace keeps the first
    // of several rows with one key.
    for (const Row& row : rows) first.emplace(Key{row.Environment, row.Api, row.Version}, &row);
    std::vector<std::string> states;
    states.reserve(rows.size());
    for (const Row& row : rows) {
        const Row* before = nullptr;
        if (row.Before) {
            if (auto found = first.find(Key{*row.Before, row.Api, row.Version}); found != first.end())
                before = found->second;
        }
        states.push_back(StateWith(row, before));
    }
    return states;
}

// Gives, for example, "No deployments of shop/orders in environment prod." An empty API or
// environment is worded as if none was given.
std::string ApiDeploymentListing::NoDeployment(std::string_view project, std::optional<std::string_view> api,
                                               std::optional<std::string_view> environment) {
    std::string text = api && !api->empty()
                           ? "No deployments of " + std::string(project) + "/" + std::string(*api)
                           : "No API deployments in project " + std::string(project);
    if (environment && !environment->empty()) text += " in environment " + std::string(*environment);
    return text + ".";
}

std::shared_ptr<cmdline::Command> ApiDeploymentListing::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "api-deployments", "List a project's API deployments, in every environment unless --env is given.",
        {"api-deployment"});
    auto api = Verb::Text("--api", "Show only the deployments of this API.");
    command->Add(api);
    // The action runs after List has returned, so it captures its own copy of the option's handle.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [api](Session& call, const cmdline::ParseResult& parse) {
                                        return ListIn(call, CommonOptions::Read(parse, *api));
                                    });
}

}  // namespace duvran::cli

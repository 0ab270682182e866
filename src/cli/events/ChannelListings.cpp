// get channels, get eventsources and get eventsubscriptions: a project's event integrations as
// tables, the channels with their publishers and how far each reader has come in the current
// environment, the sources and subscriptions with the environments they are deployed in.
#include <array>
#include <utility>

#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/events/ChannelCommands.h"
#include "cli/events/ReaderCommands.h"
#include "cli/fleet/FleetRows.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/SpecSource.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using contracts::ChannelRow;
using contracts::ReaderRow;

// Reading the readers needs a right of its own, so a refusal with this status costs the table only
// its delivery states. Any other failed reply ends the command.
constexpr int kForbidden = 403;

// Integrations come first and webhooks after them, each webhook marked by a prefix because both
// share one cell: publisher "orders" and webhook "billing" give "orders, webhook billing".
std::string Publishers(const ChannelRow& row) {
    std::vector<std::string> items = contracts::TextsOf(row.publishers);
    for (const std::string& webhook : contracts::Present(row.webhooks)) items.push_back("webhook " + webhook);
    return Cells::Joined(items);
}

// Keeps the order in which the channel names its readers. With no reader rows at all, every name
// comes back bare.
std::string Readers(const ChannelRow& row, std::span<const ReaderRow> rows) {
    std::vector<std::string> items;
    for (const std::string& reader : contracts::Present(row.readers))
        items.push_back(ChannelCommands::Reader(row, reader, rows));
    return Cells::Joined(items);
}

// The document and its spec may each be absent, so both are tested before the description is read;
// a channel without them gets an empty cell.
std::string Description(const ChannelRow& row) {
    if (!row.document || !row.document->spec) return "";
    return row.document->spec->description.value_or("");
}

// Both kinds of listing print through here, so the run's NoHeaders and Quiet settings act alike on
// them.
void WriteTable(Session& call, Table& table) {
    const Invocation& run = call.Invocation;
    table.Write(call.Shell.Out, call.Shell.Error, run.NoHeaders, run.Quiet);
}

// Builds the channel table from the body of the channel list. It makes at most one further
// request, for the project's readers in the current environment, and matches those rows to the
// channels locally. The table is written last, so a failed read of the readers leaves no
// half-printed listing.
int PrintChannels(Session& call, std::string_view project, std::string_view body) {
    const std::vector<ChannelRow> channels = Pages::RowsOf<ChannelRow>(body);
    // The readers only colour the READERS cells: without an environment, or without the right to
    // read its readers, the cells keep the bare names.
    std::vector<ReaderRow> readers;
    ResolvedEnvironment environment;
    // Filled when no environment can be resolved, and deliberately not reported: the listing is
    // still useful without delivery states.
    std::optional<CliError> noEnvironment;
    if (call.TryEnvironment(environment, noEnvironment)) {
        const std::array<QueryPair, 1> query{QueryPair{"project", std::string(project)}};
        // One read serves all channels of the table. The query narrows it to this project, which
        // loses nothing, since ChannelCommands::Reader matches only readers of the channel's own
        // project.
        ReaderCommands::Rows read = ReaderCommands::Read(call, environment.Value.Value, query);
        if (read.Reply.Ok()) {
            readers = std::move(read.Items);
        } else if (read.Reply.Status != kForbidden) {
            // Failing here rather than printing bare names keeps an outage from looking like
            // readers that have no delivery state.
            return call.Fail(read.Reply);
        }
    }
    Table table({"NAME", "TYPE", "DESCRIPTION", "RETENTION", "PUBLISHERS", "READERS", "CLOUDEVENTS"});
    table.Empty = "No event channel in project " + std::string(project) + ".";
    for (const ChannelRow& row : channels) {
        // Cells go by position and must stay in step with the seven headers above. Members the hub
        // left out become empty cells, as does the content mode of a channel without a sink.
        table.Add({row.name.value_or(""), row.type.value_or(""), Description(row),
                   row.passThrough ? "0" : "30d", Publishers(row), Readers(row, readers),
                   ChannelCommands::ContentMode(row).value_or("")});
    }
    WriteTable(call, table);
    return ExitCodes::kSuccess;
}

// The text of a member of the item's spec's "source" object.
std::string SourceText(const json::Value& item, std::string_view name) {
    // A missing source, or one that isn't an object, gives the empty text, so an incomplete item
    // still gets its row.
    const json::Value& spec = JsonRows::Spec(item);
    const json::Value* source = spec.AsObject().Find("source");
    return source && source->IsObject() ? JsonRows::Text(*source, name) : std::string();
}

// The cells for TYPE and LATEST VERSION, in the order Sources gives its headers. The name and the
// deployments are added around them by ListWithDeployments.
std::vector<std::string> SourceRow(const json::Value& item) {
    return {SourceText(item, "type"), JsonRows::Text(JsonRows::Spec(item), "latestVersion")};
}

// Matches the headers SOURCE, CHANNEL and LATEST VERSION. The first two come from the spec's
// source object, the version from the spec itself.
std::vector<std::string> SubscriptionRow(const json::Value& item) {
    return {SourceText(item, "source"), SourceText(item, "channel"),
            JsonRows::Text(JsonRows::Spec(item), "latestVersion")};
}

}  // namespace

std::shared_ptr<cmdline::Command> ChannelCommands::Channels(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "channels", "List a project's event channels with their publishers and readers.", {"eventchannels"});
    return CommandActions::OnServer(
        std::move(command), options, shell, [](Session& call, const cmdline::ParseResult&) {
            Sourced project;
            std::optional<CliError> refusal;
            // The project is resolved when the command runs, not when it is built, and a refusal
            // ends the run before any request for the channels.
            if (!call.TryProject(project, refusal)) return call.Shell.Fail(*refusal);
            return call.ReadAll(
                Routes::Channels(project.Value),
                [&](std::string_view body) { return PrintChannels(call, project.Value, body); },
                contracts::RedactAs<ChannelRow>);
        });
}

std::shared_ptr<cmdline::Command> ChannelCommands::Sources(TreeOptions& options, Shell& shell) {
    return List(options, shell, "eventsources", "event-source", "event source",
                "List the event sources of a project.", {"NAME", "TYPE", "LATEST VERSION"}, SourceRow);
}

std::shared_ptr<cmdline::Command> ChannelCommands::Subscriptions(TreeOptions& options, Shell& shell) {
    return List(options, shell, "eventsubscriptions", "event-subscription", "event subscription",
                "List the event subscriptions of a project.", {"NAME", "SOURCE", "CHANNEL", "LATEST VERSION"},
                SubscriptionRow);
}

std::shared_ptr<cmdline::Command> ChannelCommands::List(TreeOptions& options, Shell& shell,
                                                        cmdline::SymbolText name, std::string kind,
                                                        std::string kindWords,
                                                        cmdline::SymbolText description,
                                                        std::vector<std::string> headers, RowMaker rowMaker,
                                                        std::initializer_list<cmdline::SymbolText> aliases) {
    // Checked while the command is built: an empty std::function would otherwise throw only when
    // the first named item is listed, and a project without items would hide the mistake.
    if (!rowMaker) throw std::invalid_argument("rowMaker");
    auto command = Verb::Named(std::move(name), std::move(description), aliases);
    // The action outlives this call, so it owns what it needs by moved capture. Its captures are
    // const when it runs, so the headers are copied for each run and stay whole in the closure.
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [kind = std::move(kind), kindWords = std::move(kindWords), headers = std::move(headers),
         rowMaker = std::move(rowMaker)](Session& call, const cmdline::ParseResult&) {
            Sourced project;
            std::optional<CliError> refusal;
            if (!call.TryProject(project, refusal)) return call.Shell.Fail(*refusal);
            // The kind is what the hub filters by, while the kind words serve only the sentence
            // for an empty list: "event-source" is sent, "No event source in project shop." is
            // printed.
            const std::array<QueryPair, 1> query{QueryPair{"type", kind}};
            return ListWithDeployments(call, project.Value,
                                       Routes::WithQuery(Routes::Integrations(project.Value), query), headers,
                                       rowMaker, "No " + kindWords + " in project " + project.Value + ".");
        });
}

int ChannelCommands::ListWithDeployments(Session& session, std::string_view project, std::string_view route,
                                         std::vector<std::string> headers, const RowMaker& rowMaker,
                                         std::string empty) {
    // The listing goes on past a row that is no object, and says so.
    return session.ReadAll(
        route,
        [&](std::string_view body) {
            // This callback moves the headers and the empty text out of the enclosing call, so it
            // can handle one body only.
            const json::Value items = JsonRows::Rows(body);
            // Added last because the cells of each row end with the deployments. For subscriptions
            // that makes five headers, matched by the name, three cells of the row maker and the
            // deployments.
            headers.emplace_back("DEPLOYMENTS");
            Table table(std::move(headers));
            table.Empty = std::move(empty);
            const RecordShape named = RecordShape::Integration({.project = std::string(project)});
            // Counted rather than failing at once, so that the named rows are still shown. With
            // three named and two nameless items the table has three rows, then come the warning
            // and the failure; with two nameless items alone no table is printed.
            std::int64_t nameless = 0;
            for (const json::Value& item : items.AsArray()) {
                // A row without a name names no integration whose status could be read.
                std::string name = named.NameOf(item);
                if (name.empty()) {
                    ++nameless;
                    continue;
                }
                // One request per item, made in sequence, so a long listing takes a while; each
                // read gets the shell's stop for that reason.
                const ApiResponse status = session.HubClient.Get(
                    Routes::Integration(project, name) + "/status", session.Shell.Stop());
                if (!status.Ok()) return session.Fail(status);
                // The name is moved only here, after the status route has been built from it.
                std::vector<std::string> cells{std::move(name)};
                for (std::string& cell : rowMaker(item)) cells.push_back(std::move(cell));
                cells.push_back(DeployedIn(status.Body));
                table.Add(std::move(cells));
            }
            // A list of nameless rows alone is no empty list.
            if (nameless == 0 || table.RowCount() > 0) WriteTable(session, table);
            if (nameless > 0) {
                session.Shell.Warn(
                    ApiFailure::LeftOut(nameless, "integration", "project '" + std::string(project) + "'"));
                return session.Shell.Fail(ApiFailure::UnreadableReply());
            }
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<contracts::IntegrationSpec>>,
        Session::NonObjectRows::LeftOut);
}

std::string ChannelCommands::DeployedIn(std::string_view statusBody) {
    using DeploymentDocument = contracts::Document<contracts::DeploymentSpec>;
    std::vector<std::string> places;
    for (const DeploymentDocument& deployment : Pages::RowsOf<DeploymentDocument>(statusBody)) {
        // A deployment without a spec is still listed, with the word for the unknown state, so its
        // environment doesn't vanish from the cell.
        const contracts::DesiredState state =
            deployment.spec ? deployment.spec->state : contracts::DesiredState::unknown;
        places.push_back(contracts::Served::EnvironmentOf(&deployment) + " " + FleetRows::Word(state));
    }
    return Cells::Joined(places);
}

// Finds the reader's delivery for this one channel. The first row that matches decides, and a
// reader without a matching row keeps its bare name.
std::string ChannelCommands::Reader(const ChannelRow& channel, std::string_view reader,
                                    std::span<const ReaderRow> rows) {
    const std::string project = channel.project.value_or("");
    const std::string name = channel.name.value_or("");
    for (const ReaderRow& row : rows) {
        // An integration of the same name in another project is a different reader, and a row
        // without a read has no channel to compare.
        if (row.project != project || row.integration != reader || !row.read) continue;
        const contracts::RouteRead& read = *row.read;
        // The read itself must point at this channel. Without this test, a reader's row for
        // another channel would lend its delivery state to this one.
        if (read.family == "ev" && read.project == project && read.channel == name)
            return std::string(reader) + " (" + ReaderCommands::Delivery(row) + ")";
    }
    return std::string(reader);
}

std::optional<std::string> ChannelCommands::ContentMode(const ChannelRow& channel) {
    // An absent type and an empty one both mean that there is no sink, so there is no mode to
    // report.
    if (!channel.type || channel.type->empty()) return std::nullopt;
    // The stored spec decides when there is one; a channel with a sink but no spec falls through
    // to the default.
    if (channel.document && channel.document->spec)
        return contracts::SpecSource::ChannelContentMode(*channel.document->spec);
    return "binary";
}

}  // namespace duvran::cli

/*
 * Answers a request for one platform part's metrics. Run checks its arguments, reads the hub's
 * health report once, and uses it to decide which figures to ask for and how to name their rows.
 * Each figure is then its own request, and the replies are kept both as raw body and as parsed
 * chart: the raw body feeds the composed JSON, the parsed chart feeds the table. The table ends
 * with current facts taken straight from the health report, which have no lowest or highest. The
 * hub's top listing is a separate path that reads one series reply and never touches the health
 * report.
 */
#include "cli/administration/PlatformMetricsView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "cli/administration/PlatformHealthView.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/fleet/AgentWords.h"
#include "cli/kit/Arguments.h"
#include "cli/output/ByteSizes.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "platform/json/Parser.h"
#include "platform/json/RawText.h"
#include "platform/json/Writer.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

using contracts::PlatformHealth;
using contracts::PlatformPart;

// The part words Run accepts. The report holds other kinds too, such as "message-server", which is
// reached only through "hub".
constexpr std::array<std::string_view, 4> kParts{"backend", "apim", "agent", "hub"};

// The report's parts that are there, whatever the hub left null.
std::vector<const PlatformPart*> Parts(const PlatformHealth& report) {
    // The pointers lead into the report, so it must outlive the list and stay unchanged while the
    // list is used. A report without parts gives an empty list.
    std::vector<const PlatformPart*> parts;
    if (!report.parts) return parts;
    for (const auto& part : *report.parts)
        if (part) parts.push_back(&*part);
    return parts;
}

// Gives the first part whose full id, kind prefix included, equals the given one, or null. A part
// without an id never matches. The pointer is into the report.
const PlatformPart* PartWithId(const PlatformHealth& report, std::string_view id) {
    for (const PlatformPart* part : Parts(report))
        if (part->id == id) return part;
    return nullptr;
}

// A part's own id: its "id" without the kind and colon; an id that doesn't start with them is sent
// as it is.
std::string OwnId(const PlatformPart& part, std::string_view kind) {
    // With kind "agent", "agent:a1" becomes "a1"; a missing id becomes an empty string.
    const std::string id = part.id.value_or("");
    const std::string prefix = std::string(kind) + ":";
    return id.starts_with(prefix) ? id.substr(prefix.size()) : id;
}

// Biggest count first; equal counts keep the hub's order.
void AddTop(Table& table,
            const std::optional<std::vector<std::optional<contracts::PlatformSeriesCount>>>& counts,
            std::string_view kind) {
    if (!counts) return;
    std::vector<const contracts::PlatformSeriesCount*> sorted;
    for (const auto& count : *counts)
        if (count) sorted.push_back(&*count);
    // The sort must be stable, since the comparison looks at the counts alone and ties have to
    // stay as they came.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->count > b->count; });
    for (const auto* count : sorted)
        table.Add({std::string(kind), count->name.value_or(""), text::FormatGrouped(count->count)});
}

void Print(Session& session, const Table& table) {
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                session.Invocation.Quiet);
}

}  // namespace

// The argument checks come first, so a mistyped command ends with a usage error before the hub is
// asked anything. Output is written only after the last request has succeeded, so a failure
// halfway leaves no partial table or JSON.
int PlatformMetricsView::Run(Session& session, std::string_view part, std::string_view id,
                             std::string_view since, bool top) {
    Shell& shell = session.Shell;
    if (std::find(kParts.begin(), kParts.end(), part) == kParts.end())
        return shell.Fail(CliError(
            ExitCodes::kUsage,
            "'" + std::string(part) + "' isn't a platform part. Use backend, apim, agent <id> or hub."));
    if (part == "agent" && id.empty())
        return shell.Fail(CliError(
            ExitCodes::kUsage, "Agent id missing.", std::nullopt,
            std::vector<Fix>{{"To read an agent's metrics, run:", "duvran platform metrics agent <id>"},
                             {"To list the agents, run:", "duvran get agents"}}));
    // The top listing leaves here, before the time window is read, because its request carries no
    // window.
    if (top) {
        if (part == "hub") return Top(session);
        return shell.Fail(CliError(ExitCodes::kUsage, "--top applies only to hub."));
    }
    TimeWindow window;
    std::optional<CliError> refusal;
    if (!Arguments::TryWindow(since, "", "", shell.Clock.Now(), window, refusal)) return shell.Fail(*refusal);

    // The report comes before the metrics because it supplies the ids to ask for, the agent's
    // match and the names shown in the rows.
    const ApiResponse reply = session.HubClient.Get(Routes::kPlatformHealth, shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    const auto report = DuvranClient::Read<PlatformHealth>(reply.Body);
    // Holds its own copy of the chosen part; agentPart below points into it, so it has to live
    // until the table is filled.
    std::optional<PlatformPart> agent;
    if (part == "agent") {
        Agent chosen = AgentOf(report, id);
        if (const CliError* error = std::get_if<CliError>(&chosen)) return shell.Fail(*error);
        agent = std::get<PlatformPart>(std::move(chosen));
    }
    const PlatformPart* agentPart = agent ? &*agent : nullptr;

    // One request per figure, in the order FiguresOf lists them, which is also the order of the
    // rows. Two backend nodes make four requests: cpu and memory for each. The first failed reply
    // ends the command.
    std::vector<Read> reads;
    for (const Figure& figure : FiguresOf(part, agentPart, report)) {
        std::vector<QueryPair> query{{"part", figure.Part}};
        if (figure.Id) query.emplace_back("id", *figure.Id);
        query.emplace_back("figure", figure.Name);
        // The same window goes with each figure, so the rows of one table cover the same time.
        for (const auto& [name, value] : window) query.emplace_back(name, value);
        const ApiResponse answer =
            session.HubClient.Get(Routes::WithQuery("api/v1/platform/metrics", query), shell.Stop());
        if (!answer.Ok()) return shell.Fail(session.Failure(answer));
        reads.push_back({figure, answer.Body, DuvranClient::Read<contracts::MetricChart>(answer.Body)});
    }
    // The composed formats carry the charts alone; the report's current facts added by AddNow
    // appear only in the table.
    if (session.Invocation.Format != OutputFormat::Table) {
        Records::WriteComposed(shell.Out, Json(reads), session.Invocation.Format);
        return ExitCodes::kSuccess;
    }
    Table table({"part", "name", "figure", "now", "lowest", "highest"});
    for (const Read& read : reads) table.Add(Row(report, read));
    AddNow(table, part, agentPart, report);
    Print(session, table);
    return ExitCodes::kSuccess;
}

// Finds an agent by id or by name. An exact id wins at once, even over an agent listed earlier
// whose name is the same text, so an id always singles out its agent. A name counts only when one
// agent has it; with two or more the answer is an error built from their ids. The part is returned
// as a copy.
PlatformMetricsView::Agent PlatformMetricsView::AgentOf(const PlatformHealth& report,
                                                        std::string_view given) {
    std::vector<const PlatformPart*> named;
    for (const PlatformPart* part : Parts(report)) {
        if (part->kind != "agent") continue;
        if (part->id == "agent:" + std::string(given)) return *part;
        if (part->name == given) named.push_back(part);
    }
    if (named.empty())
        return CliError(ExitCodes::kNotFound, "Agent '" + std::string(given) + "' doesn't exist.",
                        std::nullopt, std::vector<Fix>{{"To list the agents, run:", "duvran get agents"}});
    if (named.size() == 1) return *named.front();
    std::vector<std::string> ids;
    for (const PlatformPart* part : named) ids.push_back(OwnId(*part, "agent"));
    return AgentWords::SharedName(given, ids);
}

// Lists what to ask the hub for. The hub gives one figure without an id, an agent gives cpu,
// memory and disk, and backend or apim gives cpu and memory for each part of that kind in the
// report. With no such part the list is empty, so no metrics request is made.
std::vector<PlatformMetricsView::Figure> PlatformMetricsView::FiguresOf(std::string_view part,
                                                                        const PlatformPart* agent,
                                                                        const PlatformHealth& report) {
    std::vector<Figure> figures;
    const std::string word(part);
    const auto usage = [&figures, &word](const std::string& id, bool disk) {
        figures.push_back({word, id, "cpu", "cpu"});
        figures.push_back({word, id, "memory", "memory"});
        if (disk) figures.push_back({word, id, "disk", "disk free"});
    };
    if (part == "hub") {
        figures.push_back({word, std::nullopt, "storage", "used"});
    } else if (part == "agent") {
        if (agent) usage(OwnId(*agent, "agent"), true);
    } else {
        for (const PlatformPart* each : Parts(report))
            if (each->kind == part) usage(OwnId(*each, part), false);
    }
    return figures;
}

// Folds a chart's series into one row. Lowest and highest run over the finite values of all
// series, while "now" is the greatest of the series' last values. Series of 1, 5, 3 and 2, 4 give
// now 4, lowest 1 and highest 5.
std::vector<std::string> PlatformMetricsView::Row(const PlatformHealth& report, const Read& read) {
    std::optional<double> now;
    std::optional<double> lowest;
    std::optional<double> highest;
    for (const contracts::MetricSeries& series : contracts::Present(read.Chart.series)) {
        if (!series.values || series.values->empty()) continue;
        for (const double value : *series.values) {
            // Infinities and not-a-number are passed over, since one of them could spoil the
            // minimum and maximum.
            if (!std::isfinite(value)) continue;
            lowest = lowest ? std::min(*lowest, value) : value;
            highest = highest ? std::max(*highest, value) : value;
        }
        // Only the final value counts as current. When it isn't finite the series adds nothing to
        // "now"; an earlier value isn't taken in its place.
        const double last = series.values->back();
        if (std::isfinite(last)) now = now ? std::max(*now, last) : last;
    }
    // A figure without a finite value shows "-", which keeps it apart from a real 0.
    const auto written = [&read](const std::optional<double>& value) {
        return value ? Written(*value, read.Chart.unit, read.Asked.Name) : std::string("-");
    };
    const std::string name = NameOf(report, read.Asked.Part, read.Asked.Id);
    return {Word(read.Asked.Part), name.empty() ? "-" : name, read.Asked.Shown,
            written(now),          written(lowest),           written(highest)};
}

// Adds the facts the report holds only as they stand now, so their lowest and highest are always
// "-". A backend has none and gets no rows here.
void PlatformMetricsView::AddNow(Table& table, std::string_view part, const PlatformPart* agent,
                                 const PlatformHealth& report) {
    const auto add = [&table](std::string_view word, std::string name, std::string figure,
                              std::optional<std::string> now) {
        table.Add({std::string(word), std::move(name), std::move(figure), now.value_or("-"), "-", "-"});
    };
    if (part == "apim") {
        for (const auto& gateway :
             report.gateways.value_or(std::vector<std::optional<contracts::PlatformGateway>>{})) {
            if (!gateway) continue;
            const std::string instance = gateway->instance.value_or("");
            // A gateway is tied to its part by id: instance "gw1" looks for "apim:gw1". Without
            // that part the instance itself serves as the name and the gateway isn't taken as
            // offline.
            const PlatformPart* own = PartWithId(report, "apim:" + instance);
            const std::string name = own && own->name ? *own->name : instance;
            const bool offline = own && own->state == "offline";
            add("apim instance", name, "calls",
                gateway->requestsPerSecond
                    ? std::optional<std::string>(Figures::Rate(*gateway->requestsPerSecond) + " /s")
                    : std::nullopt);
            add("apim instance", name, "unmatched",
                gateway->unmatchedPerMinute
                    ? std::optional<std::string>(Figures::Rate(*gateway->unmatchedPerMinute) + " /min")
                    : std::nullopt);
            for (const auto& routes :
                 gateway->routeTables.value_or(std::vector<std::optional<contracts::PlatformRouteTable>>{})) {
                if (!routes) continue;
                add("apim instance", name, "api routes " + routes->environment.value_or(""),
                    RouteState(*routes, offline));
            }
        }
    } else if (part == "agent" && agent) {
        for (const auto& link :
             agent->links.value_or(std::vector<std::optional<contracts::PlatformLink>>{})) {
            if (!link) continue;
            add("agent", agent->name.value_or(""), "link round trip",
                link->roundTripMs ? std::optional<std::string>(Figures::Duration(*link->roundTripMs))
                                  : std::nullopt);
        }
    } else if (part == "hub") {
        if (report.messageStorage) {
            const contracts::PlatformMessageStorage& storage = *report.messageStorage;
            add("message storage", "", "budget",
                storage.budgetBytes ? ByteSizes::Of(static_cast<double>(*storage.budgetBytes)) : "none");
            add("message storage", "", "full", FullIn(storage));
            std::vector<const contracts::PlatformStoreUse*> stores;
            if (storage.stores)
                for (const auto& store : *storage.stores)
                    if (store) stores.push_back(&*store);
            // Most used first, then by name, so stores of equal size don't depend on the order the
            // hub sent them in.
            std::sort(stores.begin(), stores.end(), [](const auto* a, const auto* b) {
                if (a->usedBytes != b->usedBytes) return a->usedBytes > b->usedBytes;
                return a->name.value_or("") < b->name.value_or("");
            });
            for (const auto* store : stores)
                add("store", store->name.value_or(""), "used",
                    ByteSizes::Share(static_cast<double>(store->usedBytes),
                                     static_cast<double>(store->sizeBytes)));
        }
        for (const PlatformPart* server : Parts(report)) {
            if (server->kind != "message-server") continue;
            const std::string name = server->name.value_or("");
            // A server without a cpu value still gets a row with "-", whereas one without a memory
            // value gets no memory row.
            add("message server", name, "cpu",
                server->cpu ? std::optional<std::string>(Percent(*server->cpu)) : std::nullopt);
            if (server->memory)
                add("message server", name, "memory",
                    Figures::Memory(static_cast<double>(server->memory->usedBytes)));
        }
    }
}

// Prints the hub's series counts. The table lists names first and then services, each group sorted
// on its own, so the rows aren't one common ranking.
int PlatformMetricsView::Top(Session& session) {
    const ApiResponse reply = session.HubClient.Get("api/v1/platform/series", session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    if (session.Invocation.Format != OutputFormat::Table) {
        JsonRows::RequireAnswer(reply.Body);
        Records::Write(session.Shell.Out, reply.Body, session.Invocation.Format,
                       contracts::RedactAs<contracts::PlatformSeries>);
        return ExitCodes::kSuccess;
    }
    const auto series = DuvranClient::Read<contracts::PlatformSeries>(reply.Body);
    // The line needs both numbers; if either is missing it is left out and the table still
    // follows.
    if (series.kept && series.limit)
        session.Shell.Out.WriteLine("metrics kept " + text::FormatGrouped(*series.kept) + "/" +
                                    text::FormatGrouped(*series.limit) + " this hour");
    Table table({"kind", "name", "metrics"});
    AddTop(table, series.topNames, "name");
    AddTop(table, series.topServices, "service");
    Print(session, table);
    return ExitCodes::kSuccess;
}

// Writes an array with one object per figure read, in the order of the requests. An empty list
// gives an empty array.
std::string PlatformMetricsView::Json(const std::vector<Read>& figures) {
    json::Writer writer;
    writer.StartArray();
    for (const Read& read : figures) {
        writer.StartObject();
        writer.Name("part");
        writer.String(read.Asked.Part);
        writer.Name("id");
        // The storage figure of the hub has no id and is written with a null one, so each object
        // has the same four names.
        if (read.Asked.Id)
            writer.String(*read.Asked.Id);
        else
            writer.Null();
        // This is the name sent to the hub, such as "disk", not the table's wording "disk free".
        writer.Name("figure");
        writer.String(read.Asked.Name);
        writer.Name("chart");
        // Each chart is a reply of the hub's, printed through its record's redaction.
        const std::optional<json::RawText> chart = json::RawText::Parse(read.Body);
        // A body that doesn't parse gives a null chart instead of breaking the array around it.
        if (chart) {
            // Parsed into a value that can be changed, because the redaction works on it in place
            // before it is written.
            json::Value shown = json::Parse(read.Body);
            contracts::RedactAs<contracts::MetricChart>(shown);
            writer.Write(shown);
        } else {
            writer.Null();
        }
        writer.EndObject();
    }
    writer.EndArray();
    return writer.Take();
}

std::string PlatformMetricsView::Word(std::string_view part) {
    if (part == "backend") return "backend node";
    if (part == "apim") return "apim instance";
    if (part == "agent") return "agent";
    return "message storage";
}

// Falls back from the part's name to its own id, so a part that has no name or is gone from the
// report can still be told apart. No id gives an empty name, which Row shows as "-".
std::string PlatformMetricsView::NameOf(const PlatformHealth& report, std::string_view part,
                                        const std::optional<std::string>& id) {
    if (!id) return "";
    const PlatformPart* own = PartWithId(report, std::string(part) + ":" + *id);
    if (own && own->name) return *own->name;
    return *id;
}

// The chart's unit decides first: a memory figure in "%" prints as a percentage, not as bytes.
// Without that unit the figure's name picks the byte format.
std::string PlatformMetricsView::Written(double value, const std::optional<std::string>& unit,
                                         std::string_view figure) {
    if (unit == "%") return Percent(value);
    if (figure == "disk" || figure == "storage") return ByteSizes::Of(value);
    return Figures::Memory(value);
}

// Rounds to a whole number, so 12.6 gives "13 %".
std::string PlatformMetricsView::Percent(double value) {
    return std::to_string(PlatformHealthView::Rounded(value)) + " %";
}

// Compares the revision an instance serves with the stored one: stored 7 and served 5 give "2
// changes behind", while served 7 or more gives "up to date". Without a served revision the text
// depends on whether the instance is offline.
std::string PlatformMetricsView::RouteState(const contracts::PlatformRouteTable& table, bool offline) {
    if (table.served) {
        if (*table.served >= table.stored) return "up to date";
        // Served is below stored here, so the true difference is at least 1 and can overflow only
        // upward.
        std::int64_t behind = 0;
        // A hostile report's revisions saturate instead of wrapping.
        if (__builtin_sub_overflow(table.stored, *table.served, &behind))
            behind = std::numeric_limits<std::int64_t>::max();
        if (behind == 1) return "1 change behind";
        return std::to_string(behind) + " changes behind";
    }
    // An empty time drops the whole sentence about the current revision.
    const std::string since = Cells::Time(table.storedSince);
    return "Not reported. " + (since.empty() ? std::string() : "Current revision is from " + since + ". ") +
           (offline ? "Reported once the instance is back online."
                    : "If this stays, read the instance's log.");
}

// Without an estimate, a known daily growth means the storage isn't heading for its budget, and an
// unknown one means too little history.
std::string PlatformMetricsView::FullIn(const contracts::PlatformMessageStorage& storage) {
    if (!storage.daysToFull)
        return storage.growthBytesPerDay ? "not growing toward its budget" : "not enough days of history";
    const double days = *storage.daysToFull;
    // The order of the checks matters: 0 or less gives "now", 0.4 gives "in under a day", and from
    // 1 on the days are rounded, so 1.2 gives "in about 1 day" and 12.6 gives "in about 13 days".
    if (days <= 0) return "now";
    if (days < 1) return "in under a day";
    const std::int64_t rounded = PlatformHealthView::Rounded(days);
    if (rounded == 1) return "in about 1 day";
    return "in about " + std::to_string(rounded) + " days";
}

}  // namespace duvran::cli

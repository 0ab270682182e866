/*
 * Registers the two trace commands: traces, which lists a page of traces, and trace, which shows a
 * single one through TraceLookup. List turns the options into one query in a fixed sequence of
 * target, environment, time window and shortest duration, and the first refusal ends the command
 * before the traces are requested. After a good reply it prints the page through TraceList and
 * then the hint for the next page.
 */
#include "cli/telemetry/TraceCommands.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/Durations.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/telemetry/TraceList.h"
#include "cli/telemetry/TraceLookup.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Traces.h"

namespace duvran::cli {

namespace {

// Takes the pairs by value so that their strings can be moved into the query.
void Append(std::vector<QueryPair>& query, TelemetryFilter::Pairs pairs) {
    for (auto& [key, value] : pairs) query.emplace_back(std::move(key), std::move(value));
}

int List(TreeOptions& options, Session& call, const cmdline::ParseResult& parse) {
    Shell& shell = call.Shell;
    const TraceFlags& flags = options.TraceFlags;
    const std::string integration = parse.GetValue(*flags.Integration);
    const std::optional<std::string> api = CommonOptions::ReadGiven(parse, *flags.Api);
    // Checked first, as the branches below would otherwise silently prefer the integration. An
    // empty integration counts as not given.
    if (!integration.empty() && api)
        return shell.Fail(CliError(ExitCodes::kUsage, "An integration and --api can't be used together."));

    // Shared by the Try calls below: each one that returns false is expected to have put its error
    // here, which is why it is dereferenced without a check.
    std::optional<CliError> refusal;
    std::vector<QueryPair> query;
    // At most one branch narrows the query. An integration already brings a project pair with it,
    // so the --project branch is reached only when neither an integration nor --api is given.
    if (!integration.empty()) {
        Target target;
        if (!call.TryTarget(integration, target, refusal)) return shell.Fail(*refusal);
        Append(query, TelemetryFilter::Of(target));
    } else if (api) {
        Append(query, TelemetryFilter::OfApi(*api));
    } else if (auto project = CommonOptions::Read(parse, *options.Common.Project)) {
        // Only a typed --project narrows the list: the context's project would hide the others.
        query.emplace_back("project", std::move(*project));
    }
    ResolvedEnvironment environment;
    // A refusal stops the list, so the query always carries an environment, whereas the project
    // may be left open.
    if (!call.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    TimeWindow window;
    if (!Arguments::TryWindow(parse.GetValue(*options.LogFlags.Since), parse.GetValue(*options.LogFlags.From),
                              parse.GetValue(*options.LogFlags.To), shell.Clock.Now(), window, refusal))
        return shell.Fail(*refusal);
    // The duration is sent in whole milliseconds whatever unit was typed: two seconds go out as
    // "2000ms". The cast cuts off fractions, so 1.9 milliseconds become "1ms". Text that doesn't
    // parse is a usage error, not an ignored filter.
    std::optional<std::string> minDuration;
    if (auto typed = CommonOptions::Read(parse, *flags.MinDuration)) {
        const auto duration = Durations::Parse(*typed);
        if (!duration)
            return shell.Fail(CliError(ExitCodes::kUsage, Durations::Refusal(*typed, "--min-duration")));
        minDuration =
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*duration).count()) + "ms";
    }

    const bool errors = CommonOptions::Read(parse, *flags.Errors);
    const auto before = CommonOptions::Read(parse, *flags.Before);
    const auto after = CommonOptions::Read(parse, *flags.After);
    query.emplace_back("environment", environment.Value.Value);
    if (errors) query.emplace_back("status", "error");
    // An option that wasn't typed still goes in, as a pair without a value. The limit is added
    // conditionally because its number has to be turned into text first.
    query.emplace_back("minDuration", std::move(minDuration));
    query.emplace_back("route", CommonOptions::Read(parse, *flags.Route));
    if (const auto limit = CommonOptions::Read(parse, *flags.Limit))
        query.emplace_back("limit", std::to_string(*limit));
    // Copied rather than moved, since both are looked at again when the page is written.
    query.emplace_back("before", before);
    query.emplace_back("after", after);
    for (auto& [key, value] : window) query.emplace_back(std::move(key), std::move(value));

    // The reply is fetched apart from the printing because its Next is still needed once the page
    // is out.
    const ApiResponse reply = call.HubClient.Get(Routes::WithQuery("api/v1/traces", query), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    const int code = call.PrintRead(
        reply,
        [&](std::string_view body) {
            // Only a page asked for without --before and --after starts at the newest trace, so
            // only then may the note under the table say "the newest".
            TraceList::Write(call, DuvranClient::Read<contracts::TracePage>(body), errors, !before && !after);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::TracePage>);
    // Comes after the page so that the hint ends the output; the exit code stays the one from
    // printing.
    Pages::WriteNext(shell, parse, reply.Next, "traces");
    return code;
}

}  // namespace

// The flags are added from the shared options, and List reads the values back through the same
// objects. The action holds `options` by reference, so they must outlive the command tree.
void TraceCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    const TraceFlags& flags = options.TraceFlags;
    auto traces =
        Verb::Named("traces", "List the traces of an integration, an API or an environment, newest first.");
    traces->Add(flags.Integration);
    traces->Add(flags.Api);
    traces->Add(flags.Errors);
    traces->Add(flags.MinDuration);
    traces->Add(flags.Route);
    traces->Add(flags.Limit);
    traces->Add(flags.Before);
    traces->Add(flags.After);
    // The time flags are those of the log options, and List has to read them from there too.
    traces->Add(options.LogFlags.Since);
    traces->Add(options.LogFlags.From);
    traces->Add(options.LogFlags.To);
    root.Add(CommandActions::OnServer(
        std::move(traces), options, shell,
        [&options](Session& call, const cmdline::ParseResult& parse) { return List(options, call, parse); }));

    auto trace = Verb::Named("trace", "Print one trace as its steps.");
    auto id =
        Verb::Required("trace", "The trace id, a traceparent header or a message id.", Verb::Place::Name);
    trace->Add(id);
    // `id` is captured by value because the local is gone by the time the command runs.
    root.Add(CommandActions::OnServer(std::move(trace), options, shell,
                                      [id](Session& call, const cmdline::ParseResult& parse) {
                                          return TraceLookup::Show(call, parse.GetValue(*id));
                                      }));
}

}  // namespace duvran::cli

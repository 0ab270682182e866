/*
 * Carries a log command from its parsed options to printed lines, a followed stream or a table of
 * counts. Refusal judges the options alone and must be asked before Run, which doesn't repeat all
 * its checks; RunHub asks it itself. Run builds one list of query pairs and sends it through
 * Histogram, Open or Follow. When a page is printed before following, its LinePrinter lends its
 * ids and line state to the stream, so the two read as one output. Replies the hub refuses go
 * through Reworded before they are shown.
 */
#include "cli/views/LogReads.h"

#include "cli/base/HubWrites.h"
#include "cli/base/Shell.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/EventStream.h"
#include "cli/client/Pages.h"
#include "cli/client/Url.h"
#include "cli/kit/Arguments.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Paging.h"
#include "cli/session/Session.h"
#include "cli/views/LinePrinter.h"
#include "cli/views/LogHistogram.h"
#include "cli/views/LogRefusals.h"
#include "cli/views/LogSearch.h"
#include "cli/views/StoreRetentions.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/Document.h"

namespace duvran::cli {

namespace {

// A refused read in the user's words: a bad search named as typed, a read too large or too slow
// with the advice to narrow it.
CliError Reworded(const TreeOptions& options, Session& session, const ApiResponse& refused,
                  std::string_view query, const std::optional<std::string>& narrowed) {
    // `refused.Error` must be set here. The search is reworded first, so that the advice Narrowed
    // may add goes onto the error already in the user's terms.
    const CliError typed = LogSearch::AsTyped(*refused.Error, refused.Status, query, narrowed);
    return LogRefusals::Narrowed(options, session, typed, refused.Status, refused.Body);
}

}  // namespace

LogReads::AgentNameMap LogReads::AgentNames(Session& session) {
    bool failed = false;
    // The callback may run while any page is being fetched, so `failed` means something only once
    // the loop below has ended.
    auto rows = Pages::ReadAll<contracts::Document<contracts::AgentSpec>>(
        session.HubClient, "api/v1/agents", [&failed](const ApiResponse&) { failed = true; }, *session.Wait,
        session.Shell.Stop());
    AgentNameMap names;
    while (auto row = rows.Next()) {
        // Skipping documents without a usable name before the insert keeps them from taking an
        // id's place; try_emplace then holds on to the first name when an id comes up again.
        if (!row->id || !row->spec || !row->spec->name || row->spec->name->empty()) continue;
        names.try_emplace(*row->id, *row->spec->name);
    }
    // Names from the pages that did arrive are dropped as well, so a failed read shows ids
    // throughout and not a mix of names and ids.
    if (failed) return {};
    return names;
}

std::optional<ApiResponse> LogReads::Follow(Session& session, const std::vector<QueryPair>& pairs,
                                            const LogColumns& columns, const std::set<std::string>* printed,
                                            LogLines* lines, const std::vector<std::string>& again) {
    std::vector<QueryPair> query = pairs;
    query.emplace_back("whole", "true");
    EventStream stream = EventStream::Open(session.HubClient, Routes::WithQuery("api/v1/logs/tail", query),
                                           kRecord, session.Shell.Stop());
    if (stream.Failure()) {
        // Copied so that only its error is replaced on a timeout; the status and body stay for the
        // caller, whose rewording looks at them.
        ApiResponse refused = *stream.Failure();
        if (ApiFailure::TimedOut(refused)) {
            refused.Error =
                CliError(ExitCodes::kUnavailable, "The log stream didn't open in time.", std::nullopt,
                         std::vector<Fix>{{"Run the command again. To check the backend's logs, run:",
                                           "duvran platform logs backend"}});
        }
        return refused;
    }
    // A hub that sends keep-alives says so by its release; an older one may stay silent for long.
    std::optional<std::chrono::milliseconds> quiet;
    const Session::HubReleaseReply release = session.ReadHubRelease();
    // With no release read, or one before 2026.2.2, `quiet` stays empty, so a long silence isn't
    // taken for a lost connection.
    if (release.Release && *release.Release >= HubRelease{2026, 2, 2}) quiet = QuietBound;
    const std::optional<CliError> lost =
        stream.Read(LogOutput::Tail(session, printed, columns, lines), quiet, session.Shell.Stop());
    stream.Dispose();
    // No error means that the server closed the stream itself, which is told to the user but
    // doesn't count as a failure.
    if (!lost) {
        if (again.empty()) {
            session.Shell.Error.WriteLine("The server ended the log stream. " +
                                          std::string(HubWrites::kRunAgainToFollow));
        } else {
            session.Shell.Error.WriteLine("The server ended the log stream.");
            session.Shell.Suggest(session.Shell.Error, "To keep following, run:", again);
        }
        return std::nullopt;
    }
    // A stream that broke midway has no refused reply of its own, so its error is wrapped in one;
    // callers then handle a failed opening and a later break the same way.
    ApiResponse failed;
    failed.Error = *lost;
    // Said in place of running the whole command again, which a run that wrote would repeat.
    if (!again.empty()) {
        // `Fixes` may be unset and has to exist before the loop appends to it; fixes the error
        // already brought stay in front.
        if (!failed.Error->Fixes) failed.Error->Fixes.emplace();
        for (const std::string& command : again) failed.Error->Fixes->push_back({"To keep following, run:", command});
    }
    return failed;
}

// The first slip found is the one returned: clashing options come before the window, and the
// search comes last. Nothing when all pass.
std::optional<CliError> LogReads::Refusal(const TreeOptions& options, const cmdline::ParseResult& parse,
                                          Moment now) {
    const LogFlags& flags = options.LogFlags;
    std::optional<CliError> refusal;
    const bool topErrors = parse.GetValue(*flags.TopErrors);
    if (topErrors) {
        // Only what the user typed counts: the options' defaults say nothing about the view wanted.
        for (const cmdline::OptionBase* excluded : options.LogTopErrors.Excluded()) {
            if (parse.Find(*excluded) != nullptr)
                return CliError(ExitCodes::kUsage,
                                "--top-errors can't be used with " + std::string(excluded->Name()) + ".");
        }
    } else {
        const bool follow = parse.GetValue(*flags.Follow);
        const bool histogram = parse.GetValue(*flags.Histogram);
        if (follow && histogram)
            return CliError(ExitCodes::kUsage, "--histogram and --follow can't be used together.");
        if (!parse.GetValue(*flags.Interval).empty() && !histogram)
            return CliError(ExitCodes::kUsage, "--interval applies only with --histogram.");
    }
    // The window is worked out here only to learn whether it is refused; Run reads it again
    // against its own clock reading.
    TimeWindow window;
    if (!Arguments::TryWindow(parse.GetValue(*flags.Since), parse.GetValue(*flags.From),
                              parse.GetValue(*flags.To), now, window, refusal))
        return refusal;
    if (!topErrors) {
        refusal = LogRefusals::Position(parse.GetValue(*flags.Before), parse.GetValue(*flags.After));
        if (refusal) return refusal;
    }
    return LogSearch::Refusal(parse.GetValue(*flags.Query));
}

int LogReads::Run(const TreeOptions& options, Session& session, const LogSource& source) {
    const cmdline::ParseResult& parse = session.Parse;
    const LogFlags& flags = options.LogFlags;
    Shell& shell = session.Shell;
    // The options' own refusals were said before the first request (Refusal): what is left to
    // refuse needs the window read, or the hub.
    const Moment now = shell.Clock.Now();
    std::optional<CliError> refusal;
    const bool follow = parse.GetValue(*flags.Follow);
    const bool histogram = parse.GetValue(*flags.Histogram);
    const std::string interval = parse.GetValue(*flags.Interval);

    const std::string since = parse.GetValue(*flags.Since);
    TimeWindow window;
    if (!Arguments::TryWindow(since, parse.GetValue(*flags.From), parse.GetValue(*flags.To), now, window,
                              refusal))
        return shell.Fail(*refusal);
    // The logs' retention matters only to a histogram: it sets where the window begins when none
    // was given, and so how many intervals there would be.
    if (histogram) {
        const contracts::TelemetryRetention retention = StoreRetentions::Read(session);
        refusal = LogRefusals::Interval(interval, since, window, now, *retention.logs);
        if (refusal) return shell.Fail(*refusal);
    }
    const std::string before = parse.GetValue(*flags.Before);
    const std::string after = parse.GetValue(*flags.After);
    const std::string query = parse.GetValue(*flags.Query);
    std::optional<std::string> narrowed;
    // `narrowed` is what the hub is sent, while `query` stays as typed, so that a refused search
    // can be explained in the user's own words.
    if (!LogSearch::TryNarrow(source.Condition, query, narrowed, refusal)) return shell.Fail(*refusal);

    std::vector<QueryPair> pairs(source.Parameters.begin(), source.Parameters.end());
    pairs.emplace_back("q", narrowed);
    pairs.emplace_back("level", parse.GetValue(*flags.Level));
    pairs.emplace_back("correlationId", parse.GetValue(*flags.CorrelationId));
    // Marks the end of the pairs that a page and a stream share. With one source parameter this is
    // 4; a window of two pairs and the three paging pairs bring the list to 9, and following cuts
    // it back to 4.
    const std::size_t based = pairs.size();
    pairs.insert(pairs.end(), window.begin(), window.end());

    // Returns before `follow` is looked at; Refusal has already turned down the two together.
    if (histogram) {
        pairs.emplace_back("interval", interval);
        return Histogram(options, session, pairs, interval, query, narrowed);
    }

    std::optional<LinePrinter> printer;
    // A bare --follow prints no page and goes straight to the stream, while --follow with a window
    // prints that window's page first.
    if (!follow || !window.empty()) {
        const std::optional<std::int32_t> limit = parse.GetValue(*flags.Limit);
        pairs.emplace_back("limit",
                           limit ? std::optional<std::string>(std::to_string(*limit)) : std::nullopt);
        pairs.emplace_back("before", before);
        pairs.emplace_back("after", after);
        LineStream page = Open(session, pairs);
        if (page.Failure()) return shell.Fail(Reworded(options, session, *page.Failure(), query, narrowed));
        printer.emplace(session, follow, source.Columns);
        const bool ended =
            page.Read([&printer](const std::string& line) { printer->Write(line); }, shell.Stop());
        const std::optional<std::string> next = page.Next();
        page.Dispose();
        // Lines printed before the break can't be taken back, so their count decides how Lost
        // words the error.
        if (!ended) return shell.Fail(Lost(session, printer->Printed()));
        // Only an empty page raises the question of whether the integration exists, so a page with
        // lines spares that request.
        if (printer->Printed() == 0) {
            refusal = LogRefusals::Missing(session, source);
            if (refusal) return shell.Fail(*refusal);
        }
        printer->End();
        if (!follow) {
            if (next) {
                // More lines to come takes precedence over the note on an empty read, which is
                // said only in table format.
                Pages::WriteNext(shell, parse, next, "lines");
            } else if (printer->Printed() == 0 && session.Invocation.Format == OutputFormat::Table) {
                shell.Note(LogRefusals::NothingRead(options, session, source.Named, since, window, query));
            }
            return ExitCodes::kSuccess;
        }
    } else {
        // With no page read first, this is the only check that the integration exists, as Follow
        // makes none; it has to come before the stream opens.
        refusal = LogRefusals::Missing(session, source);
        if (refusal) return shell.Fail(*refusal);
    }

    // Drops the window, limit and positions, which belonged to the page and mustn't bound the
    // stream.
    pairs.resize(based);
    // The pointers lead into `printer`, which outlives the call; without a page both are null, so
    // there is nothing to skip or go on from.
    const std::optional<ApiResponse> failed = Follow(session, pairs, source.Columns,
                                                     printer ? &printer->Ids() : nullptr,
                                                     printer ? &printer->Lines() : nullptr);
    if (failed) return shell.Fail(Reworded(options, session, *failed, query, narrowed));
    return ExitCodes::kSuccess;
}

int LogReads::RunHub(const TreeOptions& options, Session& session, const LogSource& source) {
    std::optional<CliError> refusal = Refusal(options, session.Parse, session.Shell.Clock.Now());
    // Asked only once the options pass, so a mistyped option costs no request.
    if (!refusal) refusal = LogRefusals::HubLines(session);
    if (refusal) return session.Shell.Fail(*refusal);
    return Run(options, session, source);
}

LineStream LogReads::Open(Session& session, const std::vector<QueryPair>& pairs) {
    // The fixed pairs go on a copy, so Run's own list never holds them and can still be cut back
    // for the stream.
    std::vector<QueryPair> query = pairs;
    query.emplace_back("order", "oldest");
    query.emplace_back("whole", "true");
    return LineStream::Open(session.HubClient, Routes::WithQuery("api/v1/logs", query), kRecord,
                            session.Shell.Stop());
}

int LogReads::Histogram(const TreeOptions& options, Session& session, const std::vector<QueryPair>& pairs,
                        std::string_view interval, std::string_view query,
                        const std::optional<std::string>& narrowed) {
    const ApiResponse reply =
        session.HubClient.Get(Routes::WithQuery("api/v1/logs/histogram", pairs), session.Shell.Stop());
    if (!reply.Ok()) return session.Shell.Fail(Reworded(options, session, reply, query, narrowed));
    return session.PrintRead(
        reply,
        [&session, interval](std::string_view body) {
            // An empty "hits" list still gives a table, with a header and no rows; only a body
            // that can't be read as a histogram ends in the error below.
            const std::optional<Table> table = LogHistogram::Compose(body, interval);
            if (!table) {
                return session.Shell.Fail(
                    CliError(ExitCodes::kRefused, "Couldn't read the line counts the server returned.",
                             std::vector<std::string>{"Print them as the server sent them with -o json."}));
            }
            table->Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                         session.Invocation.Quiet);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<json::Value>);
}

// With nothing printed, the break is no different to the user from a server that can't be reached.
// After even one line, the error has to warn that the output above may stop short, and offers the
// command that reads it again.
CliError LogReads::Lost(const Session& session, std::int32_t printed) {
    if (printed == 0) return ApiFailure::Unreachable(session.Server());
    return CliError(ExitCodes::kUnavailable,
                    "Connection to " + Url::ForDisplay(session.Server()) +
                        " lost while reading log lines: the lines above may be incomplete.",
                    std::nullopt,
                    std::vector<Fix>{{"To read them again, run:", Paging::Again(session.Parse)}});
}

}  // namespace duvran::cli

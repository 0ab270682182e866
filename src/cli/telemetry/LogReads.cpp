/*
 * Maps agent ids to names and follows a live log stream, handing what it reads to a
 * `LogOutput::Tail` sink. A stream that can't open and one that breaks later both come back as an
 * `ApiResponse` holding the error, so a caller has one failure path. `Run` refuses through the
 * shell for now.
 */
#include "cli/telemetry/LogReads.h"

#include "cli/base/Shell.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/EventStream.h"
#include "cli/client/Pages.h"
#include "cli/session/Session.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/Document.h"

namespace duvran::cli {

namespace {

int NotYet(Session& session, const LogSource& source, std::string_view what) {
    return session.Shell.Fail(CliError(ExitCodes::kRefused, "This duvran can't read " + std::string(what) +
                                                                " of " + source.Named + " yet."));
}

}  // namespace

LogReads::AgentNameMap LogReads::AgentNames(Session& session) {
    bool failed = false;
    auto rows = Pages::ReadAll<contracts::Document<contracts::AgentSpec>>(
        session.HubClient, "api/v1/agents", [&failed](const ApiResponse&) { failed = true; }, *session.Wait,
        session.Shell.Stop());
    AgentNameMap names;
    while (auto row = rows.Next()) {
        if (!row->id || !row->spec || !row->spec->name || row->spec->name->empty()) continue;
        // A repeated id keeps the name found first, because `try_emplace` never overwrites.
        names.try_emplace(*row->id, *row->spec->name);
    }
    // Tested only after the loop, since a later page can fail once earlier ones have filled the
    // map; a partial map is dropped whole.
    if (failed) return {};
    return names;
}

std::optional<ApiResponse> LogReads::Follow(Session& session, const std::vector<QueryPair>& pairs,
                                            const LogColumns& columns, const std::set<std::string>* printed) {
    std::vector<QueryPair> query = pairs;
    query.emplace_back("whole", "true");
    EventStream stream = EventStream::Open(session.HubClient, Routes::WithQuery("api/v1/logs/tail", query),
                                           session.Shell.Stop());
    if (stream.Failure()) {
        ApiResponse refused = *stream.Failure();
        if (ApiFailure::TimedOut(refused)) {
            // Only a timeout gets this text and its fix; other refusals go back with the error
            // they arrived with.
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
    // An unread release counts as an older one: `quiet` stays empty and the stream is read with no
    // silence limit. Release 2026.2.2 itself already gets the 15 seconds.
    if (release.Release && *release.Release >= HubRelease{2026, 2, 2}) quiet = std::chrono::seconds(15);
    const std::optional<CliError> lost =
        stream.Read(LogOutput::Tail(session, printed, columns), quiet, session.Shell.Stop());
    stream.Dispose();
    if (!lost) {
        session.Shell.Error.WriteLine(
            "The server ended the log stream. Run the command again to keep following.");
        return std::nullopt;
    }
    ApiResponse failed;
    failed.Error = *lost;
    return failed;
}

int LogReads::Run(const TreeOptions&, Session& session, const LogSource& source) {
    return NotYet(session, source, "the log lines");
}

}  // namespace duvran::cli

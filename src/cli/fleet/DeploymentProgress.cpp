/*
 * Reads a deployment's record from the hub, derives one state word from its counts and, after a
 * write, reports how far its agents have got. Report reads once, then either prints that snapshot
 * or polls at a fixed interval until enough copies run or one fails. Each read tells apart a
 * failed request, a reply that isn't this deployment's record and a record without progress, and
 * Report must test them in that order. The state and count texts need no session, so lists can use
 * them too.
 */
#include "cli/fleet/DeploymentProgress.h"

#include "cli/base/Cancellation.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "cli/fleet/DeploymentWrites.h"
#include "cli/kit/StoredRecord.h"
#include "cli/session/Session.h"
#include "contracts/api/DocumentStatus.h"
#include "platform/json/JsonError.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DeploymentStatus;
using contracts::DesiredState;

// Zero counts leave no text: failed 1, stopped 0 and offline 2 give ", 1 failed, 2 offline".
std::string CountTail(const DeploymentStatus& status) {
    std::string tail;
    if (status.failed > 0) tail += ", " + std::to_string(status.failed) + " failed";
    if (status.stopped > 0) tail += ", " + std::to_string(status.stopped) + " stopped";
    if (status.offline > 0) tail += ", " + std::to_string(status.offline) + " offline";
    return tail;
}

// Copies wanted beyond those whose agent is offline, in 64 bits so that no count wraps.
bool AllReachableRun(const DeploymentStatus& status) {
    // With a total of 5 and 2 offline, 3 running copies are enough. With all 5 offline none is
    // needed, so following ends instead of waiting for agents that may not come back.
    return static_cast<std::int64_t>(status.running) >=
           static_cast<std::int64_t>(status.total) - static_cast<std::int64_t>(status.offline);
}

}  // namespace

DeploymentProgress::ReadResult DeploymentProgress::Read(Session& session, std::string_view environment,
                                                        const Target& target) {
    const std::string route = Routes::Deployment(environment, target.Project.Value, target.Name);
    ApiResponse reply = session.HubClient.Get(route, session.Shell.Stop());
    // The whole reply is handed on so that the caller can word the failure. The status is empty
    // here too, so a caller has to look at the failure first.
    if (!reply.Ok()) return {std::nullopt, std::move(reply), DesiredState::unknown};
    // Nothing, or none, tells no progress.
    if (text::Trim(reply.Body).empty() || text::Trim(reply.Body) == "null") return {};
    // Only the deployment written is followed: another's counts are no progress of it, whatever its
    // spec holds.
    const StoredRecord read = StoredRecord::Of(reply, DeploymentWrites::Stored(environment, target).WithoutSpec());
    if (!read.Found()) return {std::nullopt, std::nullopt, DesiredState::unknown, true};
    // A record whose fields don't fit the typed document counts as unread, just like the record of
    // another deployment, so the exception never reaches the caller.
    try {
        const auto document = read.As<contracts::Document<contracts::DeploymentSpec>>();
        return {StatusOf(document), std::nullopt, document.spec ? document.spec->state : DesiredState::unknown};
    } catch (const json::JsonError&) {
        return {std::nullopt, std::nullopt, DesiredState::unknown, true};
    }
}

std::optional<DeploymentStatus> DeploymentProgress::StatusOf(
    const contracts::Document<contracts::DeploymentSpec>& document) {
    return contracts::StatusAs<DeploymentStatus>(document);
}

// The order of the tests decides. All copies running wins even over a failure count; any failure
// comes next, so 2 running and 1 failed of 3 is "failed". Then 1 running of 3 is "degraded", and 0
// of 3 is "pending" unless a stop is wanted or all 3 are stopped. With a total of 0, copies still
// counted as running give "degraded".
std::optional<std::string> DeploymentProgress::Actual(DesiredState desired,
                                                      const std::optional<DeploymentStatus>& status) {
    if (!status) return std::nullopt;
    const DeploymentStatus& s = *status;
    if (s.total > 0 && s.running == s.total) return "running";
    if (s.failed > 0) return "failed";
    if (s.total > 0 && s.running > 0) return s.stopped == s.total ? "stopped" : "degraded";
    if (s.total > 0 && s.running == 0) {
        return desired == DesiredState::stopped || s.stopped == s.total ? "stopped" : "pending";
    }
    if (s.running != 0) return "degraded";
    return desired == DesiredState::stopped ? "stopped" : "pending";
}

// A row whose presence wasn't read but which still carries an actual state gives "stopped" when a
// stop is wanted and nothing otherwise, not even its health. Next the row's health is taken as it
// stands; the document's own counts decide only when there is no row or no health.
std::optional<std::string> DeploymentProgress::StateOf(
    const contracts::Document<contracts::DeploymentSpec>& document, const contracts::FleetDeployment* row) {
    const DesiredState desired = document.spec ? document.spec->state : DesiredState::unknown;
    if (row && row->presenceUnread == true && row->actual && !row->actual->empty()) {
        if (desired == DesiredState::stopped) return "stopped";
        return std::nullopt;
    }
    if (row && row->health) return row->health;
    return Actual(desired, StatusOf(document));
}

std::string DeploymentProgress::Counted(const DeploymentStatus& status) {
    return std::to_string(status.running) + " of " + std::to_string(status.total) + " running" +
           CountTail(status);
}

std::string DeploymentProgress::Agents(const DeploymentStatus& status) {
    return std::to_string(status.running) + "/" + std::to_string(status.total) + " running" +
           CountTail(status);
}

int DeploymentProgress::Report(Session& session, std::string_view environment, const Target& target,
                               bool follow, bool several) {
    if (session.Invocation.Format != OutputFormat::Table) return 0;
    const std::string qualified = target.Qualified();
    const std::string deployment = std::string(environment) + "/" + qualified;
    animation::IWaitClock& clock = *session.Wait;
    // Taken before the first read, so the seconds printed later include that read and each wait.
    const std::int64_t started = clock.Milliseconds();

    // The write took: a progress read that fails, or that isn't the deployment's, says so, and how
    // to follow it from here.
    const Fix watch{"To see each copy as its agent reports it, run:",
                     "duvran status " + qualified + " --env " + std::string(environment) + " --watch"};
    // Ends the report for both kinds of bad read. The list of fixes may be absent from the error,
    // so it is created before the watch command is appended.
    const auto unfollowed = [&](const ReadResult& failed) {
        if (failed.Failed) {
            CliError error = ApiFailure::Applied(session.Failure(*failed.Failed));
            if (!error.Fixes) error.Fixes.emplace();
            error.Fixes->push_back(watch);
            return session.Shell.Fail(error);
        }
        return session.Shell.Fail(ApiFailure::UnreadableAfterWrite(session.Shell.Writes, watch));
    };
    ReadResult read = Read(session, environment, target);
    // Must come before the test for a missing status: a failed or unread result has none either
    // and would end quietly with 0.
    if (read.Failed || read.Unread) return unfollowed(read);
    if (!read.Status) return 0;
    if (read.Status->total == 0) {
        session.Shell.Labelled(Shell::kWarning,
                               "Deployment '" + deployment +
                                   "' isn't running on any agent yet, because either no agent matches the "
                                   "integration's requirements "
                                   "or every agent that matches is draining.",
                               {}, {},
                               {{"To see the agents that serve " + std::string(environment) +
                                     " and which of them are draining, run:",
                                 "duvran get agents --env " + std::string(environment)}});
        return 0;
    }
    // Only a wanted start has copies to wait for; a stop or an unknown state ends here with 0.
    if (read.Desired != DesiredState::started) return 0;
    const std::string header = several ? "Agents of " + deployment + ":" : "Agents:";
    if (!follow) {
        session.Shell.Note(header + " " + Counted(*read.Status) + " so far");
        // Pending means that no copy runs and none failed, as with 0 of 3. One running copy of 3
        // is "degraded" and gets no note.
        if (Actual(DesiredState::started, read.Status) == "pending") {
            session.Shell.Labelled(
                Shell::kNote,
                "Deployment '" + deployment +
                    "' isn't running on any agent yet: its agents start it at their next sync.",
                {}, {}, {watch});
        }
        return 0;
    }
    // The first counts are remembered but not printed. The flag makes sure of one line even when
    // nothing changes: a deployment already at 3 of 3 still prints its counts once, after one
    // interval.
    std::string last = Counted(*read.Status);
    bool printed = false;
    while (true) {
        // The wait comes before the read, so the hub isn't asked twice in a row. The check after
        // it throws when the user has stopped the command, before another request goes out.
        clock.Delay(kIntervalMilliseconds, session.Shell.Stop());
        ThrowIfCancelled(session.Shell.Stop());
        read = Read(session, environment, target);
        if (read.Failed || read.Unread) return unfollowed(read);
        if (!read.Status) return 0;
        const DeploymentStatus& status = *read.Status;
        const std::string counted = Counted(status);
        // One failed copy ends the wait even while others are still starting.
        const bool done = AllReachableRun(status) || status.failed > 0;
        if (counted != last || (done && !printed)) {
            const double seconds = static_cast<double>(clock.Milliseconds() - started) / 1000.0;
            session.Shell.Note(header + " " + counted + " after " + text::FormatFixed(seconds, 1) + " s");
            printed = true;
            last = counted;
        }
        if (!done) continue;
        // A failure outweighs enough running copies: 2 running, 1 failed and 1 offline of 3
        // satisfies both tests and still ends as refused.
        if (status.failed == 0) return 0;
        std::vector<std::string> extra;
        if (status.detail && !text::Trim(*status.detail).empty()) extra.push_back(*status.detail);
        return session.Shell.Fail(CliError(
            ExitCodes::kRefused,
            "Deployment '" + deployment + "' failed on " + std::to_string(status.failed) + " of " +
                std::to_string(status.total) + " agents.",
            extra.empty() ? std::nullopt : std::optional(std::move(extra)),
            std::vector<Fix>{
                {"To see why, run:", "duvran status " + qualified + " --env " + std::string(environment)}}));
    }
}

}  // namespace duvran::cli

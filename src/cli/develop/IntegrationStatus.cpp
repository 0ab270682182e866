// duvran status: one row per environment the integration is deployed in, with what its agents
// report, then the fleet's one-copy sentences and the telemetry figures; with --watch the whole
// view again every 2 seconds until a refresh fails or the run is stopped.
#include <algorithm>

#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/develop/IntegrationVerbs.h"
#include "cli/develop/StatusFigures.h"
#include "cli/fleet/DeploymentProgress.h"
#include "cli/output/Cells.h"
#include "cli/session/Session.h"
#include "contracts/api/Page.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

// The pause starts once a refresh has been printed, so the time the reads take comes on top of it.
constexpr std::int64_t kWatchMilliseconds = 2000;

// The earliest start among the running copies; else when the deployment was made.
Moment Since(const contracts::DeploymentSpec& spec, const FleetRows::Row* row) {
    // Stays empty when the row is null or lists no present copy, and that is what selects the
    // deployment's own time below. Copies since 10:05 and 10:02 give 10:02.
    std::optional<Moment> earliest;
    if (row != nullptr) {
        for (const FleetRows::Copy& copy : contracts::Present(row->actual))
            earliest = earliest ? std::min(*earliest, copy.since.utc) : copy.since.utc;
    }
    return earliest ? *earliest : spec.deployedAt.utc;
}

}  // namespace

std::string IntegrationVerbs::VersionCell(std::string_view specVersion,
                                          const std::optional<std::string>& desired) {
    // The fleet's version is used only when it says more than the word itself: "latest" with
    // "1.4.0" gives "1.4.0 (latest)", while an absent, empty or "latest" value leaves plain
    // "latest". A pinned "1.3.0" is shown as it is, whatever the fleet wants.
    if (specVersion == "latest" && desired && !desired->empty() && *desired != "latest")
        return *desired + " (latest)";
    return std::string(specVersion);
}

// The rows come from the status body alone; the fleet only fills in their cells. An environment
// known only to the fleet gets no row, and without a fleet the agent and detail cells are blank.
std::vector<std::string> IntegrationVerbs::WriteStatus(
    Session& session, const Target& target, std::string_view body,
    const std::optional<std::string>& environment, const std::optional<std::vector<FleetRows::Row>>& fleet,
    const std::optional<contracts::IntegrationSpec>& integration) {
    const std::string qualified = target.Qualified();
    Table table({"environment", "version", "state", "agent", "since", "detail"});
    table.Empty = environment ? "Integration '" + qualified + "' isn't deployed in '" + *environment + "'."
                              : "Integration '" + qualified + "' isn't deployed in any environment.";
    std::vector<std::string> shown;
    std::vector<std::string> summaries;
    // Read once, so that every summary of this refresh is measured against the same moment.
    const Moment now = session.Shell.Clock.Now();
    for (const auto& deployment : Pages::RowsOf<contracts::Document<contracts::DeploymentSpec>>(body)) {
        const std::string name = contracts::Served::EnvironmentOf(&deployment);
        // The route asks for the whole integration, so --env is applied here, by exact name.
        if (environment && *environment != name) continue;
        // Points into the caller's fleet list and stays null when no row matches; the calls below
        // must allow for that.
        const FleetRows::Row* row = nullptr;
        if (fleet) {
            auto found = std::find_if(fleet->begin(), fleet->end(), [&](const FleetRows::Row& candidate) {
                return candidate.environment == name;
            });
            if (found != fleet->end()) row = &*found;
        }
        // A deployment without a spec still gets its row, with a blank version.
        const contracts::DeploymentSpec spec = deployment.spec.value_or(contracts::DeploymentSpec{});
        const Moment since = Since(spec, row);
        std::string agents;
        std::string detail;
        if (row != nullptr) {
            agents = FleetRows::Agents(*row).value_or("");
            const auto status = DeploymentProgress::StatusOf(deployment);
            detail = FleetRows::Detail(*row, status ? status->detail.value_or("") : "").value_or("");
            // Held back until the table has been written, so the sentences follow it in row order.
            if (auto summary = FleetRows::Summary(*row, spec, integration, now))
                summaries.push_back(std::move(*summary));
        }
        // A moment equal to kMinMoment counts as no time and leaves the cell blank.
        table.Add({name, VersionCell(spec.version.value_or(""), row ? row->desiredVersion : std::nullopt),
                   DeploymentProgress::StateOf(deployment, row).value_or(""), std::move(agents),
                   since != kMinMoment ? Cells::Time(since) : "", std::move(detail)});
        shown.push_back(name);
    }
    const bool quiet = session.Invocation.Quiet;
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders, quiet);
    // Quiet output ends with the table: neither the suggestion nor the summaries follow, but the
    // caller still gets the names.
    if (quiet) return shown;
    if (shown.empty()) {
        session.Shell.Suggest(
            session.Shell.Error, "To deploy it, run:",
            {"duvran deploy " + qualified + " --env " + environment.value_or("<environment>")});
    }
    for (const std::string& summary : summaries) session.Shell.Out.WriteLine(TerminalText::Visible(summary));
    return shown;
}

int IntegrationVerbs::Status(Session& session, std::optional<std::string_view> integration) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration.value_or(""), target, refusal)) return session.Shell.Fail(*refusal);
    std::optional<std::string> environment = CommonOptions::Read(session.Parse, *session.Options.Common.Env);
    // An empty --env counts as none given; kept, it would be compared with each name and filter
    // out every named environment.
    if (environment && environment->empty()) environment.reset();
    const bool watch = CommonOptions::Read(session.Parse, *session.Options.DeliveryFlags.Watch);
    const std::string route = Routes::Integration(target.Project.Value, target.Name) + "/status";
    // Each pass reads the fleet, the integration and the status again, so nothing is carried over
    // from the refresh before.
    for (;;) {
        const auto fleet = FleetRows::Read(session, target, environment.value_or(""));
        const auto spec = FleetRows::Integration(session, target);
        const ApiResponse reply =
            Pages::ReadAll(session.HubClient, route, *session.Wait, session.Shell.Stop());
        const int code = session.Print(
            reply,
            [&](const ApiResponse& read) {
                const std::vector<std::string> shown =
                    WriteStatus(session, target, read.Body, environment, fleet, spec);
                // The figures cover just the environments the table has shown, which is why
                // WriteStatus returns them.
                if (!session.Invocation.Quiet) StatusFigures::Write(session, target, shown, environment);
                return ExitCodes::kSuccess;
            },
            contracts::RedactAs<contracts::Page<contracts::Document<contracts::DeploymentSpec>>>);
        // Without --watch the first pass is the last. With it, a failed refresh ends the loop and
        // its code becomes the command's.
        if (!watch || code != ExitCodes::kSuccess) return code;
        // The loop has no stop test of its own; it relies on the calls that are handed Stop().
        session.Wait->Delay(kWatchMilliseconds, session.Shell.Stop());
    }
}

}  // namespace duvran::cli

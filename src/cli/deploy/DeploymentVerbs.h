// The deployment verbs' spine: the integrations a command names (arguments or -f), the guard of a
// production environment, a dry-run plan, and `duvran deploy` with its override changes; one
// deployment written and its result lines are DeploymentWrites', which a run shares.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/fleet/DeploymentBody.h"
#include "cli/fleet/DeploymentWrites.h"
#include "cli/fleet/FleetRows.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/Table.h"
#include "cli/resolution/Sourced.h"
#include "cli/session/Target.h"
#include "contracts/api/AgentStatus.h"
#include "contracts/specs/DeploymentSpec.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

class Session;
struct TreeOptions;

// One deployment written, the result lines and the refusals of "latest" are DeploymentWrites'.
struct DeploymentVerbs : DeploymentWrites {
    // The detail of one deployment document stands beside the write of one deployment.
    using DeploymentWrites::WriteOne;

    // What --set and --unset change in a deployment's overrides.
    struct OverrideChange {
        Body::Texts Added;
        std::vector<std::string> Removed;

        static std::optional<OverrideChange> Read(const TreeOptions& options,
                                                  const cmdline::ParseResult& parse,
                                                  std::optional<CliError>& refusal);
        // `warn` prints the removal of an override the deployment doesn't hold (real writes only).
        static DeploymentVerbs::Write MakeWrite(const OverrideChange& change, Session& session,
                                                std::string environment, std::string version,
                                                std::string state, bool warn);
        // Only the overrides of a started deployment changed: its process keeps the old values.
        static bool LeavesProcessRunning(const Spec& before, const Spec& after);
        static CliError NoRestartNote(const OverrideChange& change, std::string_view environment,
                                      const Target& target);
        static bool SameOverrides(const std::optional<Body::OverrideMap>& a,
                                  const std::optional<Body::OverrideMap>& b);
    };

    // The integrations a command names: its arguments, then the documents of -f; event channels
    // without a type are passed over.
    struct Found {
        std::vector<Target> Runnable;
        std::vector<Target> PassedOver;
    };
    static std::optional<CliError> FindTargets(const TreeOptions& options, Session& session,
                                               const cmdline::ParseResult& parse,
                                               const std::vector<std::string>& integrations, Found& found);
    // A command's check: the targets dry-run with its write and query before the question.
    struct Check {
        std::string Command;
        std::vector<Target> Targets;
        DeploymentVerbs::Write Write;
        std::vector<QueryPair> Query;
    };
    // The production question: asked in production only, after the check when one is given; an
    // unreadable mark stops without --yes.
    static Confirmation::Stop Ask(const TreeOptions& options, Session& session,
                                  const cmdline::ParseResult& parse, std::string_view environment,
                                  std::string_view question, const Check* check = nullptr);
    // The dry run of the check's writes, one "would run" line each.
    static int Plan(Session& session, std::string_view environment, const Check& check,
                    std::initializer_list<std::optional<std::string>> details);

    static int Deploy(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                      const std::vector<std::string>& integrations);

    // stop and start: `word` is the command word, `state` the desired state it writes.
    static int State(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                     std::string_view integration, std::string_view word, std::string_view state);
    static int Restart(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                       std::string_view integration);
    static int Promote(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                       std::string_view integration);
    static int Rollback(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                        std::string_view integration);
    // get deployments: the environment's deployments, narrowed by a typed project and --state.
    static int List(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse);
    // describe deployment: one deployment with its overrides, the agents that run it with what they
    // report, and its leadership.
    static int Describe(Session& session, const cmdline::ParseResult& parse, std::string_view integration);
    // The detail of one deployment document as read; nothing for an empty body.
    static int WriteOne(Session& session, std::string_view environment, const Target& target,
                        std::string_view body);
    // By agent ID, what each agent of the copies reports of the deployment (none when its report
    // lacks it); an agent whose read failed has no entry.
    using ReportedRuntimes = std::map<std::string, std::optional<contracts::RuntimeStatus>, std::less<>>;
    static ReportedRuntimes Reported(Session& session, std::string_view deploymentUid,
                                     const std::vector<std::optional<FleetRows::Copy>>& copies);
    // One row per copy; the stop deadline only when some agent's report was read.
    static Table Agents(const std::vector<std::optional<FleetRows::Copy>>& copies,
                        const ReportedRuntimes& reported, bool stateUnread);
    static void WriteLeadership(Detail& detail, const contracts::DeploymentSpec& spec,
                                const std::optional<contracts::IntegrationSpec>& integration,
                                const FleetRows::Row* row);
    // A leader change in words; a kind newer than this client as its number.
    static std::string ChangeWord(contracts::LeadershipChangeKind change);
    static int Undeploy(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                        const std::vector<std::string>& integrations);
    // Every deployment of the environment, or of the filter's project, as targets in page order;
    // `leftOut` says that the hub listed one without a name, which has no target (a warning says so).
    static std::vector<Target> All(Session& session, std::string_view environment,
                                   const std::optional<Sourced>& project, bool& leftOut,
                                   std::optional<CliError>& refusal);
};

}  // namespace duvran::cli

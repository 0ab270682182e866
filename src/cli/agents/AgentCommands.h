// The agent commands: the agent group, the lookup of the agent an argument names, the rules of an
// agent's presence and the texts of its capabilities, and the desired, status and diff views.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/RecordShape.h"
#include "cli/fleet/AgentWords.h"
#include "cli/kit/Groups.h"
#include "cli/kit/RecordRead.h"
#include "cli/output/Detail.h"
#include "contracts/api/AgentDiff.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/AgentStatus.h"
#include "contracts/api/Document.h"
#include "contracts/api/RuntimeState.h"
#include "contracts/records/Capability.h"
#include "contracts/specs/DeploymentSpec.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;
class Shell;
struct LogSource;
struct TreeOptions;

// The agent words the platform and deployment views print too are AgentWords' (SharedName,
// StopDeadline).
struct AgentCommands : AgentWords {
    using AgentDocument = contracts::Document<contracts::AgentSpec>;

    // The agent an argument names, or the refusal that ends the command: exactly one is present.
    struct Found {
        std::optional<AgentDocument> Agent;
        std::optional<CliError> Refusal;
    };

    // What a site runs and where its gateway listens, as the user typed them.
    struct SiteChoice {
        std::optional<std::string> Runs;
        std::optional<std::vector<std::string>> Entrances;

        friend bool operator==(const SiteChoice&, const SiteChoice&) = default;
    };

    // The capability pairs, or the refusal of the first text that isn't one: exactly one is set.
    struct Pairs {
        std::vector<contracts::Capability> Capabilities;
        std::optional<CliError> Refusal;
    };

    // Which of an agent's three capability lists the pairs name, and their new contents: a list is
    // present when a pair names it, also one with an empty value ("gateway=" empties the gateways).
    struct GivenLists {
        std::optional<std::vector<std::string>> Environments;
        std::optional<std::vector<std::string>> Gateways;
        std::optional<std::vector<contracts::Capability>> Others;

        static GivenLists Of(std::span<const contracts::Capability> pairs);
    };

    // How the site reaches the hub (none: the hub decides), or the refusal that ends the command.
    struct Way {
        std::optional<std::string> Via;
        std::optional<CliError> Refusal;
    };

    // One deployment the agent last reported running.
    struct ReportedRuntime {
        std::string DeploymentUid;
        std::optional<std::string> Environment;
        // "<project>/<name>"; none when the report named no project.
        std::optional<std::string> Deployment;
        contracts::RuntimeState State = contracts::RuntimeState::unknown;
        std::optional<std::string> Version;

        friend bool operator==(const ReportedRuntime&, const ReportedRuntime&) = default;
    };

    // One line of the drain report: where a deployment the agent still runs lives now, and where
    // the hub places it when it moves.
    struct DrainedDeployment {
        // With the environment and deployment of the hub's record when it was found.
        ReportedRuntime Runtime;
        // Present when the deployment was read and is the one the agent runs.
        std::optional<contracts::DeploymentSpec> Spec;
        // The agents that would take it over; none when a read needed to tell failed.
        std::optional<std::vector<std::string>> MovesTo;
        // The hub keeps no record of it (or the report named no environment): it stops at the
        // agent's next sync.
        bool NoRecord = false;

        friend bool operator==(const DrainedDeployment&, const DrainedDeployment&) = default;
    };

    // Adds agent to the root; and the agent kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // The positional argument of every command that acts on one existing agent.
    static std::shared_ptr<cmdline::Argument<std::string>> AgentArgument();

    static std::shared_ptr<cmdline::Command> Enrol(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Credentials(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DesiredView(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> StatusView(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DiffView(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Logs(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Drain(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Undrain(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Revoke(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell);

    // The agent's own log lines, read as the log options say; gives the exit code.
    static int PrintLogs(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                         std::string_view agent);
    // The lines of the agent's own service, narrowed to the one agent.
    static LogSource LogSourceOf(const AgentDocument& agent);

    // The question when the agent runs production deployments, the drain, then with the table
    // format what still runs there and where it goes; gives the exit code.
    static int DrainAgent(Session& session, std::string_view agent, bool yes);
    static int UndrainAgent(Session& session, std::string_view agent);
    // After the question that it can't be undone; gives the exit code.
    static int RevokeAgent(Session& session, std::string_view agent, bool yes);
    static int DeleteAgent(Session& session, std::string_view agent, bool yes);
    // The runtimes of the report that aren't absent, in its order.
    static std::vector<ReportedRuntime> StillRuns(const std::optional<contracts::AgentStatus>& status);
    // One drained deployment per runtime, in order. The reads run one after another; the candidates
    // of an environment and the placements of an agent are read once, failures kept like answers.
    static std::vector<DrainedDeployment> Moves(Session& session, std::string_view agentId,
                                                std::span<const ReportedRuntime> runtimes);
    static DrainedDeployment DrainedOf(
        const ReportedRuntime& runtime, const RecordRead& found,
        const std::optional<contracts::Document<contracts::DeploymentSpec>>& deployment,
        std::optional<std::vector<std::string>> movesTo);
    // Where the deployment goes; the empty text when the deployment or its candidates are unknown.
    static std::string Destination(const std::optional<contracts::DeploymentSpec>& spec,
                                   const std::optional<std::vector<std::string>>& movesTo);
    // The report's lines: the count, then a row per deployment with the commands that move or stop it.
    static std::vector<std::string> StillRunningLines(std::span<const DrainedDeployment> running);
    // Said after revoking an agent that isn't connected.
    static std::string OfflineRevoked(std::string_view name);
    // A runtime state as a cell: its name in lower case.
    static std::string StateWord(contracts::RuntimeState state);

    // The agents, every page, printed: the flags narrow the table only; gives the exit code.
    static int ListAgents(Session& session, bool online, bool offline, bool behind, bool draining);
    // One agent, its gateway rows when it runs one, then its drift; gives the exit code.
    static int DescribeAgent(Session& session, std::string_view agent);
    // The description's first rows: who the agent is, its state and what it may run.
    static Detail Header(const AgentDocument& document, Moment now);
    // The rows of a site that runs a gateway; the instance reports are read quietly.
    static void AddGateway(Session& session, Detail& detail, std::string_view agentId,
                           const contracts::AgentSpec& spec);
    // An agent document, or a page of them, as JSON or YAML: as the hub sent it but for the token
    // hashes, which are never printed.
    static void PrintRedacted(Session& session, std::string_view body, bool page);

    static std::shared_ptr<cmdline::Command> SetCapabilities(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> SetProjects(TreeOptions& options, Shell& shell);
    // Replaces the lists the pairs name (refused before anything is sent when there is none or one
    // isn't a pair); gives the exit code.
    static int SetCapabilitiesOf(Session& session, std::string_view agent,
                                 std::span<const std::string> capabilities, bool yes);
    static int SetProjectsOf(Session& session, std::string_view agent, std::string_view projects, bool yes);
    // The shared write: the forecast against the lists as they will be, the question when anything
    // leaves, the PATCH without a revision precondition, the result line and the kept lines.
    static int Patch(Session& session, const AgentDocument& agent, const json::Value& body,
                     std::span<const contracts::Capability> capabilities,
                     std::span<const std::string> projects, const std::string& description,
                     std::span<const std::string> keptLines, bool yes);
    // What set-capabilities says about each list it left as it was.
    static std::vector<std::string> Kept(const contracts::AgentSpec& spec, const GivenLists& given);
    // "<environment>/<project>/<name>" of each deployment placed on the agent that the lists would no
    // longer let it run; nothing when the desired view can't be read.
    static std::vector<std::string> Leaving(Session& session, std::string_view agentId,
                                            std::span<const contracts::Capability> capabilities,
                                            std::span<const std::string> projects);
    // No projects allow every project; else only those named, compared exactly.
    static bool Allowed(std::span<const std::string> projects, std::string_view project);
    // Every requirement met by a capability of its identifier that offers enough.
    static bool Satisfies(std::span<const contracts::Capability> capabilities,
                          const std::vector<std::optional<contracts::Capability>>& requirements);
    // Numbers on both sides compare as numbers (offered at least required); otherwise the texts must
    // be equal, two absent values included.
    static bool Enough(const std::optional<std::string>& required, const std::optional<std::string>& offered);

    // "<running> running", with ", <failed> failed" when any failed; "0 running" without a report.
    static std::string Runtimes(const std::optional<contracts::AgentStatus>& report);

    // Reads every page of the agent list, then takes the agent whose id is the text, else the one
    // whose name is; ids and names compared exactly. Revoked agents take part.
    static Found Find(Session& session, std::string_view agent);
    // The same agent as the stored record a write or a question is made from (through the kit's
    // StoredRecord): a row without its spec, or with a null one, refuses the command as the
    // unexpected reply (exit 6), before anything is asked or sent.
    static Found FindStored(Session& session, std::string_view agent);
    // The spec's name; the empty text without one.
    static std::string NameOf(const AgentDocument& agent);
    // The agent found, as a read or an answer of it must be: by its id (the name beside it is the
    // hub's, which several agents may share).
    static RecordShape Shape(const AgentDocument& agent);
    // The id, with " (revoked)" for a revoked agent.
    static std::string SharedNameEntry(const AgentDocument& document);
    // What revoking an agent does to the site's client certificates, said after the revocation.
    static const std::string& RevocationNote();

    // None when the document has no status object; else whether the agent is connected now.
    static std::optional<bool> Online(const AgentDocument& document);
    // "online" or "offline", with ", draining" added; "draining" alone or nothing when the presence
    // is unknown.
    static std::string Status(std::optional<bool> online, bool draining);

    // "os=linux gateway=edge environment=dev,test": the pairs in order, the environments last.
    static std::string AsText(std::span<const contracts::Capability> pairs);
    // The texts joined with ", "; "any" when there are none.
    static std::string Listed(std::span<const std::string> texts);

    // Creates the agent and writes its one-time site bundle; gives the exit code.
    static int EnrolAgent(Session& session, std::string_view name, std::string_view host,
                          std::optional<std::string_view> capabilities,
                          std::optional<std::string_view> projects, std::optional<std::string> via,
                          const SiteChoice& siteChoice, const std::optional<std::string>& outDir);
    // Issues the agent a new site bundle after the question and writes it; gives the exit code.
    static int ReissueCredentials(Session& session, std::string_view agent, std::optional<std::string> via,
                                  const SiteChoice& siteChoice, const std::optional<std::string>& outDir,
                                  bool yes);

    // Each text "k=v" as a pair; "=" first or missing, or an empty value unless allowed, refuses it
    // (exit 2). With requireEnvironment, one pair must be an environment.
    static Pairs TryCapabilities(std::span<const std::string> texts, bool requireEnvironment,
                                 bool allowEmptyValue);
    // Sets capabilities, environments and gateways on the object, always all three.
    static void AddCapabilities(json::Value::Object& body, std::span<const contracts::Capability> pairs);
    // [{"identifier": ..., "value": ...}, ...] in order.
    static json::Value PairsArray(std::span<const contracts::Capability> capabilities);
    // Sets runs (when given) and entrances (when any), or refuses a malformed entrance (exit 2).
    static std::optional<CliError> AddSiteChoice(json::Value::Object& body, const SiteChoice& siteChoice);
    // The way the site reaches the hub, by what the installation's version reply offers.
    static Way Via(Session& session, std::string_view agentName, const std::optional<std::string>& given,
                   const std::optional<std::string>& current);
    // The hub's explanation as a refusal (exit 1): its first line the message, then command lines
    // when that line ends with ':', else extra lines.
    static CliError LeafRefusal(std::string_view text);

    // The views; each gives the command's exit code.
    static int PrintDesired(Session& session, std::string_view agent);
    static int PrintStatus(Session& session, std::string_view agent);
    // Exit 1 when any deployment is out of sync, after the table or the record is printed.
    static int PrintDiff(Session& session, std::string_view agent);

    // The drift table, against the runtimes the agent last reported; the stop-deadline column is the
    // description's. No table at all without rows.
    static void WriteDiff(Session& session, const contracts::AgentDiff* diff,
                          const contracts::AgentStatus* status, bool withStopDeadline);
    // "<environment>/<project>/<name>", or "<uid> (no deployment record)" without an environment.
    static std::string DeploymentCell(const std::optional<std::string>& deploymentUid,
                                      const std::optional<std::string>& environment,
                                      const std::optional<std::string>& project,
                                      const std::optional<std::string>& name);
    // The drift row's outcome in words, with its detail.
    static std::string Outcome(const contracts::AgentDiffRow& row);
};

}  // namespace duvran::cli

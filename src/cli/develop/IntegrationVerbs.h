// The verbs behind the integration words: each reads, prints or changes integrations through the
// session and gives the command's exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/fleet/FleetRows.h"
#include "cli/output/Detail.h"
#include "cli/output/Table.h"
#include "cli/session/Target.h"
#include "contracts/api/Document.h"
#include "contracts/api/Readers.h"
#include "contracts/records/RouteUse.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/IntegrationVersionSpec.h"
#include "platform/json/OrderedMap.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct IntegrationVerbs {
    using Deployments = std::vector<contracts::Document<contracts::DeploymentSpec>>;
    // Environment to the version deployed there, in the status reply's order; names compare exactly.
    using Deployed = json::OrderedMap<std::string>;

    // "get integrations": narrowed by --kind on the hub and by -l here.
    static int List(Session& session);
    // "describe integration": the detail, or the README, or one stored source file.
    static int Describe(Session& session, std::optional<std::string_view> integration);
    // One stored source file; each path segment escaped, a binary file refused.
    static int PrintSourceFile(Session& session, std::string_view integrationRoute, std::string_view path,
                               const std::optional<std::string>& version);
    // A text from the hub on standard output, terminal-safe, ending with a line break.
    static void WriteLines(Session& session, std::string_view text);
    // The integration's rows and its files table; nothing when the body is no integration.
    static void AddIntegration(Detail& detail, const Target& target, std::string_view body);
    static bool IsLib(std::string_view path);
    // "1 version", "3 versions".
    static std::string Retained(std::int64_t count);
    // The versions, variables and secrets rows and the deployments table; gives the deployments
    // (none when their read failed).
    static Deployments AddVersionsAndDeployments(Session& session, Detail& detail, const Target& target);
    // By version, the highest semantic version first; equals keep their order.
    static void HighestFirst(std::vector<contracts::Document<contracts::IntegrationVersionSpec>>& versions);
    // Empty when the status read fails.
    static Deployed DeployedVersions(Session& session, const Target& target);
    // The Camel line a built version was built on; none for no version or a failed read.
    static std::optional<std::string> LatestCamel(Session& session, const Target& target,
                                                  const std::optional<std::string>& version);

    // The channels section: the latest version's and each environment's channels and stores.
    static void AddChannels(Session& session, Detail& detail, const Target& target);
    // The distinct names of one list, in list order: bare in the project, "project/name" outside it.
    static std::vector<std::string> ChannelPublishes(
        std::string_view project,
        const std::optional<std::vector<std::optional<contracts::RoutePublish>>>& publishes);
    // Only the event-channel reads.
    static std::vector<std::string> ChannelReads(
        std::string_view project,
        const std::optional<std::vector<std::optional<contracts::RouteRead>>>& reads);
    static std::vector<std::string> Stores(
        std::string_view project,
        const std::optional<std::vector<std::optional<contracts::RouteStore>>>& stores);
    // The names joined with ", "; "-" for none.
    static std::string Named(std::span<const std::string> names);
    // The delivery section: the readers of every environment the integration is deployed in.
    static void AddDelivery(Session& session, Detail& detail, const Target& target,
                            const Deployments& deployments);
    static void AddDelivery(Table& table, std::string_view environment, const contracts::ReaderRow& row);
    // The kind's own fields of an integration that isn't a plain one, under "DEFINITION".
    static void WriteDefinition(Session& session, std::string_view body);
    // "maxRetries" as "max retries".
    static std::string Words(std::string_view name);
    // A JSON value as a row's text; none for absent or null.
    static std::optional<std::string> Text(const json::Value& element);

    // "versions" and "get versions": highest first, the one 'latest' stands for marked.
    static int Versions(Session& session, std::optional<std::string_view> integration);
    static int DescribeVersion(Session& session, std::optional<std::string_view> integration,
                               std::string_view version);
    static void WriteVersion(Session& session, const Target& target, std::string_view body);
    // "version create": the hub builds a new version from the current source on a Camel line.
    static int CreateVersion(Session& session, std::optional<std::string_view> integration);
    static int BuildOutput(Session& session, const Target& target, std::string_view version);
    // "get camel-lines".
    static int CamelLines(Session& session);
    // A deployable version's note; else the failed build, with the note in parentheses.
    static std::string Note(const contracts::IntegrationVersionSpec& spec);

    // "status": where the integration runs and in what state; with --watch again every 2 seconds.
    static int Status(Session& session, std::optional<std::string_view> integration);
    // One refresh in the table format; gives the environments it showed, in row order.
    static std::vector<std::string> WriteStatus(Session& session, const Target& target, std::string_view body,
                                                const std::optional<std::string>& environment,
                                                const std::optional<std::vector<FleetRows::Row>>& fleet,
                                                const std::optional<contracts::IntegrationSpec>& integration);
    // A deployment that follows 'latest' shows the version it resolved to: "1.4.0 (latest)".
    static std::string VersionCell(std::string_view specVersion, const std::optional<std::string>& desired);
};

}  // namespace duvran::cli

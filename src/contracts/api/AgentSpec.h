// The hub's record of one enrolled agent, the program that runs integrations, a gateway or both on
// a site: the spec of the agent document (Document<AgentSpec>), the entrances of the site's gateway,
// what the agent reported about its runtime, and the presence the hub puts in the document's status.
// Replies only: the bodies that enrol or change an agent are AgentBodies.h.
#pragma once

#include "contracts/api/AgentStatus.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/Capability.h"
#include "contracts/specs/DeletedRecordsStatus.h"

namespace duvran::contracts {

// One address the site's gateway listens on.
struct AgentEntrance {
    // Such as "lan"; an API's addresses take the site's entrance of the gateway's name.
    std::optional<std::string> name;
    // "ADDRESS:PORT", such as 0.0.0.0:8443.
    std::optional<std::string> address;
    // "http" exactly for plain HTTP; absent or any other word is HTTPS.
    std::optional<std::string> kind;
    ExtensionData extra;

    friend bool operator==(const AgentEntrance&, const AgentEntrance&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentEntrance, (), (name, address, kind, extra))
DUVRAN_JSON_BOUND_ONCE(AgentEntrance)

// What an agent reported about the machine and platform it runs on.
struct RuntimeInfo {
    std::optional<std::string> os;
    std::optional<std::string> arch;
    // The version of the platform the agent software runs on.
    std::optional<std::string> dotnet;
    bool container = false;
    bool windowsService = false;
    ExtensionData extra;

    friend bool operator==(const RuntimeInfo&, const RuntimeInfo&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeInfo, (), (os, arch, dotnet, container, windowsService, extra))
DUVRAN_JSON_BOUND_ONCE(RuntimeInfo)

struct AgentSpec {
    // Given at enrolment; several agents may share one.
    std::optional<std::string> name;
    // "linux-compose" or "windows".
    std::optional<std::string> host;
    // Empty means any project.
    std::optional<std::vector<std::optional<std::string>>> projectUids;
    std::optional<std::vector<std::optional<std::string>>> environmentUids;
    std::optional<std::vector<std::optional<std::string>>> gatewayUids;
    // Besides environments and gateways, which the lists above and below hold.
    std::optional<std::vector<std::optional<Capability>>> capabilities;
    std::optional<RuntimeInfo> reported;
    // Key material of the current site bundle's credential: carried, never shown.
    std::optional<std::string> hubUserPublicKey;
    // The hashes of the telemetry tokens of the current, the previous and older bundles; kept out
    // of whatever is printed.
    std::optional<Secret> ingestTokenHash;
    DateTimeOffset issuedAt;
    // Present means revoked.
    std::optional<DateTimeOffset> revokedAt;
    std::optional<std::string> buildVersion;
    // Absent until the agent first reports.
    std::optional<AgentStatus> lastStatus;
    // "public" or "hub-network".
    std::optional<std::string> via;
    // The hub addresses the site tries, in order.
    std::optional<std::vector<std::optional<std::string>>> leafUrls;
    std::optional<std::string> bundleRenderedBy;
    // "integrations", "gateway" or both (AgentRuns).
    std::optional<std::vector<std::optional<std::string>>> runs;
    std::optional<std::vector<std::optional<AgentEntrance>>> entrances;
    std::optional<std::string> previousHubUserPublicKey;
    // From a drain until an undrain: nothing new is placed on the agent.
    bool draining = false;
    std::optional<DateTimeOffset> drainingSince;
    std::optional<std::vector<std::optional<std::string>>> fetchedHubUserPublicKeys;
    std::optional<std::vector<std::optional<std::string>>> hubCredentialTags;
    std::optional<Secret> previousIngestTokenHash;
    std::optional<std::vector<std::optional<Secret>>> earlierIngestTokenHashes;
    // The names of projectUids that still exist, in the hub's order.
    std::optional<std::vector<std::optional<std::string>>> projects;
    std::optional<std::vector<std::optional<std::string>>> environments;
    std::optional<std::vector<std::optional<std::string>>> gateways;
    ExtensionData extra;

    friend bool operator==(const AgentSpec&, const AgentSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentSpec, (),
                      (name, host, projectUids, environmentUids, gatewayUids, capabilities, reported,
                       hubUserPublicKey, ingestTokenHash, issuedAt, revokedAt, buildVersion, lastStatus, via,
                       leafUrls, bundleRenderedBy, runs, entrances, previousHubUserPublicKey, draining,
                       drainingSince, fetchedHubUserPublicKeys, hubCredentialTags, previousIngestTokenHash,
                       earlierIngestTokenHashes, projects, environments, gateways, extra))
DUVRAN_JSON_BOUND_ONCE(AgentSpec)

// The status of an agent document: the agent's presence. Members it does not know are dropped.
struct AgentPresenceStatus {
    // Connected to the hub now.
    bool online = false;
    // Not empty when the site's image or bundle is behind the hub's release.
    std::optional<std::vector<std::optional<std::string>>> behind;
    // By kind word, the uids of records the agent is bound to that no longer exist.
    std::optional<IdsByKind> deleted;
    std::optional<bool> withdrawalPending;
    // While the hub still takes telemetry sent under the previous site bundle.
    std::optional<bool> previousBundleTelemetryAccepted;
    // How an edit narrows the agent's reach, in the reply to that edit.
    std::optional<std::string> reachNarrows;

    friend bool operator==(const AgentPresenceStatus&, const AgentPresenceStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentPresenceStatus, (),
                      (online, behind, deleted, withdrawalPending, previousBundleTelemetryAccepted,
                       reachNarrows))
DUVRAN_JSON_BOUND_ONCE(AgentPresenceStatus)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<AgentSpec> {
    using type = AgentPresenceStatus;
};

}  // namespace duvran::contracts

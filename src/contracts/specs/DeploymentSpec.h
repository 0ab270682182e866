// A deployment as the hub stores it: the version it runs, the wanted state, the values and settings
// it overrides, and what the hub keeps of its history; and the status that counts its copies. Only
// ever read from replies: the deployment verbs send small edits of their own, never this spec.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/DeliverySettings.h"
#include "contracts/records/JvmSettings.h"
#include "contracts/records/ReadStart.h"
#include "contracts/specs/DesiredState.h"
#include "contracts/specs/WhenHubUnreachable.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct DeploymentSpec {
    std::optional<std::string> version;
    DesiredState state = DesiredState::unknown;
    // By variable name. A null value is a key without a value, which the hub keeps apart from an
    // empty text.
    std::optional<json::OrderedMap<std::optional<std::string>>> variableOverrides;
    // What a rollback returns to; absent or empty, there is none.
    std::optional<std::string> previousVersion;
    DateTimeOffset deployedAt;
    // The stored actor text, "kind:id".
    std::optional<std::string> deployedBy;
    // A change of this member alone means the deployment was restarted.
    std::int64_t restartNonce = 0;
    std::optional<JvmSettings> jvm;
    // Besides the environment's.
    std::optional<std::vector<std::optional<std::string>>> trustedCertificates;
    // True: one copy at a time, with a leader; false: a copy on every placed agent; absent: the
    // integration's choice, else its kind's default. False is a choice, not an absence.
    std::optional<bool> singleton;
    // Absent: the integration's choice, else its kind's default.
    std::optional<WhenHubUnreachable> whenHubUnreachable;
    std::optional<DeliverySettings> delivery;
    std::optional<std::vector<std::optional<ReadStart>>> reads;
    ExtensionData extra;

    friend bool operator==(const DeploymentSpec&, const DeploymentSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(DeploymentSpec, (),
                      (version, state, variableOverrides, previousVersion, deployedAt, deployedBy,
                       restartNonce, jvm, trustedCertificates, singleton, whenHubUnreachable, delivery, reads,
                       extra))
DUVRAN_JSON_BOUND_ONCE(DeploymentSpec)

// The typed "status" of a deployment document: its copies, one per agent that runs it. Members it
// does not know are dropped.
struct DeploymentStatus {
    std::int32_t running = 0;
    std::int32_t failed = 0;
    std::int32_t stopped = 0;
    std::int32_t total = 0;
    // Copies whose agent is offline.
    std::int32_t offline = 0;
    std::optional<std::string> agent;
    // The hub's word on the state, shown beside it; a pending deployment without copies has one.
    std::optional<std::string> detail;
    // Printed after a deployment write, one "warning: " line each.
    std::optional<std::vector<std::optional<std::string>>> warnings;

    friend bool operator==(const DeploymentStatus&, const DeploymentStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(DeploymentStatus, (),
                      (running, failed, stopped, total, offline, agent, detail, warnings))
DUVRAN_JSON_BOUND_ONCE(DeploymentStatus)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<DeploymentSpec> {
    using type = DeploymentStatus;
};

}  // namespace duvran::contracts

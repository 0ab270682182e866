// The sync an agent repeats to keep in step with the hub, the notices that pass beside it, and the
// launch defaults that go with a deployment's materials. Revisions are 64-bit counters of one
// sequence (the hello's, the sync's, the desired state's and a poke's); store generations are text
// and compared as text.
#pragma once

#include "contracts/wire/AgentStatus.h"
#include "contracts/wire/RuntimeSpec.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// The desired state of one agent. Twin of the transfer types' Desired, a separate type.
struct Desired {
    std::int64_t revision = 0;
    // One per deployment the agent should run, in the order given.
    ListOf<RuntimeSpec> runtimes;
    std::optional<std::string> storeGeneration;

    friend bool operator==(const Desired&, const Desired&) = default;
};
BOOST_DESCRIBE_STRUCT(Desired, (), (revision, runtimes, storeGeneration))
DUVRAN_JSON_BOUND_ONCE(Desired)

// From an agent to the hub.
struct SyncRequest {
    std::optional<AgentStatus> status;
    // The revision of the last desired state the agent took in.
    std::int64_t knownRevision = 0;
    // A public key: nothing to mask.
    std::optional<std::string> hubUserPublicKey;
    std::optional<std::string> storeGeneration;
    // Absent when the agent says nothing; false is written.
    std::optional<bool> stopping;

    friend bool operator==(const SyncRequest&, const SyncRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(SyncRequest, (), (status, knownRevision, hubUserPublicKey, storeGeneration, stopping))
DUVRAN_JSON_BOUND_ONCE(SyncRequest)

// The hub's answer to a sync request.
struct SyncReply {
    // Absent when the reply carries no desired state.
    std::optional<Desired> desired;
    // When the agent's current credentials were issued.
    std::optional<DateTimeOffset> credentialIssuedAt;
    std::optional<std::string> storeGeneration;
    TextList keptSignals;
    std::optional<std::string> otlpEndpoint;
    std::optional<std::string> hubAuthority;
    std::optional<std::string> agentName;

    friend bool operator==(const SyncReply&, const SyncReply&) = default;
};
BOOST_DESCRIBE_STRUCT(SyncReply, (),
                      (desired, credentialIssuedAt, storeGeneration, keptSignals, otlpEndpoint, hubAuthority,
                       agentName))
DUVRAN_JSON_BOUND_ONCE(SyncReply)

// A notice that carries a desired-state revision and nothing else.
struct Poke {
    std::int64_t revision = 0;

    friend bool operator==(const Poke&, const Poke&) = default;
};
BOOST_DESCRIBE_STRUCT(Poke, (), (revision))
DUVRAN_JSON_BOUND_ONCE(Poke)

// A notice that an agent has been revoked.
struct Revoke {
    std::optional<std::string> reason;

    friend bool operator==(const Revoke&, const Revoke&) = default;
};
BOOST_DESCRIBE_STRUCT(Revoke, (), (reason))
DUVRAN_JSON_BOUND_ONCE(Revoke)

// A notice that a deployment was removed, named by the uids and names of its environment, project
// and integration: it has no uid of its own here.
struct RemovedDeployment {
    std::optional<std::string> environmentUid;
    std::optional<std::string> projectUid;
    std::optional<std::string> integrationUid;
    std::optional<std::string> environment;
    std::optional<std::string> project;
    std::optional<std::string> integration;
    DateTimeOffset removedAt;

    friend bool operator==(const RemovedDeployment&, const RemovedDeployment&) = default;
};
BOOST_DESCRIBE_STRUCT(RemovedDeployment, (),
                      (environmentUid, projectUid, integrationUid, environment, project, integration,
                       removedAt))
DUVRAN_JSON_BOUND_ONCE(RemovedDeployment)

// The launch properties and Java options a deployment's runtime starts with: its environment's, or
// the installation's where the environment has none. Carried by the materials reply. Twin of the
// specs' LaunchDefaults, a separate type without a shared empty value.
struct LaunchDefaults {
    // Keys differing only in case are two keys.
    TextMap properties;
    TextList jvmOptions;

    friend bool operator==(const LaunchDefaults&, const LaunchDefaults&) = default;
};
BOOST_DESCRIBE_STRUCT(LaunchDefaults, (), (properties, jvmOptions))
DUVRAN_JSON_BOUND_ONCE(LaunchDefaults)

}  // namespace duvran::contracts::wire

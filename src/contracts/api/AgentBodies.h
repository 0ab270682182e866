// The bodies that enrol an agent, change its reach and re-issue its site bundle, and the one-time
// site bundle that an enrolment and a re-issue return. None keeps members it does not know.
#pragma once

#include "contracts/api/AgentSpec.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/Capability.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct AgentEnrolment {
    std::optional<std::string> name;
    // "linux-compose" or "windows".
    std::optional<std::string> host;
    // Project names; empty means any project.
    std::optional<std::vector<std::optional<std::string>>> projects;
    // Besides environments and gateways, in the order given.
    std::optional<std::vector<std::optional<Capability>>> capabilities;
    std::optional<std::vector<std::optional<std::string>>> environments;
    std::optional<std::vector<std::optional<std::string>>> gateways;
    // "public" or "hub-network".
    std::optional<std::string> via;
    // Left out, the site runs integrations.
    std::optional<std::vector<std::optional<std::string>>> runs;
    std::optional<std::vector<std::optional<AgentEntrance>>> entrances;

    friend bool operator==(const AgentEnrolment&, const AgentEnrolment&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentEnrolment, (),
                      (name, host, projects, capabilities, environments, gateways, via, runs, entrances))
DUVRAN_JSON_BOUND_ONCE(AgentEnrolment)

// A member left out leaves that part of the agent as it is; one given replaces it whole, and an
// empty list empties it.
struct AgentEdit {
    std::optional<std::string> name;
    std::optional<std::vector<std::optional<Capability>>> capabilities;
    std::optional<std::vector<std::optional<std::string>>> environments;
    std::optional<std::vector<std::optional<std::string>>> gateways;
    // Empty means any project.
    std::optional<std::vector<std::optional<std::string>>> projects;

    friend bool operator==(const AgentEdit&, const AgentEdit&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentEdit, (), (name, capabilities, environments, gateways, projects))
DUVRAN_JSON_BOUND_ONCE(AgentEdit)

// A member left out keeps what the agent has now.
struct AgentReissue {
    std::optional<std::string> via;
    std::optional<std::vector<std::optional<std::string>>> runs;
    std::optional<std::vector<std::optional<AgentEntrance>>> entrances;

    friend bool operator==(const AgentReissue&, const AgentReissue&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentReissue, (), (via, runs, entrances))
DUVRAN_JSON_BOUND_ONCE(AgentReissue)

struct AgentBundle {
    std::optional<std::string> agentId;
    // File name within the bundle folder to the file's whole text, in the reply's order. The files
    // hold the site's credential: only the bundle writer lets them out, into owner-only files.
    std::optional<json::OrderedMap<std::optional<Secret>>> files;
    // The agent's previous credential can still connect.
    bool withdrawalPending = false;

    friend bool operator==(const AgentBundle&, const AgentBundle&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentBundle, (), (agentId, files, withdrawalPending))
DUVRAN_JSON_BOUND_ONCE(AgentBundle)

}  // namespace duvran::contracts

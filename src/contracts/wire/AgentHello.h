// The exchange that opens an agent's conversation with the hub: who the agent is, what it runs on
// and which desired-state revision it holds; the hub's version and the agent's configuration back.
#pragma once

#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// What the agent runs on. The transfer types' RuntimeInfo keeps unknown members; this one doesn't.
struct RuntimeInfo {
    std::optional<std::string> os;
    std::optional<std::string> arch;
    // The version of the runtime the agent program runs on.
    std::optional<std::string> dotnet;
    bool container = false;
    bool windowsService = false;

    friend bool operator==(const RuntimeInfo&, const RuntimeInfo&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeInfo, (), (os, arch, dotnet, container, windowsService))
DUVRAN_JSON_BOUND_ONCE(RuntimeInfo)

struct HelloRequest {
    // Must appear; JSON null reads as absent.
    std::optional<std::string> agentId;
    std::optional<std::string> productVersion;
    // One of the only two wire versions the messages carry; what a party does when the two sides
    // differ is the party's business.
    std::int32_t wireVersion = 0;
    std::optional<RuntimeInfo> runtime;
    // Of the same sequence as the sync exchange's revisions; beyond 2^53, so never a double.
    std::int64_t knownRevision = 0;

    friend bool operator==(const HelloRequest&, const HelloRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(HelloRequest, (), (agentId, productVersion, wireVersion, runtime, knownRevision))
DUVRAN_JSON_BOUND_ONCE(HelloRequest)

struct AgentConfig {
    TextList environments;
    std::optional<std::string> otlpEndpoint;
    std::optional<std::string> logLevel;
    // Signal names of the kind the sync reply's kept signals hold.
    TextList otlpSignals;
    // The hub's certificate authority as text.
    std::optional<std::string> hubAuthority;

    friend bool operator==(const AgentConfig&, const AgentConfig&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentConfig, (), (environments, otlpEndpoint, logLevel, otlpSignals, hubAuthority))
DUVRAN_JSON_BOUND_ONCE(AgentConfig)

struct HelloReply {
    std::optional<std::string> backendVersion;
    std::int32_t wireVersion = 0;
    std::optional<AgentConfig> config;

    friend bool operator==(const HelloReply&, const HelloReply&) = default;
};
BOOST_DESCRIBE_STRUCT(HelloReply, (), (backendVersion, wireVersion, config))
DUVRAN_JSON_BOUND_ONCE(HelloReply)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::HelloRequest> {
    static constexpr std::string_view mustAppear[] = {"agentId"};
};

}  // namespace duvran::contracts

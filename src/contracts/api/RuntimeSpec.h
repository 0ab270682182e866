// The desired runtime of one deployment on one agent: what the agent is to run for it and how. The
// hub serves it inside an agent's desired state. Members it does not know are dropped.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/specs/DesiredState.h"
#include "contracts/specs/WhenHubUnreachable.h"

namespace duvran::contracts {

struct RuntimeSpec {
    std::optional<std::string> environment;
    std::optional<std::string> project;
    std::optional<std::string> name;
    // The five uids and the version must appear; JSON null reads as absent. The status report names
    // the same deployment by this uid.
    std::optional<std::string> uid;
    std::optional<std::string> environmentUid;
    std::optional<std::string> projectUid;
    std::optional<std::string> integrationUid;
    std::optional<std::string> version;
    std::optional<std::string> bundleDigest;
    std::optional<std::string> camelVersion;
    std::int32_t javaMin = 0;
    std::int32_t memoryMb = 0;
    DesiredState state = DesiredState::unknown;
    // The deployment's restart counter.
    std::int64_t restartNonce = 0;
    // Names only: the values never travel in this record.
    std::optional<std::vector<std::optional<std::string>>> variableNames;
    std::optional<std::vector<std::optional<std::string>>> secretNames;
    // May start while the hub is unreachable.
    bool startOffline = false;
    std::optional<std::string> runtime;
    std::optional<std::vector<std::optional<std::string>>> jvmOptions;
    std::optional<std::vector<std::optional<std::string>>> trustedCertificates;
    bool jvmTelemetry = false;
    bool singleton = false;
    WhenHubUnreachable whenHubUnreachable = WhenHubUnreachable::keepLeading;
    // How long the site may run or start the deployment while the hub is unreachable.
    Ticks offlineStartMaxAge{};
    std::optional<double> traceSampling;

    friend bool operator==(const RuntimeSpec&, const RuntimeSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeSpec, (),
                      (environment, project, name, uid, environmentUid, projectUid, integrationUid, version,
                       bundleDigest, camelVersion, javaMin, memoryMb, state, restartNonce, variableNames,
                       secretNames, startOffline, runtime, jvmOptions, trustedCertificates, jvmTelemetry,
                       singleton, whenHubUnreachable, offlineStartMaxAge, traceSampling))
DUVRAN_JSON_BOUND_ONCE(RuntimeSpec)

template <>
struct JsonMarkings<RuntimeSpec> {
    static constexpr std::string_view mustAppear[] = {"uid", "environmentUid", "projectUid", "integrationUid",
                                                      "version"};
};

}  // namespace duvran::contracts

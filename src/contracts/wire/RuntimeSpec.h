// The desired state of one deployment as an agent receives it in a sync reply: its identity, the
// version and bundle to run, the wanted state and how the runtime is launched and behaves while the
// hub is unreachable. The transfer types' RuntimeSpec is its twin, a separate type.
#pragma once

#include "contracts/specs/DesiredState.h"
#include "contracts/specs/WhenHubUnreachable.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

struct RuntimeSpec {
    std::optional<std::string> environment;
    std::optional<std::string> project;
    std::optional<std::string> name;
    // The deployment's uid, its environment's, project's and integration's, and the version must
    // appear; a JSON null reads as absent.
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
    // Changes whenever a restart of the deployment is asked for.
    std::int64_t restartNonce = 0;
    // Names only: values never travel in this record.
    TextList variableNames;
    TextList secretNames;
    bool startOffline = false;
    std::optional<std::string> runtime;
    TextList jvmOptions;
    // Each the text of a PEM file.
    TextList trustedCertificates;
    // A plain boolean: "on" and "true" are refused here.
    bool jvmTelemetry = false;
    bool singleton = false;
    WhenHubUnreachable whenHubUnreachable = WhenHubUnreachable::keepLeading;
    Ticks offlineStartMaxAge{};
    // No range is checked: the resource specs keep it within 0 to 1.
    std::optional<double> traceSampling;

    friend bool operator==(const RuntimeSpec&, const RuntimeSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeSpec, (),
                      (environment, project, name, uid, environmentUid, projectUid, integrationUid, version,
                       bundleDigest, camelVersion, javaMin, memoryMb, state, restartNonce, variableNames,
                       secretNames, startOffline, runtime, jvmOptions, trustedCertificates, jvmTelemetry,
                       singleton, whenHubUnreachable, offlineStartMaxAge, traceSampling))
DUVRAN_JSON_BOUND_ONCE(RuntimeSpec)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::RuntimeSpec> {
    static constexpr std::string_view mustAppear[] = {"uid", "environmentUid", "projectUid", "integrationUid",
                                                      "version"};
};

}  // namespace duvran::contracts

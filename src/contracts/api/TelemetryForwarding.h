// The forwarding of the installation's telemetry and audit records to outside collectors: the
// stored document of kind "telemetry-forwarding" with its effective part, and the status of the
// forwarders that run it. Only ever read; forwarding documents reach the hub through apply. The
// wire messages carry twins of the status records, which are separate types.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// The part of the collector configuration through which audit records are forwarded.
struct ForwardingAudit {
    // Each defined under "exporters" of the configuration.
    std::optional<std::vector<std::optional<std::string>>> exporters;
    // Each defined under "processors".
    std::optional<std::vector<std::optional<std::string>>> processors;
    ExtensionData extra;

    friend bool operator==(const ForwardingAudit&, const ForwardingAudit&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingAudit, (), (exporters, processors, extra))
DUVRAN_JSON_BOUND_ONCE(ForwardingAudit)

struct TelemetryForwardingSpec {
    std::optional<ForwardingAudit> audit;
    // The YAML text of the document's `spec.collector` mapping, without its key.
    std::optional<std::string> collector;
    // The applied revision; forwarders report the one they run.
    std::int64_t revision = 0;
    // Handed to the forwarders with each revision.
    std::optional<Secret> copyToken;
    // The platform secrets the configuration names as "${secret:<name>}"; an element may be null.
    std::optional<std::vector<std::optional<std::string>>> namedSecrets;
    ExtensionData extra;

    friend bool operator==(const TelemetryForwardingSpec&, const TelemetryForwardingSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(TelemetryForwardingSpec, (),
                      (audit, collector, revision, copyToken, namedSecrets, extra))
DUVRAN_JSON_BOUND_ONCE(TelemetryForwardingSpec)

// The status of the forwarding document read with "effective=true".
struct ForwardingEffective {
    // The platform's own part of the collector configuration, which the collector reads beside the
    // document's.
    std::optional<std::string> platformYaml;

    friend bool operator==(const ForwardingEffective&, const ForwardingEffective&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingEffective, (), (platformYaml))
DUVRAN_JSON_BOUND_ONCE(ForwardingEffective)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<TelemetryForwardingSpec> {
    using type = ForwardingEffective;
};

enum class ForwardingState : std::int32_t {
    // No revision started yet.
    idle = 0,
    starting = 1,
    running = 2,
    // Runs an earlier revision because the applied one didn't start or kept stopping.
    fellBack = 3,
    // The revision exited or didn't start.
    stopped = 4,
};
BOOST_DESCRIBE_ENUM(ForwardingState, idle, starting, running, fellBack, stopped)

struct ForwardingCounter {
    // "exporter" for the counters of exporters.
    std::optional<std::string> kind;
    std::optional<std::string> component;
    std::optional<std::string> signal;
    // "sent", "failed", "notQueued", "waiting" or "capacity".
    std::optional<std::string> measure;
    // For the running totals, counted again from 0 when the collector restarts.
    double value = 0;
    // One value per minute of the last hour, oldest first.
    std::optional<std::vector<double>> minutes;

    friend bool operator==(const ForwardingCounter&, const ForwardingCounter&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingCounter, (), (kind, component, signal, measure, value, minutes))
DUVRAN_JSON_BOUND_ONCE(ForwardingCounter)

struct ForwardingStatus {
    // Absent before the forwarder has started any.
    std::optional<std::int64_t> revision;
    // Must appear: a status that doesn't say what the forwarder does is no status.
    ForwardingState state = ForwardingState::idle;
    std::optional<DateTimeOffset> since;
    // The collector's own JSON log records, oldest first.
    std::optional<std::vector<std::optional<std::string>>> lastLines;
    std::optional<std::vector<std::optional<ForwardingCounter>>> counters;
    std::optional<std::int64_t> memoryBytes;
    std::optional<double> cpu;

    friend bool operator==(const ForwardingStatus&, const ForwardingStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingStatus, (), (revision, state, since, lastLines, counters, memoryBytes, cpu))
DUVRAN_JSON_BOUND_ONCE(ForwardingStatus)

template <>
struct JsonMarkings<ForwardingStatus> {
    static constexpr std::string_view mustAppear[] = {"state"};
};

struct ForwarderReport {
    // Tells where the forwarder runs.
    std::optional<std::string> name;
    std::optional<ForwardingStatus> status;

    friend bool operator==(const ForwarderReport&, const ForwarderReport&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwarderReport, (), (name, status))
DUVRAN_JSON_BOUND_ONCE(ForwarderReport)

// The reply of the forwarding status route.
struct ForwardingStatusReply {
    // The version of the collector the forwarders run.
    std::optional<std::string> collector;
    std::optional<std::int64_t> auditWaiting;
    // Empty while no forwarder has reported the applied revision.
    std::optional<std::vector<std::optional<ForwarderReport>>> forwarders;

    friend bool operator==(const ForwardingStatusReply&, const ForwardingStatusReply&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingStatusReply, (), (collector, auditWaiting, forwarders))
DUVRAN_JSON_BOUND_ONCE(ForwardingStatusReply)

}  // namespace duvran::contracts

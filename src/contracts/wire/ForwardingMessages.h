// The messages between a telemetry forwarder and the hub: the notice of a new revision of the
// forwarding configuration, the forwarder's request for a revision and the answer with both parts
// of the collector configuration, its named values and copy token, the check of a configuration,
// and the forwarder's status report with its counters. The copy token is a secret.
#pragma once

#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// From the hub: check this collector configuration. Every member must appear.
struct ForwardingCheckRequest {
    // The administrators' part and the platform's, as YAML text.
    std::optional<std::string> adminYaml;
    std::optional<std::string> platformYaml;
    // The values the two parts name, forwarding secrets among them.
    TextMap values;

    friend bool operator==(const ForwardingCheckRequest&, const ForwardingCheckRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingCheckRequest, (), (adminYaml, platformYaml, values))
DUVRAN_JSON_BOUND_ONCE(ForwardingCheckRequest)

struct ForwardingCheckAnswer {
    // Must appear.
    bool passed = false;
    std::optional<std::string> firstErrorLine;
    std::optional<std::string> stderr_;
    bool timedOut = false;

    friend bool operator==(const ForwardingCheckAnswer&, const ForwardingCheckAnswer&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingCheckAnswer, (), (passed, firstErrorLine, stderr_, timedOut))
DUVRAN_JSON_BOUND_ONCE(ForwardingCheckAnswer)

// From a forwarder; absent when it names no revision.
struct ForwardingRevisionRequest {
    std::optional<std::int64_t> revision;

    friend bool operator==(const ForwardingRevisionRequest&, const ForwardingRevisionRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingRevisionRequest, (), (revision))
DUVRAN_JSON_BOUND_ONCE(ForwardingRevisionRequest)

// Every member must appear.
struct ForwardingRevisionAnswer {
    std::int64_t revision = 0;
    std::optional<std::string> adminYaml;
    std::optional<std::string> platformYaml;
    TextMap values;
    // Carried whole, whatever its length.
    std::optional<Secret> copyToken;

    friend bool operator==(const ForwardingRevisionAnswer&, const ForwardingRevisionAnswer&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingRevisionAnswer, (), (revision, adminYaml, platformYaml, values, copyToken))
DUVRAN_JSON_BOUND_ONCE(ForwardingRevisionAnswer)

// From the hub, one way: a revision to fetch. The revision must appear.
struct ForwardingNotice {
    std::int64_t revision = 0;

    friend bool operator==(const ForwardingNotice&, const ForwardingNotice&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingNotice, (), (revision))
DUVRAN_JSON_BOUND_ONCE(ForwardingNotice)

// fellBack: the forwarder runs an earlier revision because the current one didn't start or kept
// stopping.
enum class ForwardingState : std::int32_t { idle = 0, starting = 1, running = 2, fellBack = 3, stopped = 4 };
BOOST_DESCRIBE_ENUM(ForwardingState, idle, starting, running, fellBack, stopped)

// One counter of a collector component. For the rising counts of an exporter ("sent", "failed",
// "notQueued") a reading lower than the one before means the count started again from zero.
struct ForwardingCounter {
    // The component's kind ("exporter"), its id as the collector names it, the signal and the
    // measure.
    std::optional<std::string> kind;
    std::optional<std::string> component;
    std::optional<std::string> signal;
    std::optional<std::string> measure;
    double value = 0;
    // One reading a minute, oldest first; fewer than 60 when the count began within the hour.
    std::optional<std::vector<double>> minutes;

    friend bool operator==(const ForwardingCounter&, const ForwardingCounter&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingCounter, (), (kind, component, signal, measure, value, minutes))
DUVRAN_JSON_BOUND_ONCE(ForwardingCounter)

// A forwarder's status report. Twin of the forwarding status the hub's API answers with, a separate
// type.
struct ForwardingStatus {
    // Absent while no revision was started.
    std::optional<std::int64_t> revision;
    // Must appear.
    ForwardingState state = ForwardingState::idle;
    DateTimeOffset since;
    // The collector's last log lines, oldest first, as it wrote them.
    TextList lastLines;
    ListOf<ForwardingCounter> counters;
    std::optional<std::int64_t> memoryBytes;
    std::optional<double> cpu;

    friend bool operator==(const ForwardingStatus&, const ForwardingStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(ForwardingStatus, (), (revision, state, since, lastLines, counters, memoryBytes, cpu))
DUVRAN_JSON_BOUND_ONCE(ForwardingStatus)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::ForwardingCheckRequest> {
    static constexpr std::string_view mustAppear[] = {"adminYaml", "platformYaml", "values"};
};

template <>
struct JsonMarkings<wire::ForwardingCheckAnswer> {
    static constexpr std::string_view mustAppear[] = {"passed"};
};

template <>
struct JsonMarkings<wire::ForwardingRevisionAnswer> {
    static constexpr std::string_view mustAppear[] = {"revision", "adminYaml", "platformYaml", "values",
                                                      "copyToken"};
};

template <>
struct JsonMarkings<wire::ForwardingNotice> {
    static constexpr std::string_view mustAppear[] = {"revision"};
};

template <>
struct JsonMarkings<wire::ForwardingStatus> {
    static constexpr std::string_view mustAppear[] = {"state"};
};

}  // namespace duvran::contracts

// The record each run of a transfer or a schedule leaves on its site, which the site hands to the
// hub as the record of a RecordsPutRequest of the family mft or schedule. Both start with the same
// eight members; no member must appear.
#pragma once

#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// One run of a transfer.
struct MftRun {
    std::optional<std::string> kind;
    std::optional<std::string> project;
    std::optional<std::string> integration;
    std::optional<std::string> projectUid;
    std::optional<std::string> integrationUid;
    std::optional<std::string> run;
    DateTimeOffset startedAt;
    DateTimeOffset endedAt;
    std::int32_t files = 0;
    // Beyond the 32-bit range, unlike the counts.
    std::int64_t bytes = 0;
    std::int32_t errors = 0;
    // An operation word such as "copy".
    std::optional<std::string> operation;
    std::optional<std::string> source;
    std::optional<std::string> destination;
    std::optional<std::string> error;
    std::int32_t deleted = 0;

    friend bool operator==(const MftRun&, const MftRun&) = default;
};
BOOST_DESCRIBE_STRUCT(MftRun, (),
                      (kind, project, integration, projectUid, integrationUid, run, startedAt, endedAt, files,
                       bytes, errors, operation, source, destination, error, deleted))
DUVRAN_JSON_BOUND_ONCE(MftRun)

// One run of a schedule.
struct ScheduleRun {
    std::optional<std::string> kind;
    std::optional<std::string> project;
    std::optional<std::string> integration;
    std::optional<std::string> projectUid;
    std::optional<std::string> integrationUid;
    std::optional<std::string> run;
    DateTimeOffset startedAt;
    DateTimeOffset endedAt;
    // Absent when the command gave none; 0 is an exit code and is written.
    std::optional<std::int32_t> exitCode;
    bool failed = false;
    std::optional<std::string> error;

    friend bool operator==(const ScheduleRun&, const ScheduleRun&) = default;
};
BOOST_DESCRIBE_STRUCT(ScheduleRun, (),
                      (kind, project, integration, projectUid, integrationUid, run, startedAt, endedAt,
                       exitCode, failed, error))
DUVRAN_JSON_BOUND_ONCE(ScheduleRun)

}  // namespace duvran::contracts::wire

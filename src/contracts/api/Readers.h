// The reads of deployed integrations with their delivery state and counters, and the reads that a
// rewind or a skip moved. Only ever read from replies.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/RouteUse.h"

namespace duvran::contracts {

struct ReaderRow {
    std::optional<std::string> id;
    std::optional<std::string> environment;
    // The reading integration.
    std::optional<std::string> project;
    std::optional<std::string> integration;
    std::optional<std::string> deploymentUid;
    std::optional<std::string> integrationUid;
    std::optional<std::string> environmentUid;
    // The family and the source read.
    std::optional<RouteRead> read;
    // In the hub's words.
    std::optional<std::string> delivery;
    // The counters: each absent when the hub gives none. Events not yet given to the read.
    std::optional<std::int64_t> pending;
    // Given and not finished.
    std::optional<std::int64_t> working;
    std::optional<std::int64_t> redelivering;
    // The age of the oldest event not yet given.
    std::optional<std::int64_t> oldestPendingSeconds;
    // Shown only as whether it is above 0.
    std::optional<std::int64_t> asking;
    std::optional<std::int64_t> deadLetters;

    friend bool operator==(const ReaderRow&, const ReaderRow&) = default;
};
BOOST_DESCRIBE_STRUCT(ReaderRow, (),
                      (id, environment, project, integration, deploymentUid, integrationUid, environmentUid,
                       read, delivery, pending, working, redelivering, oldestPendingSeconds, asking,
                       deadLetters))
DUVRAN_JSON_BOUND_ONCE(ReaderRow)

struct ReaderReset {
    // "mft", "schedule" or "es"; any other word reads a channel's events.
    std::optional<std::string> family;
    // The source read.
    std::optional<std::string> project;
    std::optional<std::string> name;
    std::optional<std::string> stream;
    // Where the read delivers from after the move.
    std::int64_t sequence = 0;
    // Delivered again by a rewind, skipped by a skip.
    std::int64_t events = 0;
    // The read's consumer was made again, because the sequence lies before the read's start: what
    // it was working on is delivered again too.
    bool recreated = false;

    friend bool operator==(const ReaderReset&, const ReaderReset&) = default;
};
BOOST_DESCRIBE_STRUCT(ReaderReset, (), (family, project, name, stream, sequence, events, recreated))
DUVRAN_JSON_BOUND_ONCE(ReaderReset)

}  // namespace duvran::contracts

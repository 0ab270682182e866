// The stored data a site hands to the hub: one record of a run (an MftRun or a ScheduleRun for the
// families mft and schedule, RunRecords.h) carried verbatim, the entity store's writes, changes and
// entries, and a store's retention state. Raw values compare by their content here.
#pragma once

#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// From a site: store one record of a run. Every member must appear.
struct RecordsPutRequest {
    // A JSON null still reads (as absent) and is then left out when written, so that its own
    // reader refuses the output; that is the peers' form, kept as it is.
    std::optional<std::string> deploymentUid;
    std::optional<std::string> environmentUid;
    std::optional<std::string> projectUid;
    std::optional<std::string> integrationUid;
    std::optional<std::string> project;
    std::optional<std::string> integration;
    // A family word: mft for a transfer run, schedule for a schedule run.
    std::optional<std::string> family;
    std::optional<std::string> run;
    // The record itself, of any JSON kind, written back with the very text it was read with
    // (RawJsonConverter): the hub stores what the site sent, byte for byte. JSON null is kept.
    json::RawText record;

    friend bool operator==(const RecordsPutRequest&, const RecordsPutRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(RecordsPutRequest, (),
                      (deploymentUid, environmentUid, projectUid, integrationUid, project, integration,
                       family, run, record))
DUVRAN_JSON_BOUND_ONCE(RecordsPutRequest)

struct RecordsPutReply {
    bool stored = false;

    friend bool operator==(const RecordsPutReply&, const RecordsPutReply&) = default;
};
BOOST_DESCRIBE_STRUCT(RecordsPutReply, (), (stored))
DUVRAN_JSON_BOUND_ONCE(RecordsPutReply)

// A write of one entity.
struct EsPut {
    std::optional<std::string> type;
    std::optional<std::string> id;
    // Written from its tokens; JSON null is kept, and a put read without a value cannot be written.
    json::Value data;

    friend bool operator==(const EsPut&, const EsPut&) = default;
};
BOOST_DESCRIBE_STRUCT(EsPut, (), (type, id, data))
DUVRAN_JSON_BOUND_ONCE(EsPut)

// A change of one entity, named by the names and uids of its environment, project and type.
struct EsChange {
    std::optional<std::string> environment;
    std::optional<std::string> environmentUid;
    std::optional<std::string> project;
    std::optional<std::string> projectUid;
    std::optional<std::string> type;
    std::optional<std::string> typeUid;
    std::optional<std::string> id;
    std::int64_t rev = 0;
    // The operation word, carried as text.
    std::optional<std::string> op;
    // Absent when the change carries no value; JSON null reads as absent too.
    std::optional<json::Value> data;
    DateTimeOffset at;

    friend bool operator==(const EsChange&, const EsChange&) = default;
};
BOOST_DESCRIBE_STRUCT(EsChange, (),
                      (environment, environmentUid, project, projectUid, type, typeUid, id, rev, op, data,
                       at))
DUVRAN_JSON_BOUND_ONCE(EsChange)

// One entity in its current state. Twin of the transfer types' EsEntry, a separate type.
struct EsEntry {
    std::optional<std::string> id;
    // As EsPut's.
    json::Value data;
    DateTimeOffset updatedAt;

    friend bool operator==(const EsEntry&, const EsEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(EsEntry, (), (id, data, updatedAt))
DUVRAN_JSON_BOUND_ONCE(EsEntry)

enum class StoreRetentionState : std::int32_t { starting = 0, running = 1, applying = 2 };
BOOST_DESCRIBE_ENUM(StoreRetentionState, starting, running, applying)

// A store's retention state.
struct StoreRetention {
    // The retention the store applies, and the one asked of it.
    Ticks applied{};
    Ticks desired{};
    // Must appear.
    StoreRetentionState state = StoreRetentionState::starting;
    DateTimeOffset startedAt;
    std::optional<std::string> lastError;
    // The retention of commands; absent when none is given.
    std::optional<Ticks> commandRetention;

    friend bool operator==(const StoreRetention&, const StoreRetention&) = default;
};
BOOST_DESCRIBE_STRUCT(StoreRetention, (), (applied, desired, state, startedAt, lastError, commandRetention))
DUVRAN_JSON_BOUND_ONCE(StoreRetention)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::RecordsPutRequest> {
    static constexpr std::string_view mustAppear[] = {
        "deploymentUid", "environmentUid", "projectUid", "integrationUid", "project",
        "integration",   "family",         "run",        "record"};
    static constexpr std::string_view alwaysWritten[] = {"record"};
};

template <>
struct JsonMarkings<wire::EsPut> {
    static constexpr std::string_view alwaysWritten[] = {"data"};
};

template <>
struct JsonMarkings<wire::EsEntry> {
    static constexpr std::string_view alwaysWritten[] = {"data"};
};

template <>
struct JsonMarkings<wire::StoreRetention> {
    static constexpr std::string_view mustAppear[] = {"state"};
};

}  // namespace duvran::contracts

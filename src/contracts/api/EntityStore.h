// What the hub reports of its entity store (entities, their kept revisions, each entity type's
// policy and usage) and what a shorter telemetry retention would erase from one telemetry store.
// Only ever read from replies.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/specs/EntityStorePolicySpec.h"

namespace duvran::contracts {

struct EsEntry {
    // Unique within the entity type.
    std::optional<std::string> id;
    // Three cases a reader tells apart: nothing (the reply had no "data", and it is not written
    // back), JSON null, or a value; each kept exactly as it came.
    json::Value data;
    DateTimeOffset updatedAt;

    friend bool operator==(const EsEntry&, const EsEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(EsEntry, (), (id, data, updatedAt))
DUVRAN_JSON_BOUND_ONCE(EsEntry)

struct EsRevision {
    std::int64_t rev = 0;
    // In the hub's words.
    std::optional<std::string> op;
    // Absent, also for JSON null, when the revision holds no value.
    std::optional<json::Value> data;
    DateTimeOffset at;

    friend bool operator==(const EsRevision&, const EsRevision&) = default;
};
BOOST_DESCRIBE_STRUCT(EsRevision, (), (rev, op, data, at))
DUVRAN_JSON_BOUND_ONCE(EsRevision)

// One entity type of an environment.
struct EntityStorePolicyUsage {
    std::optional<std::string> project;
    std::optional<std::string> type;
    std::optional<EntityStorePolicySpec> policy;
    // Taken by the type's entities now.
    std::int64_t bytes = 0;
    std::int64_t entities = 0;

    friend bool operator==(const EntityStorePolicyUsage&, const EntityStorePolicyUsage&) = default;
};
BOOST_DESCRIBE_STRUCT(EntityStorePolicyUsage, (), (project, type, policy, bytes, entities))
DUVRAN_JSON_BOUND_ONCE(EntityStorePolicyUsage)

// One telemetry store in the hub's preview of a retention change.
struct StoreErasure {
    std::optional<std::string> store;
    // The retention the store runs with now, and the one the preview was asked for.
    Ticks running{};
    Ticks retention{};
    // Records before this moment would be erased.
    DateTimeOffset erasedBefore;
    std::optional<DateTimeOffset> keptFrom;
    std::optional<std::int64_t> records;
    // One finished sentence for the user.
    std::optional<std::string> line;

    friend bool operator==(const StoreErasure&, const StoreErasure&) = default;
};
BOOST_DESCRIBE_STRUCT(StoreErasure, (), (store, running, retention, erasedBefore, keptFrom, records, line))
DUVRAN_JSON_BOUND_ONCE(StoreErasure)

}  // namespace duvran::contracts

// The policy of one entity type of a project in one environment: how large the type may grow, how
// old an entity may get, how many past values are kept and how large one entity may be.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct EntityStorePolicySpec {
    // 0 or less: no limit.
    std::int64_t maxBytes = 0;
    std::optional<Ticks> maxAge;
    // Past values kept for an entity.
    std::int32_t history = 0;
    // 0: the server's limit.
    std::int32_t maxValueBytes = 0;
    ExtensionData extra;

    friend bool operator==(const EntityStorePolicySpec&, const EntityStorePolicySpec&) = default;
};
BOOST_DESCRIBE_STRUCT(EntityStorePolicySpec, (), (maxBytes, maxAge, history, maxValueBytes, extra))
DUVRAN_JSON_BOUND_ONCE(EntityStorePolicySpec)

}  // namespace duvran::contracts

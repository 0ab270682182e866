// The hub's plans of a deletion, answered to a dry-run DELETE: for an integration, what would go
// with it, the history that would stay, and the deployments that would break; for an environment,
// only its name and an id.
#pragma once

#include "contracts/api/KeptHistory.h"
#include "contracts/api/NameReference.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct PlannedIntegration {
    // Its kept history stays stored under this id.
    std::optional<std::string> uid;
    std::optional<std::string> project;
    std::optional<std::string> name;
    std::optional<std::string> type;

    friend bool operator==(const PlannedIntegration&, const PlannedIntegration&) = default;
};
BOOST_DESCRIBE_STRUCT(PlannedIntegration, (), (uid, project, name, type))
DUVRAN_JSON_BOUND_ONCE(PlannedIntegration)

// A variable or secret of the integration that would be deleted.
struct PlannedValue {
    // Shown unchanged before the quoted name.
    std::optional<std::string> kind;
    std::optional<std::string> name;
    // Absent when the value is not set for one environment.
    std::optional<std::string> environment;

    friend bool operator==(const PlannedValue&, const PlannedValue&) = default;
};
BOOST_DESCRIBE_STRUCT(PlannedValue, (), (kind, name, environment))
DUVRAN_JSON_BOUND_ONCE(PlannedValue)

struct PlannedDeletes {
    std::int32_t versions = 0;
    // The ones the caller can see; the others are only counted.
    std::optional<std::vector<std::optional<PlannedValue>>> values;
    std::int32_t valuesElsewhere = 0;

    friend bool operator==(const PlannedDeletes&, const PlannedDeletes&) = default;
};
BOOST_DESCRIBE_STRUCT(PlannedDeletes, (), (versions, values, valuesElsewhere))
DUVRAN_JSON_BOUND_ONCE(PlannedDeletes)

// The counts read as 0 when the hub sends them null, as when it leaves them out: a plan is still
// the plan, and the deletion it asks about can go on.
template <>
struct JsonMarkings<PlannedDeletes> {
    static constexpr std::string_view nullAsDefault[] = {"versions", "valuesElsewhere"};
};

struct IntegrationDeletePlan {
    std::optional<PlannedIntegration> integration;
    std::optional<PlannedDeletes> deletes;
    // What stays stored, per environment, under the integration's uid.
    std::optional<std::vector<std::optional<KeptHistory>>> keeps;
    std::int32_t keepsElsewhere = 0;
    // The deployments the caller can see that would fail at their next start.
    std::optional<std::vector<std::optional<NamingDeployment>>> namedBy;
    // How many more lie in environments the caller cannot see.
    std::int32_t namedByElsewhere = 0;

    friend bool operator==(const IntegrationDeletePlan&, const IntegrationDeletePlan&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationDeletePlan, (),
                      (integration, deletes, keeps, keepsElsewhere, namedBy, namedByElsewhere))
DUVRAN_JSON_BOUND_ONCE(IntegrationDeletePlan)

template <>
struct JsonMarkings<IntegrationDeletePlan> {
    static constexpr std::string_view nullAsDefault[] = {"keepsElsewhere", "namedByElsewhere"};
};

struct EnvironmentDeletePlan {
    std::optional<std::string> environment;
    std::optional<std::string> id;

    friend bool operator==(const EnvironmentDeletePlan&, const EnvironmentDeletePlan&) = default;
};
BOOST_DESCRIBE_STRUCT(EnvironmentDeletePlan, (), (environment, id))
DUVRAN_JSON_BOUND_ONCE(EnvironmentDeletePlan)

}  // namespace duvran::contracts

// A project as the hub stores it: the spec the project commands send whole, its store budget, and
// the status that tells how much of that store is used.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/json/LabelTexts.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct ProjectBudgets {
    // The room for the project's integration versions and build output; a change must stay above
    // what the store already uses.
    std::int64_t storeBytes = 0;
    ExtensionData extra;

    friend bool operator==(const ProjectBudgets&, const ProjectBudgets&) = default;
};
BOOST_DESCRIBE_STRUCT(ProjectBudgets, (), (storeBytes, extra))
DUVRAN_JSON_BOUND_ONCE(ProjectBudgets)

struct ProjectSpec {
    std::optional<std::string> displayName;
    std::optional<std::string> description;
    // Always sent by the commands (empty when no label is given); a reply without it reads absent.
    std::optional<json::OrderedMap<std::optional<std::string>>> labels;
    // Absent lets the hub choose.
    std::optional<ProjectBudgets> budgets;
    ExtensionData extra;

    friend bool operator==(const ProjectSpec&, const ProjectSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ProjectSpec, (), (displayName, description, labels, budgets, extra))
DUVRAN_JSON_BOUND_ONCE(ProjectSpec)

// Its labels are texts as the command line reads them: one the hub holds as another value reads as
// its text.
template <>
struct JsonMarkings<ProjectSpec> {
    static constexpr JsonOwnConverter converters[] = {{"labels", &LabelTextsConverter}};
};

// The typed "status" of a project document. Members it does not know are dropped.
struct ProjectStatus {
    std::int64_t storeUsedBytes = 0;

    friend bool operator==(const ProjectStatus&, const ProjectStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(ProjectStatus, (), (storeUsedBytes))
DUVRAN_JSON_BOUND_ONCE(ProjectStatus)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<ProjectSpec> {
    using type = ProjectStatus;
};

}  // namespace duvran::contracts

// The upgrade steps the hub has applied to the installation, each with the release that applied it
// and when. The hub keeps it itself; bound to be read, no command shows it.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct AppliedUpgradeStep {
    std::optional<std::string> step;
    std::optional<std::string> release;
    DateTimeOffset at;
    ExtensionData extra;

    friend bool operator==(const AppliedUpgradeStep&, const AppliedUpgradeStep&) = default;
};
BOOST_DESCRIBE_STRUCT(AppliedUpgradeStep, (), (step, release, at, extra))
DUVRAN_JSON_BOUND_ONCE(AppliedUpgradeStep)

struct UpgradeHistorySpec {
    // In the hub's order.
    std::optional<std::vector<std::optional<AppliedUpgradeStep>>> applied;
    ExtensionData extra;

    friend bool operator==(const UpgradeHistorySpec&, const UpgradeHistorySpec&) = default;
};
BOOST_DESCRIBE_STRUCT(UpgradeHistorySpec, (), (applied, extra))
DUVRAN_JSON_BOUND_ONCE(UpgradeHistorySpec)

}  // namespace duvran::contracts

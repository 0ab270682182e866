// What the leading copy of a one-at-a-time deployment does while its site cannot reach the hub.
// Carried by integrations, deployments, their edits and the runtime's leadership records.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

enum class WhenHubUnreachable : std::int32_t {
    keepLeading = 0,
    standDown = 1,
};
BOOST_DESCRIBE_ENUM(WhenHubUnreachable, keepLeading, standDown)

}  // namespace duvran::contracts

// The state a deployment is wanted in. Carried by deployments, their edits, the runtime's specs and
// the rows that compare wanted and actual states.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

enum class DesiredState : std::int32_t {
    // What a deployment without a wanted state reads as.
    unknown = 0,
    started = 1,
    stopped = 2,
};
BOOST_DESCRIBE_ENUM(DesiredState, unknown, started, stopped)

}  // namespace duvran::contracts

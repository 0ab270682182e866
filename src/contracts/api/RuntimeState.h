// The observed state of a deployment's runtime on an agent, as the agent last reported it. Held by
// status reports, drift rows and fleet rows; the views print the word.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

enum class RuntimeState : std::int32_t {
    // What a missing state reads as.
    unknown = 0,
    // The agent does not run the deployment.
    absent = 1,
    preparing = 2,
    blocked = 3,
    starting = 4,
    running = 5,
    degraded = 6,
    crashed = 7,
    stopping = 8,
    stopped = 9,
    failed = 10,
};
BOOST_DESCRIBE_ENUM(RuntimeState, unknown, absent, preparing, blocked, starting, running, degraded, crashed,
                    stopping, stopped, failed)

}  // namespace duvran::contracts

// The spec of an environment document as the command line reads it: whether writes to it need the
// environment named on the command line. The hub's other members are kept as they came.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct EnvironmentSpec {
    bool isProduction = false;
    ExtensionData extra;

    friend bool operator==(const EnvironmentSpec&, const EnvironmentSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(EnvironmentSpec, (), (isProduction, extra))

}  // namespace duvran::contracts

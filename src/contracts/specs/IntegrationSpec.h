// The spec of an integration document as the command line reads it so far: the kind word that tells
// the seven kinds of the integration family apart. The hub's other members are kept as they came.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct IntegrationSpec {
    // "integration", "mft", "schedule", "event-channel", "event-source", "event-subscription" or
    // "change-tracking".
    std::optional<std::string> type;
    ExtensionData extra;

    friend bool operator==(const IntegrationSpec&, const IntegrationSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationSpec, (), (type, extra))

}  // namespace duvran::contracts

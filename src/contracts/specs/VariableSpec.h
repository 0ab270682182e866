// A variable as the hub stores it, and as the set command sends it whole: its value and what it is
// for. Where it applies (project, environment, integration) is told by its document.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct VariableSpec {
    // A set without one carries the stored description over.
    std::optional<std::string> description;
    std::optional<std::string> value;
    ExtensionData extra;

    friend bool operator==(const VariableSpec&, const VariableSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(VariableSpec, (), (description, value, extra))
DUVRAN_JSON_BOUND_ONCE(VariableSpec)

}  // namespace duvran::contracts

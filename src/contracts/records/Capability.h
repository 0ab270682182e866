// An identifier with a value ("os" = "linux"): what an agent offers or an integration needs.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct Capability {
    // Such as "os", "environment", "gateway".
    std::optional<std::string> identifier;
    std::optional<std::string> value;
    ExtensionData extra;

    // Unknown members a reply carried do not make two capabilities differ.
    friend bool operator==(const Capability& a, const Capability& b) {
        return a.identifier == b.identifier && a.value == b.value;
    }
};
BOOST_DESCRIBE_STRUCT(Capability, (), (identifier, value, extra))
DUVRAN_JSON_BOUND_ONCE(Capability)

}  // namespace duvran::contracts

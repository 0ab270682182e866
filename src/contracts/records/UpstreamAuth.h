// The upstream's own sign-in: a type ("basic") and its parameters, whose values may be
// placeholders such as "{{upstream-user}}" that the platform fills.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct UpstreamAuth {
    std::optional<std::string> type;
    // Keys and values carried unchanged; a value may be absent and is then written as null.
    std::optional<json::OrderedMap<std::optional<std::string>>> parameters;
    std::optional<json::OrderedMap<std::optional<std::string>>> additionalParameters;
    ExtensionData extra;

    friend bool operator==(const UpstreamAuth&, const UpstreamAuth&) = default;
};
BOOST_DESCRIBE_STRUCT(UpstreamAuth, (), (type, parameters, additionalParameters, extra))
DUVRAN_JSON_BOUND_ONCE(UpstreamAuth)

}  // namespace duvran::contracts

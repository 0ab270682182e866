// What every deployment starts with before its own settings: Camel settings and Java options. The
// installation has one set; an environment may have its own.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct LaunchDefaults {
    // Camel settings such as camel.main.shutdownTimeout = 90. A deployment's own setting of a key
    // wins; an environment's key replaces the installation's (keys compared as LaunchKeys does).
    std::optional<json::OrderedMap<std::optional<std::string>>> properties;
    // Java options given before a deployment's own; an environment's list replaces the installation's.
    std::optional<std::vector<std::optional<std::string>>> jvmOptions;
    ExtensionData extra;

    // Launch defaults that set nothing, where a value is required: an empty map and an empty list,
    // written {"properties":{},"jvmOptions":[]}.
    static const LaunchDefaults& Empty() {
        static const LaunchDefaults empty{json::OrderedMap<std::optional<std::string>>{}, std::vector<std::optional<std::string>>{}, {}};
        return empty;
    }

    friend bool operator==(const LaunchDefaults&, const LaunchDefaults&) = default;
};
BOOST_DESCRIBE_STRUCT(LaunchDefaults, (), (properties, jvmOptions, extra))
DUVRAN_JSON_BOUND_ONCE(LaunchDefaults)

}  // namespace duvran::contracts

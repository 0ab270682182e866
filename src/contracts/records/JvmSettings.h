// How an integration's Java virtual machine starts: its options, whether telemetry is on, and the
// fraction of traces sampled. Carried to and from the hub unchanged.
#pragma once

#include "contracts/json/JsonConverters.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct JvmSettings {
    std::optional<std::vector<std::optional<std::string>>> options;
    // Read from "on", "off", true or false; written as true or false.
    std::optional<bool> telemetry;
    std::optional<double> traceSampling;
    ExtensionData extra;

    friend bool operator==(const JvmSettings&, const JvmSettings&) = default;
};
BOOST_DESCRIBE_STRUCT(JvmSettings, (), (options, telemetry, traceSampling, extra))
DUVRAN_JSON_BOUND_ONCE(JvmSettings)

template <>
struct JsonMarkings<JvmSettings> {
    static constexpr JsonOwnConverter converters[] = {{"telemetry", &OnOffConverter}};
};

}  // namespace duvran::contracts

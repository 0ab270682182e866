// The hub's answer to "api/v1/version": the release it runs and whether agents can reach it through
// its public address or its own network. Members it does not know are dropped.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct VersionInfo {
    // The release it runs: its leading major, minor and patch numbers, when it has them.
    std::optional<std::string> productVersion;
    std::int32_t wireVersion = 0;
    bool hubNetworkLeaf = false;
    bool publicLeaf = false;
    // Absent when agents can connect that way, else why they cannot: lines split by "\n".
    std::optional<std::string> publicLeafRefusal;
    std::optional<std::string> hubNetworkLeafRefusal;

    friend bool operator==(const VersionInfo&, const VersionInfo&) = default;
};
BOOST_DESCRIBE_STRUCT(VersionInfo, (),
                      (productVersion, wireVersion, hubNetworkLeaf, publicLeaf, publicLeafRefusal,
                       hubNetworkLeafRefusal))
DUVRAN_JSON_BOUND_ONCE(VersionInfo)

}  // namespace duvran::contracts

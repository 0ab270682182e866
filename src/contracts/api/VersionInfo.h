// The hub's answer to "api/v1/version": the product version it runs and what its wire speaks.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct VersionInfo {
    std::optional<std::string> productVersion;
    std::int32_t wireVersion = 0;
    bool hubNetworkLeaf = false;
    bool publicLeaf = false;
    std::optional<std::string> publicLeafRefusal;
    std::optional<std::string> hubNetworkLeafRefusal;
    ExtensionData extra;

    friend bool operator==(const VersionInfo&, const VersionInfo&) = default;
};
BOOST_DESCRIBE_STRUCT(VersionInfo, (),
                      (productVersion, wireVersion, hubNetworkLeaf, publicLeaf, publicLeafRefusal,
                       hubNetworkLeafRefusal, extra))

}  // namespace duvran::contracts

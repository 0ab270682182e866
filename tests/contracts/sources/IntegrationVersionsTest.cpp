#include "contracts/sources/IntegrationVersions.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

TEST(IntegrationVersions, LatestIsTheGreatestBuiltRelease) {
    const std::vector<PublishedVersion> versions = {
        {"1.2.0", "sha256:aa"},
        {"1.10.0", std::nullopt},  // not built
        {"1.9.0", ""},             // not built either
        {"2.0.0-rc.1", "sha256:bb"},
        {"latest", "sha256:cc"},
        {std::nullopt, "sha256:dd"},
        {"1.3.0", "sha256:ee"},
    };
    EXPECT_EQ(IntegrationVersions::Latest(versions), "1.3.0");
    EXPECT_FALSE(IntegrationVersions::IsDeployable(versions[2]));
    EXPECT_TRUE(IntegrationVersions::IsDeployable(versions[4]));
    EXPECT_EQ(IntegrationVersions::Latest({{"1.0.0", std::nullopt}, {"x", "d"}}), std::nullopt);
}

}  // namespace
}  // namespace duvran::contracts

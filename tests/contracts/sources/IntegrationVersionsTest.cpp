/*
 * Checks which versions of an integration can be deployed and which of them is the latest. A
 * version counts as built once it has a bundle digest that isn't empty, and Latest picks the
 * greatest release among those by precedence. List order plays no part, and no value comes back
 * when nothing qualifies.
 */
#include "contracts/sources/IntegrationVersions.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

// Sets just the two fields these rules are tested on and leaves the others at their defaults.
IntegrationVersionSpec Version(std::optional<std::string> version, std::optional<std::string> bundleDigest) {
    IntegrationVersionSpec spec;
    spec.version = std::move(version);
    spec.bundleDigest = std::move(bundleDigest);
    return spec;
}

TEST(IntegrationVersions, OnlyBuiltVersionsAreDeployable) {
    EXPECT_TRUE(IntegrationVersions::IsDeployable(Version("1.0.0", "sha256:aa")));
    EXPECT_FALSE(IntegrationVersions::IsDeployable(Version("1.0.0", "")));
    EXPECT_FALSE(IntegrationVersions::IsDeployable(Version("1.0.0", std::nullopt)));
}

TEST(IntegrationVersions, LatestIsTheGreatestBuiltRelease) {
    struct Case {
        const char* name;
        std::vector<IntegrationVersionSpec> versions;
        std::optional<std::string> latest;
    };
    // In the first case 2.0.0 is greater but has an empty digest, and v3 has a digest but isn't a
    // version, so 1.5.0 wins. In the second, 1.10.0 isn't built and 2.0.0-rc.1 is a pre-release,
    // which leaves 1.3.0 over 1.2.0.
    const Case cases[] = {
        {"unbuilt and unparsable versions pass over",
         {Version("1.0.0", "d"), Version("1.5.0", "d"), Version("v3", "d"), Version("2.0.0", "")},
         "1.5.0"},
        {"pre-releases and versions without text pass over",
         {Version("1.2.0", "sha256:aa"), Version("1.10.0", std::nullopt), Version("2.0.0-rc.1", "sha256:bb"),
          Version(std::nullopt, "sha256:dd"), Version("1.3.0", "sha256:ee")},
         "1.3.0"},
        {"none built", {Version("1.0.0", std::nullopt), Version("x", "d")}, std::nullopt},
        {"no versions", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntegrationVersions::Latest(c.versions), c.latest);
    }
}

}  // namespace
}  // namespace duvran::contracts

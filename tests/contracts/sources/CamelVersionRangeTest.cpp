/*
 * Checks how a wanted Camel version is matched against the versions on offer, and which texts
 * count as a range. Resolve gives back one of the offered strings or no value, and IsRange and
 * Refusal work from the wanted text alone.
 */
#include "contracts/sources/CamelVersionRange.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

TEST(CamelVersionRange, ResolvesALineToItsGreatestOfferedVersion) {
    const std::vector<std::string> offered = {"4.22.0", "4.22.3", "4.23.0", "4.220.0", "4.22.10-rc1", "4.22.x.y"};
    struct Case {
        std::string_view wanted;
        std::optional<std::string> resolved;
    };
    const Case cases[] = {
        {"4.22.x", "4.22.10-rc1"},  // precedence, pre-releases included
        {"4.22.0", "4.22.0"},
        {"4.22.x.y", "4.22.x.y"},  // offered as written
        {"4.21.x", std::nullopt},
        {"4.x", std::nullopt},
        {"4.22.1.x", std::nullopt},
        {"4.22.9", std::nullopt},
        {"4.22.X", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(CamelVersionRange::Resolve(offered, c.wanted), c.resolved);
    }
    // With the pre-release gone, 4.22.3 is the greatest patch left in the line.
    EXPECT_EQ(CamelVersionRange::Resolve({"4.22.0", "4.22.3", "4.23.0", "4.220.0"}, "4.22.x"), "4.22.3");
}

TEST(CamelVersionRange, RangeAndRefusal) {
    EXPECT_TRUE(CamelVersionRange::IsRange("4.x"));
    EXPECT_FALSE(CamelVersionRange::IsRange("x"));
    EXPECT_FALSE(CamelVersionRange::IsRange("4.X"));
    EXPECT_EQ(CamelVersionRange::Refusal("4.22.x"),
              "camel.jbang.camel-version=4.22.x is a range, and camel run fails at start with 'Could not read "
              "artifact descriptor for org.apache.camel:camel-jbang-core:jar:4.22.x'. Write an exact version, or "
              "remove the key and write camelVersion: \"4.22.x\" in integration.yaml.");
}

}  // namespace
}  // namespace duvran::contracts

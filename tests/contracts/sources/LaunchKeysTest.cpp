/*
 * Checks two rules for comparing property keys that pull in opposite directions. Spellings of one
 * camel.main setting are folded into a single name, while the platform's own keys and prefixes
 * must match exactly, case included.
 */
#include "contracts/sources/LaunchKeys.h"

#include <gtest/gtest.h>

#include "contracts/sources/PlatformProperties.h"

namespace duvran::contracts {
namespace {

TEST(LaunchKeys, KeysOfOneSettingGiveOneName) {
    // Dashes are dropped and letters lower-cased, so stream-caching and streamCaching both give
    // streamcaching.
    EXPECT_EQ(LaunchKeys::CamelSettingOf("camel.main.stream-caching"), "camel.main.streamcaching");
    EXPECT_EQ(LaunchKeys::CamelSettingOf("camel.main.streamCaching"), "camel.main.streamcaching");
    EXPECT_EQ(LaunchKeys::CamelSettingOf("CAMEL.MAIN.NAME"), "camel.main.name");
}

TEST(PlatformProperties, KeysAndPrefixesCompareExactly) {
    struct Case {
        std::string_view name;
        bool fills;
    };
    // A prefix needs its final dot: duvran.read.orders is filled but duvran.read isn't, and
    // duvran.delivery. is filled with nothing after the dot. A longer key such as
    // duvran.project.name isn't filled just because it starts like a platform key.
    const Case cases[] = {
        {"duvran.read.orders", true},   {"duvran.cluster.state", true},  {"duvran.cluster.on-hub-loss", true},
        {"duvran.address.x", true},     {"duvran.read", false},          {"Duvran.project", false},
        {"duvran.project.name", false}, {"duvran.delivery.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlatformProperties::Fills(c.name), c.fills);
    }
}

}  // namespace
}  // namespace duvran::contracts

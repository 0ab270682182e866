/*
 * Pins which version texts yield a release and how two releases compare, through one table of
 * texts and two ordering checks.
 */
#include "cli/client/HubReleases.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(HubReleases, ReadsTheReleaseAtTheStartOfTheVersion) {
    // 2147483647 is the largest signed 32-bit number, so the row one above it shows that a part
    // too large gives no release, not a wrapped one.
    const std::pair<std::optional<std::string_view>, std::optional<HubRelease>> cases[] = {
        {"2.4.1", HubRelease{2, 4, 1}},
        {"2.4.1-rc.2", HubRelease{2, 4, 1}},
        {"2.4.1+7", HubRelease{2, 4, 1}},
        {"2026.2.2-", HubRelease{2026, 2, 2}},
        {"0.0.0", HubRelease{0, 0, 0}},
        {"2147483647.0.1", HubRelease{2147483647, 0, 1}},
        {"2147483648.0.1", std::nullopt},
        {"v2.4.1", std::nullopt},
        {"2.4", std::nullopt},
        {"2.4.1.0", std::nullopt},
        {"2.4.1 ", std::nullopt},
        {"2..1", std::nullopt},
        {"-2.4.1", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, release] : cases) {
        SCOPED_TRACE(text.value_or("(none)"));
        EXPECT_EQ(HubReleases::ReleaseOf(text), release);
    }
    EXPECT_LT(HubRelease(2026, 2, 1), HubRelease(2026, 2, 2));
    // The year decides first, although 12 and 30 are larger than 1 and 0.
    EXPECT_LT(HubRelease(2025, 12, 30), HubRelease(2026, 1, 0));
}

}  // namespace
}  // namespace duvran::cli

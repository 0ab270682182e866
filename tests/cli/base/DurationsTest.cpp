#include "cli/base/Durations.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(Durations, ReadWriteAndRefuse) {
    EXPECT_EQ(Durations::Parse("10m"), std::optional<Ticks>(std::chrono::minutes(10)));
    EXPECT_EQ(Durations::Parse("ten minutes"), std::nullopt);
    EXPECT_EQ(Durations::Write(std::chrono::hours(12)), "12h");
    EXPECT_EQ(Durations::Write(Ticks::zero()), "");
    EXPECT_EQ(Durations::Write(-std::chrono::seconds(1)), "");
    EXPECT_EQ(Durations::Write(std::nullopt), "");
    EXPECT_EQ(Durations::Refusal("soon", "--since"),
              "'soon' isn't a duration: write --since as a number and a unit, such as 30s, 10m, 12h or 7d.");
}

}  // namespace
}  // namespace duvran::cli

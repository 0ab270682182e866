/*
 * Checks the parser that takes an agent's id, name and draining moment out of one line of text.
 * The first test compares the parsed fields of two accepted lines; the second feeds near misses
 * and expects an empty result for them, so a line that does not fit is an ordinary outcome.
 */
#include "contracts/sources/PlacementRefusal.h"

#include <gtest/gtest.h>

#include "platform/time/Iso8601.h"

namespace duvran::contracts {
namespace {

TEST(PlacementRefusal, ReadsTheDrainingAgentLine) {
    auto agent = PlacementRefusal::TryReadDrainingAgent(
        "agent a1 edge node 7 draining since 2025-01-02T03:04:05.0000000+00:00");
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->AgentId, "a1");
    EXPECT_EQ(agent->AgentName, "edge node 7");
    EXPECT_EQ(agent->Since, *ParseIsoMoment("2025-01-02T03:04:05Z"));
    EXPECT_EQ(agent->SinceOffsetMinutes, 0);

    // The name itself holds the phrase, so a split at its first occurrence would leave "x draining
    // since ..." as the moment.
    auto offset = PlacementRefusal::TryReadDrainingAgent(
        "agent a2 draining since x draining since 2025-01-02T03:04:05.1234567-02:30");
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->AgentName, "draining since x");  // the last occurrence ends the name
    // Since is the moment in UTC: 03:04:05 at -02:30 is 05:34:05Z. The offset is kept beside it as
    // -(2 * 60 + 30) = -150.
    EXPECT_EQ(offset->Since, *ParseIsoMoment("2025-01-02T05:34:05.1234567Z"));
    EXPECT_EQ(offset->SinceOffsetMinutes, -150);
}

TEST(PlacementRefusal, OtherLinesAreNotDrainingAgents) {
    // One near miss is a valid local time whose UTC moment, an hour earlier, falls before year 1.
    const std::string_view lines[] = {
        "",
        "agent",
        "Agent a1 n draining since 2025-01-02T03:04:05.0000000+00:00",
        "agent a1 edge node 7 draining since 2025-01-02",
        "agent a1 draining since 2025-01-02T03:04:05.0000000+00:00",  // no name before the phrase
        "agent a1 n draining since 2025-01-02T03:04:05.000000+00:00",
        "agent a1 n draining since 2025-01-02T03:04:05.0000000",
        "agent a1 n draining since 2025-02-29T03:04:05.0000000+00:00",
        "agent a1 n draining since 2025-01-02T24:04:05.0000000+00:00",
        "agent a1 n draining since 2025-01-02T03:04:05.0000000+14:01",
        "agent a1 n draining since 0001-01-01T00:00:00.0000000+01:00",
        "agent a1 n draining since 2025-01-02 03:04:05.0000000+00:00",
    };
    for (auto line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(PlacementRefusal::TryReadDrainingAgent(line));
    }
    // Counterpart of the refused 2025-02-29: 2024 is a leap year, and Z may stand for the offset.
    EXPECT_TRUE(PlacementRefusal::TryReadDrainingAgent("agent a1 n draining since 2024-02-29T23:59:59.9999999Z"));
}

}  // namespace
}  // namespace duvran::contracts

// The fleet rows' cells and sentences: role cells over several locks, the one-copy summary with its
// 24-hour window, leadership sentences and the unread presence.
#include "cli/fleet/FleetRows.h"

#include <gtest/gtest.h>

#include <chrono>

#include "cli/client/DuvranClient.h"

namespace duvran::cli {
namespace {

// Reads the row with the client's own JSON reader, so a case spells out just the members it needs.
FleetRows::Row RowOf(std::string_view json) {
    return DuvranClient::Read<FleetRows::Row>(json);
}

TEST(FleetRows, RoleCells) {
    struct Case {
        const char* Name;
        const char* Copy;
        const char* Role;
    };
    // A lock counts as led when its role is leader or leaderUnconfirmed, so leader,
    // leaderUnconfirmed and standby give 2/3. The fraction is dropped when all locks lead, and
    // also when the duvran-singleton lock is among them, although only one of those two locks
    // leads.
    const Case cases[] = {
        {"no role", R"({})", "-"},
        {"one lock", R"({"role":"leader","locks":[{"namespace":"a","role":"leader"}]})", "leader"},
        {"two of three lead",
         R"({"role":"leader","locks":[{"namespace":"a","role":"leader"},{"namespace":"b","role":"leaderUnconfirmed"},)"
         R"({"namespace":"c","role":"standby"}]})",
         "leader 2/3"},
        {"all three lead",
         R"({"role":"leader","locks":[{"namespace":"a","role":"leader"},{"namespace":"b","role":"leader"},)"
         R"({"namespace":"c","role":"leader"}]})",
         "leader"},
        {"singleton among them",
         R"({"role":"leader","locks":[{"namespace":"duvran-singleton","role":"leader"},{"namespace":"b","role":"standby"}]})",
         "leader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FleetRows::Role(DuvranClient::Read<FleetRows::Copy>(c.Copy)), c.Role);
    }
}

TEST(FleetRows, SummaryCountsClaimsOfTheLastDay) {
    // With now at 14:03 on January 6, the window opens at 14:03 on January 5. The claim at 15:03
    // falls inside it, the one at 13:03 is 25 hours old, and the entry at 15:30 is a release, so
    // one change is counted.
    const auto row = RowOf(
        R"({"environment":"prod","type":"schedule","leader":"id-a","leaderSince":"2026-01-05T14:03:00Z",)"
        R"("actual":[{"agentId":"id-a","agentName":"agent-a","online":true,"state":"running","role":"leader"}],)"
        R"("leaderChanges":[{"agent":"id-a","at":"2026-01-05T15:03:00Z","change":"claimed"},)"
        R"({"agent":"id-a","at":"2026-01-05T13:03:00Z","change":"claimed"},)"
        R"({"agent":"id-a","at":"2026-01-05T15:30:00Z","change":"released"}]})");
    // The time is parsed through another row's leaderSince, which gives it the same type as the
    // row's own timestamps.
    const auto now = *RowOf(R"({"leaderSince":"2026-01-06T14:03:00Z"})").leaderSince;
    EXPECT_EQ(
        FleetRows::Summary(row, {}, std::nullopt, now.utc),
        "prod: one copy at a time (kind default). Hub unreachable: the leader keeps leading. agent-a leads "
        "since 2026-01-05 14:03 UTC, 1 leader change in 24 h.");
    EXPECT_EQ(FleetRows::Leads(row), "agent-a leads since 2026-01-05 14:03 UTC, and no standby");
}

TEST(FleetRows, SettingsAndTheirSources) {
    contracts::DeploymentSpec deployment;
    // Nothing sets singleton here, so the type decides and the source says so.
    EXPECT_EQ(FleetRows::Runs(deployment, std::nullopt, "mft").Source, "kind default");
    EXPECT_TRUE(FleetRows::Runs(deployment, std::nullopt, "mft").Value);
    // An explicit false is still a setting: the source must name the deployment, not the default.
    deployment.singleton = false;
    EXPECT_EQ(FleetRows::Runs(deployment, std::nullopt, "mft").Source,
              "set by the deployment, overriding the default");
    // The default when the hub is unreachable depends on the type: change-tracking stands down,
    // while the schedule in the summary test keeps leading.
    EXPECT_EQ(FleetRows::HubUnreachable({}, std::nullopt, "change-tracking").Value,
              contracts::WhenHubUnreachable::standDown);
}

TEST(FleetRows, UnreadPresenceHidesStatesAndLeaders) {
    // The row carries a health, a leader and an online copy, yet the presenceUnread flag alone
    // must turn each of these cells into no value.
    const auto row = RowOf(R"({"health":"running","presenceUnread":true,"leader":"x",)"
                           R"("actual":[{"agentName":"a","online":true,"role":"leader"}]})");
    EXPECT_TRUE(FleetRows::StateUnread(row));
    EXPECT_EQ(FleetRows::HealthCell(row), std::nullopt);
    EXPECT_EQ(FleetRows::Agents(row), std::nullopt);
    EXPECT_EQ(FleetRows::Leads(row), std::nullopt);
    // The row names b as leader, but the offline copy of agent-a still holds the singleton lock as
    // leader. Under keepLeading that is enough for the warning that two copies may run.
    const auto offline =
        RowOf(R"({"leader":"b","actual":[{"agentId":"a","agentName":"agent-a","online":false,)"
              R"("locks":[{"namespace":"duvran-singleton","role":"leader"}]}]})");
    EXPECT_EQ(FleetRows::MayStillRun(offline, contracts::WhenHubUnreachable::keepLeading),
              "agent-a went offline while leading: it may still run the deployment until it reconnects.");
    EXPECT_EQ(FleetRows::Agents(offline), "agent-a (offline)");
}

TEST(FleetRows, DetailOfADeployment) {
    struct Case {
        const char* Name;
        const char* Row;
        std::optional<std::string> Detail;
    };
    // Unread presence wins over pending. Otherwise the details of online copies are joined without
    // repeats, so "disk full" from two copies appears once and "gone" from the offline one not at
    // all, followed by the leadership sentence. A pending row without details depends on its
    // online copies: none, one still absent, or one running.
    const Case cases[] = {
        {"state unread", R"({"health":"pending","presenceUnread":true,"actual":[{"online":true}]})",
         std::nullopt},
        {"online details once, then who leads",
         R"({"health":"degraded","leader":"a","actual":[{"agentId":"a","agentName":"agent-a","online":true,)"
         R"("role":"leader","detail":"disk full"},{"online":true,"detail":"disk full"},)"
         R"({"online":false,"detail":"gone"}]})",
         "disk full. agent-a leads, and no standby."},
        {"pending without an online copy", R"({"health":"pending","actual":[{"online":false}]})", "no agent"},
        {"pending and not yet reported",
         R"({"health":"pending","actual":[{"online":true,"state":"absent"}]})",
         "An agent that is to run it hasn't reported it yet and reports it at its next sync."},
        {"pending and running", R"({"health":"pending","actual":[{"online":true,"state":"running"}]})",
         std::nullopt},
        {"running without details", R"({"health":"running"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // "no agent" is the caller's own text, returned unchanged when a pending deployment has no
        // online copy.
        EXPECT_EQ(FleetRows::Detail(RowOf(c.Row), "no agent"), c.Detail);
    }
}

}  // namespace
}  // namespace duvran::cli

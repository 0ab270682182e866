// Which built version "latest" stands for, and the agent rules the deployment refusals rest on.
#include "cli/fleet/LatestVersion.h"

#include <gtest/gtest.h>

#include "cli/fleet/AgentAssignments.h"

namespace duvran::cli {
namespace {

using VersionDocument = contracts::Document<contracts::IntegrationVersionSpec>;

VersionDocument Version(std::string text, bool built) {
    VersionDocument document;
    // The spec is optional and starts out empty, so it has to be created before its members are
    // set.
    document.spec.emplace();
    document.spec->version = std::move(text);
    // The bundle digest is the one difference between a built and an unbuilt version here.
    if (built) document.spec->bundleDigest = "sha256:x";
    return document;
}

TEST(LatestVersion, HighestStableBuiltVersionFirstOfEquals) {
    struct Case {
        std::vector<VersionDocument> versions;
        std::optional<std::string> latest;
    };
    // In the first case 1.1.0 is unbuilt and 2.0.0-rc.1 is a prerelease, which leaves 1.0.0.
    // Numbers compare as numbers, so 1.10.0 beats 1.9.0, and build suffixes don't rank, so the
    // first of 1.2.0+a and 1.2.0+b stays.
    const Case cases[] = {
        {{Version("1.0.0", true), Version("1.1.0", false), Version("2.0.0-rc.1", true)}, "1.0.0"},
        {{Version("1.9.0", true), Version("1.10.0", true)}, "1.10.0"},
        {{Version("2026-01-05", true)}, std::nullopt},
        {{Version("1.2.0+a", true), Version("1.2.0+b", true)}, "1.2.0+a"},
        {{Version("1.0.0-rc.1", true)}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest.value_or("none"));
        EXPECT_EQ(LatestVersion::Of(c.versions), c.latest);
    }
}

TEST(AgentAssignments, WrittenAndMayRun) {
    contracts::AgentSpec spec;
    spec.environments = std::vector<std::optional<std::string>>{"dev", "prod"};
    spec.gateways = std::vector<std::optional<std::string>>{"edge"};
    spec.capabilities = std::vector<std::optional<contracts::Capability>>{contracts::Capability{"os", "linux", {}}};
    std::string written;
    for (const auto& capability : AgentAssignments::Written(spec)) {
        written += *capability.identifier + "=" + *capability.value + " ";
    }
    // Environments come first, then gateways, then the agent's own capabilities, each list in its
    // given order.
    EXPECT_EQ(written, "environment=dev environment=prod gateway=edge os=linux ");

    contracts::Document<contracts::AgentSpec> agent;
    agent.spec = contracts::AgentSpec{};
    agent.spec->projects = std::vector<std::optional<std::string>>{"sales"};
    // Project names alone don't restrict the agent: shop may run although just sales is listed.
    EXPECT_TRUE(AgentAssignments::MayRun(agent, "shop"));
    // Once projectUids is filled the restriction holds, and it is checked against the names in
    // projects, exactly and with case, so Sales is refused.
    agent.spec->projectUids = std::vector<std::optional<std::string>>{"u1"};
    EXPECT_TRUE(AgentAssignments::MayRun(agent, "sales"));
    EXPECT_FALSE(AgentAssignments::MayRun(agent, "shop"));
    EXPECT_FALSE(AgentAssignments::MayRun(agent, "Sales"));
}

}  // namespace
}  // namespace duvran::cli

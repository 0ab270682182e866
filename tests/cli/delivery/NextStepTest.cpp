// The hint after an apply: which built versions the environment runs, and the deploy line shown.
#include <gtest/gtest.h>

#include "cli/commands/CommandsOnHub.h"
#include "cli/delivery/LoopVerbs.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// A version runs if the environment has exactly that one, as with a at 1.2.0, or if it follows
// latest and the version is a release. So b runs 1.2.0 but not 1.2.0-rc.1, and c, which is not in
// the map, runs nothing.
TEST(NextStep, LatestRunsOnlyReleasedVersions) {
    const LoopVerbs::RunningMap running{{"a", "1.2.0"}, {"b", "latest"}};
    struct Case {
        const char* name;
        const char* version;
        bool runs;
    };
    const Case cases[] = {
        {"a", "1.2.0", true},       {"a", "1.3.0", false}, {"b", "1.2.0", true},
        {"b", "1.2.0-rc.1", false}, {"c", "1.2.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "@" + c.version);
        EXPECT_EQ(LoopVerbs::Runs(running, c.name, c.version), c.runs);
    }
}

TEST(NextStep, AnApplyThatBuiltAVersionNothingRunsEndsWithTheDeployLine) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // This version is the one that the source upload below carries in its query, so the two must
    // be changed together.
    shell.WriteFile("orders/integration.yaml", "version: 1.2.0\n");
    shell.WriteFile("orders/route.camel.yaml", "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n");
    const std::string source = "/api/v1/projects/shop/integrations/orders/source";
    hub.On("PUT", "/api/v1/configuration",
           HubReply::Json(
               200, R"([{"kind":"integration","name":"orders","project":"shop","outcome":"created"}])"));
    hub.On("POST", source + "/missing", HubReply::Json(200, "[]"));
    hub.On(
        "PUT", source + "?version=1.2.0",
        HubReply::Json(
            200,
            R"([{"kind":"integration","name":"orders","project":"shop","outcome":"updated","version":"1.2.0","buildSeconds":3}])"));
    // An empty list means that nothing is deployed in dev, so the version 1.2.0 just built runs
    // nowhere and the hint is due.
    hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments",
           HubReply::Json(200, R"({"items":[]})"));

    const auto run = shell.Run({"apply", "-f", "./orders", "--project", "shop", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The hint has to be the very end of the output. Its deploy line repeats the path, project and
    // environment given to apply, so that it can be run as it stands.
    EXPECT_TRUE(
        run.Out.ends_with("\nNothing new is running yet. To run it:\n"
                          "  duvran deploy -f ./orders --project shop --env dev\n"))
        << run.Out;
}

}  // namespace
}  // namespace duvran::cli

// diff runs whole against the test hub: the plan rows with their field changes, one export read per
// project and environment, secrets never compared, and the diff's own exit codes.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/commands/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Set against kExport, each field tries one case. The version and delivery.retries differ,
// description is new, and owner exists only in the export. The text "5" against the number 5 and
// the empty labels against none must not count as changes.
constexpr std::string_view kDeployment =
    "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n"
    "spec:\n  version: 1.3.0\n  description: Orders\n  labels: {}\n  replicas: \"5\"\n"
    "  delivery:\n    retries: 5\n";
// Begins with the document separator so that it can be appended straight to kDeployment in one
// file. Its value differs from the exported one, so a comparison of secrets would have something
// to show.
constexpr std::string_view kSecret =
    "---\napiVersion: duvran/v1\nkind: secret\nmetadata:\n  name: db\n  project: shop\nspec:\n  value: new\n";
constexpr std::string_view kExport =
    "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n  environment: "
    "dev\n"
    "spec:\n  version: 1.2.0\n  replicas: 5\n  delivery:\n    retries: 3\n  owner: ann\n"
    "---\napiVersion: duvran/v1\nkind: secret\nmetadata:\n  name: db\n  project: shop\n  environment: dev\n"
    "spec:\n  value: old\n";

// Builds one result row of the hub's answer as JSON. The arguments go in without escaping, so they
// must not hold quotes or backslashes. Project and environment are fixed to those of the export.
std::string Row(std::string_view kind, std::string_view name, std::string_view outcome) {
    return R"({"kind":")" + std::string(kind) + R"(","name":")" + std::string(name) +
           R"(","project":"shop","environment":"dev","outcome":")" + std::string(outcome) + R"("})";
}

// Lists the requests in the order the hub holds them, query included, so that tests can check
// parameters as well as paths.
std::vector<std::string> Targets(const TestHub& hub) {
    std::vector<std::string> sent;
    for (const auto& request : hub.Requests()) sent.push_back(request.method + " " + request.target);
    return sent;
}

TEST(Diff, UpdatedRowsShowTheirFieldChangesFromOneExport) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    shell.WriteFile("deploy.yaml", std::string(kDeployment) + std::string(kSecret));
    hub.On("PUT", "/api/v1/configuration",
           HubReply::Json(200, "[" + Row("deployment", "orders", "updated") + "," +
                                   Row("secret", "db", "updated") + "]"));
    hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, std::string(kExport)));

    const auto run = shell.Run({"diff", "-f", "./deploy.yaml", "--env", "dev"});

    // Exit code 2 comes with updates that are still to be made and no refusal, even though the run
    // itself went well.
    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    const std::vector<std::string> targets = Targets(hub);
    ASSERT_FALSE(targets.empty());
    // Both updated rows belong to shop in dev, so one export has to serve them both.
    EXPECT_EQ(std::count(targets.begin(), targets.end(),
                         "GET /api/v1/configuration/export?project=shop&environment=dev"),
              1)
        << ::testing::PrintToString(targets);
    // Changes follow the field order of the file, nested fields get a dotted path, and removed
    // fields come last. The closing "secret" matters: it shows that the next row starts right
    // there, with no line for replicas or labels in between.
    EXPECT_NE(run.Out.find("deployment dev/shop/orders would update\n"
                           "  changed version: 1.2.0 -> 1.3.0\n"
                           "  added description: Orders\n"
                           "  changed delivery.retries: 3 -> 5\n"
                           "  removed owner: ann\n"
                           "secret"),
              std::string::npos)
        << run.Out;
    // The secret's row may say that it would update, but neither the field's name nor the exported
    // value may be printed.
    EXPECT_EQ(run.Out.find("value"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("old"), std::string::npos) << run.Out;
}

// Each case gives the outcomes of the deployment and the secret, in that order. One refusal yields
// 7 whatever the other row says, even beside an update, which alone would give 2. Only rows that
// are all unchanged yield 0.
TEST(Diff, ExitCodesFollowTheWorstRow) {
    struct Case {
        const char* name;
        std::vector<std::string> outcomes;
        const char* format;
        int exitCode;
    };
    const Case cases[] = {
        {"refused and updated", {"would-refuse", "unchanged"}, "table", 7},
        {"unchanged only", {"unchanged", "unchanged"}, "table", 0},
        {"json", {"would-refuse", "updated"}, "json", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.WriteFile("deploy.yaml", std::string(kDeployment) + std::string(kSecret));
        hub.On("PUT", "/api/v1/configuration",
               HubReply::Json(200, "[" + Row("deployment", "orders", c.outcomes[0]) + "," +
                                       Row("secret", "db", c.outcomes[1]) + "]"));
        hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, std::string(kExport)));

        const auto run = shell.Run({"diff", "-f", "./deploy.yaml", "--env", "dev", "-o", c.format});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        if (std::string_view(c.format) == "json") {
            EXPECT_TRUE(run.Out.starts_with("[")) << run.Out;
            EXPECT_EQ(run.Out.find("  changed"), std::string::npos) << run.Out;
            // The dry run is the last request, so with JSON output no export is read after it,
            // although an answer for one is registered. That agrees with the output, which has no
            // field changes.
            EXPECT_EQ(Targets(hub).back(), "PUT /api/v1/configuration?environment=dev&dryRun=true")
                << ::testing::PrintToString(Targets(hub));
        }
    }
}

}  // namespace
}  // namespace duvran::cli

// The hint after an apply: which built versions the environment runs, and the deploy line shown.
#include <gtest/gtest.h>

#include "cli/develop/LoopVerbs.h"
#include "cli/kit/CommandsOnHub.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Pins when an apply ends with a deploy hint and which command that hint prints. The first and
// last tests call LoopVerbs::Runs and LoopVerbs::AsTyped directly with plain values; the others
// run a whole apply in a TestShell joined to a TestHub with scripted replies. Schedule writes the
// documents put on disk and Built writes the rows the hub answers with, so the versions in a hint
// come from the hub's rows and not from the files. Each apply gets its own hub and shell, so no
// reply, file or output carries over.
TEST(NextStep, LatestRunsOnlyReleasedVersions) {
    // One name is pinned to an exact version and one follows latest, the two forms Runs has to
    // tell apart.
    const LoopVerbs::RunningMap running{{"a", "1.2.0"}, {"b", "latest"}};
    struct Case {
        const char* name;
        const char* version;
        bool runs;
    };
    // a is pinned to 1.2.0, so 1.3.0 doesn't count as running. b follows latest, which covers the
    // release 1.2.0 but not the pre-release 1.2.0-rc.1. c isn't in the map at all, so no version
    // of it runs.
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
    // This version, 1.2.0, is the one in the query of the source upload scripted below and in the
    // row that upload gets back.
    shell.WriteFile("orders/integration.yaml", "version: 1.2.0\n");
    shell.WriteFile("orders/route.camel.yaml", "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n");
    const std::string source = "/api/v1/projects/shop/integrations/orders/source";
    // The configuration write answers with an outcome but no version. Only the row of the source
    // upload carries 1.2.0, so the hint has to count versions from that second reply too.
    hub.On("PUT", "/api/v1/configuration",
           HubReply::Json(
               200, R"([{"kind":"integration","name":"orders","project":"shop","outcome":"created"}])"));
    hub.On("POST", source + "/missing", HubReply::Json(200, "[]"));
    hub.On(
        "PUT", source + "?version=1.2.0",
        HubReply::Json(
            200,
            R"([{"kind":"integration","name":"orders","project":"shop","outcome":"updated","version":"1.2.0","buildSeconds":3}])"));
    // With no deployments in the list, orders 1.2.0 is built but not running, which is what calls
    // for the hint.
    hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments",
           HubReply::Json(200, R"({"items":[]})"));
    // An empty spec doesn't mark the environment as production, so the expected line names the
    // typed path and carries no --version.
    hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, R"({"id":"dev","spec":{}})"));

    const auto run = shell.Run({"apply", "-f", "./orders", "--project", "shop", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Only the end is compared: the lines about the outcome may change, but nothing may be printed
    // after the deploy line.
    EXPECT_TRUE(
        run.Out.ends_with("\nNothing new is running yet. To run it:\n"
                          "  duvran deploy -f ./orders --project shop --env dev\n"))
        << run.Out;
}

// Gives one document with no separator after it, so a caller that wants two in a file has to join
// them with "---".
std::string Schedule(std::string_view name) {
    return "apiVersion: duvran/v1\nkind: schedule\nmetadata:\n  name: " + std::string(name) +
           "\n  project: shop\nspec:\n  cron: \"0 0 2 * * ?\"\n  command: bash\n";
}

// Gives one row without the list's brackets or commas; callers add those. The values go into the
// JSON unescaped, so pass only text without quotes or backslashes.
std::string Built(std::string_view name, std::string_view version, std::string_view outcome = "created") {
    return R"({"kind":"schedule","name":")" + std::string(name) + R"(","project":"shop","outcome":")" +
           std::string(outcome) + R"(","version":")" + std::string(version) + R"("})";
}

// Schedules built by one configuration write: which of them the hint names, and how.
TEST(NextStep, TheHintNamesWhatTheEnvironmentDoesNotRun) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string environment;  // the reply to the environment's read
        std::string rows;
        std::string deployments;
        std::string hint;  // the end of standard output
    };
    const std::string production = R"({"id":"dev","metadata":{"name":"dev"},"spec":{"isProduction":true}})";
    const std::vector<std::string> applyAll{"apply", "-f", "./", "--project", "shop", "--env", "dev"};
    // In production a and b share a line because both were built at 1.2.0, while c at 1.3.0 gets
    // its own. The exact version is also named when the environment can't be read, and dropped
    // when production allows latest. Elsewhere the form depends on what is left over: if a already
    // runs at latest and c is unchanged, only shop/b is named. If c runs at 1.2.0 but was built at
    // 1.3.0, all three still need a deploy, so the line takes the whole path.
    const Case cases[] = {
        {"production, one line per version", applyAll, production,
         "[" + Built("a", "1.2.0") + "," + Built("b", "1.2.0") + "," + Built("c", "1.3.0") + "]",
         R"({"items":[]})",
         "  duvran deploy shop/a shop/b --env dev --version 1.2.0\n"
         "  duvran deploy shop/c --env dev --version 1.3.0\n"},
        {"production with a member this client can't read", applyAll,
         R"({"id":"dev","metadata":{"name":"dev"},"spec":{"isProduction":true,"order":"first"}})",
         "[" + Built("a", "1.2.0") + "]", R"({"items":[]})",
         "  duvran deploy shop/a --env dev --version 1.2.0\n"},
        {"an environment that doesn't read", applyAll, "{\"spec\"", "[" + Built("a", "1.2.0") + "]",
         R"({"items":[]})", "  duvran deploy shop/a --env dev --version 1.2.0\n"},
        {"production that allows latest", applyAll,
         R"({"id":"dev","spec":{"isProduction":true,"protection":{"allowLatestVersion":true}}})",
         "[" + Built("a", "1.2.0") + "]", R"({"items":[]})", "  duvran deploy shop/a --env dev\n"},
        {"one of two runs, at latest", applyAll, R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})",
         "[" + Built("a", "1.2.0") + "," + Built("b", "1.2.0") + "," + Built("c", "1.3.0", "unchanged") + "]",
         R"({"items":[{"name":"a","spec":{"version":"latest"}}]})", "  duvran deploy shop/b --env dev\n"},
        // A deployment is named as identity names it: by its integration, or inside its id.
        {"one of three runs by its integration and one by its id, at latest", applyAll,
         R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})",
         "[" + Built("a", "1.2.0") + "," + Built("b", "1.2.0") + "," + Built("c", "1.3.0") + "]",
         R"({"items":[{"kind":"deployment","id":"7f3a9c","integration":"a","spec":{"version":"latest"}},)"
         R"({"kind":"deployment","id":"dev.shop.c","project":"shop","environment":"dev",)"
         R"("spec":{"version":"latest"}}]})",
         "  duvran deploy shop/b --env dev\n"},
        {"everything the path runs, typed as the current directory", applyAll,
         R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})",
         "[" + Built("a", "1.2.0") + "," + Built("b", "1.2.0") + "," + Built("c", "1.3.0") + "]",
         R"({"items":[{"name":"c","spec":{"version":"1.2.0"}}]})",
         "  duvran deploy -f ./. --project shop --env dev\n"},
        {"a typed path quoted",
         {"apply", "-f", "my jobs/", "--project", "shop", "--env", "dev"},
         R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})",
         "[" + Built("a", "1.2.0") + "," + Built("b", "1.2.0") + "," + Built("c", "1.3.0") + "]",
         R"({"items":[]})",
         "  duvran deploy -f \"./my jobs\" --project shop --env dev\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.WriteFile("my jobs/a.yaml", Schedule("a"));
        // Two files hold three documents, b and c sharing one, so a path form that covers the
        // folder stands for more than one file.
        shell.WriteFile("my jobs/b.yaml", Schedule("b") + "---\n" + Schedule("c"));
        // The handler keeps a reference to c, which is fine because the case array outlives the
        // hub made in this loop body.
        hub.Always("GET", "/api/v1/environments/dev",
                   [&c](const auto&) { return HubReply::Json(200, c.environment); });
        hub.On("PUT", "/api/v1/configuration?environment=dev", HubReply::Json(200, c.rows));
        hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments",
               HubReply::Json(200, c.deployments));

        const auto run = shell.Run(c.arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The two line feeds pin an empty line between the outcome and the hint.
        EXPECT_TRUE(run.Out.ends_with("\n\nNothing new is running yet. To run it:\n" + c.hint)) << run.Out;
    }
}

TEST(NextStep, NoHintAfterADryRunJsonOrAFailedApply) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string rows;
        int exitCode;
    };
    // Each reply holds a created at 1.2.0, a row that brings a hint in the tests above. What keeps
    // the hint away here is therefore the flag or the refused row beside it. The refused row
    // arrives with HTTP status 200, yet the run ends with 7.
    const Case cases[] = {
        {"dry run", {"--dry-run"}, "[" + Built("a", "1.2.0") + "]", 0},
        {"json", {"-o", "json"}, "[" + Built("a", "1.2.0") + "]", 0},
        {"a refused row",
         {},
         "[" + Built("a", "1.2.0") +
             R"(,{"kind":"schedule","name":"b","project":"shop","outcome":"refused","error":"invalid_spec"}])",
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.WriteFile("a.yaml", Schedule("a") + "---\n" + Schedule("b"));
        hub.Always("PUT", "/api/v1/configuration", [&c](const auto&) { return HubReply::Json(200, c.rows); });
        std::vector<std::string> arguments{"apply", "-f", "./a.yaml", "--project", "shop", "--env", "dev"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        const auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(run.Out.find("Nothing new is running"), std::string::npos) << run.Out;
        // A missing hint isn't enough: the deployments must not even be asked for, so the decision
        // has to fall before that read.
        for (const auto& request : hub.Requests())
            EXPECT_EQ(request.target.find("/deployments"), std::string::npos) << request.target;
    }
}

// AsTyped turns an absolute path back into one that starts at the working directory, which is how
// the hint can show "./orders" instead of the full path.
TEST(NextStep, PathsAsTyped) {
    TestShell shell;
    const std::string here = shell.WorkingDirectory();
    const testing::TempDir elsewhere;
    struct Case {
        std::string path;
        std::string typed;
    };
    // The working directory itself becomes "./." and paths below it lose its prefix. The fourth
    // path only shares its text: for /w, the folder /w-b/orders is a sibling, so a comparison that
    // ignores the separator would shorten it wrongly. Paths outside stay absolute.
    const Case cases[] = {
        {here, "./."},
        {here + "/orders", "./orders"},
        {here + "/jobs/a.yaml", "./jobs/a.yaml"},
        {here + "-b/orders", here + "-b/orders"},
        {elsewhere.Path() + "/orders", elsewhere.Path() + "/orders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LoopVerbs::AsTyped(shell.Shell(), c.path), c.typed);
    }
}

}  // namespace
}  // namespace duvran::cli

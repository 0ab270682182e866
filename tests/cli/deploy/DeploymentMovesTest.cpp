// promote and rollback run whole against the test hub: the version chosen from the hub, the body
// written, the result line and the refusals.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// The two ends of a promotion. The hub below calls dev no production environment and prod one, so
// writes to the second are those that need --yes or -y.
const std::string kDev = "/api/v1/environments/dev/projects/shop/deployments/orders";
const std::string kProd = "/api/v1/environments/prod/projects/shop/deployments/orders";

// Builds a hub answer for orders with the two versions spliced in unescaped, so pass only plain
// version text. An empty previous gives an empty "previousVersion" member, not a missing one, and
// the commands treat that as having no previous version. The desired state is "started" whatever
// the test wrote, so a sent state is checked in the request body.
std::string Deployment(std::string_view version, std::string_view previous) {
    return R"({"name":"orders","spec":{"version":")" + std::string(version) + R"(","state":"started","previousVersion":")" +
           std::string(previous) + R"("},"status":{"running":1,"total":1}})";
}

// The hub and shell shared by these tests. The constructor answers what the commands ask around a
// write: the environments, the versions and the hub's own version. A test then adds the
// deployments it reads and the PATCH it expects.
struct OnMovesHub {
    OnMovesHub() {
        Always("GET", "/api/v1/environments/dev", R"({"id":"dev","spec":{"isProduction":false}})");
        Always("GET", "/api/v1/environments/prod", R"({"id":"prod","spec":{"isProduction":true}})");
        // The higher version is a pre-release. "latest" must resolve to 1.4.0, so picking simply
        // the highest number would show up as 1.5.0-rc.1 in the written body.
        Always("GET", "/api/v1/projects/shop/integrations/orders/versions",
               R"({"items":[{"spec":{"version":"1.4.0","bundleDigest":"sha256:a"}},)"
               R"({"spec":{"version":"1.5.0-rc.1","bundleDigest":"sha256:b"}}]})");
        Always("GET", "/api/v1/version", R"({"productVersion":"2026.2.1"})");
        OnHub(shell, hub);
    }
    // Gives the same body to each request on the route, for reads a command may repeat. The
    // handler owns its copy of the body, so a temporary string can be passed in.
    void Always(std::string method, std::string route, std::string body) {
        hub.Always(std::move(method), std::move(route),
                   [body = std::move(body)](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    // The bodies of the writes in the order they were sent. An empty result is how the tests show
    // that a refused command changed nothing; a dry run's PATCH is included too.
    std::vector<std::string> Patches() const {
        std::vector<std::string> bodies;
        for (const auto& request : hub.Requests()) {
            if (request.method == "PATCH") bodies.push_back(request.body);
        }
        return bodies;
    }

    // Declared before the shell, so it is destroyed after it and outlives what was set up to talk
    // to it.
    TestHub hub;
    TestShell shell;
};

// Dev runs "latest", a moving name. Promotion looks up which version that is now and writes the
// number, so prod doesn't change later when a newer version is published.
TEST(Promote, PinsLatestAndShowsThePreviousVersion) {
    OnMovesHub on;
    on.Always("GET", kDev, Deployment("latest", ""));
    on.Always("GET", kProd, Deployment("1.3.0", "1.2.0"));
    on.hub.On("PATCH", kProd, HubReply::Json(200, Deployment("1.4.0", "1.3.0")));
    auto run = on.shell.Run({"promote", "shop/orders", "--from", "dev", "--to", "prod", "--yes"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Error.find("Promoting shop/orders 1.4.0 (latest) to prod...\n"), std::string::npos)
        << run.Error;
    // The desired state goes along with the version, so the promoted deployment is also started.
    EXPECT_EQ(on.Patches(), std::vector<std::string>{R"({"version":"1.4.0","state":"started"})"});
    EXPECT_NE(run.Out.find("environment prod (--to)"), std::string::npos) << run.Out;
    // The left side of the arrow is what prod held when it was read before the write, 1.3.0; the
    // right side comes from the answer to the write.
    EXPECT_NE(run.Out.find("deployment prod/shop/orders updated (version 1.3.0 -> 1.4.0, previous 1.3.0)\n"),
              std::string::npos)
        << run.Out;
}

TEST(Promote, Refusals) {
    {
        // Without a source nothing can be looked up, so the run ends with exit code 2 before the
        // first request.
        OnMovesHub on;
        auto run = on.shell.Run({"promote", "shop/orders", "--to", "prod"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: --from required: name the environment to promote from.\n");
        EXPECT_TRUE(on.hub.Requests().empty());
    }
    {
        // The options are complete and confirmed here, but the source doesn't exist. The hub's 404
        // becomes exit code 4 and nothing is written to prod.
        OnMovesHub on;
        on.hub.On("GET", kDev, HubReply::Json(404, R"({"code":"not_found","detail":"No such deployment."})"));
        auto run =
            on.shell.Run({"promote", "shop/orders", "--from", "dev", "--to", "prod", "--stopped", "-y"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_TRUE(on.Patches().empty());
    }
}

// A dry run still sends the PATCH, with dryRun=true in the query, and lets the hub judge it. The
// result line says "would run", so it can't be mistaken for a change that was made.
TEST(Promote, StoppedDryRunPlans) {
    OnMovesHub on;
    on.Always("GET", kDev, Deployment("1.4.0", ""));
    on.Always("GET", kProd, Deployment("1.3.0", "1.2.0"));
    on.hub.On("PATCH", kProd + "?dryRun=true", HubReply::Json(200, Deployment("1.4.0", "1.3.0")));
    auto run = on.shell.Run(
        {"promote", "shop/orders", "--from", "dev", "--to", "prod", "--stopped", "--dry-run", "--yes"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The stub's answer always says started, so the sent body is what proves that --stopped
    // arrived.
    EXPECT_EQ(on.Patches(), std::vector<std::string>{R"({"version":"1.4.0","state":"stopped"})"});
    EXPECT_NE(run.Out.find("deployment prod/shop/orders would run (version 1.4.0)\n"), std::string::npos)
        << run.Out;
}

TEST(Promote, ASourceWithoutAReadableVersionPromotesNothing) {
    // Without a version the body would hold the state alone, and the destination would be reported
    // promoted while it kept what it ran.
    struct Case {
        std::string Name;
        std::string Source;
        int ExitCode;
        std::string Said;
    };
    // Two kinds of failure are kept apart. A real deployment without a version, or with an empty
    // one, ends with 1 and names the deployment; a reply that isn't this deployment at all ends
    // with 6 as an unexpected reply.
    const Case cases[] = {
        {"no version", R"({"name":"orders","spec":{"state":"started"}})", 1,
         "error: Deployment dev/shop/orders has no version to promote."},
        {"an empty version", R"({"name":"orders","spec":{"version":"","state":"started"}})", 1,
         "error: Deployment dev/shop/orders has no version to promote."},
        // A reply without the deployment's spec isn't the deployment: it says nothing of a version.
        {"no spec", R"({"status":{"running":1}})", 6, "error: Unexpected reply from the server."},
        {"another deployment", R"({"name":"billing","spec":{"version":"2.0.0"}})", 6,
         "error: Unexpected reply from the server."},
        {"no object", "[]", 6, "error: Unexpected reply from the server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OnMovesHub on;
        on.Always("GET", kDev, c.Source);
        on.Always("GET", kProd, Deployment("1.3.0", "1.2.0"));
        // The write would succeed if it were sent. That way a command that goes on regardless ends
        // with 0 and an "updated" line, and the checks below catch it.
        on.hub.On("PATCH", kProd, HubReply::Json(200, Deployment("1.3.0", "1.2.0")));
        auto run = on.shell.Run({"promote", "shop/orders", "--from", "dev", "--to", "prod", "--yes"});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Error;
        EXPECT_NE(run.Error.find(c.Said), std::string::npos) << run.Error;
        EXPECT_EQ(run.Out.find("updated"), std::string::npos) << run.Out;
        EXPECT_TRUE(on.Patches().empty());
    }
}

// An array in place of the record says nothing about a previous version. The run must report the
// bad reply with 6 and not claim, with 1, that there is nothing to roll back to.
TEST(Rollback, AnUnreadableDeploymentIsNoMissingPreviousVersion) {
    OnMovesHub on;
    on.Always("GET", kProd, "[]");
    auto run = on.shell.Run({"rollback", "shop/orders", "--env", "prod", "-y"});
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    EXPECT_NE(run.Error.find("error: Unexpected reply from the server."), std::string::npos) << run.Error;
    EXPECT_EQ(run.Error.find("no previous version"), std::string::npos) << run.Error;
    EXPECT_TRUE(on.Patches().empty());
}

// Rollback sends no state, unlike promote, so going back a version doesn't also start a deployment
// that was stopped on purpose. Afterwards the two versions have swapped: 1.4.0 becomes the
// previous one.
TEST(Rollback, WritesThePreviousVersionOnly) {
    OnMovesHub on;
    on.Always("GET", kProd, Deployment("1.4.0", "1.3.0"));
    on.hub.On("PATCH", kProd, HubReply::Json(200, Deployment("1.3.0", "1.4.0")));
    auto run = on.shell.Run({"rollback", "shop/orders", "--env", "prod", "-y"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.Patches(), std::vector<std::string>{R"({"version":"1.3.0"})"});
    EXPECT_NE(run.Out.find("deployment prod/shop/orders updated (version 1.4.0 -> 1.3.0, previous 1.4.0)\n"),
              std::string::npos)
        << run.Out;
}

TEST(Rollback, WithoutAPreviousVersionAsksNothing) {
    OnMovesHub on;
    // A terminal with a waiting "y" makes a question possible. That it never appears shows the
    // missing version is found before the confirmation, not that there was nobody to ask.
    on.shell.Terminals(true, true, false).Input("y\n");
    on.Always("GET", kProd, Deployment("1.4.0", ""));
    auto run = on.shell.Run({"rollback", "shop/orders", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Error.find("Deployment prod/shop/orders has no previous version to roll back to."),
              std::string::npos)
        << run.Error;
    // The error also names the command that lists the versions to choose from.
    EXPECT_NE(run.Error.find("duvran get versions shop/orders"), std::string::npos) << run.Error;
    EXPECT_EQ(run.Out.find("Continue?"), std::string::npos);
    EXPECT_TRUE(on.Patches().empty());
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

// The writes of one deployment, each with the route it writes and the line of its success.
struct MoveCase {
    // Names the case in the failure trace only; what is run comes from the words.
    const char* verb;
    std::vector<std::string> words;
    // The address of the PATCH: dev for the verbs that act in place, prod for promote, which reads
    // dev but writes the other environment.
    std::string written;
    // Ends with the newline right after the last word, so it matches only a line without a version
    // in brackets: "stopped\n" is found, "stopped (version 1.4.0)\n" is not.
    std::string line;
};

// Each command is confirmed by flag, so no case depends on a terminal. The deploy case adds
// --no-wait because these tests look at the answer to the write and not at what the agents do
// afterwards.
std::vector<MoveCase> MoveCases() {
    return {
        {"stop", {"stop", "shop/orders", "--env", "dev", "-y"}, kDev, "deployment dev/shop/orders stopped\n"},
        {"start", {"start", "shop/orders", "--env", "dev", "-y"}, kDev, "deployment dev/shop/orders started\n"},
        {"restart", {"restart", "shop/orders", "--env", "dev", "-y"}, kDev, "deployment dev/shop/orders restarted\n"},
        {"rollback", {"rollback", "shop/orders", "--env", "dev", "-y"}, kDev,
         "deployment dev/shop/orders updated\n"},
        {"deploy", {"deploy", "shop/orders", "--env", "dev", "--version", "1.4.0", "--no-wait", "-y"}, kDev,
         "deployment dev/shop/orders updated\n"},
        {"promote", {"promote", "shop/orders", "--from", "dev", "--to", "prod", "--yes"}, kProd,
         "deployment prod/shop/orders updated\n"},
    };
}

TEST(DeploymentLines, AnAnswerThatNamesNoVersionLeavesNoSideOfAnArrowEmpty) {
    // Each write's answer holds no version: the line tells no change of version, so it never reads
    // "(version 1.2.0 -> )".
    for (const MoveCase& c : MoveCases()) {
        SCOPED_TRACE(c.verb);
        OnMovesHub on;
        on.Always("GET", kDev, Deployment("1.2.0", "1.1.0"));
        on.Always("GET", kProd, Deployment("1.1.0", "1.0.0"));
        // The answer has the right name and a spec, so it is accepted as the deployment and the
        // run ends with 0. Only the version is missing, although the read before it gave 1.2.0 or
        // 1.1.0 for the left side.
        on.hub.On("PATCH", c.written, HubReply::Json(200, R"({"name":"orders","spec":{"state":"started"}})"));
        const auto run = on.shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("-> )"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find(c.line), std::string::npos) << run.Out;
    }
}

// The case's write in the format, its deployments read as at 1.2.0 (dev) and 1.1.0 (prod), the
// write answered with `answer`.
testing::RunResult Moved(const MoveCase& c, std::string_view format, const std::string& answer) {
    OnMovesHub on;
    on.Always("GET", kDev, Deployment("1.2.0", "1.1.0"));
    on.Always("GET", kProd, Deployment("1.1.0", "1.0.0"));
    on.hub.On("PATCH", c.written, HubReply::Json(200, answer));
    // The case is shared and constant, so the format is added to a copy. For "table" nothing is
    // added: it is the format used without -o.
    std::vector<std::string> words = c.words;
    if (format != "table") words.insert(words.end(), {"-o", std::string(format)});
    return on.shell.Run(words);
}

TEST(DeploymentLines, AnAnswerThatNamesAnotherDeploymentIsNoResultInAnyFormat) {
    // The write took, but its answer is another record: nothing of it is printed, no success line
    // either, and the run says the change was applied.
    for (const MoveCase& c : MoveCases()) {
        for (const char* format : {"table", "json", "yaml"}) {
            SCOPED_TRACE(std::string(c.verb) + " as " + format);
            // The answer gets the environment that was really written, so the name is the only
            // thing that doesn't fit. Otherwise a wrong environment could cause the refusal and
            // the name check would go untested.
            const std::string environment = c.written == kProd ? "prod" : "dev";
            const auto run = Moved(c, format,
                                   R"({"kind":"deployment","project":"shop","environment":")" + environment +
                                       R"(","name":"other","spec":{"version":"9.9.9"}})");
            EXPECT_EQ(run.ExitCode, 6) << run.Out << run.Error;
            // Exit code 6 alone could be read as "nothing happened". The sentence warns that the
            // change stands, so repeating a restart, for instance, would restart a second time.
            EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
            EXPECT_EQ(run.Out.find(c.line), std::string::npos) << run.Out;
            // The foreign version is looked for on both streams, so it may not leak into the error
            // text either.
            EXPECT_EQ((run.Out + run.Error).find("9.9.9"), std::string::npos) << run.Out << run.Error;
            EXPECT_EQ(run.Out.find("other"), std::string::npos) << run.Out;
        }
    }
}

TEST(DeploymentLines, WithJsonOrYamlNoTargetLineIsPrinted) {
    // A script reads the records: the target line is the table format's alone, on either stream.
    for (const MoveCase& c : MoveCases()) {
        for (const char* format : {"table", "json", "yaml"}) {
            SCOPED_TRACE(std::string(c.verb) + " as " + format);
            const bool table = std::string_view(format) == "table";
            const auto run = Moved(c, format, Deployment("1.2.0", "1.1.0"));
            EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Error;
            // One comparison for both directions: the target line has to be present for the table
            // and absent for json and yaml.
            EXPECT_EQ((run.Out + run.Error).find("Target: ") != std::string::npos, table) << run.Out << run.Error;
        }
    }
}

TEST(Promote, OntoItsOwnEnvironmentIsRefusedBeforeAnyRequest) {
    // --to forgotten while the environment that would stand for it is the one promoted from, or
    // named the same: exit 2, naming --to, nothing sent.
    struct Case {
        // Shown in the trace when a case fails.
        const char* name;
        std::vector<std::string> words;
        const char* variable;  // DUVRAN_ENV, when set
        std::string error;
    } const cases[] = {
        {"--to forgotten, the context's environment the source",
         {"promote", "shop/hello", "--from", "dev"},
         nullptr,
         "error: Can't promote 'shop/hello' from dev onto itself: the environment to promote to is dev "
         "(context). Name another one with --to.\n"},
        {"--to forgotten, DUVRAN_ENV the source",
         {"promote", "shop/hello", "--from", "dev", "-y"},
         "dev",
         "error: Can't promote 'shop/hello' from dev onto itself: the environment to promote to is dev "
         "(DUVRAN_ENV). Name another one with --to.\n"},
        {"--from dev --to dev",
         {"promote", "shop/hello", "--from", "dev", "--to", "dev", "--dry-run"},
         nullptr,
         "error: Can't promote 'shop/hello' from dev onto itself: the environment to promote to is dev "
         "(--to). Name another one with --to.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        // In the case that sets it, the variable and the context both say dev. The error then
        // names DUVRAN_ENV as the origin, so the variable comes before the context.
        if (c.variable) shell.Variable("DUVRAN_ENV", c.variable);
        // A context named local with no project and dev as its environment. This is what stands in
        // when --to is left out.
        StoreContexts(shell, {ContextOn("local", hub.Url(), std::nullopt, "dev")}, "local");
        KeysIn(shell, {{"local", "k"}});
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2) << run.Error;
        // The whole message is compared because its bracket tells where the destination came from:
        // context, DUVRAN_ENV or --to. Without that, a user who never typed dev as the target
        // couldn't see why it was chosen.
        EXPECT_EQ(run.Error, c.error);
        // The text after the check is evaluated only when the check fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(hub.Requests().empty()) << Sent(hub).front();
    }
    {
        // The twin: the context's environment is the destination when it isn't the source.
        const std::string test = "/api/v1/environments/test/projects/shop/deployments/orders";
        OnMovesHub on;
        // Stored after the fixture's constructor has set up its own context, so that this one
        // applies to the run; "environment test (context)" in the output confirms it.
        StoreContexts(on.shell, {ContextOn("local", on.hub.Url(), std::nullopt, "test")}, "local");
        // The fixture answers for dev and prod only, so this third environment needs its own
        // answer on whether it is production.
        on.Always("GET", "/api/v1/environments/test", R"({"id":"test","spec":{"isProduction":false}})");
        on.Always("GET", kDev, Deployment("1.4.0", ""));
        on.Always("GET", test, Deployment("1.3.0", "1.2.0"));
        on.hub.On("PATCH", test, HubReply::Json(200, Deployment("1.4.0", "1.3.0")));
        const auto run = on.shell.Run({"promote", "shop/orders", "--from", "dev", "-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find("environment test (context)"), std::string::npos) << run.Out;
        EXPECT_EQ(on.Patches(), std::vector<std::string>{R"({"version":"1.4.0","state":"started"})"});
    }
}

}  // namespace
}  // namespace duvran::cli

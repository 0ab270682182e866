// duvran deploy run whole against the test hub: the requests in order, the lines printed, the
// production guard, the refusals with their fixes, progress on a fake wait clock, and overrides.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "cli/deploy/DeploymentVerbs.h"
#include "cli/fleet/DeploymentProgress.h"
#include "cli/fleet/DeploymentRefusal.h"
#include "cli/kit/CommandsOnHub.h"
#include "support/BashWords.h"

namespace duvran::cli {
namespace {

using testing::BashWords;
using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// The environment is part of the deployment's path but not of the versions' path, so dev and prod
// share one list of versions and keep separate deployments.
constexpr std::string_view kDeployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
constexpr std::string_view kProdDeployment = "/api/v1/environments/prod/projects/shop/deployments/orders";
constexpr std::string_view kVersions = "/api/v1/projects/shop/integrations/orders/versions";

// Delay adds the wait to now_ and returns at once, so a test that follows a deployment takes no
// real time. The seconds printed are then the sum of the delays asked for: "after 1.0 s" means
// that 1000 ms of waits were requested. The stop token is ignored, because there is no wait to cut
// short.
class InstantClock final : public animation::IWaitClock {
  public:
    std::int64_t Milliseconds() const override { return now_; }
    void Delay(std::int64_t milliseconds, std::stop_token) override { now_ += milliseconds; }

  private:
    std::int64_t now_ = 0;
};

// Mind the order of the arguments: failed comes before offline, and both are plain ints. Status(2,
// 3, 0, 1) is 2 of 3 running, none failed, 1 offline; swapping the last two would still compile
// and turn an offline agent into a failed one.
std::string Status(int running, int total, int failed = 0, int offline = 0) {
    return R"({"running":)" + std::to_string(running) + R"(,"total":)" + std::to_string(total) +
           R"(,"failed":)" + std::to_string(failed) + R"(,"offline":)" + std::to_string(offline) + "}";
}

// Version and state are put between quotes without escaping, so they must be plain text. Status
// and overrides are pasted in as they are and must already be JSON, as Status() returns it.
std::string DeploymentBody(std::string_view version, std::string_view state, std::string_view status,
                           std::string_view overrides = "") {
    std::string spec =
        R"({"version":")" + std::string(version) + R"(","state":")" + std::string(state) + "\"";
    // An empty string leaves the member out altogether, which is not the same body as one with an
    // empty object. Pass "{}" to get that.
    if (!overrides.empty()) spec += R"(,"variableOverrides":)" + std::string(overrides);
    return R"({"name":"orders","spec":)" + spec + R"(},"status":)" + std::string(status) + "}";
}

// One instance holds the hub, the shell and the clock of a single scenario. The constructor gives
// standing replies for the reads that many tests share; a test then adds its own with hub.On,
// which the tests rely on being used ahead of these and in the order added. Prepare has to come
// before Run, since it connects the shell to the hub and to the fake clock.
struct OnDeployHub {
    OnDeployHub() {
        Always("GET", "/api/v1/environments/dev", R"({"id":"dev","spec":{"isProduction":false}})");
        Always("GET", "/api/v1/environments/prod", R"({"id":"prod","spec":{"isProduction":true}})");
        Always("GET", kVersions, R"({"items":[{"spec":{"version":"1.4.0","bundleDigest":"sha256:a"}}]})");
        Always("GET", "/api/v1/version", R"({"productVersion":"2026.2.1"})");
    }
    // The body is moved into the handler, which owns it, so callers may pass a temporary. The
    // status is 200 each time; a test that needs another status registers its reply on the hub
    // directly.
    void Always(std::string method, std::string_view route, std::string body) {
        hub.Always(std::move(method), std::string(route),
                   [body = std::move(body)](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    void Prepare(bool interactive, std::string typed = "") {
        // The typed text is used only with a terminal. Prepare(false, "y\n") would drop it, so a
        // test that answers a question must pass true.
        if (interactive) shell.Terminals(true, true, false).Input(std::move(typed));
        shell.WaitClock(clock);
        OnHub(shell, hub);
    }
    // The deployment's reads answer these bodies in turn, the last again and again.
    void Reads(std::string_view route, std::vector<std::string> bodies) {
        // An atomic can't be copied, so the handler holds it through a shared pointer; copies of
        // the handler then count the same reads. Each call to Reads starts a count of its own.
        auto count = std::make_shared<std::atomic<std::size_t>>(0);
        hub.Always("GET", std::string(route), [bodies = std::move(bodies), count](const RecordedRequest&) {
            // fetch_add returns the count before adding, and min holds it at the last body. With
            // two bodies the reads get index 0, 1, 1, 1 and the ETags "r1", "r2", "r2", "r2". The
            // list must not be empty: size() - 1 would wrap around, and bodies[0] would be out of
            // range.
            const std::size_t at = std::min(count->fetch_add(1), bodies.size() - 1);
            return HubReply::Json(200, bodies[at]).With("ETag", "\"r" + std::to_string(at + 1) + "\"");
        });
    }
    // The method alone is compared, so a dry-run PATCH would be listed next to a real one. The
    // bodies keep the order in which the requests are recorded, and a test can compare the whole
    // list to show that nothing else was written.
    std::vector<std::string> BodiesSentTo(std::string_view method) const {
        std::vector<std::string> bodies;
        for (const auto& request : hub.Requests()) {
            if (request.method == method) bodies.push_back(request.body);
        }
        return bodies;
    }

    TestHub hub;
    TestShell shell;
    InstantClock clock;
};

TEST(Deploy, NothingGivenIsRefusedBeforeAnyRequest) {
    OnDeployHub on;
    on.Prepare(false);
    auto run = on.shell.Run({"deploy"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: No integration given: use project/name or -f <path>.\n");
    // The shell was connected to the hub by Prepare, so an empty list shows that the arguments
    // were refused first, not that there was nowhere to send a request.
    EXPECT_TRUE(on.hub.Requests().empty());
}

// The manifest's spec is empty, so the channel names no type. That isn't an error for the run: the
// exit code is 0, and the message with the command to set a type goes to standard output.
TEST(Deploy, AnEventChannelWithoutTypeIsPassedOver) {
    OnDeployHub on;
    on.Prepare(false);
    on.shell.WriteFile(
        "events/channel.yaml",
        "apiVersion: duvran/v1\nkind: event-channel\nmetadata:\n  name: events\n  project: shop\n"
        "spec: {}\n");
    auto run = on.shell.Run({"deploy", "-f", "./events", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Event channel 'shop/events' isn't deployed: it has no type. To set one, run:\n"
                           "  duvran channel set shop/events --type <sink>\n"),
              std::string::npos)
        << run.Out;
    // The run may talk to the hub about other things; what must not appear is any request to a
    // deployment route.
    for (const auto& line : Sent(on.hub)) EXPECT_EQ(line.find("/deployments/"), std::string::npos) << line;
}

TEST(Deploy, LatestToDevWritesAndSaysWhereItStands) {
    OnDeployHub on;
    on.Prepare(false);
    // The first body is the state before the write and supplies the old version in "1.3.0 ->
    // latest". The second answers the read after the write and supplies "0 of 2".
    on.Reads(kDeployment, {DeploymentBody("1.3.0", "started", Status(1, 1)),
                           DeploymentBody("latest", "started", Status(0, 2))});
    on.hub.On("PATCH", std::string(kDeployment),
              HubReply::Json(200, DeploymentBody("latest", "started", Status(0, 2))));
    auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The whole list is compared, so an added, dropped or reordered request fails here. It also
    // shows that a deployment to dev doesn't ask for /api/v1/version, and that without a terminal
    // the progress is read once instead of being followed.
    EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{
                                "GET /api/v1/environments/dev", "GET " + std::string(kVersions),
                                "GET " + std::string(kDeployment), "PATCH " + std::string(kDeployment),
                                "GET " + std::string(kDeployment)}));
    // No override option was given, so the body has no variableOverrides member. "latest" is sent
    // as the word itself; the 1.4.0 looked up from the versions is used in the message to the
    // user.
    EXPECT_EQ(on.BodiesSentTo("PATCH"),
              std::vector<std::string>{R"({"version":"latest","state":"started"})"});
    EXPECT_NE(run.Error.find("Deploying shop/orders 1.4.0 (latest) to dev...\n"), std::string::npos)
        << run.Error;
    // The result line goes to standard output, and the progress and hints go to standard error, so
    // a script can capture the result without them.
    EXPECT_NE(run.Out.find("deployment dev/shop/orders updated (version 1.3.0 -> latest)\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Error.find("Agents: 0 of 2 running so far\n"), std::string::npos) << run.Error;
    EXPECT_NE(
        run.Error.find("Deployment 'dev/shop/orders' isn't running on any agent yet: its agents start it at "
                       "their next sync."),
        std::string::npos);
    EXPECT_NE(run.Error.find("duvran status shop/orders --env dev --watch"), std::string::npos);
}

TEST(Deploy, CreatedStoppedAndJsonAndNoAgents) {
    {
        OnDeployHub on;
        on.Prepare(false);
        // The two GET replies are used in turn. The 404 says that there is no deployment yet,
        // which leads to "created" in place of "updated"; the second reply serves the read after
        // the write.
        on.hub.On("GET", std::string(kDeployment), HubReply::Json(404, R"({"code":"not_found"})"));
        on.hub.On("GET", std::string(kDeployment),
                  HubReply::Json(200, DeploymentBody("1.4.0", "stopped", Status(0, 0))));
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(201, DeploymentBody("1.4.0", "stopped", Status(0, 0))));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--stopped", "--version", "1.4.0"});
        EXPECT_EQ(on.BodiesSentTo("PATCH"),
                  std::vector<std::string>{R"({"version":"1.4.0","state":"stopped"})"});
        EXPECT_NE(run.Out.find("deployment dev/shop/orders created (version 1.4.0, stopped)\n"),
                  std::string::npos)
            << run.Out;
        // With Status(0, 0) no agent is counted for the deployment, so the hint points to the
        // environment's agents and not to a wait for their next sync.
        EXPECT_NE(run.Error.find("duvran get agents --env dev"), std::string::npos) << run.Error;
    }
    {
        OnDeployHub on;
        on.Prepare(false);
        // The stored version is 1.3.0, so the 1.4.0 found in the output below can't come from the
        // deployment read.
        on.Reads(kDeployment, {DeploymentBody("1.3.0", "started", Status(1, 1))});
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(200, DeploymentBody("1.4.0", "started", Status(0, 2))));
        auto run =
            on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--version", "1.4.0", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find("\"version\": \"1.4.0\""), std::string::npos) << run.Out;
        // With JSON output the write is the last request: no progress read follows it, which keeps
        // the output to one document.
        EXPECT_EQ(Sent(on.hub).back(), "PATCH " + std::string(kDeployment));
    }
}

TEST(Deploy, ProductionChecksThenAsksThenFollows) {
    OnDeployHub on;
    // The prompt's default is no, as [y/N] shows, so the typed "y" is what lets the write go
    // ahead.
    on.Prepare(true, "y\n");
    on.Reads(kProdDeployment, {DeploymentBody("1.3.0", "started", Status(2, 2)),
                               DeploymentBody("1.4.0", "started", Status(2, 2))});
    // The query is part of the route here, so the dry run and the real write have separate
    // replies, and neither can use up the other's.
    on.hub.On("PATCH", std::string(kProdDeployment) + "?dryRun=true",
              HubReply::Json(200, DeploymentBody("1.4.0", "started", Status(2, 2))));
    on.hub.On("PATCH", std::string(kProdDeployment),
              HubReply::Json(200, DeploymentBody("1.4.0", "started", Status(2, 2))));
    auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--version", "1.4.0"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto sent = Sent(on.hub);
    // An assertion and not an expectation: a shorter list must end the test before sent[5] is
    // indexed. The count is a minimum because progress reads come after the write.
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[0], "GET /api/v1/environments/prod");
    EXPECT_EQ(sent[1], "GET /api/v1/version");
    // The dry run at index 3 comes before the real write at index 5, so the hub has checked the
    // change before it is made. Indexes 2 and 4 are not pinned.
    EXPECT_EQ(sent[3], "PATCH " + std::string(kProdDeployment) + "?dryRun=true");
    EXPECT_EQ(sent[5], "PATCH " + std::string(kProdDeployment));
    EXPECT_NE(run.Out.find("This will deploy 'shop/orders' 1.4.0 to production environment 'prod'.\n"
                           "Continue? [y/N] "),
              std::string::npos)
        << run.Out;
    // Both agents already run when the deployment is read after the write, so following ends after
    // 1000 ms of requested waits on the fake clock.
    EXPECT_NE(run.Error.find("Agents: 2 of 2 running after 1.0 s\n"), std::string::npos) << run.Error;
}

TEST(Deploy, ProductionRefusals) {
    {
        OnDeployHub on;
        // This reply takes the place of the constructor's 2026.2.1. The hub is one release older
        // than the command needs for production, and the run stops with exit code 2 even though
        // "y" is waiting as input.
        on.hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":"2026.1.0"})"));
        on.Prepare(true, "y\n");
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--version", "1.4.0"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find(
                      "duvran deploy needs Duvran 2026.2.1 or later, and this installation runs 2026.1.0."),
                  std::string::npos)
            << run.Error;
    }
    {
        OnDeployHub on;
        on.Prepare(false);
        // No version is given, so "latest" is meant. The constructor's prod body marks production
        // and carries no allowance, which is enough to refuse. The first suggested command names
        // 1.4.0, the version in the versions reply.
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(
            run.Error.find("Production environment 'prod' doesn't allow 'latest'. Nothing was written."),
            std::string::npos);
        EXPECT_NE(run.Error.find("duvran deploy shop/orders --env prod --version 1.4.0"), std::string::npos);
        EXPECT_NE(run.Error.find("duvran env set prod --allow-latest=true"), std::string::npos);
        // Each line starts with the method, so its first five characters show whether it was a
        // write. No PATCH at all is accepted here, not even a dry run.
        for (const auto& line : Sent(on.hub)) EXPECT_NE(line.substr(0, 5), "PATCH");
    }
    {
        OnDeployHub on;
        on.Prepare(false);
        on.Reads(kProdDeployment, {DeploymentBody("1.3.0", "started", Status(2, 2))});
        // Both flags go into one query, with force ahead of dryRun. The text has to match in that
        // order for this reply to be found.
        on.hub.On("PATCH", std::string(kProdDeployment) + "?force=true&dryRun=true",
                  HubReply::Json(200, DeploymentBody("1.4.0", "started", Status(2, 2))));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--version", "1.4.0", "--force",
                                 "--dry-run", "--yes"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // "would run" in place of "created" or "updated" tells the user that a dry run changed
        // nothing.
        EXPECT_NE(run.Out.find("deployment prod/shop/orders would run (version 1.4.0, started)\n"),
                  std::string::npos)
            << run.Out;
    }
    {
        OnDeployHub on;
        // When the environment can't be read, its production mark is unknown, and the command asks
        // for confirmation as it would for production. There is no terminal to ask on, so it
        // prints the command with -y and writes nothing.
        on.hub.On("GET", "/api/v1/environments/prod",
                  HubReply::Json(500, R"({"code":"boom","detail":"No."})"));
        on.Prepare(false);
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--version", "1.4.0"});
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_NE(run.Error.find("To confirm, run:\n"), std::string::npos) << run.Error;
        EXPECT_NE(run.Error.find("duvran deploy shop/orders --env prod --version 1.4.0 -y"),
                  std::string::npos);
        for (const auto& line : Sent(on.hub)) EXPECT_NE(line.substr(0, 5), "PATCH");
        EXPECT_EQ(run.Out.find("Continue?"), std::string::npos);
    }
}

TEST(Deploy, RefusalsOfTheHubAreWordedWithFixes) {
    {
        OnDeployHub on;
        on.Prepare(false);
        on.Reads(kDeployment, {DeploymentBody("1.1.0", "started", Status(1, 1))});
        // Each entry in details is the name of a secret without a value. The message lists both
        // names, and each secret gets its own commands, one for the project's secret and one
        // limited to the integration.
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(422, R"({"code":"secret_missing","details":["a","b"]})"));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(
            run.Error.find("error: Can't deploy shop/orders 1.2.0 to dev: secrets 'a', 'b' have no value."),
            std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("To set 'a', run:"), std::string::npos);
        EXPECT_NE(run.Error.find("duvran secret set shop/a --env dev"), std::string::npos);
        EXPECT_NE(run.Error.find("duvran secret set shop/b --integration orders --env dev"),
                  std::string::npos);
    }
    {
        OnDeployHub on;
        on.Prepare(false);
        on.Reads(kDeployment, {DeploymentBody("1.1.0", "started", Status(1, 1))});
        // The line is taken apart into the id a1, the name edge-1 and the moment. The message
        // shows the name and the moment shortened to 14:03 UTC, while the undrain command uses the
        // id.
        on.hub.On(
            "PATCH", std::string(kDeployment),
            HubReply::Json(422, R"({"code":"no_matching_agent","details":["agent a1 edge-1 draining since )"
                                R"(2026-01-05T14:03:00+00:00"]})"));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Error.find(
                      "No agent can run deployment dev/shop/orders: agent 'edge-1' matches it but has been "
                      "draining since 2026-01-05 14:03 UTC."),
                  std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("duvran agent undrain a1"), std::string::npos);
        EXPECT_NE(run.Error.find("duvran deploy shop/orders --env dev --version 1.2.0 --force"),
                  std::string::npos);
        // The refusal already names the agent, so no agents are fetched. A "requirement" line is
        // different: its suggestion depends on what the environment's agents have.
        for (const auto& line : Sent(on.hub)) EXPECT_EQ(line.find("/api/v1/agents"), std::string::npos);
    }
}

// A spec the hub refuses is an event channel without a sink when its source names no "type"; a
// "type" of any other JSON kind still names one, so the hub's own refusal stands (both refused, 8).
TEST(Deploy, AnInvalidSpecOfAChannelWithoutTypeSaysHowToSetOne) {
    // source is a piece of JSON with its own leading comma, pasted in after the spec's type. An
    // empty string therefore leaves the member out and still gives a valid body.
    struct Case {
        const char* name;
        std::string source;
        bool noType;
    };
    // The boundary lies between the empty text and the number: null and "" count as no type, while
    // 3 counts as one although it isn't text.
    const Case cases[] = {
        {"no source", "", true},
        {"no type", R"(,"source":{"cloudEvents":"binary"})", true},
        {"a null type", R"(,"source":{"type":null})", true},
        {"an empty type", R"(,"source":{"type":""})", true},
        {"a source that is no object", R"(,"source":["type"])", true},
        {"a type", R"(,"source":{"type":"http"})", false},
        {"a type that is no text", R"(,"source":{"type":3})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDeployHub on;
        on.Prepare(false);
        on.Reads(kDeployment, {DeploymentBody("1.1.0", "started", Status(1, 1))});
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(422, R"({"code":"invalid_spec","detail":"The spec can't run."})"));
        on.hub.On(
            "GET", "/api/v1/projects/shop/integrations/orders",
            HubReply::Json(200, R"({"name":"orders","spec":{"type":"event-channel")" + c.source + "}}"));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0"});
        // Both parts must be there, the sentence and the command. With only one of them said stays
        // false, and the cases without a type fail.
        const bool said =
            run.Error.find("error: Event channel 'shop/orders' can't be deployed: it has no type.\n") !=
                std::string::npos &&
            run.Error.find("Set one with:\n         duvran channel set shop/orders --type <sink>\n") !=
                std::string::npos;
        EXPECT_EQ(said, c.noType) << run.Error;
        // Exactly one of the two messages may appear. When the channel has no type, the hub's own
        // words must be gone, and otherwise they must come through unchanged.
        EXPECT_EQ(run.Error.find("The spec can't run.") != std::string::npos, !c.noType) << run.Error;
        EXPECT_EQ(run.ExitCode, 8);
        // The integration's reply must have been used as well, so the source was looked up in each
        // case, including those where the hub's message stands.
        EXPECT_EQ(on.hub.Unused(), 0u);
    }
}

// The hub's names go into the fix lines as words of their own: bash takes each as it stands and
// runs nothing in it.
TEST(DeploymentRefusal, HostileNamesFromTheHubAreOneLiteralWordEach) {
    // Each name would do something in bash if it were left bare: run a command, end the statement,
    // open a quote, split into two words, recall history or match files. New quoting rules should
    // be tried against this list.
    const std::string names[] = {"$(echo${IFS}run)", "a;id", "`id`", "it's", "a b", "x\"y", "!x", "*"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Target target;
        target.Project.Value = "shop";
        target.Name = "orders";
        const CliError secrets = DeploymentRefusal::MissingSecrets({name}, "dev", target, std::nullopt, std::nullopt);
        // The fixes are optional, so this must stop the test before they are dereferenced. It
        // returns from the whole test, and the names after the failing one are then not tried.
        ASSERT_TRUE(secrets.Fixes);
        ASSERT_EQ(secrets.Fixes->size(), 2u);
        // The expected words start at "secret" although a command begins with duvran, as the exact
        // comparison in the next test shows; BashWords gives the arguments without the program.
        // The prefix "shop/" and the name must come back as a single word.
        EXPECT_EQ(BashWords((*secrets.Fixes)[0].Command),
                  (std::vector<std::string>{"secret", "set", "shop/" + name, "--env", "dev"}));
        EXPECT_EQ(BashWords((*secrets.Fixes)[1].Command),
                  (std::vector<std::string>{"secret", "set", "shop/" + name, "--integration", "orders", "--env", "dev"}));

        // Here the name stands in for a version, because the version suggested also comes from the
        // hub and ends up in a command.
        const CliError latest = DeploymentVerbs::LatestRefused("prod", {{"shop/orders", name}}, false);
        ASSERT_TRUE(latest.Fixes);
        EXPECT_EQ(BashWords(latest.Fixes->front().Command),
                  (std::vector<std::string>{"deploy", "shop/orders", "--env", "prod", "--version", name}));

        const CliError drained = DeploymentRefusal::NoAgent(
            {"agent " + name + " edge-1 draining since 2026-01-05T14:03:00+00:00"}, "dev", target, std::nullopt,
            std::nullopt);
        ASSERT_TRUE(drained.Fixes);
        const std::vector<std::string> undrain = BashWords(drained.Fixes->front().Command);
        // The hub's line is split at spaces, and the id is the first word after "agent". For "a b"
        // the id would be read as "a" and the rest would join the agent's name, so the comparison
        // can't hold for a name with a space.
        if (name.find(' ') == std::string::npos) {
            EXPECT_EQ(undrain, (std::vector<std::string>{"agent", "undrain", name}));
        }
    }
}

// A line names a draining agent only with a moment in the round-trip form, its fraction left out or
// not: a date alone, or a time without its offset, is no moment, and the line is the hub's as it is.
TEST(DeploymentRefusal, ADrainingLineNeedsAWholeMomentWithItsOffset) {
    Target target;
    target.Project.Value = "shop";
    target.Name = "orders";
    struct Case {
        const char* since;
        bool draining;
    };
    // The accepted rows have a T, seconds and an offset, written either as Z or as hours and
    // minutes. The refused rows each lack something: the time, the offset, the T or the seconds.
    const Case cases[] = {
        {"2025-01-02T03:04:05.0000000+00:00", true},
        {"2025-01-02T03:04:05+01:00", true},
        {"2025-01-02T03:04:05Z", true},
        {"2025-01-02", false},
        {"2025-01-02T03:04:05", false},
        {"2025-01-02 03:04:05+00:00", false},
        {"2025-01-02T03:04+00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since);
        // The agent's name is "edge node 7", with spaces in it. The id must still be a1, so the
        // name has to be taken as everything between the id and "draining since".
        const CliError refusal =
            DeploymentRefusal::NoAgent({"agent a1 edge node 7 draining since " + std::string(c.since)}, "dev",
                                       target, std::nullopt, std::nullopt);
        // The checks run from left to right, so the first fix is touched only if there is one. A
        // refusal without any fixes counts as no undrain command.
        const bool undrain = refusal.Fixes && !refusal.Fixes->empty() &&
                             refusal.Fixes->front().Command == "duvran agent undrain a1";
        EXPECT_EQ(undrain, c.draining) << refusal.Message;
        // A bare date must not be filled up to midnight, which would show the user a time that the
        // hub didn't give.
        EXPECT_EQ(refusal.Message.find("2025-01-02 00:00 UTC"), std::string::npos) << refusal.Message;
    }
}

TEST(DeploymentRefusal, PlacementFixFromTheAgents) {
    struct Case {
        std::string agents;  // the reply to the agents read; empty for 403
        std::string command;
    };
    // This text closes the agent object that each case opens: the case ends after the spec's
    // brace, and the reply is then completed with "]}".
    const std::string online = R"(,"status":{"online":true}})";
    // An agent that falls short is offered its present capabilities followed by the required one:
    // "memory=2 memory=4". The value "8GB" isn't taken as meeting 4, so it gets the same kind of
    // command. If the agents can't be read, placeholders are printed, and if there are none, the
    // command enrols one.
    const Case cases[] = {
        {R"({"items":[{"id":"ag1","spec":{"name":"edge","capabilities":[{"identifier":"memory","value":"2"}]})" +
             online + "]}",
         "duvran agent set-capabilities ag1 memory=2 memory=4"},
        {R"({"items":[{"id":"ag1","spec":{"name":"edge","capabilities":[{"identifier":"memory","value":"8GB"}]})" +
             online + "]}",
         "duvran agent set-capabilities ag1 memory=8GB memory=4"},
        {"", "duvran agent set-capabilities <agent> <the capabilities it has> memory=4"},
        {R"({"items":[]})",
         "duvran agent enrol <name> --host <linux-compose|windows> --capabilities memory=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        OnDeployHub on;
        on.Prepare(false);
        on.Reads(kDeployment, {DeploymentBody("1.1.0", "started", Status(1, 1))});
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(422, R"({"code":"no_matching_agent","details":["requirement memory=4"]})"));
        // The agents are read for the target environment only. A 403 here must not replace the
        // refusal of the deployment: the exit code stays 1 and a command is still suggested.
        on.hub.On("GET", "/api/v1/agents?environment=dev",
                  c.agents.empty() ? HubReply::Json(403, R"({"code":"forbidden"})")
                                   : HubReply::Json(200, c.agents));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Error.find(c.command), std::string::npos) << run.Error;
    }
    // A required value is a minimum: an agent with 8 meets a requirement of 4, and an agent with 4
    // doesn't meet one of 8.
    contracts::Capability eight{"memory", "8", {}};
    contracts::Capability four{"memory", "4", {}};
    EXPECT_TRUE(DeploymentRefusal::Satisfies(eight, four));
    EXPECT_FALSE(DeploymentRefusal::Satisfies(four, eight));
    // Lines that can't be split into a name and a value are dropped: the first has nothing before
    // the "=", and the second has no "=" at all.
    EXPECT_TRUE(DeploymentRefusal::Requirements({"requirement =x", "requirement x"}).empty());
}

TEST(Deploy, ProgressFollowsOnTheWaitClock) {
    {
        OnDeployHub on;
        on.Prepare(true);
        // Two running and one offline account for all three agents, so following ends there. An
        // offline agent is reported but isn't a failure, and the exit code is 0. With --yes no dry
        // run is scripted, unlike in the test that asks.
        on.Reads(kProdDeployment, {DeploymentBody("1.3.0", "started", Status(2, 2)),
                                   DeploymentBody("1.4.0", "started", Status(2, 3, 0, 1))});
        on.hub.On("PATCH", std::string(kProdDeployment),
                  HubReply::Json(200, DeploymentBody("1.4.0", "started", Status(0, 3))));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--version", "1.4.0", "--yes"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Error.find("Agents: 2 of 3 running, 1 offline after 1.0 s\n"), std::string::npos)
            << run.Error;
    }
    {
        OnDeployHub on;
        on.Prepare(true);
        // The first body is the state before the write. The next two leave both agents neither
        // running nor failed, so following goes on, and the last one has a failed agent, which
        // ends it although the other agent still isn't running.
        on.Reads(kProdDeployment, {DeploymentBody("1.3.0", "started", Status(2, 2)),
                                   DeploymentBody("1.4.0", "started", Status(0, 2)),
                                   DeploymentBody("1.4.0", "started", Status(0, 2)),
                                   DeploymentBody("1.4.0", "started", Status(0, 2, 1))});
        on.hub.On("PATCH", std::string(kProdDeployment),
                  HubReply::Json(200, DeploymentBody("1.4.0", "started", Status(0, 2))));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--version", "1.4.0", "--yes"});
        EXPECT_EQ(run.ExitCode, 1);
        // The count line and the error are searched as one text, so nothing may be printed between
        // them. A single failed agent out of two is enough for exit code 1.
        EXPECT_NE(run.Error.find("Agents: 0 of 2 running, 1 failed after 2.0 s\n"
                                 "error: Deployment 'prod/shop/orders' failed on 1 of 2 agents.\n"),
                  std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("duvran status shop/orders --env prod"), std::string::npos);
    }
}

TEST(Deploy, Overrides) {
    {
        OnDeployHub on;
        on.Prepare(false);
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--set", "a=1", "--unset", "a"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: Override 'a' is in both --set and --unset: use one of them.\n");
        run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--set", "a"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("error: 'a' isn't a k=v value.\n"), std::string::npos) << run.Error;
        // This covers both runs above: a conflict between the options and a value without "=" are
        // each found before the hub is contacted.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
    {
        OnDeployHub on;
        on.Prepare(false);
        on.Reads(kDeployment, {DeploymentBody("latest", "started", Status(1, 1), R"({"a":"1"})")});
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(200, DeploymentBody("latest", "started", Status(1, 1), R"({"a":"2"})")));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--set", "a=2"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The body carries the resulting map of overrides. The stored a=1 is replaced by a=2, and
        // the version and state are sent along even though they don't change.
        EXPECT_EQ(on.BodiesSentTo("PATCH"),
                  std::vector<std::string>{
                      R"({"version":"latest","state":"started","variableOverrides":{"a":"2"}})"});
        for (const auto& request : on.hub.Requests()) {
            if (request.method == "PATCH") {
                // "r1" is the ETag of the first read. The new map was worked out from that read,
                // so the write must be tied to it; without the header, overrides changed in
                // between could be overwritten.
                EXPECT_EQ(request.Header("If-Match"), "\"r1\"");
            }
        }
        // The version stays "latest" and the state stays "started", so nothing in this write
        // restarts the integration. The user is told so and given the restart command.
        EXPECT_NE(run.Error.find("The override takes effect when shop/orders next starts in dev."),
                  std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("duvran restart shop/orders --env dev"), std::string::npos);
    }
    {
        OnDeployHub on;
        on.Prepare(false);
        on.Reads(kDeployment, {DeploymentBody("latest", "started", Status(1, 1), R"({"a":"1"})")});
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(200, DeploymentBody("latest", "started", Status(1, 1), R"({"a":"1"})")));
        // Removing an override that isn't there is a warning and not an error. The write still
        // goes out, with the stored a=1 left as it was.
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--unset", "b"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.BodiesSentTo("PATCH"),
                  std::vector<std::string>{
                      R"({"version":"latest","state":"started","variableOverrides":{"a":"1"}})"});
        const std::string warning = "warning: Deployment 'dev/shop/orders' has no override 'b' to remove.\n";
        const auto first = run.Error.find(warning);
        EXPECT_NE(first, std::string::npos) << run.Error;
        // The warning must appear once. If it were missing, first would be npos and first + 1
        // would wrap to 0, so this search would start at the beginning and the check above would
        // be the one to fail.
        EXPECT_EQ(run.Error.find(warning, first + 1), std::string::npos);
    }
}

TEST(Deploy, AnEnvironmentTheHubDoesntHaveAsksNothing) {
    OnDeployHub on;
    // A 404 is a definite answer, unlike the 500 in ProductionRefusals: there is no such
    // environment, so there is nothing to confirm even with a terminal and a "y" waiting.
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(404, R"({"code":"not_found"})"));
    on.Prepare(true, "y\n");
    // Reads answers with status 200, so this body is a reply without a spec. No override is
    // changed here, and that doesn't hold back the write; with --set the same kind of body ends
    // the run, as the next test shows.
    on.Reads(kProdDeployment, {R"({"code":"not_found"})"});
    on.hub.On("PATCH", std::string(kProdDeployment),
              HubReply::Json(404, R"({"code":"environment_not_found","detail":"No environment prod."})"));
    auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--version", "1.4.0"});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(run.Out.find("Continue?"), std::string::npos) << run.Out;
    // The route has no dryRun query, so the last request is the real write, and it is the hub that
    // refuses the missing environment.
    EXPECT_EQ(Sent(on.hub).back(), "PATCH " + std::string(kProdDeployment));
}

TEST(Deploy, AnOverrideChangeNeedsTheDeploymentAsRead) {
    // The override change is sent at the read's revision: a body that doesn't read as a deployment
    // must not become "no overrides", or the ones stored are lost.
    struct Case {
        std::string Name;
        int Status;
        std::string Body;
        int ExitCode;
        std::vector<std::string> Patches;
    };
    // The first four bodies come with status 200 but can't be used as a deployment, so the run
    // ends with 6 and no PATCH. In "stored", c=3 joins a=1 and b=2. A 404 is a true "nothing
    // stored", so c=3 is sent alone.
    const Case cases[] = {
        {"no object", 200, "[]", 6, {}},
        {"empty", 200, "", 6, {}},
        {"no spec", 200, R"({"status":{"running":1,"total":1}})", 6, {}},
        {"a spec that doesn't read", 200, R"({"spec":{"variableOverrides":["a"]}})", 6, {}},
        {"stored",
         200,
         DeploymentBody("1.3.0", "started", Status(1, 1), R"({"a":"1","b":"2"})"),
         0,
         {R"({"version":"latest","state":"started","variableOverrides":{"a":"1","b":"2","c":"3"}})"}},
        {"not there yet",
         404,
         R"({"code":"not_found"})",
         0,
         {R"({"version":"latest","state":"started","variableOverrides":{"c":"3"}})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OnDeployHub on;
        on.Prepare(false);
        // The read before the write answers the case; the progress read after it, what was written.
        auto reads = std::make_shared<std::atomic<int>>(0);
        // The handler keeps a reference to c and a shared count. That holds because the hub lives
        // inside the loop body and the cases outlive the loop.
        on.hub.Always("GET", std::string(kDeployment), [&c, reads](const RecordedRequest&) {
            if (reads->fetch_add(1) > 0)
                return HubReply::Json(200, DeploymentBody("latest", "started", Status(1, 1)));
            // The ETag is sent with the 404 as well, so the check on If-Match below shows that a
            // revision is taken from a successful read and not from just any reply that carries
            // one.
            return HubReply::Json(c.Status, c.Body).With("ETag", "\"r1\"");
        });
        on.hub.On("PATCH", std::string(kDeployment),
                  HubReply::Json(200, DeploymentBody("latest", "started", Status(1, 1))));
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "dev", "--set", "c=3", "--no-wait"});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Error;
        EXPECT_EQ(on.BodiesSentTo("PATCH"), c.Patches);
        if (c.ExitCode == 6) {
            EXPECT_NE(run.Error.find("error: Unexpected reply from the server."), std::string::npos)
                << run.Error;
        }
        for (const auto& request : on.hub.Requests()) {
            if (request.method != "PATCH") continue;
            // After a 200 the write must name the revision read. After a 404 there is no
            // deployment whose revision could be named, so the header must be absent, not empty.
            if (c.Status == 200) {
                EXPECT_EQ(request.Header("If-Match"), "\"r1\"");
            } else {
                EXPECT_EQ(request.Header("If-Match"), std::nullopt);
            }
        }
    }
}

TEST(Deploy, LatestInProductionRestsOnTheMarkAndTheAllowanceAlone) {
    // Each environment body is read for its mark and its allowance on their own, so a member this
    // client can't read elsewhere in the spec never lifts the guard.
    struct Case {
        std::string Name;
        int Status;
        std::string Environment;
        bool Written;
        std::string Said;
    };
    // The same sentence is expected whenever the mark is readable and the allowance isn't a plain
    // true: missing, the text "yes", or out of reach because the protection is no object.
    const std::string refused = "Production environment 'prod' doesn't allow 'latest'. Nothing was written.";
    // The cases fall into three groups. A readable mark without a true allowance gives the refusal
    // above. A 500 or broken JSON leaves the mark unknown, which also refuses but says so and adds
    // the cause on the next line. The last case has the same unreadable "order" as the first, but
    // the allowance is true, so the write goes out.
    const Case cases[] = {
        {"an unreadable unrelated member", 200, R"({"id":"prod","spec":{"isProduction":true,"order":"first"}})", false,
         refused},
        {"an allowance that isn't a flag", 200,
         R"({"id":"prod","spec":{"isProduction":true,"protection":{"allowLatestVersion":"yes"}}})", false, refused},
        {"a protection that isn't an object", 200, R"({"id":"prod","spec":{"isProduction":true,"protection":true}})",
         false, refused},
        {"an unreadable mark", 500, R"({"code":"boom","detail":"Down."})", false,
         "Environment 'prod' couldn't be read, so it isn't known whether it allows 'latest'. Nothing was "
         "written.\n       Down.\n"},
        {"a body that isn't JSON", 200, "{\"spec\"", false,
         "Environment 'prod' couldn't be read, so it isn't known whether it allows 'latest'. Nothing was "
         "written.\n       The reply from "},
        {"allowed beside an unreadable member", 200,
         R"({"id":"prod","spec":{"isProduction":true,"order":"first","protection":{"allowLatestVersion":true}}})", true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OnDeployHub on;
        on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(c.Status, c.Environment));
        on.Prepare(false);
        on.Reads(kProdDeployment, {DeploymentBody("1.3.0", "started", Status(1, 1))});
        on.hub.On("PATCH", std::string(kProdDeployment),
                  HubReply::Json(200, DeploymentBody("latest", "started", Status(1, 1))));
        // --yes is given in each case, so the refusals show that agreeing in advance answers the
        // question but doesn't stand in for the allowance of "latest".
        auto run = on.shell.Run({"deploy", "shop/orders", "--env", "prod", "--yes", "--no-wait"});
        // The PATCH reply is registered for the refused cases too. If the guard let one through,
        // the write would succeed and be counted here.
        EXPECT_EQ(on.BodiesSentTo("PATCH").size(), c.Written ? 1u : 0u) << run.Error;
        if (c.Written) {
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            continue;
        }
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_NE(run.Error.find("error: " + c.Said), std::string::npos) << run.Error;
    }
}

TEST(DeploymentProgress, CountTexts) {
    contracts::DeploymentStatus status;
    // A fresh status counts zero everywhere. Counted writes the long form, "0 of 0", and leaves
    // out failed and offline when they are zero.
    EXPECT_EQ(DeploymentProgress::Counted(status), "0 of 0 running");
    status.running = 2;
    status.total = 3;
    status.failed = 1;
    // Agents writes the short form, "2/3". The failed count is added because it isn't zero, and
    // offline, still zero, is left out.
    EXPECT_EQ(DeploymentProgress::Agents(status), "2/3 running, 1 failed");
}

}  // namespace
}  // namespace duvran::cli

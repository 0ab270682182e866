// describe deployment against the test hub: the rows in order, the agents with what they report,
// the leadership rows and tables; and the pieces of the detail on their own.
#include <gtest/gtest.h>

#include "cli/deploy/DeploymentVerbs.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The record the first read returns. Its details show up in the printed rows: the overrides come
// as b, a, d, c and are printed in that order, so a sort would be noticed; the commit is cut to
// its first seven characters, 0123456; and "user:u9" has to lose its prefix before the id can be
// looked up as u9.
constexpr std::string_view kDeployment =
    R"({"project":"shop","name":"orders","uid":"u1","origin":{"repository":"git@example.com:shop.git",)"
    R"("commit":"0123456789abcdef"},"spec":{"version":"1.4.0","state":"started","previousVersion":"1.3.0",)"
    R"("variableOverrides":{"b":"2","a":"1","d":"4","c":"3"},"jvm":{"options":["-Xmx1g","-Xss1m"]},)"
    R"("trustedCertificates":["ca-1","ca-2"],"deployedAt":"2026-01-05T14:00:00Z","deployedBy":"user:u9"}})";

// The fleet answer, with two decoys ahead of the wanted row: another deployment in prod, and the
// same name in dev. Only the third row matches both environment and name. Its agents cover three
// cases: agent-a is online and leads, agent-b still reports "running" but is offline and is
// printed as offline, and agent-c is absent.
constexpr std::string_view kFleet =
    R"({"items":[)"
    R"({"environment":"prod","project":"shop","name":"bills","type":"rest","actual":[]},)"
    R"({"environment":"dev","project":"shop","name":"orders","actual":[]},)"
    R"({"environment":"prod","project":"shop","name":"orders","type":"schedule","health":"running",)"
    R"("leader":"a1","leaderSince":"2026-01-05T14:03:00Z","actual":[)"
    R"({"agentId":"a1","agentName":"agent-a","online":true,"state":"running","pid":100,"restarts":1,)"
    R"("since":"2026-01-05T14:03:00Z","role":"leader","locks":[)"
    R"({"lock":"l1","namespace":"duvran-singleton","role":"leader","since":"2026-01-05T14:03:00Z"},)"
    R"({"lock":"l2","namespace":"timer","role":"leader","since":"2026-01-05T14:04:00Z"},)"
    R"({"lock":"l3","namespace":"file","role":"standby"}],"held":["poll"],"running":["api"]},)"
    R"({"agentId":"b1","agentName":"agent-b","online":false,"state":"running","lastExitCode":143,)"
    R"("since":"2026-01-05T14:05:00Z","role":"standby","locks":[)"
    R"({"lock":"l3","namespace":"file","role":"standby"}]},)"
    R"({"agentId":"c1","agentName":"agent-c","online":true,"state":"absent"}],)"
    R"("leaderChanges":[{"agent":"a1","at":"2026-01-05T14:03:00Z","change":"claimed","reason":"started"},)"
    R"({"agent":"b1","at":"2026-01-05T14:02:00Z","change":9}]}]})";

// Two runtimes on one agent. The deadline belongs to the runtime whose deploymentUid is the
// deployment's uid, u1, so 60s is shown and the 10s of the first entry must not be. With the
// source camelDefaults the 60 is explained as 45 plus 15.
constexpr std::string_view kAgentA =
    R"({"id":"a1","spec":{"name":"agent-a","lastStatus":{"runtimes":[)"
    R"({"deploymentUid":"other","stopDeadline":"10s"},)"
    R"({"deploymentUid":"u1","stopDeadline":"60s","stopDeadlineSource":"camelDefaults"}]}}})";
// This agent reads fine but lists no runtime, so its deadline cell is a dash.
constexpr std::string_view kAgentB = R"({"id":"b1","spec":{"name":"agent-b","lastStatus":{"runtimes":[]}}})";

// Answers the read of the deployment itself, which comes first in each run that uses it. The other
// reads are left to the test, so one that expects a single request registers nothing more.
void OnDeployment(TestHub& hub) {
    hub.On("GET", "/api/v1/environments/prod/projects/shop/deployments/orders",
           HubReply::Json(200, std::string(kDeployment)));
}

// Runs the command with the answers above and compares both the requests and the complete output.
// Two of the side reads fail on purpose, and the run must still end with 0: only the deployment's
// own read decides whether there is something to describe.
TEST(DeploymentDetail, TheWholeDeployment) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    OnDeployment(hub);
    // The fleet is asked for one environment and project, yet the answer holds rows outside the
    // wanted deployment. The command therefore has to pick its row by itself and can't take the
    // first one.
    hub.On("GET", "/api/v1/deployments?environment=prod&project=shop",
           HubReply::Json(200, std::string(kFleet)));
    hub.On("GET", "/api/v1/agents/a1", HubReply::Json(200, std::string(kAgentA)));
    hub.On("GET", "/api/v1/agents/b1", HubReply::Json(200, std::string(kAgentB)));
    // One agent that can't be read costs only its own deadline. The row of agent-c is still
    // printed from the fleet answer, with a dash in the last column, and the column stays because
    // agent-a did give a deadline.
    hub.On("GET", "/api/v1/agents/c1", HubReply::Json(500, R"({"code":"internal","message":"no"})"));
    // Without the integration the run rule is still known: the fleet row carries the type
    // "schedule", and the output says one copy at a time by kind default.
    hub.On("GET", "/api/v1/projects/shop/integrations/orders", HubReply::Json(404, "{}"));
    // Turns the id u9 into the address on the "Deployed by" row.
    hub.On("GET", "/api/v1/users/_emails?ids=u9",
           HubReply::Json(200, R"([{"id":"u9","email":"ann@example.com"}])"));
    auto run = shell.Run({"describe", "deployment", "shop/orders", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The order is part of the check: the deployment, its fleet row, the agents in the order that
    // row lists them, then the integration and the user. The agent ids are known only once the
    // fleet has answered.
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{
                             "GET /api/v1/environments/prod/projects/shop/deployments/orders",
                             "GET /api/v1/deployments?environment=prod&project=shop",
                             "GET /api/v1/agents/a1",
                             "GET /api/v1/agents/b1",
                             "GET /api/v1/agents/c1",
                             "GET /api/v1/projects/shop/integrations/orders",
                             "GET /api/v1/users/_emails?ids=u9",
                         }));
    // Compared as one string, so padding counts too. The values start two columns after the
    // longest label: "Routes running everywhere:" has 26 characters, so they start after 28. The
    // LOCKS table leaves out the duvran-singleton lock, prints file before timer although they
    // arrive the other way round, and says "none" for file, where both agents only stand by. The
    // change given as the number 9 is printed as that number.
    EXPECT_EQ(
        run.Out,
        "Deployment:                 prod/shop/orders\n"
        "ID:                         u1\n"
        "Version:                    1.4.0\n"
        "Previous version:           1.3.0\n"
        "Desired state:              started\n"
        "Overrides:                  b=2, a=1, d=4, c=3\n"
        "JVM options:                -Xmx1g, -Xss1m\n"
        "Trusted certificates:       2 plus the environment's\n"
        "Deployed:                   2026-01-05 14:00 UTC\n"
        "Deployed by:                ann@example.com\n"
        "Applied from:               git@example.com:shop.git@0123456\n"
        "Runs:                       one copy at a time (kind default)\n"
        "Hub unreachable:            the leader keeps leading (kind default)\n"
        "Leader:                     agent-a since 2026-01-05 14:03 UTC\n"
        "Standby:                    agent-b\n"
        "Routes on standby:          poll\n"
        "Routes running everywhere:  api\n"
        "\n"
        "AGENTS\n"
        "AGENT     STATE     PID   RESTARTS   LAST EXIT   SINCE                  STOP DEADLINE\n"
        "agent-a   running   100   1          -           2026-01-05 14:03 UTC   60s (shutdownTimeout 45, "
        "extraShutdownTimeout 15 (Camel's defaults))\n"
        "agent-b   offline   -     0          143         2026-01-05 14:05 UTC   -\n"
        "agent-c   absent    -     0          -           -                      -\n"
        "\n"
        "LEADER CHANGES\n"
        "TIME                   AGENT     CHANGE          REASON\n"
        "2026-01-05 14:03 UTC   agent-a   became leader   started\n"
        "2026-01-05 14:02 UTC   agent-b   9               -\n"
        "\n"
        "LOCKS\n"
        "LOCK    LEADER    SINCE\n"
        "file    none      -\n"
        "timer   agent-a   2026-01-05 14:04 UTC\n");
}

// Without an agent read there is no deadline to show, and no column for it; the leadership of a
// deployment that runs everywhere and holds no lock is the one row.
TEST(DeploymentDetail, NoAgentReadNoDeadlineColumn) {
    // The context's project is shop, which lets the command below name the deployment as plain
    // "orders".
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    OnDeployment(hub);
    // The row names no project and is still found by environment and name. It holds no leader,
    // role or locks, so there is nothing to say about leadership beyond where the deployment runs.
    hub.On(
        "GET", "/api/v1/deployments?environment=prod&project=shop",
        HubReply::Json(200, R"({"items":[{"environment":"prod","name":"orders","type":"rest","actual":[)"
                            R"({"agentId":"a1","agentName":"agent-a","online":true,"state":"running"}]}]})"));
    // The only agent read is refused. With no deadline from any agent the whole column goes,
    // unlike the test above, where one failed read among three left a dash.
    hub.On("GET", "/api/v1/agents/a1", HubReply::Json(403, R"({"code":"forbidden","message":"no"})"));
    hub.On("GET", "/api/v1/projects/shop/integrations/orders",
           HubReply::Json(200, R"({"name":"orders","spec":{"type":"rest"}})"));
    auto run = shell.Run({"describe", "deployment", "orders", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const std::string out = run.Out;
    // The blank line directly after "Runs" shows that no leader or standby row follows it. The
    // narrower padding fits the rows present: "Trusted certificates:" has 21 characters, so the
    // values start after 23. The agent header ends at SINCE.
    EXPECT_NE(out.find("Runs:                  on every placed agent (kind default)\n\nAGENTS\n"
                       "AGENT     STATE     PID   RESTARTS   LAST EXIT   SINCE\n"
                       "agent-a   running   -     0          -           -\n"),
              std::string::npos)
        << out;
    // What happens when the hub is unreachable matters only where one copy leads; for a deployment
    // that runs on each placed agent the row is left out.
    EXPECT_EQ(out.find("Hub unreachable"), std::string::npos) << out;
}

// Two ways for the command to end after one request: the deployment is missing, or the raw record
// was asked for. Neither may go on to the fleet, agents or users.
TEST(DeploymentDetail, FailuresAndRecords) {
    {
        // A deployment that doesn't exist ends on its read.
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/environments/prod/projects/shop/deployments/orders",
               HubReply::Json(404, R"({"code":"not-found","message":"Deployment not found."})"));
        auto run = shell.Run({"describe", "deployment", "shop/orders", "--env", "prod"});
        // A 404 on the main read is exit code 4, while a 404 on the integration in the first test
        // was passed over.
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(Sent(hub).size(), 1U);
    }
    {
        // The document as it came, and nothing else read.
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        OnDeployment(hub);
        auto run = shell.Run({"describe", "deployment", "shop/orders", "--env", "prod", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The member keeps the hub's own name and spelling here, where the table would say
        // "Previous version:".
        EXPECT_NE(run.Out.find("\"previousVersion\": \"1.3.0\""), std::string::npos) << run.Out;
        EXPECT_EQ(Sent(hub).size(), 1U);
    }
}

// Calls the wording directly, since the whole-command test reaches only two of its outcomes.
TEST(DeploymentDetail, ChangeWords) {
    using contracts::LeadershipChangeKind;
    // The numbers are the kinds' values as they travel in the hub's answer. The last one, 9, has
    // no word and comes out as its digits, so a kind this client doesn't know is shown instead of
    // dropped.
    const std::pair<int, const char*> words[] = {
        {0, "became leader"},
        {1, "gave up leadership"},
        {2, "stood down"},
        {3, "lost contact with the hub"},
        {4, "led while hub unreachable"},
        {5, "led alongside another copy"},
        {9, "9"},
    };
    for (const auto& [kind, word] : words) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(DeploymentVerbs::ChangeWord(static_cast<LeadershipChangeKind>(kind)), word);
    }
}

}  // namespace
}  // namespace duvran::cli

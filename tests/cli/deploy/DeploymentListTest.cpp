// get deployments against the test hub: the state refusal, the project only as typed, the empty
// text, the actual state from the fleet and the names alone.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The desired state is "started" but the status counts no agent at all, so the two state columns
// must differ: DESIRED says started and ACTUAL says pending. A list that copied the desired state
// into both would fail on this row.
constexpr std::string_view kStarted =
    R"({"items":[{"project":"shop","name":"orders","uid":"u1","spec":{"version":"1.4.0","state":"started"},)"
    R"("status":{"running":0,"total":0}}]})";

// The state is checked before the hub is contacted. The capital letter in "Running" is enough for
// a refusal, so the match is exact by case, and the message lists the words that are accepted.
TEST(DeploymentList, AnUnknownStateIsRefused) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    auto run = shell.Run({"get", "deployments", "--env", "dev", "--state", "Running"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(
        run.Error,
        "error: 'Running' isn't a deployment state: use one of running, degraded, stopped, pending, failed, "
        "crashed, blocked, no-leader, version-behind.\n");
    // A mistyped option costs no request and ends with exit code 2.
    EXPECT_TRUE(hub.Requests().empty());
}

// The context holds the project shop, but listing uses a project only when it is typed. Both
// routes below are therefore those of the whole environment; a filter taken silently from the
// context would hide the other projects' deployments.
TEST(DeploymentList, TheContextsProjectDoesNotNarrow) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // Two reads make up a list: the fleet first, for the actual state, then the environment's
    // deployments. Both are empty here.
    hub.On("GET", "/api/v1/deployments?environment=dev", HubReply::Json(200, R"({"items":[]})"));
    hub.On("GET", "/api/v1/environments/dev/deployments", HubReply::Json(200, R"({"items":[]})"));
    auto run = shell.Run({"get", "deployments", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET /api/v1/deployments?environment=dev",
                                                   "GET /api/v1/environments/dev/deployments"}));
    // The empty text is expected on the error stream, so a script that reads standard output
    // doesn't take the sentence for a row.
    EXPECT_EQ(run.Error, "No deployments found in environment dev.\n");
}

// The same deployment as a table, as names alone and as JSON. The number of requests is checked
// with each form, because the JSON form needs one read less.
TEST(DeploymentList, RowsNamesAndJson) {
    // One command line with its exact standard output and the number of requests it may send.
    struct Case {
        std::vector<std::string> Args;
        std::string Out;
        std::size_t Requests;
    };
    // With an empty fleet the row still appears: it comes from the deployments read, and the fleet
    // only adds to it. The name form prints project/name, which can be passed back to commands
    // that take a deployment.
    const Case cases[] = {
        {{"get", "deployments", "--env", "dev"},
         "PROJECT   INTEGRATION   VERSION   DESIRED   ACTUAL    AGENTS        SINCE\n"
         "shop      orders        1.4.0     started   pending   0/0 running   -\n",
         2},
        {{"get", "deployments", "--env", "dev", "-q"}, "shop/orders\n", 2},
    };
    // A new hub and shell for each case keep the request counts apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Out);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/deployments?environment=dev", HubReply::Json(200, R"({"items":[]})"));
        hub.On("GET", "/api/v1/environments/dev/deployments", HubReply::Json(200, std::string(kStarted)));
        auto run = shell.Run(c.Args);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(hub.Requests().size(), c.Requests);
    }
    // JSON prints the records as read. The fleet is neither answered here nor asked for, and the
    // row stays in the output although --state names failed: the actual state that option compares
    // with isn't worked out for this format.
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/environments/dev/deployments", HubReply::Json(200, std::string(kStarted)));
    auto run = shell.Run({"get", "deployments", "--env", "dev", "-o", "json", "--state", "failed"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("\"orders\""), std::string::npos) << run.Out;
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/environments/dev/deployments"});
}

}  // namespace
}  // namespace duvran::cli

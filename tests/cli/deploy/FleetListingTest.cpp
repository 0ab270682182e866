// get fleet against the test hub: the query only as typed, one row per copy, the unread and offline
// cells, the empty texts and the names alone.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The three items give the three shapes a listing has to cope with: orders has two copies of which
// agent-b is offline, bills has no "actual" at all, and mail carries presenceUnread. Restarts are
// given for agent-a alone, so the other copies show what a missing count prints.
constexpr std::string_view kRows =
    R"({"items":[)"
    R"({"environment":"prod","project":"shop","name":"orders","health":"running","desiredVersion":"1.4.0","actual":[)"
    R"({"agentName":"agent-a","online":true,"state":"running","role":"leader","version":"1.4.0","restarts":2,)"
    R"("since":"2026-01-05T14:03:00Z"},)"
    R"({"agentName":"agent-b","online":false,"state":"running","role":"standby","version":"1.4.0",)"
    R"("since":"2026-01-05T14:04:00Z"}]},)"
    R"({"environment":"dev","project":"shop","name":"bills","health":"pending","desiredVersion":"2.0.0"},)"
    R"({"environment":"qa","project":"shop","name":"mail","health":"running","desiredVersion":"1.0.0",)"
    R"("presenceUnread":true,"actual":[{"agentName":"agent-c","online":true,"state":"running","role":"leader",)"
    R"("version":"1.0.0","since":"2026-01-05T14:05:00Z"}]}]})";

TEST(FleetListing, OneRowPerCopy) {
    TestHub hub;
    TestShell shell;
    // This variable names dev, yet the request expected below has no query and the prod and qa
    // rows are listed too: an environment that wasn't typed doesn't narrow the list.
    shell.Variable("DUVRAN_ENV", "dev");
    OnHub(shell, hub, "shop");
    hub.On("GET", "/api/v1/deployments", HubReply::Json(200, std::string(kRows)));
    auto run = shell.Run({"get", "fleet"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/deployments"});
    // A column is as wide as its longest cell plus three spaces, so prod is padded to 14 under the
    // 11 letters of ENVIRONMENT. For agent-b, offline replaces the reported state running. Because
    // presence is unread for mail, its health, state and role print as dashes although the reply
    // has values for them, while version and since stay. A copy without a restart count prints 0,
    // but bills, which has no copy, prints a dash there.
    EXPECT_EQ(run.Out, std::string("ENVIRONMENT   PROJECT   INTEGRATION   HEALTH    DESIRED   AGENT     "
                                   "STATE     ROLE      VERSION   RESTARTS   SINCE\n"
                                   "prod          shop      orders        running   1.4.0     agent-a   "
                                   "running   leader    1.4.0     2          2026-01-05 14:03 UTC\n"
                                   "prod          shop      orders        running   1.4.0     agent-b   "
                                   "offline   standby   1.4.0     0          2026-01-05 14:04 UTC\n"
                                   "dev           shop      bills         pending   2.0.0     -         -    "
                                   "     -         -         -          -\n"
                                   "qa            shop      mail          -         1.0.0     agent-c   -    "
                                   "     -         1.0.0     0          2026-01-05 14:05 UTC\n"));
}

TEST(FleetListing, NamesAloneAndEmptyTexts) {
    {
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/deployments", HubReply::Json(200, std::string(kRows)));
        auto run = shell.Run({"get", "fleet", "-q"});
        // With -q there is one line per item, not per copy: orders appears once although two
        // agents run it.
        EXPECT_EQ(run.Out, "shop/orders\nshop/bills\nshop/mail\n");
    }
    struct Case {
        std::vector<std::string> Args;
        std::string Route;
        std::string Empty;
    };
    // The second case maps --state to the query's health, and the query puts environment first
    // although --env is typed last.
    const Case cases[] = {
        {{"get", "fleet"}, "/api/v1/deployments", "No deployments found.\n"},
        {{"get", "fleet", "--state", "failed", "--env", "prod"},
         "/api/v1/deployments?environment=prod&health=failed",
         "No deployments match the filters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Route);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", c.Route, HubReply::Json(200, R"({"items":[]})"));
        auto run = shell.Run(c.Args);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET " + c.Route});
        // The empty text goes to Error with exit code 0, so a script that reads Out isn't handed a
        // sentence as data.
        EXPECT_EQ(run.Error, c.Empty);
    }
}

}  // namespace
}  // namespace duvran::cli

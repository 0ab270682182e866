// logs --top-errors whole against the test hub: the options it can't be combined with, the query it
// sends, the table, the empty window and the body as it came.
#include "cli/views/LogTopErrorsRun.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Line = std::vector<std::string>;

constexpr std::string_view kRoute = "/api/v1/logs/top-errors";
// An hour before the test shell's fixed now, 2024-01-02T03:04:05Z.
constexpr std::string_view kSent =
    "/api/v1/logs/top-errors?project=shop&integration=orders&environment=dev&q=timeout"
    "&from=2024-01-02T02%3A04%3A05.0000000Z";
constexpr std::string_view kRows =
    R"({"from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","rows":[)"
    R"({"exception":"java.net.SocketTimeoutException","message":"Read timed out","route":"fetch",)"
    R"("count":1234,"last":"2026-01-05T10:15:30Z","messageShortened":false},)"
    R"({"exception":"IllegalStateException","message":"","route":"store","count":2,"last":"2026-01-05T10:01:00Z"}]})";

struct OnTopErrors {
    TestHub hub;
    TestShell shell;

    OnTopErrors() { OnHub(shell, hub, "shop"); }
    testing::RunResult Run(Line extra) {
        Line line{"logs", "shop/orders", "--env", "dev", "--top-errors"};
        line.insert(line.end(), extra.begin(), extra.end());
        return shell.Run(line);
    }
};

TEST(LogTopErrors, OptionsOfTheLinesViewAreRefusedWhenTyped) {
    const struct {
        Line extra;
        std::string named;
    } cases[] = {
        {{"--level", "error"}, "--level"},
        {{"--follow", "--level", "error"}, "--follow"},
        {{"--limit", "5", "--after", "x"}, "--limit"},
        {{"--histogram"}, "--histogram"},
        {{"--before", "x"}, "--before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        OnTopErrors on;
        const auto run = on.Run(c.extra);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: --top-errors can't be used with " + c.named + ".\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Sent(on.hub), Line{});
    }
}

TEST(LogTopErrors, ABadWindowOrSearchIsRefusedBeforeAnythingIsSent) {
    const struct {
        Line extra;
        int exitCode;
    } cases[] = {
        {{"--since", "soon"}, 2},
        {{"--query", "level:error | count"}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.back());
        OnTopErrors on;
        const auto run = on.Run(c.extra);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(Sent(on.hub), Line{});
    }
}

TEST(LogTopErrors, RowsAreCountedAndDatedInTheTable) {
    OnTopErrors on;
    on.hub.On("GET", std::string(kSent), HubReply::Json(200, std::string(kRows)));
    const auto run = on.Run({"--since", "1h", "--query", "timeout"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "COUNT   EXCEPTION                         ROUTE   LAST                   MESSAGE\n"
              "1,234   java.net.SocketTimeoutException   fetch   2026-01-05 10:15 UTC   Read timed out\n"
              "2       IllegalStateException             store   2026-01-05 10:01 UTC   -\n");
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(Sent(on.hub), Line{"GET " + std::string(kSent)});
}

TEST(LogTopErrors, NoRowsIsANoteAndJsonIsTheBodyAsItCame) {
    {
        OnTopErrors on;
        on.hub.On("GET", std::string(kRoute), HubReply::Json(200, R"({"rows":[]})"));
        const auto run = on.Run({});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "No error lines in this window.\n");
        EXPECT_EQ(Sent(on.hub),
                  Line{"GET /api/v1/logs/top-errors?project=shop&integration=orders&environment=dev"});
    }
    {
        OnTopErrors on;
        on.hub.On("GET", std::string(kRoute), HubReply::Json(200, std::string(kRows)));
        const auto run = on.Run({"-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find(R"("count": 1234)"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find(R"("messageShortened": false)"), std::string::npos) << run.Out;
    }
}

TEST(LogTopErrors, ARefusedReadFailsWithTheHubsCode) {
    OnTopErrors on;
    on.hub.On("GET", std::string(kRoute),
              HubReply::Json(403, R"({"code":"forbidden","detail":"No access."})"));
    const auto run = on.Run({"--correlation-id", "c-1"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_NE(run.Error.find("No access."), std::string::npos) << run.Error;
    EXPECT_EQ(Sent(on.hub), Line{"GET /api/v1/logs/top-errors?project=shop&integration=orders&environment=dev"
                                 "&correlationId=c-1"});
}

}  // namespace
}  // namespace duvran::cli

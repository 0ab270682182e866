// The metrics command run whole against the test hub: its refusals in order before anything is
// sent, the choice of view, and how a dotted metric name is matched to the name the store keeps.
#include "cli/telemetry/MetricCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The handler owns the body it was given, so it can outlive the caller's string, and it answers
// with status 200 whatever the request holds. Tests that use it check the query afterwards through
// Sent.
testing::HubHandler Replying(std::string body) {
    return [body = std::move(body)](const testing::RecordedRequest&) { return HubReply::Json(200, body); };
}

// A hub and a shell joined with shop as the context's project. The hub is declared first, so it is
// built before the shell and destroyed after it, and both exist when the constructor's body joins
// them.
struct OnShop {
    TestHub hub;
    TestShell shell;
    OnShop() { OnHub(shell, hub, "shop"); }
};

// Each set of words breaks a rule about which options go together. The command must stop with exit
// code 2 and one exact message, before a request reaches the hub.
TEST(MetricCommands, RefusesCombinationsInOrder) {
    struct Case {
        Words words;
        std::string error;
    };
    // The value of --by is checked against a list that depends on the subject: an API takes route
    // but an environment doesn't. The comparison minds case, so Route is refused although route is
    // allowed.
    const Case cases[] = {
        {{"shop/orders", "--api", "shop/x"}, "An integration and --api can't be used together."},
        {{"--name", "m", "--query", "up"}, "--name can't be used with --query."},
        {{"--agg", "rate"}, "--agg requires --name."},
        {{"--query", "up", "--by", "agent"}, "--by can't be used with --query: split the expression itself."},
        {{"--step", "5m"}, "--step requires --name or --query."},
        {{"-o", "csv"}, "-o csv requires --name or --query."},
        {{"shop/orders", "--by", "route"}, "--by requires --name with an integration."},
        {{"--api", "shop/orders", "--by", "Route"},
         "--by 'Route' isn't a split of an API. Use status, version, route or subscription."},
        {{"--by", "x"}, "--by 'x' isn't a split of an environment. Use integration or api."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnShop on;
        Words words{"metrics"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // The environment is added to each case so that its absence can't be the reason for a
        // refusal.
        words.insert(words.end(), {"--env", "prod"});
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: " + c.error + "\n");
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// The counterpart of the refusals: with --name present, --step, -o csv and --by are all accepted.
// The query has its own fixed order, by before step, whatever order was typed, and the output
// format isn't sent. The name m has no dot, so no list of names is read first.
TEST(MetricCommands, ANameWithEveryLaterOptionPasses) {
    OnShop on;
    on.hub.Always("GET", "/api/v1/metrics", Replying(R"({"series":[]})"));
    const auto run = on.shell.Run(
        {"metrics", "--name", "m", "--step", "5m", "-o", "csv", "--by", "route", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/metrics?environment=prod&name=m&by=route&step=5m"});
}

// Dots become underscores, so invoices.processed is sought as invoices_processed among the names
// kept for the same project, integration and environment. The chart is then read under the name
// that was found.
TEST(MetricCommands, ADottedNameIsLookedUpAmongTheKeptNames) {
    const std::string names = "/api/v1/metrics/names?project=shop&integration=orders&environment=prod";
    const std::string chart = "/api/v1/metrics?project=shop&integration=orders&environment=prod&name=";
    struct Case {
        const char* name;
        HubReply reply;
        std::string stored;
    };
    // An exact match wins over the one with _total, even when both are kept. When neither is
    // listed, the lookup answers 500 or the reply has no list, the underscored name is used
    // anyway, so a failed lookup never stops the chart.
    const Case cases[] = {
        {"kept with _total", HubReply::Json(200, R"({"names":["invoices_processed_total"]})"),
         "invoices_processed_total"},
        {"kept as is", HubReply::Json(200, R"({"names":["invoices_processed","invoices_processed_total"]})"),
         "invoices_processed"},
        {"not kept", HubReply::Json(200, R"({"names":["x"]})"), "invoices_processed"},
        {"the lookup fails", HubReply::Status(500), "invoices_processed"},
        {"no list", HubReply::Json(200, "{}"), "invoices_processed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnShop on;
        on.hub.On("GET", names, c.reply);
        on.hub.On("GET", chart + c.stored, HubReply::Json(200, R"({"series":[]})"));
        const auto run =
            on.shell.Run({"metrics", "shop/orders", "--name", "invoices.processed", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), (Words{"GET " + names, "GET " + chart + c.stored}));
        // The notice repeats the name as typed, not the stored one. As the whole error text is
        // compared, this also shows that a failed lookup isn't reported.
        EXPECT_EQ(run.Error,
                  "No metrics for 'invoices.processed' of integration 'shop/orders' in environment 'prod' in "
                  "this window.\n");
    }
}

// A name without a dot goes straight to the chart, an expression needs no environment, and an API
// reference is split into its parts: shop/a@1 becomes project=shop, api=a and version=1.
TEST(MetricCommands, ChoosesTheReadByWhatIsGiven) {
    struct Case {
        const char* name;
        Words words;
        std::string sent;
    };
    const Case cases[] = {
        {"a plain figure asks no names",
         {"--name", "memory", "--env", "prod"},
         "GET /api/v1/metrics?environment=prod&name=memory"},
        {"an expression without an environment", {"--query", "up"}, "GET /api/v1/metrics?q=up"},
        {"an expression of an api",
         {"--query", "up", "--api", "shop/a@1", "--env", "prod", "--step", "1m"},
         "GET /api/v1/metrics?project=shop&api=a&version=1&environment=prod&q=up&step=1m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        // No project is given for the context here, so project=shop in the last case can only come
        // from the reference shop/a@1.
        OnHub(shell, hub);
        hub.Always("GET", "/api/v1/metrics", Replying(R"({"series":[]})"));
        Words words{"metrics"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(hub), Words{c.sent});
    }
}

// With neither an environment nor an expression there is nothing to draw, so the command ends with
// exit code 2 and sends nothing.
TEST(MetricCommands, WithoutAnEnvironmentOnlyAnExpressionDraws) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    const auto run = shell.Run({"metrics"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(hub.Requests().empty());
}

// Splitting an environment reads the summary rather than a chart, and the project narrows it as
// the last part of the query.
TEST(MetricCommands, AnEnvironmentSplitListsWithTheTypedProject) {
    OnShop on;
    on.hub.Always("GET", "/api/v1/metrics/summary", Replying(R"({"rows":[]})"));
    const auto run = on.shell.Run({"metrics", "--by", "api", "--env", "prod", "--project", "shop"});
    // This must be an ASSERT: calling front() on an empty list below would be undefined, so the
    // test has to stop here when nothing was sent.
    ASSERT_FALSE(on.hub.Requests().empty()) << run.Error;
    EXPECT_EQ(Sent(on.hub).front(), "GET /api/v1/metrics/summary?by=api&environment=prod&project=shop");
}

}  // namespace
}  // namespace duvran::cli

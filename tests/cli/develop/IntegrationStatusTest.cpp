// duvran status runs whole against the test hub: an integration deployed nowhere with its
// suggestion, a deployment that follows 'latest', the fleet's cells, and --watch until a refresh
// fails.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "cli/develop/IntegrationVerbs.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/ReaderRows.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// The hub targets that `status` reads. `kFleet` carries its query string because the fleet's
// address changes with `--env`, and the tests compare whole targets.
constexpr std::string_view kStatus = "/api/v1/projects/shop/integrations/orders/status";
constexpr std::string_view kOrders = "/api/v1/projects/shop/integrations/orders";
constexpr std::string_view kFleet = "/api/v1/deployments?project=shop";

// Stands in for real waiting: `Delay` returns at once, moves the time forward and records what was
// asked for. After two delays of 2000, `Milliseconds` reads 4000 although no time has passed.
class CountingClock final : public animation::IWaitClock {
  public:
    std::int64_t Milliseconds() const override { return now_; }
    void Delay(std::int64_t milliseconds, std::stop_token) override {
        now_ += milliseconds;
        delays.push_back(milliseconds);
    }
    std::vector<std::int64_t> delays;

  private:
    std::int64_t now_ = 0;
};

// Gives each test a shell signed on to its own hub with project shop as the default, so a test may
// write either `orders` or `shop/orders`.
struct OnStatusHub {
    OnStatusHub() {
        shell.WaitClock(clock);
        OnHub(shell, hub, "shop");
        // A hub without a telemetry store: the figures below the table stay silent.
        for (const char* route : {"/api/v1/metrics/summary", "/api/v1/traces/_related"})
            hub.Always("GET", route, [](const RecordedRequest&) { return HubReply::Status(501); });
    }
    void Json(std::string_view target, std::string body, int status = 200) {
        hub.On("GET", std::string(target), HubReply::Json(status, std::move(body)));
    }
    // The clock and the hub stand before the shell because members are destroyed in reverse order,
    // so both outlive the shell that was set up with them.
    CountingClock clock;
    TestHub hub;
    TestShell shell;
};

// Having no deployment is an answer, not a failure: the exit code is 0, stdout stays empty and the
// suggestion goes to stderr. With `-q` even the suggestion is dropped.
TEST(IntegrationStatus, DeployedNowhereSuggestsADeploy) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string fleet;
        std::string error;
        // The request expected after the three basic reads; empty means that none follows. The
        // related traces are asked for even when nothing is deployed, but the metrics summary is
        // not.
        std::string related;
    } cases[] = {
        {"anywhere",
         {},
         std::string(kFleet),
         "Integration 'shop/orders' isn't deployed in any environment.\n\nTo deploy it, run:\n"
         "  duvran deploy shop/orders --env <environment>\n",
         "GET /api/v1/traces/_related?project=shop&integration=orders"},
        {"in prod, though deployed in dev",
         {"--env", "prod"},
         "/api/v1/deployments?environment=prod&project=shop",
         "Integration 'shop/orders' isn't deployed in 'prod'.\n\nTo deploy it, run:\n"
         "  duvran deploy shop/orders --env prod\n",
         "GET /api/v1/traces/_related?project=shop&integration=orders&environment=prod"},
        {"quiet", {"-q"}, std::string(kFleet), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnStatusHub on;
        on.Json(c.fleet, R"({"items":[]})");
        on.Json(kOrders, R"({"spec":{"type":"integration"}})");
        // With `--env prod` the hub still reports the dev deployment, so the command has to filter
        // the rows by environment itself. Without that, the dev row would be printed instead of
        // the suggestion.
        on.Json(kStatus, c.fleet == std::string(kFleet)
                             ? R"({"items":[]})"
                             : R"({"items":[{"environment":"dev","spec":{"version":"1.0.0"}}]})");
        std::vector<std::string> line{"status", "shop/orders"};
        line.insert(line.end(), c.extra.begin(), c.extra.end());
        auto run = on.shell.Run(line);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(run.Out, "");
        std::vector<std::string> sent{"GET " + c.fleet, "GET " + std::string(kOrders),
                                      "GET " + std::string(kStatus)};
        if (!c.related.empty()) sent.push_back(c.related);
        // Compares order as well as content: fleet, integration, status, then the related traces
        // where the case expects them.
        EXPECT_EQ(Sent(on.hub), sent);
    }
}

// Rows are joined to the fleet by environment. dev has a fleet entry and takes its version, state,
// agents and time from there; prod has none and falls back on its own spec, which supplies the
// version and `deployedAt`. The spec's state is not used as a fallback, so prod shows "-" although
// it says stopped.
TEST(IntegrationStatus, RowsTakeTheFleetsCells) {
    OnStatusHub on;
    // The agent with the later time comes first on purpose: the SINCE cell must show the earliest,
    // 09:00 rather than 10:00, so taking the first entry would fail.
    on.Json(
        kFleet,
        R"({"items":[{"environment":"dev","project":"shop","name":"orders","desiredVersion":"1.4.0","health":"running",)"
        R"("actual":[{"agentName":"a1","online":true,"state":"running","since":"2024-01-01T10:00:00Z"},)"
        R"({"agentName":"a2","online":true,"state":"running","since":"2024-01-01T09:00:00Z"}]}]})");
    on.Json(kOrders, R"({"spec":{"type":"integration"}})");
    on.Json(
        kStatus,
        R"({"items":[{"environment":"dev","spec":{"version":"latest","state":"started"}},)"
        R"({"environment":"prod","spec":{"version":"latest","state":"stopped","deployedAt":"2023-12-01T08:00:00Z"}}]})");
    auto run = on.shell.Run({"status", "orders"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "ENVIRONMENT   VERSION          STATE     AGENT    SINCE                  DETAIL\n"
              "dev           1.4.0 (latest)   running   a1, a2   2024-01-01 09:00 UTC   -\n"
              "prod          latest           -         -        2023-12-01 08:00 UTC   -\n");
}

TEST(IntegrationStatus, WatchStopsAtTheFirstFailedRefresh) {
    OnStatusHub on;
    // The handler holds its own share of the counter. `on` is declared earlier and so outlives
    // this local, which means the hub may still own the handler after the local is gone. The
    // counter is atomic so that the handler may run on a thread other than the test's.
    const auto refresh = std::make_shared<std::atomic<int>>(0);
    on.hub.Always("GET", std::string(kFleet),
                  [](const RecordedRequest&) { return HubReply::Json(200, R"({"items":[]})"); });
    on.hub.Always("GET", std::string(kOrders),
                  [](const RecordedRequest&) { return HubReply::Json(200, R"({"spec":{}})"); });
    on.hub.Always("GET", std::string(kStatus), [refresh](const RecordedRequest&) {
        // `fetch_add` returns the value before the increment: the first two refreshes see 0 and 1
        // and get a row, the third sees 2 and gets the 404.
        if (refresh->fetch_add(1) == 2)
            return HubReply::Json(404, R"({"code":"not_found","detail":"Integration not found."})");
        return HubReply::Json(200, R"({"items":[{"environment":"dev","spec":{"version":"1.0.0"}}]})");
    });
    auto run = on.shell.Run({"status", "shop/orders", "--watch"});
    EXPECT_EQ(run.ExitCode, 4) << run.Error;
    const std::string view =
        "ENVIRONMENT   VERSION   STATE   AGENT   SINCE   DETAIL\n"
        "dev           1.0.0     -       -       -       -\n";
    // Two complete tables one after the other; the failed third refresh adds nothing to stdout,
    // and its message goes to stderr.
    EXPECT_EQ(run.Out, view + view);
    EXPECT_NE(run.Error.find("Integration not found."), std::string::npos) << run.Error;
    // One wait of 2000 ms follows each successful refresh. The failure ends the loop without
    // another wait.
    EXPECT_EQ(on.clock.delays, (std::vector<std::int64_t>{2000, 2000}));
    const std::vector<std::string> one{"GET " + std::string(kFleet), "GET " + std::string(kOrders),
                                       "GET " + std::string(kStatus)};
    // What each successful refresh asks after its table. The metrics are asked for the one
    // environment in the table, while the related traces carry no environment because `--env`
    // wasn't given.
    const std::vector<std::string> figures{
        "GET /api/v1/metrics/summary?project=shop&integration=orders&environment=dev",
        "GET /api/v1/traces/_related?project=shop&integration=orders"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        expected.insert(expected.end(), one.begin(), one.end());
        // The third round breaks off at the status request, so it has no figures: 5 + 5 + 3 = 13
        // requests in all.
        if (i < 2) expected.insert(expected.end(), figures.begin(), figures.end());
    }
    EXPECT_EQ(Sent(on.hub), expected);
}

// The parentheses appear when the spec follows 'latest' and the fleet names a different, concrete
// version. A pinned version wins over the fleet's: "1.0.0" with "1.4.0" stays "1.0.0".
TEST(IntegrationStatus, VersionCellAndReaderWords) {
    EXPECT_EQ(IntegrationVerbs::VersionCell("latest", "1.4.0"), "1.4.0 (latest)");
    EXPECT_EQ(IntegrationVerbs::VersionCell("latest", std::nullopt), "latest");
    EXPECT_EQ(IntegrationVerbs::VersionCell("latest", "latest"), "latest");
    EXPECT_EQ(IntegrationVerbs::VersionCell("1.0.0", "1.4.0"), "1.0.0");

    // Ages are cut down to whole units, not rounded: 3599 s is 59 min and 86399 s is 23 h. The
    // pairs sit on both sides of each unit change, and a negative age is shown as "0 s".
    const std::pair<std::int64_t, const char*> ages[] = {{-3, "0 s"},      {59, "59 s"},  {60, "1 min"},
                                                         {3599, "59 min"}, {3600, "1 h"}, {86399, "23 h"},
                                                         {86400, "1 d"}};
    for (const auto& [seconds, text] : ages) EXPECT_EQ(ReaderRows::Age(seconds), text);

    // One object is changed step by step, so earlier fields stay set. That shows the family
    // decides which field is printed: `entityType` is still "customers" when the transfer prints
    // its channel.
    contracts::RouteRead read;
    read.family = "es";
    read.project = "shop";
    read.entityType = "customers";
    EXPECT_EQ(ReaderRows::Read(read, "prod"), "entity type shop/customers");
    // The environment is named when it is set and differs from the one passed in: prod seen from
    // prod stays silent, prod seen from dev adds "in prod". The transfer, schedule and channel
    // texts below leave it out even though it still differs.
    read.environment = "prod";
    EXPECT_EQ(ReaderRows::Read(read, "prod"), "entity type shop/customers");
    EXPECT_EQ(ReaderRows::Read(read, "dev"), "entity type shop/customers in prod");
    read.family = "mft";
    read.channel = "t";
    EXPECT_EQ(ReaderRows::Read(read, "dev"), "transfer shop/t");
    read.family = "schedule";
    EXPECT_EQ(ReaderRows::Read(read, "dev"), "schedule shop/t");
    read.family = "hook";
    EXPECT_EQ(ReaderRows::Read(read, "dev"), "channel shop/t");
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

// The figures are extras: a reply of the wrong shape costs a warning on stderr, while the table is
// still printed and the exit code stays 0.
TEST(IntegrationStatus, FiguresThatDoNotReadAreLeftOutWithAWarning) {
    // Three ways to be valid JSON of the wrong shape: a string where the values belong, an array
    // at the top level, and a text as a single value.
    const char* summaries[] = {R"({"values":"many"})", "[]", R"({"rows":[{"values":{"x":"y"}}]})"};
    for (const char* summary : summaries) {
        SCOPED_TRACE(summary);
        OnStatusHub on;
        on.Json(kFleet, R"({"items":[]})");
        on.Json(kOrders, R"({"spec":{"type":"integration"}})");
        on.Json(kStatus, R"({"items":[{"environment":"dev","spec":{"version":"1.0.0"}}]})");
        // These two replies take the place of the fixture's 501, which would have been passed over
        // without a warning.
        on.hub.On("GET", "/api/v1/metrics/summary", HubReply::Text(200, summary, "application/json"));
        on.hub.On("GET", "/api/v1/traces/_related", HubReply::Json(200, R"({"apis":7})"));
        auto run = on.shell.Run({"status", "shop/orders"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  "ENVIRONMENT   VERSION   STATE   AGENT   SINCE   DETAIL\n"
                  "dev           1.0.0     -       -       -       -\n");
        // One warning for the figures, one for the related APIs.
        EXPECT_EQ(run.Error, "warning: Unexpected reply from the server.\n"
                             "warning: Unexpected reply from the server.\n");
    }
}

}  // namespace
}  // namespace duvran::cli

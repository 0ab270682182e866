/*
 * Checks the figures shown for an API and for its subscriptions against a scripted hub. The hub
 * tests set replies on a TestHub, tie the shell to it with OnHub, run a small verb inside the
 * shell and then compare the output, the result or the requests sent. The time window is part of
 * the request address, so the expected addresses hold only for the test shell's fixed clock.
 * LastDayWords needs no hub and checks the wording of one line directly.
 */
#include "cli/apis/ApiFigures.h"

#include <gtest/gtest.h>

#include "cli/apis/SubscriptionUsage.h"
#include "cli/kit/ApiOnHub.h"
#include "cli/views/ApiMetrics.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The last day before the test shell's clock, as the hub is asked for it.
constexpr std::string_view kLastDay =
    "from=2024-01-01T03%3A04%3A05.0000000Z&to=2024-01-02T03%3A04%3A05.0000000Z";

const std::string kRelated = "/api/v1/traces/_related?project=shop&api=orders";

// The environment goes in unescaped, so pass only names that need no escaping in a query. The
// order of the parameters counts too, because Sent is compared as whole strings.
std::string Summary(std::string_view environment) {
    return "/api/v1/metrics/summary?project=shop&api=orders&environment=" + std::string(environment) + "&" +
           std::string(kLastDay);
}

// Wraps the writer in a verb, since it needs a Session that the shell hands out. The verb returns
// 0 whatever the writer met, so a refused read shows in the error output and not in the exit code.
CallVerb WriteFigures() {
    return [](Session& call, const std::string&) {
        const std::vector<std::string> types{"proxy"};
        const std::vector<std::string> environments{"dev", "prod"};
        ApiFigures::Write(call, "shop/orders", types, environments);
        return 0;
    };
}

TEST(ApiFiguresTest, LinesOfEachEnvironmentAndWhatStoodBehind) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // The same integration comes twice under one uid, yet it must be named once, and its name must
    // still label the upstream part of the prod line.
    hub.On("GET", kRelated, HubReply::Json(200, R"({"integrations":[
        {"project":"shop","name":"orders-svc","uid":"u1","exists":true},
        {"project":"shop","name":"orders-svc","uid":"u1","exists":true}]})"));
    // 0.4 is more than zero but rounds to 0, so the line reads "0 calls" with its shares and not
    // the "no calls" that an exact zero gets in LastDayWords.
    hub.On("GET", Summary("dev"), HubReply::Json(200, R"({"values":{"calls":0.4}})"));
    hub.On("GET", Summary("prod"),
           HubReply::Json(
               200, R"({"values":{"calls":1,"response_time_slowest":250,"upstream_time_slowest":120}})"));
    const auto run = shell.Run({"call"}, Calls(WriteFigures()));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        "\n"
        "Last 24 h in dev: 0 calls, 0 % failed on the server side, 0 % failed on the callers' side.\n"
        "Last 24 h in prod: 1 call, 0 % failed on the server side, 0 % failed on the callers' side, the "
        "slowest 5 % in 250 ms with orders-svc's part 120 ms.\n"
        "Behind it: integration shop/orders-svc, seen in its traces.\n");
    EXPECT_EQ(run.Error, "");
    // The related lookup comes first, then one summary per environment in the order they were
    // passed in.
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET " + kRelated, "GET " + Summary("dev"),
                                                   "GET " + Summary("prod")}));
}

// Both replies fail here, but a single warning may appear, and the exit code stays 0 because the
// figures are an extra.
TEST(ApiFiguresTest, ARefusedEnvironmentWarnsOnceAndEndsTheReads) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    hub.On("GET", kRelated, HubReply::Status(501));
    // No reply is set for prod: the refusal for dev must end the loop before prod is asked.
    hub.On("GET", Summary("dev"), HubReply::Json(500, R"({"code":"internal","detail":"Store down."})"));
    const auto run = shell.Run({"call"}, Calls(WriteFigures()));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Error.starts_with("warning: ")) << run.Error;
    // The search starts at position 1 to skip the warning at the very start, so a hit would be a
    // second one.
    EXPECT_EQ(run.Error.find("warning: ", 1), std::string::npos) << run.Error;
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET " + kRelated, "GET " + Summary("dev")}));
}

TEST(ApiFiguresTest, LastDayWords) {
    const ApiPart part{"upstream time", false};
    // Failures come in as counts and go out as shares: 15 of 1500 is 1 %, 150 of 1500 is 10 %. An
    // upstream time of 120 ms is dropped beside a whole response of 100 ms, but shown when no
    // response time is given. A missing count reads like a zero count.
    const struct {
        json::OrderedMap<double> values;
        std::string line;
    } cases[] = {
        {{}, "Last 24 h in dev: no calls."},
        {{{"calls", 0}}, "Last 24 h in dev: no calls."},
        {{{"calls", 1500}, {"failed_ours", 15}, {"failed_callers", 150}},
         "Last 24 h in dev: 1,500 calls, 1 % failed on the server side, 10 % failed on the callers' side."},
        {{{"calls", 2}, {"response_time_slowest", 100}, {"upstream_time_slowest", 120}},
         "Last 24 h in dev: 2 calls, 0 % failed on the server side, 0 % failed on the callers' side, the "
         "slowest "
         "5 % in 100 ms."},
        {{{"calls", 2}, {"upstream_time_slowest", 120}},
         "Last 24 h in dev: 2 calls, 0 % failed on the server side, 0 % failed on the callers' side with "
         "upstream "
         "time 120 ms."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ApiFigures::LastDay(c.values, "dev", part), c.line);
    }
}

TEST(SubscriptionUsageTest, LastDayThenLastCallsOverTheRetention) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    const std::string day =
        "/api/v1/metrics/summary?by=subscription&project=shop&environment=dev&" + std::string(kLastDay);
    // The retention of 30d moves the start to 2023-12-03, 30 days before 2024-01-02 at the same
    // time of day. Changing the retention reply means changing this address.
    const std::string kept =
        "/api/v1/metrics/"
        "summary?by=subscription&project=shop&environment=dev&from=2023-12-03T03%3A04%3A05.0000000Z"
        "&to=2024-01-02T03%3A04%3A05.0000000Z";
    // Two rows share one key and must be added up: 5 + 2 gives 7 calls, and the missing limited
    // count adds nothing to the 1.
    hub.On("GET", day, HubReply::Json(200, R"({"rows":[
        {"environment":"dev","project":"shop","name":"a","values":{"subscription_calls":5,"subscription_limited":1}},
        {"environment":"dev","project":"shop","name":"a","values":{"subscription_calls":2}}]})"));
    hub.On("GET", "/api/v1/telemetry/retention", HubReply::Json(200, R"({"metrics":"30d"})"));
    // For b the later time wins, 1650000000 over 1600000000, with no adding up. The row for c
    // holds no time and must leave no entry.
    hub.On("GET", kept, HubReply::Json(200, R"({"rows":[
        {"environment":"dev","project":"shop","name":"a","values":{"subscription_last_call":1700000000}},
        {"environment":"dev","project":"shop","name":"b","values":{"subscription_last_call":1650000000}},
        {"environment":"dev","project":"shop","name":"b","values":{"subscription_last_call":1600000000}},
        {"environment":"dev","project":"shop","name":"c","values":{}}]})"));
    std::optional<SubscriptionUsage::ByKey> usage;
    const auto run = shell.Run({"call"}, Calls([&usage](Session& call, const std::string&) {
                                   usage = SubscriptionUsage::Read(call, "shop", "dev");
                                   return 0;
                               }));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{"GET " + day, "GET /api/v1/telemetry/retention", "GET " + kept}));
    // Stops the test here when nothing was read, because the next line dereferences the optional.
    ASSERT_TRUE(usage);
    // b had no row in the last day, so its two counts are 0 while its last call is still known.
    EXPECT_EQ(*usage, (SubscriptionUsage::ByKey{{"dev/shop/a", {7, 1, 1700000000}},
                                                {"dev/shop/b", {0, 0, 1650000000}}}));
    EXPECT_EQ(SubscriptionUsage::Key("dev", "shop", "a"), "dev/shop/a");
}

TEST(SubscriptionUsageTest, NoUsageWhenTheLastDayIsRefused) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    hub.Always("GET", "/api/v1/metrics/summary",
               [](const testing::RecordedRequest&) { return HubReply::Status(501); });
    // Starts as an empty map and not as nullopt, so the check below passes only if Read ran and
    // gave back nullopt.
    std::optional<SubscriptionUsage::ByKey> usage = SubscriptionUsage::ByKey{};
    const auto run = shell.Run({"call"}, Calls([&usage](Session& call, const std::string&) {
                                   usage = SubscriptionUsage::Read(call, "shop", "dev");
                                   return 0;
                               }));
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(usage, std::nullopt);
    // One request means that neither the retention nor the longer window was asked after the
    // refusal.
    EXPECT_EQ(hub.Requests().size(), 1u);
}

}  // namespace
}  // namespace duvran::cli

// An integration's figures read over one window, the last-hour line, and the lines the status
// command prints below its table, end to end against the test hub.
#include "cli/views/IntegrationFigures.h"

#include <gtest/gtest.h>

#include "cli/develop/StatusFigures.h"
#include "cli/kit/ApiOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Lines = std::vector<std::string>;

// Ends at the environment parameter so that SummaryOf can append a name. The requests are compared
// as text, so the order of the parameters matters.
constexpr std::string_view kSummary = "/api/v1/metrics/summary?project=shop&integration=orders&environment=";
// The end time is the "to" of kSummaryBody, written with seven fractional digits and escaped
// colons. Taking it from the summary's reply pins both reads to one window.
constexpr std::string_view kByCounter = "&to=2026-01-05T11%3A00%3A00.0000000Z&by=counter";
// 6 failed of 1,200 messages is 0.5 %, and 268435456 bytes divided by 1048576 is 256 MB, which is
// what the last-hour line has to show.
constexpr std::string_view kSummaryBody = R"({"from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z",)"
                                          R"("values":{"messages":1200,"failed":6,"memory":268435456}})";
// The rows arrive with zeta before alpha, and zeta lacks a route and a rate, so the expected
// figures show both the sorting and the absent optionals.
constexpr std::string_view kCountersBody =
    R"({"from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","rows":[)"
    R"({"name":"z","labels":{"counter":"zeta"},"values":{"own_counters":3}},)"
    R"({"name":"a","labels":{"counter":"alpha","route":"r1"},"values":{"own_counters":1234.4,"own_counter_rate_now":2}}]})";

std::string SummaryOf(std::string_view environment) {
    return std::string(kSummary) + std::string(environment);
}

// Base fixture of both suites. The constructor body uses hub and shell, which are already built by
// then because members are initialized before the body runs.
struct OnFigures {
    TestHub hub;
    TestShell shell;

    OnFigures() { OnHub(shell, hub, "shop"); }
    // The summary and counter replies of an environment.
    void Measured(std::string_view environment, std::string summary = std::string(kSummaryBody),
                  std::string counters = std::string(kCountersBody)) {
        hub.On("GET", SummaryOf(environment), HubReply::Json(200, std::move(summary)));
        // The counters route is the summary route plus the end time, so a summary given here must
        // carry the same "to" or the second read asks for a different address.
        hub.On("GET", SummaryOf(environment) + std::string(kByCounter),
               HubReply::Json(200, std::move(counters)));
    }
    // A Session exists inside a running command, so the read happens in a callback run by the
    // shell and its reply is carried out through the captured local.
    FiguresReply Read() {
        FiguresReply read;
        const auto run =
            shell.Run({"call"}, Calls([&](Session& call, const std::string&) {
                          read = IntegrationFigures::Read(
                              call, Target{{"shop", "argument"}, "orders", std::nullopt}, "dev", {});
                          // Returns 0 whatever Read handed back, so a refused figures read shows
                          // in the reply and not in the exit code checked below.
                          return 0;
                      }));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        return read;
    }
};

TEST(IntegrationFigures, ReadsTheSummaryThenItsCountersOverTheSameWindow) {
    OnFigures on;
    on.Measured("dev");
    const FiguresReply read = on.Read();
    ASSERT_TRUE(read.Figures) << read.Failure->Error->Message;
    EXPECT_EQ(Sent(on.hub),
              (Lines{"GET " + SummaryOf("dev"), "GET " + SummaryOf("dev") + std::string(kByCounter)}));
    // The fields are name, value, current rate and route. The name comes from the counter label,
    // not from the row names "a" and "z".
    EXPECT_EQ(read.Figures->Counters, (std::vector<CounterFigure>{{"alpha", 1234.4, 2, "r1"},
                                                                  {"zeta", 3, std::nullopt, std::nullopt}}));
    // The counters reply is also kept as text, unchanged, next to the figures parsed from it.
    EXPECT_EQ(read.Figures->CountersBody, kCountersBody);
    // Of the two counters the line names just the first by name, alpha, with 1234.4 rounded to
    // 1,234.
    EXPECT_EQ(IntegrationFigures::LastHour(*read.Figures, "dev"),
              "Last hour in dev: 1,200 messages, 6 failed (0.5 %), memory 256 MB, alpha 1,234.");
}

TEST(IntegrationFigures, EitherFailedReadIsHandedBackAndEndsTheReading) {
    for (const bool countersFail : {false, true}) {
        SCOPED_TRACE(countersFail ? "counters" : "summary");
        OnFigures on;
        const HubReply refused = HubReply::Json(403, R"({"code":"forbidden","detail":"No access."})");
        // In the counters round the summary has to succeed, otherwise the second read would not be
        // reached.
        on.hub.On("GET", SummaryOf("dev"),
                  countersFail ? HubReply::Json(200, std::string(kSummaryBody)) : refused);
        if (countersFail) on.hub.On("GET", SummaryOf("dev") + std::string(kByCounter), refused);
        const FiguresReply read = on.Read();
        // A summary that was read well is dropped too when its counters fail: the reply holds
        // figures or a failure, not a partial result.
        EXPECT_FALSE(read.Figures);
        ASSERT_TRUE(read.Failure);
        EXPECT_EQ(read.Failure->Status, 403);
        // A refused summary ends the reading after one request, as there is no end time to ask the
        // counters with.
        EXPECT_EQ(on.hub.Requests().size(), countersFail ? 2u : 1u);
    }
}

TEST(IntegrationFigures, LastHourSaysWhatWasMeasured) {
    // Splices the values into a summary body, so an empty string gives "values":{}, a summary in
    // which nothing was measured.
    const auto figures = [](std::string values, std::vector<CounterFigure> counters = {}) {
        IntegrationFigures made;
        made.Summary = DuvranClient::Read<contracts::MetricSummary>(R"({"values":{)" + values + "}}");
        made.Counters = std::move(counters);
        return made;
    };
    // A measured zero differs from an absent value: messages of 0 print "0 messages", while a
    // missing messages value leaves that part out. 0.6 rounds to 1 and then takes the singular.
    const struct {
        const char* name;
        IntegrationFigures figures;
        std::optional<std::string> line;
    } cases[] = {
        {"one message", figures(R"("messages":0.6)"), "Last hour in dev: 1 message, 0 failed (0 %)."},
        {"none", figures(R"("messages":0)"), "Last hour in dev: 0 messages, 0 failed (0 %)."},
        {"memory only", figures(R"("memory":1048576)"), "Last hour in dev: memory 1 MB."},
        {"a counter only", figures("", {{"orders", 2}}), "Last hour in dev: orders 2."},
        {"nothing", figures(""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntegrationFigures::LastHour(c.figures, "dev"), c.line);
        // Empty and LastHour have to agree, since a caller may use either to decide whether there
        // is a line to print.
        EXPECT_EQ(c.figures.Empty(), !c.line);
    }
}

TEST(IntegrationFigures, ACounterRowWithoutItsLabelIsNamedByTheRow) {
    OnFigures on;
    on.Measured(
        "dev", R"({"to":"2026-01-05T11:00:00Z"})",
        R"({"rows":[{"name":"row-b","values":{"own_counters":1}},{"name":"x","labels":{"counter":"row-a"}}]})");
    const FiguresReply read = on.Read();
    ASSERT_TRUE(read.Figures);
    // The labelled row takes its label over its name "x" and counts as 0 without values. Sorting
    // uses the resolved names, so row-a comes first although it was sent second.
    EXPECT_EQ(read.Figures->Counters, (std::vector<CounterFigure>{{"row-a", 0}, {"row-b", 1}}));
}

constexpr std::string_view kFleet = "/api/v1/deployments?project=shop";
constexpr std::string_view kOrders = "/api/v1/projects/shop/integrations/orders";
constexpr std::string_view kStatus = "/api/v1/projects/shop/integrations/orders/status";
constexpr std::string_view kRelated = "/api/v1/traces/_related?project=shop&integration=orders";
// With an empty fleet each row has its version from the status reply and dashes in the remaining
// columns.
constexpr std::string_view kTable =
    "ENVIRONMENT   VERSION   STATE   AGENT   SINCE   DETAIL\n"
    "dev           1.0.0     -       -       -       -\n"
    "test          1.0.0     -       -       -       -\n"
    "prod          1.0.0     -       -       -       -\n";

// The base constructor has connected the shell to the hub before these routes are added. Figures
// and related APIs are left to each test.
struct OnStatus : OnFigures {
    OnStatus() {
        hub.On("GET", std::string(kFleet), HubReply::Json(200, R"({"items":[]})"));
        hub.On("GET", std::string(kOrders), HubReply::Json(200, R"({"spec":{"type":"integration"}})"));
        hub.On("GET", std::string(kStatus),
               HubReply::Json(200, R"({"items":[{"environment":"dev","spec":{"version":"1.0.0"}},)"
                                   R"({"environment":"test","spec":{"version":"1.0.0"}},)"
                                   R"({"environment":"prod","spec":{"version":"1.0.0"}}]})"));
    }
    // orders-api is listed twice and must be printed once. The entry "old" has neither a version
    // nor "exists", so it is printed without a version and as deleted.
    void Related() {
        hub.On("GET", std::string(kRelated),
               HubReply::Json(
                   200, R"({"apis":[{"project":"shop","name":"orders-api","version":"1.0","exists":true},)"
                        R"({"project":"shop","name":"orders-api","version":"1.0","exists":true},)"
                        R"({"project":"shop","name":"old"}]})"));
    }
    Lines Telemetry() const {
        Lines sent;
        // Picks requests by path, which has no query, but keeps the whole target so that tests can
        // compare environments and window.
        for (const auto& request : hub.Requests())
            if (request.path == "/api/v1/metrics/summary" || request.path == "/api/v1/traces/_related")
                sent.push_back(request.target);
        return sent;
    }
};

TEST(StatusFigures, LinesFollowTheTableAndAFailedEnvironmentEndsTheReading) {
    OnStatus on;
    on.Measured("dev");
    // The refusal in test stops the figures there, so prod needs no route. The related APIs are a
    // separate read and still follow.
    on.hub.On("GET", SummaryOf("test"), HubReply::Json(403, R"({"code":"forbidden","detail":"No access."})"));
    on.Related();
    const auto run = on.shell.Run({"status", "shop/orders"});
    // Figures are an addition to the table: their failure becomes a warning on standard error and
    // leaves the exit code at 0.
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, std::string(kTable) +
                           "\n"
                           "Last hour in dev: 1,200 messages, 6 failed (0.5 %), memory 256 MB, alpha 1,234.\n"
                           "Behind APIs shop/orders-api 1.0 and shop/old (deleted), seen in their traces.\n");
    EXPECT_EQ(run.Error, "warning: No access.\n");
    EXPECT_EQ(on.Telemetry(), (Lines{SummaryOf("dev"), SummaryOf("dev") + std::string(kByCounter),
                                     SummaryOf("test"), std::string(kRelated)}));
}

TEST(StatusFigures, NoTelemetryStoreIsSilentAndQuietReadsNone) {
    {
        OnStatus on;
        // A 501 ends the figures after dev like a refusal does, but without a warning.
        on.hub.On("GET", SummaryOf("dev"), HubReply::Status(501));
        on.hub.On("GET", std::string(kRelated),
                  HubReply::Json(200, R"({"apis":[{"project":"shop","name":"orders-api","exists":true}]})"));
        const auto run = on.shell.Run({"status", "shop/orders"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // One API takes the singular "API" and "its", and no version is printed because the reply
        // has none.
        EXPECT_EQ(run.Out, std::string(kTable) + "\nBehind API shop/orders-api, seen in its traces.\n");
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(on.Telemetry(), (Lines{SummaryOf("dev"), std::string(kRelated)}));
    }
    {
        OnStatus on;
        const auto run = on.shell.Run({"status", "shop/orders", "-q"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "");
        // No telemetry routes are set here, as quiet must skip both the figures and the related
        // APIs.
        EXPECT_EQ(on.Telemetry(), Lines{});
    }
}

TEST(StatusFigures, NothingMeasuredAndNoApisPrintNothing) {
    OnStatus on;
    // Each environment answers with a window but no values, so the reading goes through all three
    // without a failure to end it.
    for (const char* environment : {"dev", "test", "prod"})
        on.Measured(environment, R"({"to":"2026-01-05T11:00:00Z"})", R"({"rows":[]})");
    on.hub.On("GET", std::string(kRelated), HubReply::Json(200, R"({"apis":[]})"));
    const auto run = on.shell.Run({"status", "shop/orders"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The blank line belongs to the lines below the table, so without them the output ends with
    // the table itself.
    EXPECT_EQ(run.Out, kTable);
    EXPECT_EQ(run.Error, "");
}

}  // namespace
}  // namespace duvran::cli

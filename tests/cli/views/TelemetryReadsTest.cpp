// The filters of telemetry reads, the window pinned to the first reply, and the read beside a
// command that warns instead of failing it.
#include "cli/views/TelemetryReads.h"

#include <gtest/gtest.h>

#include "cli/kit/ApiOnHub.h"
#include "cli/views/TelemetryFilter.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Pairs = TelemetryFilter::Pairs;

// The first slash ends the project and, when a version is wanted, the first @ after it ends the
// name, so "a/b/c@v@w" gives "a", "b/c" and "v@w". A part with no separator is nullopt, while a
// bare trailing @ gives an empty version; callers can tell the two apart.
TEST(TelemetryFilter, SplitsProjectNameAndVersion) {
    using Named = TelemetryFilter::Named;
    const struct {
        std::string text;
        // When false, an @ is an ordinary character of the name: "a/b@v" keeps "b@v" and has no
        // version.
        bool withVersion;
        Named named;
    } cases[] = {
        {"shop/orders@1.2.0", true, {"shop", "orders", "1.2.0"}},
        {"a/b/c@v@w", true, {"a", "b/c", "v@w"}},
        {"a/b@v", false, {"a", "b@v", std::nullopt}},
        {"orders", true, {std::nullopt, "orders", std::nullopt}},
        {"orders@", true, {std::nullopt, "orders", ""}},
        {"x/y@", true, {"x", "y", ""}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TelemetryFilter::Split(c.text, c.withVersion), c.named);
    }
}

TEST(TelemetryFilter, ApiPairsLeaveWhatIsMissingOutOfTheRoute) {
    EXPECT_EQ(TelemetryFilter::OfApi("shop/orders@1.2.0"),
              (Pairs{{"project", "shop"}, {"api", "orders"}, {"version", "1.2.0"}}));
    EXPECT_EQ(TelemetryFilter::Route("api/v1/metrics", TelemetryFilter::OfApi("orders")),
              "api/v1/metrics?api=orders");
    // An empty version is left out of the query just like an absent one, so "shop/orders@" filters
    // by project and api alone.
    EXPECT_EQ(TelemetryFilter::Route("api/v1/metrics", TelemetryFilter::OfApi("shop/orders@")),
              "api/v1/metrics?project=shop&api=orders");
    EXPECT_EQ(TelemetryFilter::OfApi(""), Pairs{});
}

TEST(TelemetryReads, EndedAtPinsTheWindowToTheFirstReply) {
    contracts::MetricSummary first;
    first.to.utc = *ParseIsoMoment("2026-01-05T11:00:00Z");
    // The end comes from the first reply's own "to", written with seven fractional digits, so
    // later reads can ask for the same window even as time moves on.
    EXPECT_EQ(TelemetryReads::EndedAt({{"from", "x"}}, first),
              (Pairs{{"from", "x"}, {"to", "2026-01-05T11:00:00.0000000Z"}}));
    const Pairs ended{{"from", "x"}, {"to", "y"}};
    // A "to" already among the pairs wins over the reply's: "y" stays as it is and no second "to"
    // is added.
    EXPECT_EQ(TelemetryReads::EndedAt(ended, first), ended);
    EXPECT_EQ(TelemetryReads::NothingMeasured("API 'shop/orders' in environment 'prod'"),
              "No metrics for API 'shop/orders' in environment 'prod' in this window.");
}

TEST(TelemetryReads, BesideWarnsOnAFailedReplyAndNeverFailsTheCommand) {
    const struct {
        const char* name;
        HubReply reply;
        // The whole expected error output, compared exactly; empty means the failure passes
        // silently, as for the 501. The 504 and 422 rows expect wording of the command's own, so
        // the 422's "Too many." is not shown, while the 403 row passes the hub's detail on.
        std::string warning;
    } cases[] = {
        {"no telemetry store", HubReply::Json(501, R"({"code":"not_implemented"})"), ""},
        {"timed out", HubReply::Json(504, R"({"code":"read_timeout"})"),
         "warning: Metrics and traces left out: the read timed out.\n"
         "         Run the command again. To check the backend's logs, run:\n"
         "           duvran platform logs backend\n"},
        {"too large", HubReply::Json(422, R"({"code":"read_too_large","detail":"Too many."})"),
         "warning: Metrics and traces left out: too many to read at once.\n"},
        {"refused", HubReply::Json(403, R"({"code":"forbidden","detail":"No access."})"),
         "warning: No access.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        // The route is given without a query although the read below sends ?project=shop; the
        // expected warnings need the hub to answer it all the same.
        hub.On("GET", "/api/v1/metrics/summary", c.reply);
        // Starts true so that the check for false also proves that the callback ran and the read
        // came back empty.
        bool read = true;
        const auto run = shell.Run({"call"}, Calls([&](Session& call, const std::string&) {
                                       read = TelemetryReads::Beside<contracts::MetricSummary>(
                                                  call, "api/v1/metrics/summary?project=shop")
                                                  .has_value();
                                       return 0;
                                   }));
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_FALSE(read);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.warning);
    }
}

TEST(TelemetryReads, BesideReadsTheRecordAndNothingNotes) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    hub.On("GET", "/api/v1/metrics/summary?project=shop",
           HubReply::Json(200, R"({"values":{"messages":3},"to":"2026-01-05T11:00:00Z"})"));
    // Kept outside the callback, which fills it by reference, so the record can be checked after
    // the run has ended.
    std::optional<contracts::MetricSummary> summary;
    const auto run = shell.Run({"call"}, Calls([&](Session& call, const std::string&) {
                                   summary = TelemetryReads::Beside<contracts::MetricSummary>(
                                       call, "api/v1/metrics/summary?project=shop");
                                   // What Nothing returns becomes the exit code, so the check for
                                   // 0 below shows that an empty result is no failure.
                                   return TelemetryReads::Nothing(call, "integration 'shop/orders'");
                               }));
    EXPECT_EQ(run.ExitCode, 0);
    // Stops the test here if the reply or its values are missing, since the next line dereferences
    // both.
    ASSERT_TRUE(summary && summary->values);
    EXPECT_EQ(*summary->values->Find("messages"), 3);
    // The exact match also shows that a successful read adds no warning of its own: the note from
    // Nothing is the only error output.
    EXPECT_EQ(run.Error, "No metrics for integration 'shop/orders' in this window.\n");
}

}  // namespace
}  // namespace duvran::cli

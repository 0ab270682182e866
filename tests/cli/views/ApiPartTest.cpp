/*
 * Checks the rules behind the metrics overview and the split by status as plain function calls,
 * with no hub or shell. BehindName gives the name of what is behind an API, Of turns it and the
 * version types into a label, and WithinWhole decides whether an upstream time can be shown as
 * part of the response time. Side and Ours sort calls by who caused a failure.
 */
#include <gtest/gtest.h>

#include "cli/views/ApiMetrics.h"

namespace duvran::cli {
namespace {

TEST(ApiPart, NamesThePartBehindTheGatewayByTheVersionTypes) {
    struct Case {
        std::vector<std::string> types;
        std::optional<std::string> behind;
        ApiPart part;
    };
    // Webhook versions win over the integration's name: all webhooks give "store time", a mixture
    // the double label. With no types the API is treated like a proxy, and an empty name like
    // none.
    const Case cases[] = {
        {{"webhook", "webhook", "webhook"}, "orders-svc", {"store time", true}},
        {{"webhook", "proxy"}, "orders-svc", {"upstream or store time", false}},
        {{"proxy"}, "orders-svc", {"orders-svc's part", false}},
        {{}, "orders-svc", {"orders-svc's part", false}},
        {{"proxy"}, std::string(), {"upstream time", false}},
        {{}, std::nullopt, {"upstream time", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behind.value_or("(none)") + " behind " + std::to_string(c.types.size()) + " types");
        EXPECT_EQ(ApiPart::Of(c.types, c.behind), c.part);
    }
}

TEST(ApiPart, NamesTheIntegrationBehindWithItsProjectOnlyWhenOther) {
    EXPECT_EQ(ApiPart::BehindName("shop", "shop", "orders-svc"), "orders-svc");
    EXPECT_EQ(ApiPart::BehindName("shop", "billing", "ledger"), "billing/ledger");
    // With the API's own project unknown, the name is written in full.
    EXPECT_EQ(ApiPart::BehindName(std::nullopt, "billing", "ledger"), "billing/ledger");
}

// A part can't be longer than its whole: 250 of 250 is kept, 300 of 250 is dropped. Without a
// whole there is no limit, so 300 stands.
TEST(ApiPart, TakesTheUpstreamTimeOnlyWithinTheWhole) {
    EXPECT_EQ(ApiPart::WithinWhole({{"upstream_time_slowest", 200}, {"response_time_slowest", 250}}), 200);
    EXPECT_EQ(ApiPart::WithinWhole({{"upstream_time_slowest", 250}, {"response_time_slowest", 250}}), 250);
    EXPECT_EQ(ApiPart::WithinWhole({{"upstream_time_slowest", 300}}), 300);
    EXPECT_EQ(ApiPart::WithinWhole({{"upstream_time_slowest", 300}, {"response_time_slowest", 250}}),
              std::nullopt);
    EXPECT_EQ(ApiPart::WithinWhole({{"response_time_slowest", 250}}), std::nullopt);
}

TEST(ApiMetrics, TellsTheSideOfACallByItsOutcomeThenItsStatus) {
    struct Case {
        std::string outcome;
        std::string status;
        std::string side;
    };
    // A known outcome beats the status, so "ok" with 500 succeeded. An unknown or empty one leaves
    // it to the status: from 500 the server's side, from 400 the callers', and below that, or when
    // it is no number, succeeded. Spaces and a plus sign are accepted.
    const Case cases[] = {
        {"ok", "500", "succeeded"},
        {"upstream_error", "200", "failed, server side"},
        {"rate_limited", "429", "failed, callers'"},
        {"weird", "503", "failed, server side"},
        {"", " +502 ", "failed, server side"},
        {"", "404", "failed, callers'"},
        {"", "x", "succeeded"},
        {"", "", "succeeded"},
        {"", "399", "succeeded"},
        // Beyond a 32-bit status it is no number at all.
        {"", "99999999999", "succeeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome + "/" + c.status);
        EXPECT_EQ(ApiMetrics::Side(c.outcome, c.status), c.side);
    }
    EXPECT_TRUE(ApiMetrics::Ours("relay_unavailable"));
    EXPECT_FALSE(ApiMetrics::Ours("rate_limited"));
    EXPECT_FALSE(ApiMetrics::Ours(""));
}

}  // namespace
}  // namespace duvran::cli

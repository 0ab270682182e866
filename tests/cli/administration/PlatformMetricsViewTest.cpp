// The words of the platform metrics view: a route table's state, when the message storage is full,
// and its per cent.
#include <gtest/gtest.h>

#include "cli/administration/PlatformMetricsView.h"
#include "cli/client/DuvranClient.h"

namespace duvran::cli {
namespace {

TEST(PlatformMetricsView, ARouteTableReadsHowFarBehindItIs) {
    struct Case {
        std::string table;
        bool offline;
        std::string state;
    };
    const std::string since = R"("storedSince":"2026-01-05T10:00:00Z")";
    const Case cases[] = {
        {R"({"stored":43,"served":40,)" + since + "}", false, "3 changes behind"},
        {R"({"stored":43,"served":42,)" + since + "}", false, "1 change behind"},
        {R"({"stored":43,"served":44,)" + since + "}", false, "up to date"},
        {R"({"stored":43,)" + since + "}", true,
         "Not reported. Current revision is from 2026-01-05 10:00 UTC. Reported once the instance is back "
         "online."},
        {R"({"stored":43,)" + since + "}", false,
         "Not reported. Current revision is from 2026-01-05 10:00 UTC. If this stays, read the instance's "
         "log."},
        // A report without the time of its revision says nothing of it, never the zero moment.
        {R"({"stored":43})", true, "Not reported. Reported once the instance is back online."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const auto table = DuvranClient::Read<contracts::PlatformRouteTable>(c.table);
        EXPECT_EQ(PlatformMetricsView::RouteState(table, c.offline), c.state);
    }
}

TEST(PlatformMetricsView, FullInRoundsItsDaysHalvesToEven) {
    struct Case {
        std::string storage;
        std::string full;
    };
    const Case cases[] = {
        {R"({"daysToFull":0})", "now"},
        {R"({"daysToFull":0.5})", "in under a day"},
        {R"({"daysToFull":1.4})", "in about 1 day"},
        {R"({"daysToFull":2.5})", "in about 2 days"},
        {R"({"growthBytesPerDay":10})", "not growing toward its budget"},
        {R"({})", "not enough days of history"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storage);
        EXPECT_EQ(
            PlatformMetricsView::FullIn(DuvranClient::Read<contracts::PlatformMessageStorage>(c.storage)),
            c.full);
    }
}

TEST(PlatformMetricsView, PercentRoundsHalvesToEven) {
    EXPECT_EQ(PlatformMetricsView::Percent(12.5), "12 %");
    EXPECT_EQ(PlatformMetricsView::Percent(13.5), "14 %");
    EXPECT_EQ(PlatformMetricsView::Percent(99.6), "100 %");
}

}  // namespace
}  // namespace duvran::cli

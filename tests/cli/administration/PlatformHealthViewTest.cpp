// The words of the platform health view: the number rules, the cells of a part's row, the probes'
// texts, and every figure of the storage table, read from reports as the hub sends them.
#include "cli/administration/PlatformHealthView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/client/DuvranClient.h"
#include "cli/output/Cells.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using contracts::PlatformHealth;
using contracts::PlatformPart;
using contracts::PlatformStore;
using contracts::PlatformStoreUse;

// 2024-01-02T03:04:05Z.
Moment Now() {
    return testing::TestShell::DefaultNow();
}

template <class T>
T From(std::string_view json) {
    return DuvranClient::Read<T>(json);
}

std::string Joined(const std::vector<std::string>& figures) {
    return Cells::Joined(figures);
}

// The figures cell of the storage table's row with the label, or "(no row)".
std::string RowOf(const PlatformHealth& report, std::string_view label) {
    const std::string text = PlatformHealthView::Storage(report, Now()).Compose(false, false);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(std::string(label) + "   ")) {
            const std::size_t cell = line.find_first_not_of(' ', label.size());
            return line.substr(cell);
        }
        start = end + 1;
    }
    return "(no row)";
}

TEST(PlatformHealthView, NumbersRoundHalvesToEvenCutTowardZeroAndStayInsideTheThirtyTwoBitRange) {
    struct Case {
        double value;
        std::int64_t rounded;
        std::int64_t whole;
    };
    const Case cases[] = {
        {12.5, 12, 12},
        {13.5, 14, 13},
        {-2.5, -2, -2},
        {2.9, 3, 2},
        {-2.9, -3, -2},
        {1e300, 2147483647, 2147483647},
        {-1e300, -2147483648, -2147483648},
        {std::numeric_limits<double>::infinity(), 2147483647, 2147483647},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PlatformHealthView::Rounded(c.value), c.rounded);
        EXPECT_EQ(PlatformHealthView::Whole(c.value), c.whole);
    }
}

TEST(PlatformHealthView, PercentRoundsToHundredthsThenCutsDownAndSkipsAWholeOfZero) {
    EXPECT_EQ(PlatformHealthView::Percent(1, 3), "33 %");
    EXPECT_EQ(PlatformHealthView::Percent(2, 3), "66 %");
    EXPECT_EQ(PlatformHealthView::Percent(99.996, 100), "100 %");
    EXPECT_EQ(PlatformHealthView::Percent(99.994, 100), "99 %");
    EXPECT_EQ(PlatformHealthView::Percent(-1, 3), "-34 %");
    EXPECT_EQ(PlatformHealthView::Percent(1e300, 1), "21474836 %");
    EXPECT_EQ(PlatformHealthView::Percent(5, 0), std::nullopt);
    EXPECT_EQ(PlatformHealthView::Percent(5, -1), std::nullopt);
}

TEST(PlatformHealthView, DaysAndTheLastStretchKept) {
    EXPECT_EQ(PlatformHealthView::Days(1), "1 day");
    EXPECT_EQ(PlatformHealthView::Days(0), "0 days");
    EXPECT_EQ(PlatformHealthView::Days(-1), "-1 days");
    struct Case {
        double days;
        std::string text;
    };
    const Case cases[] = {
        {0.001, "the last minute"}, {0.01, "the last 14 minutes"},     {0.5, "the last 12 hours"},
        {1.2, "the last day"},      {2.0, "the last 2 days"},          {1.0 / 24, "the last hour"},
        {-3, "the last minute"},    {1e300, "the last 10416666 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(PlatformHealthView::Last(c.days), c.text);
    }
}

TEST(PlatformHealthView, PartCells) {
    struct Case {
        std::string part;
        std::string label;
        std::string title;
        std::optional<std::string> state;
    };
    const Case cases[] = {
        {R"({"kind":"backend","name":"b","server":2,"state":"online"})", "backend node on hub server 2",
         "backend node on hub server 2", "online"},
        {R"({"kind":"backend","name":"b","state":"to-watch"})", "backend node", "backend node 'b'",
         "to watch"},
        {R"({"kind":"metric-store","name":"metrics","state":"offline","presenceUnread":true})",
         "metric store", "metric store 'metrics'", std::nullopt},
        {R"({"kind":"apim","name":"gw","state":"degraded","apimPresenceUnread":true})", "apim instance",
         "apim instance 'gw'", std::nullopt},
        {R"({"kind":"relay","name":"r","state":"starting"})", "relay", "relay 'r'", "starting"},
        {R"({"name":"r"})", "", " 'r'", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const auto part = From<PlatformPart>(c.part);
        EXPECT_EQ(PlatformHealthView::PartLabel(part), c.label);
        EXPECT_EQ(PlatformHealthView::PartTitle(part), c.title);
        EXPECT_EQ(PlatformHealthView::StateWord(part), c.state);
    }
}

TEST(PlatformHealthView, UptimeAndLastSeenAgainstNow) {
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    struct Case {
        Ticks ago;
        std::string up;
        std::string seen;
    };
    const Case cases[] = {
        {seconds(3), "3s", "now"},
        {seconds(-30), "0s", "now"},
        {seconds(42), "42s", "42s ago"},
        {seconds(90), "1m", "1m ago"},
        {hours(47) + minutes(59), "47h", "1d ago"},
        {hours(48), "2d", "2d ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        const DateTimeOffset at{Now() - c.ago, 0};
        EXPECT_EQ(PlatformHealthView::UpFor(at, Now()), c.up);
        EXPECT_EQ(PlatformHealthView::LastSeen(at, Now()), c.seen);
    }
    EXPECT_EQ(PlatformHealthView::UpFor(std::nullopt, Now()), std::nullopt);
    EXPECT_EQ(PlatformHealthView::LastSeen(std::nullopt, Now()), std::nullopt);
}

TEST(PlatformHealthView, MemoryAndDiskCells) {
    using contracts::PlatformMemory;
    EXPECT_EQ(PlatformHealthView::MemoryOf(std::nullopt), std::nullopt);
    EXPECT_EQ(PlatformHealthView::MemoryOf(PlatformMemory{1610612736, 8375186227}), "1.5 / 7.8 GiB");
    EXPECT_EQ(PlatformHealthView::MemoryOf(PlatformMemory{314572800, 943718400}), "300 / 900 MiB");
    EXPECT_EQ(PlatformHealthView::MemoryOf(PlatformMemory{314572800, std::nullopt}), "300 MB");

    struct Case {
        std::string part;
        std::optional<std::string> disk;
    };
    const Case cases[] = {
        {R"({"kind":"log-store","disk":{"usedBytes":5368709120,"limitBytes":10737418240}})",
         "5 of 10 GiB cap"},
        {R"({"kind":"message-storage","disk":{"usedBytes":5368709120,"limitBytes":10737418240}})",
         "5 of 10 GiB"},
        {R"({"kind":"log-store","disk":{"usedBytes":1024,"limitBytes":0}})", "1 KiB"},
        {R"({"kind":"log-store","disk":{"freeBytes":2048,"totalBytes":4096}})", "2 KiB free"},
        {R"({"kind":"log-store","disk":{"usedBytes":1024,"freeBytes":2048}})", "1 KiB, 2 KiB free"},
        {R"({"kind":"log-store","disk":{"totalBytes":4096}})", std::nullopt},
        {R"({"kind":"log-store"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(PlatformHealthView::DiskOf(From<PlatformPart>(c.part)), c.disk);
    }
}

TEST(PlatformHealthView, ProblemFactsLeaveOutWhatIsMissing) {
    EXPECT_EQ(PlatformHealthView::ProblemFacts(From<contracts::Problem>(
                  R"({"severity":"warning","figure":"92 %","since":"2024-01-01T10:00:00Z"})")),
              "warning, 92 %, since 2024-01-01 10:00 UTC");
    EXPECT_EQ(PlatformHealthView::ProblemFacts(From<contracts::Problem>(R"({"severity":"","figure":"3"})")),
              "3");
    EXPECT_EQ(PlatformHealthView::ProblemFacts(From<contracts::Problem>("{}")), "");
}

ApiResponse Failed(int status, std::string body) {
    ApiResponse reply;
    reply.Status = status;
    reply.Body = std::move(body);
    reply.Error = CliError(6, "failed");
    return reply;
}

ApiResponse Succeeded(std::string body) {
    ApiResponse reply;
    reply.Status = 200;
    reply.Body = std::move(body);
    return reply;
}

TEST(PlatformHealthView, ProbeReplies) {
    EXPECT_EQ(PlatformHealthView::Readiness(Succeeded("")), "ok");
    EXPECT_EQ(PlatformHealthView::Readiness(Failed(503, "NOT READY: database down")),
              "Not ready: database down");
    EXPECT_EQ(PlatformHealthView::Readiness(Failed(503, " \n not ready:  \n")), "Not ready");
    EXPECT_EQ(PlatformHealthView::Readiness(Failed(503, "")), "Not ready");
    EXPECT_EQ(PlatformHealthView::Readiness(Failed(503, "migrating")), "Not ready: migrating");
    EXPECT_EQ(PlatformHealthView::Readiness(Failed(503, "not read")), "Not ready: not read");

    EXPECT_EQ(PlatformHealthView::Issuer(Succeeded(R"({"issuer":"https://id.example"})")),
              "https://id.example");
    EXPECT_EQ(PlatformHealthView::Issuer(Succeeded(R"({"issuer":7})")), std::nullopt);
    EXPECT_EQ(PlatformHealthView::Issuer(Succeeded(R"(["issuer"])")), std::nullopt);
    EXPECT_EQ(PlatformHealthView::Issuer(Succeeded("{not json")), std::nullopt);
    EXPECT_EQ(PlatformHealthView::Issuer(Failed(404, R"({"issuer":"https://id.example"})")), std::nullopt);

    EXPECT_FALSE(PlatformHealthView::NotThePlatform(Succeeded("ok")));
    EXPECT_TRUE(PlatformHealthView::NotThePlatform(Failed(0, "")));
    EXPECT_TRUE(PlatformHealthView::NotThePlatform(Failed(200, "<html>")));
    EXPECT_FALSE(PlatformHealthView::NotThePlatform(Failed(503, "")));
}

TEST(PlatformHealthView, MessageStorageRow) {
    struct Case {
        std::string name;
        std::string report;
        std::string figures;
    };
    const std::string metricStore = R"(,"stores":[{"kind":"metric-store","sizeBytes":1}])";
    const Case cases[] = {
        {"no budget, even with a metric store",
         R"({"messageStorage":{"usedBytes":2147483648,"reservedBytes":1073741824})" + metricStore + "}",
         "1 GiB reserved, every copy counted, 2 GiB stored, no budget"},
        {"a budget of 0 is none",
         R"({"messageStorage":{"usedBytes":0,"reservedBytes":0,"budgetBytes":0,"growthBytesPerDay":1024}})",
         "0 B reserved, every copy counted, 0 B stored, no budget, grows about 1 KiB a day"},
        {"a budget without days to full or growth",
         R"({"messageStorage":{"usedBytes":2147483648,"reservedBytes":1073741824,"budgetBytes":10737418240})" +
             metricStore + "}",
         "1 GiB of its 10 GiB budget reserved, 10 %, every copy counted, room for 9 GiB more, 2 GiB stored, "
         "not enough days to estimate"},
        {"a budget without a metric store has no full figure",
         R"({"messageStorage":{"usedBytes":2147483648,"reservedBytes":1073741824,"budgetBytes":10737418240}})",
         "1 GiB of its 10 GiB budget reserved, 10 %, every copy counted, room for 9 GiB more, 2 GiB stored"},
        {"growing, no days to full",
         R"({"messageStorage":{"usedBytes":1,"reservedBytes":10737418240,"budgetBytes":10737418240,)"
         R"("growthBytesPerDay":1073741824})" +
             metricStore + "}",
         "10 GiB of its 10 GiB budget reserved, 100 %, every copy counted, no room left, 1 B stored, "
         "grows about 1 GiB a day"},
        {"full in days",
         R"({"messageStorage":{"usedBytes":1,"reservedBytes":1,"budgetBytes":4,"growthBytesPerDay":1,)"
         R"("daysToFull":2.5})" +
             metricStore + "}",
         "1 B of its 4 B budget reserved, 25 %, every copy counted, room for 3 B more, 1 B stored, "
         "grows about 1 B a day, full in about 2 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowOf(From<PlatformHealth>(c.report), "message storage"), c.figures);
    }
}

TEST(PlatformHealthView, FullFigure) {
    struct Case {
        std::string storage;
        std::optional<std::string> full;
    };
    const Case cases[] = {
        {R"({})", "not enough days to estimate"},
        {R"({"growthBytesPerDay":0})", std::nullopt},
        {R"({"daysToFull":0})", "full"},
        {R"({"daysToFull":-3})", "full"},
        {R"({"daysToFull":0.5})", "full in less than a day"},
        {R"({"daysToFull":1.4})", "full in about 1 day"},
        {R"({"daysToFull":2.5})", "full in about 2 days"},
        {R"({"daysToFull":1e300})", "full in about 2147483647 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storage);
        EXPECT_EQ(PlatformHealthView::Full(From<contracts::PlatformMessageStorage>(c.storage)), c.full);
    }
}

TEST(PlatformHealthView, DataServerFigures) {
    struct Case {
        std::string server;
        bool budget;
        std::string figures;
    };
    const Case cases[] = {
        {R"({"server":1,"budgetBytes":1024,"reservedBytes":512,"storedBytes":0,"roomForProjects":0,)"
         R"("diskFreeBytes":1048576,"diskTotalBytes":2097152})",
         true,
         "budget 1 KiB, 512 B reserved, 0 B stored, room for 0 more projects of 1 GiB, 1 MiB free of 2 MiB "
         "on "
         "the message store disk"},
        {R"({"server":1,"reservedBytes":0,"storedBytes":0,"roomForProjects":1})", true,
         "budget not reported, 0 B reserved, 0 B stored, room for 1 more project of 1 GiB, disk not "
         "reported"},
        {R"({"server":1,"reservedBytes":0,"storedBytes":0,"roomForProjects":3,"diskFreeBytes":1})", false,
         "no budget, 0 B reserved, 0 B stored, room for 3 more projects of 1 GiB, disk not reported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(Joined(PlatformHealthView::DataServerFigures(From<contracts::PlatformDataServer>(c.server),
                                                               c.budget, 1073741824)),
                  c.figures);
    }
}

TEST(PlatformHealthView, StoreUseFigures) {
    struct Case {
        std::string use;
        std::string figures;
    };
    const Case cases[] = {
        {R"({"usedBytes":512,"sizeBytes":1024,"daysKept":0.001})",
         "512 B of 1 KiB, 50 %, has the last minute, deletes the oldest when full"},
        {R"({"usedBytes":512,"sizeBytes":1024,"daysKept":0.01,"daysAtCurrentRate":30.5})",
         "512 B of 1 KiB, 50 %, has the last 14 minutes, keeps about 30 days at the current rate"},
        {R"({"usedBytes":512,"sizeBytes":1024,"daysKept":0.5})",
         "512 B of 1 KiB, 50 %, has the last 12 hours, deletes the oldest when full"},
        {R"({"usedBytes":512,"sizeBytes":1024,"daysKept":1.2})",
         "512 B of 1 KiB, 50 %, has the last day, deletes the oldest when full"},
        {R"({"usedBytes":0,"sizeBytes":1024,"daysKept":3})", "0 B of 1 KiB, 0 %, empty"},
        {R"({"usedBytes":512,"sizeBytes":0,"severity":"warning"})", "512 of 0 B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        EXPECT_EQ(Joined(PlatformHealthView::StoreUseFigures(From<PlatformStoreUse>(c.use))), c.figures);
    }
}

TEST(PlatformHealthView, TelemetryStoreFigures) {
    struct Case {
        std::string store;
        std::string figures;
    };
    const Case cases[] = {
        {R"({"kind":"log-store","sizeBytes":1024,"capBytes":4096,"retention":"30d","capReached":true,)"
         R"("keptFrom":"2023-12-20T15:04:05Z"})",
         "1 KiB of its 4 KiB cap, 25 %, kept up to 12 days instead of up to 30"},
        {R"({"kind":"log-store","sizeBytes":1024,"capBytes":4096,"retention":"30d","capReached":false,)"
         R"("keptFrom":"2023-12-20T15:04:05Z"})",
         "1 KiB of its 4 KiB cap, 25 %, kept up to 30 days"},
        {R"({"kind":"log-store","retention":"1d","diskFreeBytes":1,"diskTotalBytes":2})", "not responding"},
        {R"({"kind":"metric-store","sizeBytes":1024})", "1 KiB"},
        {R"({"kind":"log-store","sizeBytes":1024,"capBytes":0,"diskFreeBytes":1024,"diskTotalBytes":2048})",
         "1 KiB, no disk cap, 1 KiB free of 2 KiB on its disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        EXPECT_EQ(Joined(PlatformHealthView::StoreFigures(From<PlatformStore>(c.store), Now())), c.figures);
    }
}

TEST(PlatformHealthView, RetentionFigures) {
    struct Case {
        std::string store;
        std::optional<std::string> figures;
    };
    const Case cases[] = {
        {R"({"retention":"30d"})", std::nullopt},
        {R"({"retentionSet":"7d","retention":"30d","retentionState":"applying"})",
         "7 days set, 30 days running, applying"},
        {R"({"retentionSet":"1d","retentionState":"failed","retentionError":"e"})", "1 day set, failed"},
        {R"({"retentionSet":"1d","retentionState":"unmanaged"})",
         "1 day set, can't be changed in the installation settings"},
        {R"({"retentionSet":"1d","retention":"1d","retentionState":"running"})", "1 day set, 1 day running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        const auto figures = PlatformHealthView::RetentionFigures(From<PlatformStore>(c.store));
        EXPECT_EQ(figures ? std::optional<std::string>(Joined(*figures)) : std::nullopt, c.figures);
    }
}

TEST(PlatformHealthView, StorageTableRowsInOrder) {
    const auto report = From<PlatformHealth>(
        R"({"checkedAt":"2024-01-02T03:04:00Z",
            "messageStorage":{"usedBytes":0,"reservedBytes":0,"defaultProjectStoreBytes":1024,
              "servers":[{"server":1,"reservedBytes":0,"storedBytes":0},null],
              "stores":[{"name":"quiet","usedBytes":1,"sizeBytes":2},
                        {"name":"orders","usedBytes":1,"sizeBytes":2,"severity":"warning"}]},
            "stores":[{"kind":"log-store","sizeBytes":1,"retentionSet":"7d","retention":"30d",
                       "retentionState":"applying"},null]})");
    EXPECT_EQ(PlatformHealthView::Storage(report, Now()).Compose(false, false),
              "STORAGE               FIGURES\n"
              "message storage       0 B reserved, every copy counted, 0 B stored, no budget\n"
              "data server 1         no budget, 0 B reserved, 0 B stored, disk not reported\n"
              "orders                1 of 2 B, 50 %\n"
              "log store             1 B, no disk cap, kept up to 30 days\n"
              "log store retention   7 days set, 30 days running, applying\n");
    EXPECT_EQ(
        PlatformHealthView::Storage(From<PlatformHealth>(R"({"checkedAt":"2024-01-02T03:04:00Z"})"), Now())
            .RowCount(),
        0U);
}

}  // namespace
}  // namespace duvran::cli

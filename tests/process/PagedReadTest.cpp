// Lists read through the built program. Long ones: 100,000 rows in 200 pages from the test hub. The
// rows come out in the hub's order, none lost, and the run holds a page at a time, never the whole
// list, so its peak memory stays flat as the list grows. A row that is no object, in a listing that
// goes on past it, is left out and said on standard error, never on standard output.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "process/RunningProgram.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using Program = testing::RunningProgram;
using testing::HubReply;
using testing::OnTheirOwn;
using testing::RecordedRequest;
using testing::TestHub;

constexpr std::size_t kRowsPerPage = 500;
constexpr long kMostPeakKiB = 64 * 1000;

std::string Name(std::size_t i) {
    std::string digits = std::to_string(i);
    return "p" + std::string(6 - digits.size(), '0') + digits;
}

// A project as the hub lists it: about 330 bytes of JSON.
std::string Project(std::size_t i) {
    const std::string n = std::to_string(i);
    return R"({"v":1,"kind":"project","id":")" + Name(i) +
           R"(","createdAt":"2026-12-01T10:15:00+00:00","createdBy":"ann.lee@example.com",)"
           R"("updatedAt":"2026-12-02T11:30:00.5+00:00","updatedBy":"build-bot","uid":"01JF3Z8Q2W9K6TB5V)" +
           Name(i) + R"(","spec":{"description":"The project of team )" + n +
           R"(, with its integrations and environments","labels":{"team":"t)" + n +
           R"(","cost-centre":"cc-0042"},"storeBudget":"10Gi"}})";
}

// Every page of `count` projects in name order, each made when it is asked for, so the test holds
// no list of its own while the program runs.
void ServeProjects(TestHub& hub, std::size_t count) {
    hub.Always("GET", "/api/v1/projects", [count](const RecordedRequest& request) {
        std::size_t first = 0;
        if (request.query.starts_with("after=p")) first = std::stoul(request.query.substr(7)) + 1;
        const std::size_t end = std::min(count, first + kRowsPerPage);
        std::string body = "{\"items\":[";
        for (std::size_t i = first; i < end; ++i) body += (i == first ? "" : ",") + Project(i);
        body += "]}";
        HubReply reply = HubReply::Json(200, std::move(body));
        if (end < count) reply.With("Link", "<api/v1/projects?after=" + Name(end - 1) + ">; rel=next");
        return reply;
    });
}

// The child's peak memory counts what this process held when it forked, so what earlier runs left
// is given back first.
void GiveBackMemory() {
    malloc_trim(0);
}

std::string NamesLine(std::size_t count) {
    std::string line = "Projects this key can access: ";
    for (std::size_t i = 0; i < count; ++i) line += (i == 0 ? "" : ", ") + Name(i);
    return line + ".\n";
}

TEST(PagedRead, LoginNamesEveryProjectOfAHundredThousandAPageAtATime) {
    std::vector<long> peaks;
    for (std::size_t count : {std::size_t{10'000}, std::size_t{100'000}}) {
        SCOPED_TRACE(count);
        TestHub hub;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
        ServeProjects(hub, count);
        testing::TempDir home;
        GiveBackMemory();
        Program program({"login", hub.Url(), "--name", "n"},
                        {.environment = OnTheirOwn(home, {"DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off"})});
        const std::string out = program.Output();
        ASSERT_EQ(program.Wait(std::chrono::seconds(120)), 0) << program.Error();
        // Compared whole without printing a megabyte on failure.
        EXPECT_TRUE(out.find("\n" + NamesLine(count)) != std::string::npos) << out.substr(0, 200);
        EXPECT_EQ(hub.Requests().size(), 1 + count / kRowsPerPage);
        peaks.push_back(program.PeakMemoryKiB());
    }
    std::cout << "login peak resident memory: " << peaks[0] << " KiB for 10,000 projects, " << peaks[1]
              << " KiB for 100,000\n";
    if (testing::kPeakMemoryTells) {
        EXPECT_LT(peaks[1], kMostPeakKiB) << "peak resident memory in KiB";
    }
}

TEST(PagedRead, ARowThatIsNoObjectIsLeftOutAndSaidOnStandardError) {
    TestHub hub;
    hub.On("GET", "/api/v1/projects",
           HubReply::Json(200, R"({"items":[{"id":"a"},7]})")
               .With("Link", "<api/v1/projects?after=a>; rel=next"));
    hub.On("GET", "/api/v1/projects?after=a", HubReply::Json(200, R"({"items":["x",{"id":"b"}]})"));
    testing::TempDir home;
    Program program({"get", "projects", "-q"},
                    {.environment = OnTheirOwn(
                         home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off"})});
    const std::string out = program.Output();
    ASSERT_EQ(program.Wait(std::chrono::seconds(60)), 0) << program.Error();
    EXPECT_EQ(out, "a\nb\n");
    EXPECT_EQ(program.Error(),
              "warning: The hub listed 2 items that are not JSON objects: they are left out.\n");
}

#ifdef DUVRAN_TEST_HOOKS
// Whether the names come in the text, in this order, as the values of `marker`, and nothing more.
::testing::AssertionResult NamesInOrder(std::string_view text, std::string_view marker, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        at = text.find(marker, at);
        if (at == std::string_view::npos)
            return ::testing::AssertionFailure() << "row " << i << " is missing";
        at += marker.size();
        if (text.substr(at, 7) != Name(i)) {
            return ::testing::AssertionFailure() << "row " << i << " is " << text.substr(at, 7);
        }
    }
    if (text.find(marker, at) != std::string_view::npos)
        return ::testing::AssertionFailure() << "rows beyond";
    return ::testing::AssertionSuccess();
}

TEST(PagedRead, AListPrintedAsJsonComesInTheHubsOrderAPageAtATime) {
    std::vector<long> peaks;
    for (std::size_t count : {std::size_t{10'000}, std::size_t{100'000}}) {
        SCOPED_TRACE(count);
        TestHub hub;
        ServeProjects(hub, count);
        testing::TempDir home;
        GiveBackMemory();
        Program program({"__list", "api/v1/projects", "-o", "json"},
                        {.environment = OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k",
                                                          "DUVRAN_KEYRING=off"})});
        const std::string out = program.Output();
        ASSERT_EQ(program.Wait(std::chrono::seconds(120)), 0) << program.Error();
        EXPECT_TRUE(
            out.starts_with("{\n  \"items\": [\n    {\n      \"v\": 1,\n      \"kind\": \"project\",\n"));
        EXPECT_TRUE(out.ends_with("\"storeBudget\": \"10Gi\"\n      }\n    }\n  ]\n}\n"));
        EXPECT_TRUE(NamesInOrder(out, "\"id\": \"", count));
        peaks.push_back(program.PeakMemoryKiB());
    }
    std::cout << "list peak resident memory: " << peaks[0] << " KiB for 10,000 rows, " << peaks[1]
              << " KiB for 100,000\n";
    if (testing::kPeakMemoryTells) {
        EXPECT_LT(peaks[1], kMostPeakKiB) << "peak resident memory in KiB";
    }
}
#endif

}  // namespace
}  // namespace duvran

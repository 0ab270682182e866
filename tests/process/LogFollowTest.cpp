// logs --follow through the built program: a Ctrl+C while the tail is open ends the run with 130
// after the lines it printed, and an event past the bound ends it in bounded memory.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>

#include "process/RunningProgram.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using namespace std::chrono_literals;
using Program = testing::RunningProgram;
using testing::HubReply;
using testing::OnTheirOwn;

TEST(LogFollow, CtrlCEndsAnOpenTailWith130) {
    testing::TestHub hub;
    hub.On("GET", "/api/v1/agents", HubReply::Json(200, R"({"items":[]})"));
    hub.On("GET", "/api/v1/projects/shop/integrations/orders", HubReply::Json(200, "{}"));
    hub.On("GET", "/api/v1/logs/tail?project=shop&integration=orders&environment=dev&whole=true",
           HubReply::Chunked("text/event-stream",
                             {{0ms, R"(data: {"_time":"2026-01-05T10:00:00Z","_msg":"first"})"
                                    "\n\n"},
                              {60s, ": never\n"}}));
    hub.On("GET", "/api/v1/version", HubReply::Status(404));
    testing::TempDir home;

    Program program(
        {"logs", "shop/orders", "--follow"},
        {.environment = OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k",
                                          "DUVRAN_KEYRING=off", "DUVRAN_PROJECT=shop", "DUVRAN_ENV=dev"})});
    EXPECT_EQ(program.ReadLine(), "10:00:00.000 UTC -     first");

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(10s), 130) << program.Error();
}

// One event drawn out over many data lines, or never ended, is kept only up to the bound (4 MiB):
// the follow ends naming the log line it is, with the memory of a few such lines at most.
TEST(LogFollow, AnEventPastTheBoundEndsTheFollowInBoundedMemory) {
    struct Case {
        const char* name;
        std::function<HubReply()> reply;
    } cases[] = {
        // Made as they are sent, so the program's peak holds none of the test's memory.
        {"40 data lines of 3 MiB",
         [] {
             return HubReply::Repeated("text/event-stream",
                                       "data: " + std::string(std::size_t{3} << 20, 'x') + "\n", 40);
         }},
        {"an event that never ends",
         [] {
             return HubReply::Endless("text/event-stream",
                                      "data: " + std::string(std::size_t{64} << 10, 'x') + "\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestHub hub;
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, R"({"items":[]})"));
        hub.On("GET", "/api/v1/projects/shop/integrations/orders", HubReply::Json(200, "{}"));
        hub.On("GET", "/api/v1/logs/tail?project=shop&integration=orders&environment=dev&whole=true",
               [&](const testing::RecordedRequest&) { return c.reply(); });
        hub.On("GET", "/api/v1/version", HubReply::Status(404));
        testing::TempDir home;

        Program program({"logs", "shop/orders", "--follow"},
                        {.environment = OnTheirOwn(
                             home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                                    "DUVRAN_PROJECT=shop", "DUVRAN_ENV=dev"})});
        EXPECT_EQ(program.Output(), "");
        EXPECT_EQ(program.Wait(60s), 6);
        EXPECT_EQ(program.Error(), "error: The server sent a log line larger than 4 MiB.\n");
        if (testing::kPeakMemoryTells) {
            EXPECT_LT(program.PeakMemoryKiB(), 100 * 1000) << "peak resident memory in KiB";
        }
    }
}

}  // namespace
}  // namespace duvran

// logs --follow through the built program: a Ctrl+C while the tail is open ends the run with 130
// after the lines it printed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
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

}  // namespace
}  // namespace duvran

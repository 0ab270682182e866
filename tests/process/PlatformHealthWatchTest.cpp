// platform health --watch through the built program: a Ctrl+C in the 30-second pause ends the run
// with 130 after the drawing and the latest warnings it printed.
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

// The hub gets a canned reply for each route set below, and the program's output is read line by
// line up to the one log entry. Reading that entry before signalling orders the two processes: the
// interrupt can't come before the warnings are printed.
TEST(PlatformHealthWatch, CtrlCInThePauseEndsWith130) {
    testing::TestHub hub;
    hub.On("GET", "/healthz", HubReply::Text(200, "ok"));
    hub.On("GET", "/readyz", HubReply::Text(200, "ok"));
    hub.On("GET", "/.well-known/openid-configuration", HubReply::Status(404));
    hub.On("GET", "/api/v1/platform/health", HubReply::Json(200, R"({"checkedAt":"2026-01-05T10:00:00Z"})"));
    // The two raw strings join into one NDJSON record, ended by the newline. Its severity number
    // 17 is expected back as ERROR, and its time as 10:00:00.123 UTC.
    hub.On("GET", "/api/v1/logs",
           HubReply::Text(
               200,
               R"({"_time":"2026-01-05T10:00:00.123Z","severity_number":17,"service.name":"duvran-apim",)"
               R"("_msg":"refused"})"
               "\n",
               "application/x-ndjson"));
    testing::TempDir home;

    Program program({"platform", "health", "--watch"},
                    {.environment = OnTheirOwn(
                         home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off"})});
    std::string line;
    // Skips the drawing, whatever its height up to 19 lines, and stops with the log entry still
    // unread. The bound makes a missing heading fail the assertion below.
    for (int i = 0; i < 20 && line != "Every 30 s. Latest warnings and errors:"; ++i)
        line = program.ReadLine();
    ASSERT_EQ(line, "Every 30 s. Latest warnings and errors:");
    EXPECT_EQ(program.ReadLine(), "10:00:00.123 UTC ERROR duvran-apim  refused");

    program.Signal(SIGINT);
    // Ten seconds is shorter than the 30-second pause, so a run that slept through it before
    // ending would fail here.
    EXPECT_EQ(program.Wait(10s), 130) << program.Error();
}

}  // namespace
}  // namespace duvran

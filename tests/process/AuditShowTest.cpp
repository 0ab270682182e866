// audit show through the built program: a Ctrl+C while the log lines are still coming ends the run
// with 130 after the records and lines it printed.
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

TEST(AuditShow, CtrlCWhileLinesAreComingEndsWith130) {
    testing::TestHub hub;
    hub.On("GET", "/api/v1/audit?correlationId=c1&limit=1000",
           HubReply::Json(200, R"({"items":[{"at":"2026-01-05T10:00:00Z","action":"SecretRevealed",)"
                               R"("outcome":"ok"}]})"));
    // The first log line comes at once and the next is held back for 60 seconds, so the program is
    // still in the middle of the reply when the signal arrives.
    hub.On("GET", "/api/v1/logs?correlationId=c1&limit=5000&order=oldest&whole=true",
           HubReply::Chunked("text/plain", {{0ms, R"({"_time":"2026-01-05T10:00:01Z","_msg":"first"})"
                                                  "\n"},
                                            {60s, "{}\n"}}));
    testing::TempDir home;

    Program program({"audit", "show", "c1", "--no-headers"},
                    {.environment = OnTheirOwn(
                         home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off"})});
    // Reading both lines before the signal is sent shows that they were printed while the reply
    // was still open.
    EXPECT_EQ(program.ReadLine(), "2026-01-05 10:00:00.000 UTC   audit   -   SecretRevealed ok");
    EXPECT_EQ(program.ReadLine(), "2026-01-05 10:00:01.000 UTC   -       -   first");

    program.Signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT. The wait of 10 seconds is well short of the hub's
    // 60, so a pass can't come from the log reaching its end.
    EXPECT_EQ(program.Wait(10s), 130) << program.Error();
}

}  // namespace
}  // namespace duvran

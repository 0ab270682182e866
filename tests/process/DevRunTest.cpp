// dev run through the built program: a Ctrl+C while the launcher ignores it and has a process of
// its own ends the run with 130 once the launcher's grace is over, with both processes gone and
// the run's folder removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "process/RunningProgram.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

namespace fs = std::filesystem;
using Program = testing::RunningProgram;
using testing::HubReply;
using testing::OnTheirOwn;

constexpr std::string_view kStubborn = R"(#!/bin/sh
trap '' INT TERM
sleep 300 &
echo $! > "$FAKE_OUT/child"
echo $$ > "$FAKE_OUT/launcher"
while :; do sleep 1; done
)";

pid_t PidIn(const std::string& path) {
    std::ifstream in(path);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

bool Gone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(DevRun, CtrlCStopsALauncherThatIgnoresItWithEverythingItStarted) {
    testing::TestHub hub;
    hub.On("GET", "/api/v1/camel-lines",
           HubReply::Json(200,
                          R"({"lines":[{"version":"4.8.0","kameletsVersion":"4.8.1"}],"default":"4.8.0"})"));
    hub.On("GET", "/api/v1/projects/shop/kamelets/_local", HubReply::Json(200, R"({"items":[]})"));
    hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments/orders/configuration",
           HubReply::Json(200, R"({"entries":[]})"));
    testing::TempDir home, work, out, temporary;
    const std::string launcher = out.Write("fake-camel", kStubborn);
    fs::permissions(launcher, fs::perms::owner_all);
    work.Write("integration.yaml", "name: orders\n");
    work.Write("orders.camel.yaml", "- from:\n    uri: timer:tick\n");

    Program program({"dev", "run", work.Path()},
                    {.environment = OnTheirOwn(
                         home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                                "DUVRAN_PROJECT=shop", "DUVRAN_ENV=dev", "DUVRAN_CAMEL_CLI=" + launcher,
                                "FAKE_OUT=" + out.Path(), "TMPDIR=" + temporary.Path()})});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The file is there before its line is.
    while (PidIn(out / "launcher") <= 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(out / "launcher")) << program.Error();
    const pid_t started = PidIn(out / "launcher");
    const pid_t child = PidIn(out / "child");
    ASSERT_GT(started, 0);
    ASSERT_GT(child, 0);

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(std::chrono::seconds(12)), 130) << program.Error();
    EXPECT_TRUE(Gone(started));
    EXPECT_TRUE(Gone(child));
    for (const auto& entry : fs::directory_iterator(temporary.Path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("duvran-dev-run-")) << entry.path();
    }
}

}  // namespace
}  // namespace duvran

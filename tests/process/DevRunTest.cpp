// dev run through the built program: the paths handed to the launcher resolve from its own working
// directory when the integration or the temporary folder is reached through a link; a Ctrl+C while
// the launcher ignores it and has a process of its own ends the run with 130 once the launcher's
// grace is over; a second signal ends it at once, and so do closing the terminal and Ctrl+\. Either
// way both processes are gone and the run's folder, which holds the revealed secrets, is removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process/RunningProgram.h"
#include "process/TerminalProgram.h"
#include "support/Corpus.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

namespace fs = std::filesystem;
using Program = testing::RunningProgram;
using testing::HubReply;
using testing::OnTheirOwn;

constexpr std::string_view kStubborn = R"(#!/bin/sh
trap '' INT TERM HUP QUIT
for w in "$@"; do
  case "$w" in --properties=*) cp "${w#--properties=}" "$FAKE_OUT/properties" ;; esac
done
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

// Whether the process is gone; one the program left running is killed, so a failing test leaves
// nothing behind either.
bool GoneOrKilled(pid_t pid) {
    if (Gone(pid)) return true;
    ::kill(pid, SIGKILL);
    return false;
}

// Checks each path among its words from its own working directory, as the kernel resolves it.
constexpr std::string_view kChecking = R"(#!/bin/sh
for w in "$@"; do
  case "$w" in
    run|--camel-version=*|--kamelets-version=*|--dev) continue ;;
    --*=*) p="${w#*=}" ;;
    *) p="$w" ;;
  esac
  if [ -e "$p" ]; then echo "found $p"; else echo "missing $p"; fi >> "$FAKE_OUT/checks"
done
)";

constexpr std::string_view kConfiguration =
    "/api/v1/environments/dev/projects/shop/deployments/orders/configuration";

// A hub that offers one Camel line, no kamelets, and the configuration the route refers to.
void Serve(testing::TestHub& hub, std::string_view query, std::string_view entries) {
    hub.On("GET", "/api/v1/camel-lines",
           HubReply::Json(200,
                          R"({"lines":[{"version":"4.8.0","kameletsVersion":"4.8.1"}],"default":"4.8.0"})"));
    hub.On("GET", "/api/v1/projects/shop/kamelets/_local", HubReply::Json(200, R"({"items":[]})"));
    hub.On("GET", std::string(kConfiguration) + std::string(query),
           HubReply::Json(200, R"({"entries":[)" + std::string(entries) + "]}"));
}

std::vector<std::string> OnHub(const testing::TestHub& hub, const testing::TempDir& home,
                               const testing::TempDir& out, const std::string& launcher,
                               const std::string& temporary) {
    return OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                             "DUVRAN_PROJECT=shop", "DUVRAN_ENV=dev", "DUVRAN_CAMEL_CLI=" + launcher,
                             "FAKE_OUT=" + out.Path(), "TMPDIR=" + temporary});
}

std::vector<std::string> RunFoldersIn(const std::string& folder) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("duvran-dev-run-")) left.push_back(entry.path());
    }
    return left;
}

// Starts a run with the stubborn launcher, its output on pipes or on a terminal of its own, and waits
// until the launcher and its child are up.
struct StubbornRun {
    StubbornRun(const std::vector<std::string>& extra, std::string_view query, std::string_view entries,
                std::string_view route, bool onTerminal = false) {
        Serve(hub, query, entries);
        hub.On("GET", "/api/v1/environments/dev/projects/shop/secrets/secret.pw/reveal",
               HubReply::Json(200, R"({"value":"hunter2"})"));
        launcher = out.Write("fake-camel", kStubborn);
        fs::permissions(launcher, fs::perms::owner_all);
        work.Write("integration.yaml", "name: orders\n");
        work.Write("orders.camel.yaml", route);
        std::vector<std::string> arguments{"dev", "run", work.Path()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<std::string> environment = OnHub(hub, home, out, launcher, temporary.Path());
        if (onTerminal) {
            environment.insert(environment.end(), {"TERM=dumb", "DUVRAN_ANIMATION=off", "NO_COLOR=1"});
            terminal.emplace(arguments, environment, work.Path());
        } else {
            program.emplace(arguments, testing::ProgramOptions{.environment = environment});
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The file is there before its line is.
        while (PidIn(out / "launcher") <= 0 && std::chrono::steady_clock::now() < until && !Ended()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        started = PidIn(out / "launcher");
        child = PidIn(out / "child");
    }

    bool Ended() {
        return program ? program->Wait(std::chrono::milliseconds(0)).has_value()
                       : terminal->Wait(std::chrono::milliseconds(0)).has_value();
    }

    testing::TestHub hub;
    testing::TempDir home, work, out, temporary;
    std::string launcher;
    std::optional<Program> program;
    std::optional<testing::TerminalProgram> terminal;
    pid_t started = 0;
    pid_t child = 0;
};

TEST(DevRun, CtrlCStopsALauncherThatIgnoresItWithEverythingItStarted) {
    StubbornRun run({}, "", "", "- from:\n    uri: timer:tick\n");
    ASSERT_GT(run.started, 0) << run.program->Error();
    ASSERT_GT(run.child, 0);

    run.program->Signal(SIGINT);
    EXPECT_EQ(run.program->Wait(std::chrono::seconds(12)), 130) << run.program->Error();
    EXPECT_TRUE(GoneOrKilled(run.child));
    EXPECT_TRUE(GoneOrKilled(run.started));
    EXPECT_EQ(RunFoldersIn(run.temporary.Path()), std::vector<std::string>{});
}

TEST(DevRun, ASecondSignalEndsTheRunAtOnceWithNothingLeftBehind) {
    struct Case {
        const char* name;
        int first;
        int second;
        int exitCode;
    } cases[] = {
        {"two Ctrl+C", SIGINT, SIGINT, 130},
        {"a termination request after a Ctrl+C", SIGINT, SIGTERM, 143},
        {"two termination requests", SIGTERM, SIGTERM, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubbornRun run({"--with-secrets"}, "?name=secret.pw",
                        R"({"name":"secret.pw","secret":true,"source":"secret:dev"})",
                        "- from:\n    uri: timer:tick\n    steps:\n      - log: \"{{secret.pw}}\"\n");
        ASSERT_GT(run.started, 0) << run.program->Error();
        ASSERT_GT(run.child, 0);
        // The launcher was handed the revealed value: what must not stay behind.
        EXPECT_NE(testing::ReadFile(run.out / "properties").find("secret.pw=hunter2\n"), std::string::npos);

        run.program->Signal(c.first);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run.program->Signal(c.second);
        // Well before the launcher's grace of 5 s would have ended the run.
        EXPECT_EQ(run.program->Wait(std::chrono::seconds(3)), c.exitCode) << run.program->Error();
        EXPECT_TRUE(GoneOrKilled(run.child));
        EXPECT_TRUE(GoneOrKilled(run.started));
        EXPECT_EQ(RunFoldersIn(run.temporary.Path()), std::vector<std::string>{});
    }
}

// The terminal closed (its window, an ssh session that dropped) or Ctrl+\ typed on it: the run
// ends at once, as a shell reports a program those end (129, 131), with nothing left behind, though
// the launcher and its child ignore both.
TEST(DevRun, ClosingTheTerminalOrCtrlBackslashEndsTheRunAtOnceWithNothingLeftBehind) {
    struct Case {
        const char* name;
        bool hangUp;  // else Ctrl+\ typed
        int exitCode;
    } cases[] = {
        {"the terminal closed", true, 129},
        {"Ctrl+\\", false, 131},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubbornRun run({"--with-secrets"}, "?name=secret.pw",
                        R"({"name":"secret.pw","secret":true,"source":"secret:dev"})",
                        "- from:\n    uri: timer:tick\n    steps:\n      - log: \"{{secret.pw}}\"\n", true);
        ASSERT_GT(run.started, 0) << run.terminal->Shown();
        ASSERT_GT(run.child, 0);
        EXPECT_NE(testing::ReadFile(run.out / "properties").find("secret.pw=hunter2\n"), std::string::npos);

        if (c.hangUp) {
            run.terminal->HangUp();
        } else {
            run.terminal->Type("\x1c");
        }
        // Well before the launcher's grace of 5 s would have ended the run.
        EXPECT_EQ(run.terminal->Wait(std::chrono::seconds(3)), c.exitCode) << run.terminal->Shown();
        EXPECT_TRUE(GoneOrKilled(run.child));
        EXPECT_TRUE(GoneOrKilled(run.started));
        EXPECT_EQ(RunFoldersIn(run.temporary.Path()), std::vector<std::string>{});
    }
}

TEST(DevRun, PathsGivenToTheLauncherResolveFromItsWorkingDirectoryThroughLinks) {
    testing::TestHub hub;
    Serve(hub, "", "");
    testing::TempDir home, work, out, temporary;
    const std::string launcher = out.Write("fake-camel", kChecking);
    fs::permissions(launcher, fs::perms::owner_all);
    work.Write("deep/a/b/c/orders/integration.yaml", "name: orders\n");
    work.Write("deep/a/b/c/orders/orders.camel.yaml", "- from:\n    uri: timer:tick\n");
    work.Write("deep/a/b/c/orders/routes/more.camel.yaml", "- from:\n    uri: timer:tock\n");
    fs::create_directory_symlink("deep/a/b/c", work / "link");
    // The temporary folder through a link of its own, two levels down.
    fs::create_directories(out / "x/y");
    fs::create_directory_symlink(temporary.Path(), out / "x/y/tmp");

    Program program({"dev", "run", work / "link/orders"},
                    {.environment = OnHub(hub, home, out, launcher, out / "x/y/tmp")});
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 0) << program.Error();
    const std::string checks = testing::ReadFile(out / "checks");
    EXPECT_EQ(checks.find("missing"), std::string::npos) << checks;
    EXPECT_NE(checks.find("found routes/more.camel.yaml\n"), std::string::npos) << checks;
    EXPECT_NE(checks.find("/duvran-dev-run.properties\n"), std::string::npos) << checks;
    EXPECT_NE(checks.find("/kamelets\n"), std::string::npos) << checks;
    EXPECT_EQ(RunFoldersIn(temporary.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace duvran

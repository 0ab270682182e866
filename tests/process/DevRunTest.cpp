// dev run through the built program: the paths handed to the launcher resolve from its own working
// directory when the integration or the temporary folder is reached through a link; a Ctrl+C while
// the launcher ignores it and has a process of its own ends the run with 130 once the launcher's
// grace is over; a second signal ends it at once, and so do closing the terminal and Ctrl+\. Either
// way both processes are gone and the run's folder, which holds the revealed secrets, is removed.
// So too with a launcher as the wrappers are, a shell script that dies of the signal and leaves a
// process of its own session behind that ignores them all: on every end of the run, also when the
// signal comes while the run removes its folder after the launcher ended by itself.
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
#include "support/SystemWaits.h"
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

// An ordinary shell script: it dies of Ctrl+C, termination requests, Ctrl+\ and a hang-up, and
// leaves behind a process of a session of its own that ignores them all. With FAKE_FILES it fills
// the run's folder with that many files; with FAKE_END=exit it ends by itself once it is ready.
constexpr std::string_view kOrdinary = R"(#!/bin/sh
ulimit -c 0
for w in "$@"; do
  case "$w" in --properties=*) p="${w#--properties=}"; cp "$p" "$FAKE_OUT/properties" ;; esac
done
setsid sh -c 'trap "" INT TERM HUP QUIT; echo $$ > "$FAKE_OUT/grandchild.new"
  mv "$FAKE_OUT/grandchild.new" "$FAKE_OUT/grandchild"; exec sleep 300' </dev/null >/dev/null 2>&1 &
while [ ! -s "$FAKE_OUT/grandchild" ]; do sleep 0.01; done
if [ -n "$FAKE_FILES" ]; then
  d="$(dirname "$p")/many"; mkdir "$d"; i=0
  while [ $i -lt "$FAKE_FILES" ]; do : > "$d/$i"; i=$((i+1)); done
fi
echo $$ > "$FAKE_OUT/launcher"
if [ "$FAKE_END" = exit ]; then : > "$FAKE_OUT/ended"; exit 0; fi
while :; do sleep 1; done
)";

pid_t PidIn(const std::string& path) {
    std::ifstream in(path);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Gone, or ended and not yet reaped by whoever it was handed to once the program had gone.
bool Gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    const std::string stat = testing::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;  // gone meanwhile
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Whether the process is gone; one the program left running is killed, so a failing test leaves
// nothing behind either.
bool GoneOrKilled(pid_t pid) {
    if (Gone(pid)) return true;
    ::kill(pid, SIGKILL);
    return false;
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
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
                std::string_view route, bool onTerminal = false, std::string_view script = kStubborn,
                const std::vector<std::string>& more = {},
                const std::vector<std::string>& command = {"dev", "run"}) {
        Serve(hub, query, entries);
        hub.On("GET", "/api/v1/environments/dev/projects/shop/secrets/secret.pw/reveal",
               HubReply::Json(200, R"({"value":"hunter2"})"));
        launcher = out.Write("fake-camel", script);
        fs::permissions(launcher, fs::perms::owner_all);
        work.Write("integration.yaml", "name: orders\n");
        work.Write("orders.camel.yaml", route);
        std::vector<std::string> arguments = command;
        arguments.push_back(work.Path());
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<std::string> environment = OnHub(hub, home, out, launcher, temporary.Path());
        environment.insert(environment.end(), more.begin(), more.end());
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
        grandchild = PidIn(out / "grandchild");
    }

    // The exit code by a deadline that only keeps a broken program from holding the test.
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(20)) {
        return program ? program->Wait(within) : terminal->Wait(within);
    }

    std::string Said() { return program ? program->Error() : terminal->Shown(); }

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
    pid_t grandchild = 0;
};

// A run with the secret revealed into its folder and the ordinary launcher.
StubbornRun OrdinaryRun(bool onTerminal, const std::vector<std::string>& more = {},
                        const std::vector<std::string>& command = {"dev", "run"}) {
    return StubbornRun({"--with-secrets"}, "?name=secret.pw",
                       R"({"name":"secret.pw","secret":true,"source":"secret:dev"})",
                       "- from:\n    uri: timer:tick\n    steps:\n      - log: \"{{secret.pw}}\"\n", onTerminal,
                       kOrdinary, more, command);
}

// The two ways a person ends a run on a terminal at once, and how a shell reports each.
struct AtOnce {
    const char* name;
    bool hangUp;  // else Ctrl+\ typed
    int exitCode;

    void On(testing::TerminalProgram& terminal) const {
        if (hangUp) {
            terminal.HangUp();
        } else {
            terminal.Type("\x1c");
        }
    }
};
const AtOnce kAtOnce[] = {
    {"Ctrl+\\", false, 131},
    {"the terminal closed", true, 129},
};

// Nothing of the run is left: not the launcher, not what it left running, not the run's folder.
void ExpectNothingLeft(StubbornRun& run) {
    EXPECT_TRUE(GoneOrKilled(run.grandchild));
    EXPECT_TRUE(GoneOrKilled(run.started));
    EXPECT_EQ(RunFoldersIn(run.temporary.Path()), std::vector<std::string>{});
}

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
        const auto first = std::chrono::steady_clock::now();
        // The second is a signal of its own only once the program has taken the first: sent while
        // the first still waits, the two would be one.
        ASSERT_TRUE(testing::Eventually([&] { return !testing::Pending(run.program->Pid(), c.first); }));
        run.program->Signal(c.second);
        // Well before the launcher's grace of 5 s from the first would have ended the run.
        const auto graceEnds = first + std::chrono::seconds(4) - std::chrono::steady_clock::now();
        EXPECT_EQ(run.program->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(graceEnds)), c.exitCode)
            << run.program->Error();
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

// The launcher dies of Ctrl+\ or of the terminal's hang-up as the run abandons itself, so the run
// ends both ways at once: its folder is removed once, whichever way gets to it first.
TEST(DevRun, CtrlBackslashOrAClosedTerminalLeaveNothingBehindEveryTime) {
    constexpr int kTimes = 20;
    for (const AtOnce& c : kAtOnce) {
        for (int time = 1; time <= kTimes; ++time) {
            SCOPED_TRACE(std::string(c.name) + ", time " + std::to_string(time));
            StubbornRun run = OrdinaryRun(true);
            ASSERT_GT(run.started, 0) << run.Said();
            ASSERT_GT(run.grandchild, 0);
            EXPECT_NE(testing::ReadFile(run.out / "properties").find("secret.pw=hunter2\n"), std::string::npos);
            c.On(*run.terminal);
            EXPECT_EQ(run.Wait(), c.exitCode) << run.Said();
            ExpectNothingLeft(run);
        }
    }
}

// run --local is the same run: cut at once on its terminal, it leaves no folder and no process.
TEST(DevRun, RunLocalCutAtOnceLeavesNothingBehind) {
    for (const AtOnce& c : kAtOnce) {
        SCOPED_TRACE(c.name);
        StubbornRun run = OrdinaryRun(true, {}, {"run", "--local"});
        ASSERT_GT(run.started, 0) << run.Said();
        EXPECT_NE(testing::ReadFile(run.out / "properties").find("secret.pw=hunter2\n"), std::string::npos);
        c.On(*run.terminal);
        EXPECT_EQ(run.Wait(), c.exitCode) << run.Said();
        ExpectNothingLeft(run);
    }
}

// The launcher ends by itself and the run goes on to remove its folder, thousands of files, when
// Ctrl+\ or the hang-up comes, a moment later or during the removal. Where the build has its test
// hooks, the run is held during the removal for the signal, and the folder needs few files; else
// thousands make the removal last.
TEST(DevRun, TheSignalWhileTheRunRemovesItsFolderLeavesNothingBehind) {
#ifdef DUVRAN_TEST_HOOKS
    constexpr std::string_view kRemoving = "removing the run's folder";
    for (const AtOnce& c : kAtOnce) {
        SCOPED_TRACE(std::string(c.name) + ", while the run removes its folder");
        StubbornRun run = OrdinaryRun(true, {"FAKE_END=exit", "FAKE_FILES=30",
                                             "DUVRAN_TEST_HOLD=" + std::string(kRemoving)});
        ASSERT_TRUE(run.terminal->WaitFor("held " + std::string(kRemoving))) << run.Said();
        c.On(*run.terminal);
        // Held, the run can't have ended by itself first.
        EXPECT_EQ(run.Wait(), c.exitCode) << run.Said();
        ExpectNothingLeft(run);
    }
    const std::string files = "FAKE_FILES=30";
#else
    const std::string files = "FAKE_FILES=3000";
#endif
    for (const AtOnce& c : kAtOnce) {
        for (int after : {0, 1, 2, 4, 7, 12, 20}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(after) + " ms after the launcher ended");
            StubbornRun run = OrdinaryRun(true, {"FAKE_END=exit", files});
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!Exists(run.out / "ended") && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(Exists(run.out / "ended")) << run.Said();
            // The moment of the cut is what the cases vary: from the launcher's end on, through
            // the removal of its folder.
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
            c.On(*run.terminal);
            const auto code = run.Wait();
            // The run may have ended by itself first.
            EXPECT_TRUE(code == c.exitCode || code == 0) << (code ? *code : -1) << run.Said();
            ExpectNothingLeft(run);
        }
    }
}

// Whatever way the run ends without an abandon, what the launcher left running ends with it.
TEST(DevRun, EveryEndOfTheRunEndsWhatTheLauncherLeftRunning) {
    enum class End { CtrlC, Termination, ByItself };
    struct Case {
        const char* name;
        End end;
        int exitCode;
    } cases[] = {
        {"one Ctrl+C", End::CtrlC, 130},
        {"a termination request", End::Termination, 130},
        {"the launcher ends by itself", End::ByItself, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> more;
        if (c.end == End::ByItself) more.emplace_back("FAKE_END=exit");
        StubbornRun run = OrdinaryRun(c.end == End::CtrlC, more);
        ASSERT_GT(run.started, 0) << run.Said();
        ASSERT_GT(run.grandchild, 0);
        if (c.end == End::CtrlC) run.terminal->Type("\x03");
        if (c.end == End::Termination) run.program->Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), c.exitCode) << run.Said();
        ExpectNothingLeft(run);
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

// The first Ctrl+C or termination request ends a run at once wherever it would wait in the system:
// on output that the terminal or the reader does not take (a laid-out table, a hub list, a JSON or
// YAML document; the row it cuts short is ended), on a FIFO or a standard input whose writer is silent, and on "config.yaml" read
// again under its lock before a change, which then changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/context/Credentials.h"
#include "process/MayRemain.h"
#include "process/RunningProgram.h"
#include "process/TerminalProgram.h"
#include "support/Corpus.h"
#include "support/PrivateSecretService.h"
#include "support/SystemWaits.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using Clock = std::chrono::steady_clock;
using testing::HubReply;
using testing::OnTheirOwn;
using testing::RunningProgram;
using testing::TempDir;
using testing::TerminalProgram;
using testing::TestHub;

using testing::kAtOnce;
// A terminal that reads slowly (a remote session): 1 KiB every 10 ms.
constexpr std::size_t kSlowly = 1024;

// Where the build has its test hooks, a run is held at the moment a test cuts it: it stands still
// there until the signal comes, as the real code would be there when it came. Without them the
// moment is made wide with a configuration file of megabytes that takes its while to read.
#ifdef DUVRAN_TEST_HOOKS
constexpr bool kHeld = true;
#else
constexpr bool kHeld = false;
#endif
// The point where a change of config.yaml holds the folder's lock, about to read the file again.
constexpr std::string_view kSaving = "saving config.yaml";

// A configuration file of `bytes` of contexts, "c0" current.
std::string ManyContexts(std::size_t bytes) {
    std::string contexts = "current: c0\ncontexts:\n";
    for (std::size_t i = 0; contexts.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        contexts += "- name: c" + n + "\n  server: https://hub" + n + ".example.com\n  project: shop\n";
    }
    return contexts;
}

// The contexts of a table far longer than a pipe holds, and than a terminal that reads slowly takes
// in the second before the Ctrl+C (about 1.3 MB of rows, some 13 s of its reading).
constexpr std::size_t kLongTable = 2'000'000;

// 20,000 projects in one page, "p0" first.
HubReply ManyProjects() {
    std::string body = "{\"items\":[";
    for (int i = 0; i < 20'000; ++i) {
        const std::string n = std::to_string(i);
        body += (i == 0 ? "" : ",") + std::string(R"({"v":1,"kind":"project","id":"p)") + n +
                R"(","spec":{"description":"The project of team )" + n + R"("}})";
    }
    return HubReply::Json(200, body + "]}");
}

// Every command writes through the same standard streams: a local table laid out whole, a hub list
// a page at a time, and documents, on a terminal that reads slowly and into a pipe nobody reads.
struct OutputCase {
    const char* name;
    std::vector<std::string> words;
    std::string first;  // what the output shows early on
    bool terminal;      // on a terminal that reads slowly; else into a pipe nobody reads
};

const OutputCase kOutputCases[] = {
    {"ContextsAsATableOnATerminal", {"context", "list"}, "c0", true},
    {"ContextsAsATableIntoAPipe", {"context", "list"}, "c0", false},
    {"HubProjectsAsATableOnATerminal", {"get", "projects"}, "p0", true},
    {"HubProjectsAsATableIntoAPipe", {"get", "projects"}, "p0", false},
    {"HubProjectsAsJsonIntoAPipe", {"get", "projects", "-o", "json"}, "p0", false},
    {"HubProjectsAsYamlOnATerminal", {"get", "projects", "-o", "yaml"}, "p0", true},
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputNotTaken : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputNotTaken, EndsOnTheFirstCtrlC) {
    const OutputCase& c = GetParam();
    TempDir home;
    TestHub hub;
    std::vector<std::string> environment = OnTheirOwn(home, {"DUVRAN_KEYRING=off"});
    if (c.words.front() == "get") {
        hub.Always("GET", "/api/v1/projects", [](const testing::RecordedRequest&) { return ManyProjects(); });
        environment.insert(environment.end(), {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k"});
    } else {
        home.Write("duvran/config.yaml", ManyContexts(kLongTable));
    }
    std::optional<int> code;
    Clock::duration took{};
    if (c.terminal) {
        environment.insert(environment.end(), {"TERM=dumb", "DUVRAN_ANIMATION=off", "NO_COLOR=1"});
        TerminalProgram program(c.words, environment, home.Path());
        ASSERT_TRUE(program.WaitFor(c.first, 0, std::chrono::seconds(60), kSlowly));
        program.Read(std::chrono::seconds(1), kSlowly);
        program.Type("\x03");
        const auto typed = Clock::now();
        code = program.Wait(std::chrono::seconds(30), kSlowly);
        took = Clock::now() - typed;
        // Output cut short mid-row has its row ended before the shell's prompt comes; the terminal's
        // echo of the Ctrl+C may stand anywhere.
        EXPECT_TRUE(program.ReadToTheEnd());
        std::string shown = program.Shown();
        for (auto at = shown.find("^C"); at != std::string::npos; at = shown.find("^C")) shown.erase(at, 2);
        EXPECT_TRUE(shown.ends_with("\n")) << shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 200));
    } else {
        RunningProgram program(c.words, {.environment = environment});
        // The pipe is full: the program waits in the system for a reader that never comes.
        const auto waitsForAReader = [&] {
            return program.OutputWaiting() >= 60'000 && program.WaitsOnOutput();
        };
        testing::Eventually([&] { return waitsForAReader() || program.Wait(std::chrono::milliseconds(0)); });
        ASSERT_GE(program.OutputWaiting(), 60'000u) << program.Error();
        ASSERT_TRUE(waitsForAReader()) << "the program doesn't wait on its output";
        program.Signal(SIGINT);
        const auto signalled = Clock::now();
        code = program.Wait(std::chrono::seconds(30));
        took = Clock::now() - signalled;
        program.CloseOutput();
        EXPECT_EQ(program.Error(), "");
    }
    EXPECT_EQ(code, 130);
    EXPECT_LT(took, kAtOnce);
}

INSTANTIATE_TEST_SUITE_P(FirstInterrupt, OutputNotTaken, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST(FirstInterrupt, AFifoOrStandardInputWhoseWriterIsSilentEndsAtOnce) {
    enum class Source { FifoWithoutWriter, FifoWithSilentWriter, StandardInputPipe };
    struct Case {
        const char* name;
        Source source;
        int signal;
    } cases[] = {
        {"a FIFO nobody has opened to write, and a termination request", Source::FifoWithoutWriter, SIGTERM},
        {"a FIFO whose writer is silent, and Ctrl+C", Source::FifoWithSilentWriter, SIGINT},
        {"/dev/stdin, a pipe whose writer is silent, and Ctrl+C", Source::StandardInputPipe, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const std::string fifo = home / "documents";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        int writer = -1;
        int input[2] = {-1, -1};
        std::string path = fifo;
        if (c.source == Source::FifoWithSilentWriter) writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (c.source == Source::StandardInputPipe) {
            ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
            path = "/dev/stdin";
        }
        struct stat source {};
        ASSERT_EQ(c.source == Source::StandardInputPipe ? ::fstat(input[0], &source) : ::stat(fifo.c_str(), &source),
                  0);
        std::optional<RunningProgram> program;
        program.emplace(std::vector<std::string>{"validate", "-f", path},
                        testing::ProgramOptions{.environment = OnTheirOwn(home, {"DUVRAN_KEYRING=off"}),
                                                .input = input[0]});
        // The signal is the program's to take, and it waits in the system for the writer.
        const pid_t pid = program->Pid();
        const auto waitsForTheWriter = [&] {
            return testing::Catches(pid, c.signal) && testing::PollsOn(pid, 0, source);
        };
        testing::Eventually([&] { return waitsForTheWriter() || program->Wait(std::chrono::milliseconds(0)); });
        ASSERT_FALSE(program->Wait(std::chrono::milliseconds(0)).has_value()) << program->Error();
        ASSERT_TRUE(waitsForTheWriter()) << "the program doesn't wait for the writer";
        program->Signal(c.signal);
        const auto signalled = Clock::now();
        EXPECT_EQ(program->Wait(std::chrono::seconds(30)), 130);
        EXPECT_LT(Clock::now() - signalled, kAtOnce);
        EXPECT_EQ(program->Error(), "");
        program.reset();
        for (int fd : {writer, input[0], input[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
}

// Waits until the program holds the configuration folder's lock (`lock`, its file), looked for only
// once `ready` says so; whether it does before it ends or a minute has passed.
bool HoldsTheLock(RunningProgram& program, const std::string& lock, const std::function<bool()>& ready = {}) {
    const int probe = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (probe < 0) return false;
    const auto until = Clock::now() + std::chrono::seconds(60);
    bool held = false;
    while (!held && Clock::now() < until && !program.Wait(std::chrono::milliseconds(0))) {
        if ((ready && !ready()) || ::flock(probe, LOCK_EX | LOCK_NB) == 0) {
            ::flock(probe, LOCK_UN);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            held = errno == EWOULDBLOCK;
        }
    }
    ::close(probe);
    return held;
}

// A change of config.yaml reads it once more while it holds the folder's lock, so that what another
// run saved meanwhile stays. A Ctrl+C or a termination request then means nothing changed:
// config.yaml as it was, and no key left under a name that no context holds (a rename stores the
// key under the new name, and a login the key it was given, before config.yaml is saved). A hang-up
// or Ctrl+\ ends the run at once instead: config.yaml and the credentials as they were, or, when
// the change was saved just before, both changed.
TEST(FirstInterrupt, CtrlCWhileAChangeReadsConfigAgainChangesNothing) {
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    const std::vector<std::string> login = {"login", hub.TypedUrl(), "--name", "newctx", "--project", "p"};
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int signal;
        int exitCode;
        // The name a key is stored under before config.yaml is saved, when the signal comes only
        // once it is there; else the signal comes as soon as the lock is taken.
        const char* keyStored;
        // Without the hooks: a login reads the file once more than a change of the contexts does,
        // so a smaller one keeps the window as wide.
        std::size_t bytes = 15'000'000;
    };
    const Case cases[] = {
        {"use", {"context", "use", "c1"}, SIGINT, 130, nullptr},
        {"rename", {"context", "rename", "c0", "renamed"}, SIGINT, 130, nullptr},
        {"rename, then a hang-up", {"context", "rename", "c0", "renamed"}, SIGHUP, 129, "renamed"},
        {"rename, then Ctrl+\\", {"context", "rename", "c0", "renamed"}, SIGQUIT, 131, "renamed"},
        {"login, then Ctrl+C", login, SIGINT, 130, "newctx", 4'000'000},
        {"login, then a termination request", login, SIGTERM, 130, "newctx", 4'000'000},
        {"login, then a hang-up", login, SIGHUP, 129, "newctx", 4'000'000},
        {"login, then Ctrl+\\", login, SIGQUIT, 131, "newctx", 4'000'000},
    };
    constexpr std::string_view kKeys = "context:c0: key-of-c0\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const std::string contexts = ManyContexts(kHeld ? 1'000 : c.bytes);
        const std::string file = home.Write("duvran/config.yaml", contexts);
        const std::string keys = home.Write("duvran/credentials", kKeys);
        ASSERT_EQ(::chmod(keys.c_str(), 0600), 0);
        const std::string lock = home.Write("duvran/.lock", "");
        std::vector<std::string> environment = OnTheirOwn(home, {"DUVRAN_KEYRING=off", "DUVRAN_API_KEY=key-given"});
        if (kHeld) environment.push_back("DUVRAN_TEST_HOLD=" + std::string(kSaving));
        RunningProgram program(c.words, {.environment = environment});
        // Held where the lock is taken for the second read; else the first read takes a while, and
        // the lock is taken for the second (or, once a key is stored for the change, for its store
        // just before it). Once a key is stored, the signal must undo that one too.
        if (kHeld) {
            ASSERT_EQ(program.ReadLine(), "held " + std::string(kSaving)) << program.Error();
        }
        ASSERT_TRUE(HoldsTheLock(program, lock, [&] {
            return c.keyStored == nullptr || testing::ReadFile(keys).find(c.keyStored) != std::string::npos;
        })) << program.Error();
        program.Signal(c.signal);
        const auto signalled = Clock::now();
        EXPECT_EQ(program.Wait(std::chrono::seconds(30)), c.exitCode);
        EXPECT_LT(Clock::now() - signalled, kAtOnce);
        EXPECT_EQ(program.Error(), "");
        const std::string config = testing::ReadFile(file);
        const std::string kept = testing::ReadFile(keys);
        const bool unchanged = config == contexts && kept == kKeys;
        if (c.signal == SIGINT || c.signal == SIGTERM) {
            EXPECT_EQ(program.Output(), "");
            EXPECT_TRUE(unchanged) << "config.yaml changed: " << (config != contexts) << "\n" << kept;
            continue;
        }
        // Saved just before the signal: the context and its key both under the new name.
        const bool saved =
            c.words.front() == "login"
                ? config.find("- name: newctx\n") != std::string::npos &&
                      kept == std::string(kKeys) + "context:newctx: key-given\n"
                : config.find("- name: renamed\n") != std::string::npos &&
                      config.find("- name: c0\n") == std::string::npos &&
                      kept.find("context:renamed: key-of-c0\n") != std::string::npos;
        EXPECT_TRUE(unchanged || saved) << "config.yaml changed: " << (config != contexts) << "\n" << kept;
    }
}

// The same changes with the keyring of a desktop session: a Secret Service of the test's own. Each
// is cut at every moment of its store: at each keyring call it makes (before the call is asked,
// and once the keyring has answered, that answer then lost as a call the run's stop cuts short
// loses it, though the keyring did what it was asked), and while config.yaml is saved, by each way
// out of the run, with nothing or another server's key under the name taken before. Whatever the
// moment: never a key under a name no context holds, never one key under two names, and each
// context keeps its key (`renamed` the key of `c0`). A call held before it is asked is never sent;
// one held once answered has done what it was asked. Where the take-back that follows the cut is
// not answered within its bound (a loaded machine), what it leaves is said, and removed by the
// command said. Nothing the keyring's library prints reaches the user.
TEST(FirstInterrupt, AKeyringChangeCutAtAnyMomentLeavesNoKeyUnderANameNoContextHolds) {
    const testing::PrivateSecretService keyring;
    if (const auto& missing = keyring.Missing())
        GTEST_SKIP() << "no Secret Service to run against: " << *missing;
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    // Each keyring call of the change, in turn, before it is asked and once it is answered; then
    // config.yaml saved under its lock.
    const auto moments = [](std::initializer_list<std::pair<const char*, const char*>> calls) {
        std::vector<std::string> all;
        for (const auto& [operation, entry] : calls) {
            for (const char* side : {"asked", "answered"})
                all.push_back(std::string("keyring-") + operation + "-" + side + ":context:" + entry);
        }
        all.emplace_back("saving config.yaml");
        return all;
    };
    struct Change {
        const char* name;
        std::vector<std::string> words;
        const char* taken;  // the name the change gives a context
        std::vector<std::string> moments;
        const char* key;    // the key the name taken holds once the change is saved
        const char* given;  // the name the change gives up once it is saved, if any
        // The calls that come once config.yaml is saved: "context:" and the name given up.
        bool Saved(std::string_view moment) const {
            return given != nullptr && moment.ends_with(std::string(":context:") + given);
        }
    };
    const Change changes[] = {
        {"login --name",
         {"login", hub.TypedUrl(), "--name", "newctx", "--project", "p"},
         "newctx",
         moments({{"delete", "newctx"}, {"write", "newctx"}}),
         "key-given",
         nullptr},
        {"context rename",
         {"context", "rename", "c0", "renamed"},
         "renamed",
         moments({{"delete", "renamed"}, {"write", "renamed"}, {"delete", "c0"}}),
         "key-of-c0",
         "c0"},
    };
    struct Way {
        const char* name;
        int signal;
        int exitCode;
    };
    const Way ways[] = {{"Ctrl+C", SIGINT, 130},
                        {"a termination request", SIGTERM, 130},
                        {"a hang-up", SIGHUP, 129},
                        {"Ctrl+\\", SIGQUIT, 131}};
    // The keyring's calls and the save are held by a test hook of the build; without the hooks only
    // the save is cut.
    for (const Change& change : changes) {
        for (const std::string& moment : change.moments) {
            if (!kHeld && moment != kSaving) continue;
            for (const Way& way : ways) {
                for (const bool stray : {false, true}) {
                    SCOPED_TRACE(std::string(change.name) + ", cut at " + moment + " by " + way.name +
                                 (stray ? ", another server's key under the name taken" : ""));
                    keyring.Clear();
                    keyring.Plant("context:c0", "key-of-c0");
                    if (stray) keyring.Plant(std::string("context:") + change.taken, "key-of-another-server");
                    TempDir home;
                    // Without the hooks, large enough that config.yaml is still being read again
                    // under its lock when the signal comes.
                    const std::string contexts =
                        moment == kSaving && !kHeld
                            ? ManyContexts(4'000'000)
                            : "current: c0\ncontexts:\n- name: c0\n  server: https://hub0.example.com\n";
                    const std::string file = home.Write("duvran/config.yaml", contexts);
                    const std::string lock = home.Write("duvran/.lock", "");
                    std::vector<std::string> environment =
                        OnTheirOwn(home, {"DUVRAN_API_KEY=key-given", "DUVRAN_TEST_HOLD=" + moment});
                    for (const auto& variable : keyring.Environment()) environment.push_back(variable);
                    RunningProgram program(change.words, {.environment = environment});
                    if (kHeld) {
                        ASSERT_EQ(program.ReadLine(), "held " + moment) << program.Error();
                    }
                    if (moment == kSaving) {
                        ASSERT_TRUE(HoldsTheLock(program, lock)) << program.Error();
                    }
                    program.Signal(way.signal);
                    const auto code = program.Wait(std::chrono::seconds(30));
                    const std::string said = program.Error();
                    EXPECT_EQ(code, way.exitCode) << said;
                    // The library's own words (a critical of a call cancelled part way) never reach
                    // the user.
                    EXPECT_EQ(said.find("GLib"), std::string::npos) << said;
                    EXPECT_EQ(said.find("CRITICAL"), std::string::npos) << said;

                    const std::string config = testing::ReadFile(file);
                    const auto holds = [&config](std::string_view name) {
                        return config.find("- name: " + std::string(name) + "\n") != std::string::npos;
                    };
                    // The take-back is bounded: on a loaded machine the keyring may not answer it in
                    // time, and the key it was to remove stays. The run then says so, with the command
                    // that removes it, and that command does; whatever else is left is judged after it.
                    std::map<std::string, std::string> keys = keyring.Keys();
                    bool removed = false;
                    for (const auto& [entry, key] : keys) {
                        const std::string name = entry.substr(entry.find(':') + 1);
                        if (holds(name)) continue;
                        const auto removal = testing::RemovalNamedFor(said, name);
                        if (!removal) continue;
                        std::vector<std::string> plain = OnTheirOwn(home);
                        for (const auto& variable : keyring.Environment()) plain.push_back(variable);
                        RunningProgram removing(*removal, {.environment = plain});
                        EXPECT_EQ(removing.Wait(std::chrono::seconds(30)), 0) << removing.Error();
                        removed = true;
                    }
                    const bool saved =
                        holds(change.taken) && (change.given == nullptr || !holds(change.given));
                    if (change.Saved(moment)) {
                        EXPECT_TRUE(saved) << "config.yaml lost the change";
                    } else if (moment == kSaving) {
                        EXPECT_TRUE(config == contexts || saved)
                            << "config.yaml is neither as it was nor changed";
                    } else {
                        EXPECT_EQ(config, contexts) << "config.yaml changed";
                    }
                    if (removed) keys = keyring.Keys();
                    const std::string credentials = home / "duvran/credentials";
                    std::set<std::string> seen;
                    for (const auto& [entry, key] : keys) {
                        const std::string name = entry.substr(entry.find(':') + 1);
                        EXPECT_TRUE(holds(name))
                            << "the keyring holds a key under '" << name << "', which no context holds";
                        EXPECT_TRUE(seen.insert(key).second)
                            << "the keyring holds '" << key << "' under two names";
                    }
                    for (const std::string name : {"c0", "renamed", "newctx"}) {
                        const auto inFile = cli::CredentialFile::Read(home / "duvran", "context:" + name);
                        if (!holds(name)) {
                            EXPECT_FALSE(inFile.has_value())
                                << "the credentials file holds a key under '" << name << "'";
                            continue;
                        }
                        const std::string expected = name == change.taken ? change.key : "key-of-c0";
                        const auto found = keys.find("context:" + name);
                        EXPECT_TRUE((found != keys.end() && found->second == expected) ||
                                    (inFile && inFile->Reveal() == expected))
                            << "context '" << name << "' lost its key";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace duvran

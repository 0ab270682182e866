// The secrets the built program writes, cut while it writes them: a one-time site bundle cut by a
// closed terminal or Ctrl+\ once the hub issued it, before or while its files are written, leaves
// nothing of itself on disk, under any name, and says on standard error that it was not saved and
// how to issue it again. And the table of every command that stores
// a secret: each row is cut by a test of this program, and names a command of the tree.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/core/CommandTree.h"
#include "platform/files/Files.h"
#include "process/RunningProgram.h"
#include "process/SecretStores.h"
#include "process/TerminalProgram.h"
#include "support/Corpus.h"
#include "support/TempDir.h"
#include "support/TestHub.h"
#include "support/TestShell.h"

namespace duvran {
namespace {

using testing::HubReply;
using testing::TempDir;
using testing::TestHub;

constexpr int kBundleFiles = 40;

std::string FileName(int at) {
    return "site-" + std::to_string(at) + ".env";
}

// What a bundle file holds: text of its own, which nothing else on disk holds.
std::string FileText(int at) {
    return "AGENT_CREDENTIAL_" + std::to_string(at) + "=" + std::string(512, static_cast<char>('a' + at % 26)) + "\n";
}

std::string Bundle() {
    std::string files;
    for (int at = 0; at < kBundleFiles; ++at)
        files += (at == 0 ? "\"" : ",\"") + FileName(at) + "\":\"" +
                 FileText(at).substr(0, FileText(at).size() - 1) + "\\n\"";
    return R"({"agentId":"a1","files":{)" + files + R"(},"withdrawalPending":false})";
}

// Every file below the folder whose name starts with a bundle file's name or holds a bundle file's
// text.
std::vector<std::string> BundleLeftIn(const std::string& folder) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const std::string text = testing::ReadFile(entry.path().string());
        for (int at = 0; at < kBundleFiles; ++at) {
            if (name.starts_with(FileName(at)) || text.find(FileText(at)) != std::string::npos) {
                left.push_back(entry.path().string());
                break;
            }
        }
    }
    return left;
}

struct BundleCommand {
    const char* name;
    std::vector<std::string> words;
};

const BundleCommand kBundleCommands[] = {
    {"agent enrol", {"agent", "enrol", "edge", "--host", "linux-compose", "--capabilities", "environment=dev"}},
    {"agent credentials", {"agent", "credentials", "a1", "-y"}},
};

// The ways out of a run cut while it waits on the hub: typed on its terminal, or a signal sent.
struct WayOut {
    const char* name;
    const char* typed;
    int signal;
    int exitCode;
};
const WayOut kWaysOut[] = {
    {"Ctrl+C", "\x03", 0, 130},
    {"a termination request", nullptr, SIGTERM, 130},
    {"a hang-up", nullptr, SIGHUP, 129},
    {"Ctrl+\\", "\x1c", 0, 131},
};

void ServeAgents(TestHub& hub) {
    hub.Always("GET", "/api/v1/agents", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge","host":"linux-compose",)"
                                   R"("environments":["dev"]}}]})");
    });
    hub.Always("GET", "/api/v1/version",
               [](const testing::RecordedRequest&) { return HubReply::Json(200, R"({"productVersion":"2026.3.0"})"); });
    const std::string bundle = Bundle();
    hub.Otherwise("POST", [bundle](const testing::RecordedRequest&) { return HubReply::Json(200, bundle); });
}

// The bundle is held once the hub has issued it, before its first file, or half written (test
// hooks of this build), and the run is then ended at once: by a closed terminal (a hang-up, its words
// on standard error still read through a pipe), or by Ctrl+\ typed on its terminal.
TEST(SecretWrites, ABundleCutBeforeOrWhileItIsWrittenLeavesNothingOfIt) {
#ifndef DUVRAN_TEST_HOOKS
    GTEST_SKIP() << "this build has no test hooks to hold the bundle's write";
#endif
    struct Moment {
        const char* point;
        const char* why;
    };
    const Moment moments[] = {
        {"bundle-issued", "the run ended before it was written."},
        {"bundle", "the run ended while it was written, and nothing of it was kept."},
    };
    for (const BundleCommand& command : kBundleCommands) {
        for (const Moment& moment : moments) {
            for (const bool typed : {false, true}) {
                SCOPED_TRACE(std::string(command.name) + ", held at " + moment.point +
                             (typed ? ", Ctrl+\\ typed" : ", a hang-up"));
                TestHub hub;
                ServeAgents(hub);
                TempDir home;
                TempDir work;
                const std::string held = std::string("held ") + moment.point;
                const std::vector<std::string> environment = testing::OnTheirOwn(
                    home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                           std::string("DUVRAN_TEST_HOLD=") + moment.point, "TERM=dumb",
                           "DUVRAN_ANIMATION=off", "NO_COLOR=1"});
                std::string said;
                std::optional<int> code;
                if (typed) {
                    testing::TerminalProgram program(command.words, environment, work.Path());
                    ASSERT_TRUE(program.WaitFor(held)) << program.Shown();
                    program.Type("\x1c");
                    code = program.Wait();
                    said = program.Shown();
                } else {
                    testing::RunningProgram program(command.words, {.environment = environment});
                    std::string line;
                    while ((line = program.ReadLine()) != held && !line.empty()) {
                    }
                    ASSERT_EQ(line, held) << program.Error();
                    program.Signal(SIGHUP);
                    code = program.Wait();
                    said = program.Error();
                }
                EXPECT_EQ(code, typed ? 131 : 129);
                EXPECT_NE(said.find(std::string("error: Bundle of agent 'edge' not saved to './edge': ") +
                                    moment.why),
                          std::string::npos)
                    << said;
                EXPECT_NE(said.find("To issue it again, run:\n         duvran agent credentials a1\n"),
                          std::string::npos)
                    << said;
                EXPECT_EQ(BundleLeftIn(work.Path()), std::vector<std::string>{});
                // The folder made for it goes too.
                EXPECT_FALSE(std::filesystem::exists(work / "edge"));
            }
        }
    }
}

// The hub has answered the enrolment 201, and its body, the bundle, is still arriving: the agent is
// enrolled and its bundle can't be fetched again. Cut there by each way out of the run (the run held
// once the status is in, test hooks of this build), the run says that the bundle was not saved and
// names the command that issues a new one, and leaves nothing of it on disk.
TEST(SecretWrites, AnEnrolmentCutWhileItsBundleArrivesSaysItWasNotSaved) {
#ifndef DUVRAN_TEST_HOOKS
    GTEST_SKIP() << "this build has no test hooks to hold the answer's body";
#endif
    const std::string bundle = Bundle();
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.name);
        TestHub hub;
        hub.Always("GET", "/api/v1/version", [](const testing::RecordedRequest&) {
            return HubReply::Json(200, R"({"productVersion":"2026.3.0"})");
        });
        // The body's first bytes at once, the rest long after any run's end.
        const std::size_t half = bundle.size() / 2;
        HubReply enrolled =
            HubReply::Chunked("application/json", {{std::chrono::milliseconds(0), bundle.substr(0, half)},
                                                   {std::chrono::minutes(5), bundle.substr(half)}});
        enrolled.status = 201;
        hub.On("POST", "/api/v1/agents", enrolled);
        TempDir home;
        TempDir work;
        const std::vector<std::string> words = {"agent",           "enrol",         "a1",
                                                "--host",          "linux-compose", "--capabilities",
                                                "environment=dev", "--out-dir",     "b"};
        const std::vector<std::string> environment = testing::OnTheirOwn(
            home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                   "DUVRAN_TEST_HOLD=bundle-answered", "TERM=dumb", "DUVRAN_ANIMATION=off", "NO_COLOR=1"});
        std::string said;
        std::optional<int> code;
        if (way.typed != nullptr) {
            testing::TerminalProgram program(words, environment, work.Path());
            ASSERT_TRUE(program.WaitFor("held bundle-answered")) << program.Shown();
            program.Type(way.typed);
            code = program.Wait();
            said = program.Shown();
        } else {
            testing::RunningProgram program(words, {.environment = environment});
            std::string line;
            while ((line = program.ReadLine()) != "held bundle-answered" && !line.empty()) {
            }
            ASSERT_EQ(line, "held bundle-answered") << program.Error();
            program.Signal(way.signal);
            code = program.Wait();
            said = program.Error();
        }
        EXPECT_EQ(code, way.exitCode) << said;
        EXPECT_NE(
            said.find("error: Bundle of agent 'a1' not saved to 'b': the run ended before it was written.\n"),
            std::string::npos)
            << said;
        EXPECT_NE(said.find("To issue it again, run:\n         duvran agent credentials a1 --out-dir b\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(BundleLeftIn(work.Path()), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(work / "b"));
    }
}

// The hub has answered 201 to a write that hands out a secret once (an API key, a subscription's
// key), and the body that holds it is still arriving: the secret exists and can't be fetched again.
// Cut there on its terminal by each way out of the run (the run held once the status is in, test
// hooks of this build), the run says that the hub made it and names the commands that list it and
// revoke it or issue a new one in its place; the secret itself is never shown. A closed terminal
// shows nothing more, and ends the run all the same.
TEST(SecretWrites, AKeyCutWhileItArrivesSaysTheHubMadeItAndHowToRevokeIt) {
#ifndef DUVRAN_TEST_HOOKS
    GTEST_SKIP() << "this build has no test hooks to hold the answer's body";
#endif
    // Each way out, and the terminal closed: it hangs up, and shows nothing more.
    std::vector<WayOut> ways(std::begin(kWaysOut), std::end(kWaysOut));
    ways.push_back({"the terminal closed", nullptr, 0, 129});
    const std::string secret = "dvk_SECRET_ONCE_5Q";
    struct Command {
        const char* name;
        std::vector<std::string> words;
        std::string route;  // the write that hands out the secret
        std::string body;   // its answer's body
        std::string said;   // what the run says of the secret made
        std::vector<std::string> fixes;
    };
    const Command commands[] = {
        {"apikey create",
         {"apikey", "create", "--name", "ci", "--all-access"},
         "/api/v1/api-keys",
         R"({"credential":")" + secret + R"(","key":{"id":"k7","spec":{"name":"ci"}}})",
         "       API key 'ci' was made, but the run ended before it was shown, and it can't be shown again.\n",
         {"To see your API keys, run:\n         duvran get apikeys\n",
          "To revoke it, run:\n         duvran apikey revoke <key-id>\n"}},
        {"subscription create",
         {"subscription", "create", "p/gold", "--env", "dev", "--api", "a", "--type", "apikey", "--gateway", "a"},
         "/api/v1/environments/dev/projects/p/api-subscriptions/gold/credential",
         R"({"type":"apikey","secret":")" + secret + R"("})",
         "       The key of subscription 'dev/p/gold' was made, but the run ended before it was shown, and it "
         "can't be shown again.\n",
         {"To replace it, run:\n         duvran subscription rotate-key p/gold --env dev\n",
          "To see the project's subscriptions, run:\n         duvran get subscriptions --project p --env dev\n"}},
    };
    for (const Command& command : commands) {
        for (const WayOut& way : ways) {
            SCOPED_TRACE(std::string(command.name) + " cut by " + way.name);
            const bool closed = way.typed == nullptr && way.signal == 0;
            TestHub hub;
            hub.Always("GET", "/api/v1/version", [](const testing::RecordedRequest&) {
                return HubReply::Json(200, R"({"productVersion":"2026.3.0"})");
            });
            hub.Always("GET", "/api/v1/whoami", [](const testing::RecordedRequest&) {
                return HubReply::Json(200, R"({"email":"a@b.example"})");
            });
            hub.Always("GET", "/api/v1/environments/dev", [](const testing::RecordedRequest&) {
                return HubReply::Json(200, R"({"kind":"environment","id":"dev","spec":{"isProduction":false}})");
            });
            hub.Always("PUT", "/api/v1/environments/dev/projects/p/api-subscriptions/gold",
                       [](const testing::RecordedRequest&) {
                           return HubReply::Json(201, R"({"kind":"api-subscription","project":"p","environment":)"
                                                      R"("dev","name":"gold","spec":{"type":"apikey"}})");
                       });
            // The body's first bytes at once, the rest long after any run's end.
            const std::size_t half = command.body.size() / 2;
            HubReply made = HubReply::Chunked(
                "application/json", {{std::chrono::milliseconds(0), command.body.substr(0, half)},
                                     {std::chrono::minutes(5), command.body.substr(half)}});
            made.status = 201;
            hub.On("POST", command.route, made);
            TempDir home;
            TempDir work;
            const std::vector<std::string> environment = testing::OnTheirOwn(
                home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off", "DUVRAN_PROJECT=p",
                       "DUVRAN_TEST_HOLD=secret-answered", "TERM=dumb", "DUVRAN_ANIMATION=off", "NO_COLOR=1"});
            testing::TerminalProgram program(command.words, environment, work.Path());
            ASSERT_TRUE(program.WaitFor("held secret-answered")) << program.Shown();
            if (way.typed != nullptr) {
                program.Type(way.typed);
            } else if (closed) {
                program.HangUp();
            } else {
                program.Signal(way.signal);
            }
            const std::optional<int> code = program.Wait();
            const std::string said = program.Shown();
            EXPECT_EQ(code, way.exitCode) << said;
            if (closed) continue;
            // The stop's own words, with the secret's among them.
            EXPECT_NE(said.find("error: The run was stopped before the command finished.\n"
                                "       The change was applied.\n"),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find(command.said), std::string::npos) << said;
            for (const std::string& fix : command.fixes) EXPECT_NE(said.find(fix), std::string::npos) << said;
            EXPECT_EQ(said.find(secret), std::string::npos) << said;
            std::size_t posts = 0;
            for (const auto& request : hub.Requests()) posts += request.path == command.route;
            EXPECT_EQ(posts, 1u);
        }
    }
}

TEST(SecretWrites, AWayOutWhileASubscriptionsKeyIsUnansweredSaysTheSubscriptionWasMadeAndTheKeyMayHaveBeen) {
    // The subscription's PUT took; its key's request goes unanswered when the run is stopped: the
    // change was applied, the key may have been made, and the command that replaces it is named.
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.name);
        TestHub hub;
        hub.Always("GET", "/api/v1/version", [](const testing::RecordedRequest&) {
            return HubReply::Json(200, R"({"productVersion":"2026.3.0"})");
        });
        hub.Always("GET", "/api/v1/environments/dev", [](const testing::RecordedRequest&) {
            return HubReply::Json(200, R"({"kind":"environment","id":"dev","spec":{"isProduction":false}})");
        });
        hub.Always("PUT", "/api/v1/environments/dev/projects/p/api-subscriptions/gold",
                   [](const testing::RecordedRequest&) {
                       return HubReply::Json(201, R"({"kind":"api-subscription","project":"p","environment":)"
                                                  R"("dev","name":"gold","spec":{"type":"apikey"}})");
                   });
        hub.On("POST", "/api/v1/environments/dev/projects/p/api-subscriptions/gold/credential", HubReply::Hang());
        TempDir home;
        TempDir work;
        const std::vector<std::string> environment = testing::OnTheirOwn(
            home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off", "TERM=dumb",
                   "DUVRAN_ANIMATION=off", "NO_COLOR=1"});
        testing::TerminalProgram program(
            {"subscription", "create", "p/gold", "--env", "dev", "--api", "a", "--type", "apikey", "--gateway", "a"},
            environment, work.Path());
        ASSERT_TRUE(program.WaitFor("created")) << program.Shown();
        if (way.typed != nullptr) {
            program.Type(way.typed);
        } else {
            program.Signal(way.signal);
        }
        const std::optional<int> code = program.Wait();
        const std::string said = program.Shown();
        EXPECT_EQ(code, way.exitCode) << said;
        EXPECT_NE(said.find("error: The run was stopped before the command finished.\n"
                            "       The change was applied.\n"
                            "       The key of subscription 'dev/p/gold' may have been made"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("duvran subscription rotate-key p/gold --env dev"), std::string::npos) << said;
        std::size_t puts = 0;
        for (const auto& request : hub.Requests()) puts += request.method == "PUT";
        EXPECT_EQ(puts, 1u);
    }
}

// The words of every command of the built tree ("agent enrol").
std::set<std::string> Tree() {
    testing::TestShell shell;
    const auto tree = cli::CommandTree::Build(shell.Shell());
    std::set<std::string> found;
    const auto walk = [&](const auto& self, const cmdline::Command& command, const std::string& words) -> void {
        if (!words.empty()) found.insert(words);
        for (const auto& child : command.Subcommands())
            self(self, *child, words.empty() ? std::string(child->Name()) : words + " " + std::string(child->Name()));
    };
    walk(walk, *tree.Root, "");
    return found;
}

TEST(SecretWrites, EveryCommandThatStoresASecretIsCutByATestOfTheBuiltProgram) {
    std::set<std::string> tests;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int suite = 0; suite < unit.total_test_suite_count(); ++suite) {
        const ::testing::TestSuite& each = *unit.GetTestSuite(suite);
        for (int test = 0; test < each.total_test_count(); ++test)
            tests.insert(std::string(each.name()) + "." + each.GetTestInfo(test)->name());
    }
    const std::set<std::string> tree = Tree();
    for (const testing::SecretStore& row : testing::kSecretStores) {
        SCOPED_TRACE(std::string(row.command));
        EXPECT_TRUE(tests.contains(std::string(row.cutBy))) << row.cutBy << " is no test of the built program";
        const std::string command(row.command.substr(0, row.command.find(" --")));
        EXPECT_TRUE(tree.contains(command)) << "'" << command << "' is no command";
    }
}

}  // namespace
}  // namespace duvran

// The keyring of a session that never unlocked it (an SSH session with the user's bus, an
// autologin desktop, a dismissed unlock prompt), as the built program meets it in a Secret Service
// of the test's own: a locked keyring is no empty one. Every command that reads or removes a key
// refuses or warns as for a keyring that didn't respond, and once the keyring is unlocked again no
// key reaches a server it was not made for. And a take-back the keyring doesn't answer in time
// says what may remain, with the command that removes it, which does.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/context/Credentials.h"
#include "process/MayRemain.h"
#include "process/RunningProgram.h"
#include "process/TerminalProgram.h"
#include "support/Corpus.h"
#include "support/PrivateSecretService.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using testing::HubReply;
using testing::RunningProgram;
using testing::TempDir;
using testing::TestHub;

constexpr std::string_view kKeyOfA = "key-of-a";
constexpr std::string_view kKeyOfX = "key-of-x";

void ServeWhoAmI(TestHub& hub) {
    hub.Always("GET", "/api/v1/whoami", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
}

// A run's environment: a configuration folder of its own, the test's Secret Service, and `more`.
std::vector<std::string> WithKeyring(const TempDir& home, const testing::PrivateSecretService& keyring,
                                     std::vector<std::string> more) {
    std::vector<std::string> all = testing::OnTheirOwn(home, std::move(more));
    for (const auto& variable : keyring.Environment()) all.push_back(variable);
    return all;
}

// "config.yaml" of one context, current.
std::string OneContext(std::string_view name, std::string_view server) {
    return "current: " + std::string(name) + "\ncontexts:\n- name: " + std::string(name) +
           "\n  server: " + std::string(server) + "\n";
}

// Every key a hub was sent.
std::vector<std::string> KeysSentTo(const TestHub& hub) {
    std::vector<std::string> keys;
    for (const auto& request : hub.Requests()) {
        if (auto authorization = request.Header("Authorization")) keys.push_back(*authorization);
    }
    return keys;
}

// One run of the built program: "{A}" and "{X}" in its words stand for the two hubs' addresses.
struct Step {
    std::vector<std::string> words;
    int exitCode;
    // What it says, on standard output or error; empty for nothing in particular.
    std::string said;
    // DUVRAN_API_KEY for the run, else none.
    std::string_view key = {};
};

struct Row {
    const char* name;
    std::map<std::string, std::string> inKeyring;  // by entry name
    std::map<std::string, std::string> inFile;
    Step locked;              // with the keyring locked
    std::vector<Step> after;  // once it is unlocked again
    std::map<std::string, std::string> keptAtTheEnd;
};

// Each test with a Secret Service of its own; skipped, saying why, where the machine has none.
class LockedKeyring : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto& missing = keyring.Missing())
            GTEST_SKIP() << "no Secret Service to run against: " << *missing;
    }
    testing::PrivateSecretService keyring;
};

TEST_F(LockedKeyring, ACommandRefusesOrWarnsAndNoKeyReachesAServerItWasNotMadeFor) {
    const std::string noAnswer =
        "error: Couldn't read the API key: the keyring didn't respond.\n"
        "       Unlock the keyring if it's locked, then run the command again.\n";
    const std::vector<Row> rows = {
        {"whoami",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"whoami"}, 3, noAnswer},
         {{{"whoami"}, 0, "User:"}},
         {{"context:c1", std::string(kKeyOfA)}}},
        {"context set --server",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"context", "set", "c1", "--server", "{X}"},
          3,
          "error: Can't change the server of context 'c1': its stored key couldn't be removed.\n"
          "       Unlock the keyring if it's locked, then run the command again.\n"},
         {{{"whoami"}, 0, "context c1"}},
         {{"context:c1", std::string(kKeyOfA)}}},
        {"logout",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"logout", "c1"},
          0,
          "warning: Keyring didn't respond: a key for context 'c1' may remain in it. Unlock the keyring and "
          "run logout again.\n"},
         {{{"logout", "c1"}, 0, "Logged out of context 'c1'.\n"},
          {{"whoami"}, 3, "error: There is no API key for this context.\n"}},
         {}},
        {"context delete",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"context", "delete", "c1"},
          0,
          "Context 'c1' deleted.\nKeyring didn't respond: a key for context 'c1' may remain in it.\n\n"
          "Unlock the keyring if it's locked, then remove it with:\n  duvran logout c1\n"},
         {{{"logout", "c1"}, 0, "Logged out of context 'c1'.\n"},
          {{"login", "{X}", "--name", "c1"}, 0, "", kKeyOfX},
          {{"whoami"}, 0, "context c1"}},
         {{"context:c1", std::string(kKeyOfX)}}},
        {"login --name over a name the keyring holds",
         {{"context:newctx", std::string(kKeyOfA)}},
         {},
         {{"login", "{X}", "--name", "newctx"},
          3,
          "error: Can't save context 'newctx': the keyring holds a key under its name that couldn't be "
          "removed.\n"
          "       Unlock the keyring if it's locked, then run the command again.\n",
          kKeyOfX},
         {{{"whoami", "--context", "newctx"}, 2, "error: No server given and no current context.\n"},
          {{"login", "{X}", "--name", "newctx"}, 0, "", kKeyOfX},
          {{"whoami", "--context", "newctx"}, 0, "context newctx"}},
         {{"context:newctx", std::string(kKeyOfX)}}},
        {"context rename onto a name the keyring holds",
         {{"context:newctx", std::string(kKeyOfX)}},
         {{"context:c1", std::string(kKeyOfA)}},
         {{"context", "rename", "c1", "newctx"},
          3,
          "error: Can't rename context 'c1' to 'newctx': the keyring holds a key under the new name that "
          "couldn't be removed.\n"
          "       Unlock the keyring if it's locked, then run the command again.\n"},
         {{{"whoami"}, 0, "context c1"},
          {{"context", "rename", "c1", "newctx"}, 0, "Context 'c1' renamed to 'newctx'.\n"},
          {{"whoami"}, 0, "context newctx"}},
         {{"context:newctx", std::string(kKeyOfA)}}},
        {"context rename of a context whose key is locked",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"context", "rename", "c1", "newctx"}, 3, noAnswer},
         {{{"context", "rename", "c1", "newctx"}, 0, "Context 'c1' renamed to 'newctx'.\n"},
          {{"whoami"}, 0, "context newctx"}},
         {{"context:newctx", std::string(kKeyOfA)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHub a;
        TestHub x;
        ServeWhoAmI(a);
        ServeWhoAmI(x);
        TempDir home;
        const std::string config = OneContext("c1", a.TypedUrl());
        home.Write("duvran/config.yaml", config);
        keyring.Clear();
        for (const auto& [entry, key] : row.inKeyring) keyring.Plant(entry, key);
        for (const auto& [entry, key] : row.inFile) cli::CredentialFile::Write(home / "duvran", entry, key);
        const auto run = [&](const Step& step) {
            std::vector<std::string> words;
            for (std::string word : step.words) {
                if (word == "{A}") word = a.TypedUrl();
                if (word == "{X}") word = x.TypedUrl();
                words.push_back(std::move(word));
            }
            std::vector<std::string> more{"TERM=dumb", "NO_COLOR=1", "DUVRAN_ANIMATION=off"};
            if (!step.key.empty()) more.push_back("DUVRAN_API_KEY=" + std::string(step.key));
            RunningProgram program(words, {.environment = WithKeyring(home, keyring, std::move(more))});
            const auto code = program.Wait(std::chrono::seconds(60));
            const std::string out = program.Output();
            const std::string error = program.Error();
            SCOPED_TRACE(words.front() + (words.size() > 1 ? " " + words[1] : ""));
            EXPECT_EQ(code, step.exitCode) << out << error;
            EXPECT_NE((out + error).find(step.said), std::string::npos) << out << error;
            EXPECT_EQ(error.find("GLib"), std::string::npos) << error;
        };

        keyring.Lock();
        run(row.locked);
        EXPECT_EQ(KeysSentTo(a), std::vector<std::string>{}) << "a key was sent while the keyring was locked";
        if (row.locked.exitCode != 0) {
            EXPECT_EQ(testing::ReadFile(home / "duvran/config.yaml"), config);
        }
        ASSERT_TRUE(keyring.Unlock()) << "the keyring did not come back unlocked";
        for (const Step& step : row.after) run(step);

        for (const std::string& sent : KeysSentTo(a)) EXPECT_NE(sent, "Bearer " + std::string(kKeyOfX));
        for (const std::string& sent : KeysSentTo(x)) EXPECT_NE(sent, "Bearer " + std::string(kKeyOfA));
        EXPECT_EQ(keyring.Keys(), row.keptAtTheEnd);
    }
}

// What meets the user at a terminal: the refusal and its way on, and nothing of the library
// that asked the locked keyring.
TEST_F(LockedKeyring, AtATerminalTheRefusalIsAllThatShows) {
    TestHub hub;
    ServeWhoAmI(hub);
    TempDir home;
    TempDir work;
    home.Write("duvran/config.yaml", OneContext("c1", hub.TypedUrl()));
    keyring.Plant("context:c1", kKeyOfA);
    keyring.Lock();

    testing::TerminalProgram program(
        {"whoami"}, WithKeyring(home, keyring, {"TERM=dumb", "NO_COLOR=1", "DUVRAN_ANIMATION=off"}),
        work.Path());
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 3);
    EXPECT_EQ(program.Shown(),
              "error: Couldn't read the API key: the keyring didn't respond.\n"
              "       Unlock the keyring if it's locked, then run the command again.\n"
              "       In a session that can't reach it, such as one over SSH, set DUVRAN_API_KEY instead.\n"
              "       Or log in there with DUVRAN_KEYRING=off to keep the key in the credentials file.\n");
    EXPECT_EQ(hub.Requests().size(), 0u);
}

// A key stored under a name no context holds yet, then the run cut: its take-back asks the keyring
// to remove the key, and the keyring, held still, doesn't answer within the bound. The run says
// that the key may remain, with the command that removes it; once the keyring answers again that
// command removes it, though no context holds the name.
TEST_F(LockedKeyring, TheKeyATimedOutTakeBackLeavesIsRemovedByTheCommandItsWarningShows) {
#ifndef DUVRAN_TEST_HOOKS
    GTEST_SKIP() << "this build has no test hooks to hold the keyring's call";
#endif
    TestHub hub;
    ServeWhoAmI(hub);
    TempDir home;
    const std::string config = OneContext("c0", "https://hub0.example.com");
    const std::string file = home.Write("duvran/config.yaml", config);

    std::string said;
    {
        RunningProgram program(
            {"login", hub.TypedUrl(), "--name", "newctx", "--project", "p"},
            {.environment = WithKeyring(
                 home, keyring,
                 {"DUVRAN_API_KEY=key-given", "DUVRAN_TEST_HOLD=keyring-write-answered:context:newctx"})});
        // The key is in the keyring under the new name; config.yaml doesn't hold it yet.
        ASSERT_EQ(program.ReadLine(), "held keyring-write-answered:context:newctx") << program.Error();
        ASSERT_EQ(keyring.Keys(), (std::map<std::string, std::string>{{"context:newctx", "key-given"}}));
        keyring.Pause();
        program.Signal(SIGINT);
        const auto code = program.Wait(std::chrono::seconds(30));
        keyring.Resume();
        said = program.Error();
        EXPECT_EQ(code, 130) << said;
    }
    EXPECT_EQ(testing::ReadFile(file), config);
    const auto removal = testing::RemovalNamedFor(said, "newctx");
    ASSERT_TRUE(removal.has_value()) << said;
    EXPECT_EQ(*removal, (std::vector<std::string>{"logout", "newctx"}));
    EXPECT_NE(said.find("         Unlock the keyring if it's locked, then remove it with:\n"
                        "           duvran logout newctx\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(keyring.Keys(), (std::map<std::string, std::string>{{"context:newctx", "key-given"}}));

    RunningProgram removing(*removal, {.environment = WithKeyring(home, keyring, {})});
    EXPECT_EQ(removing.Wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(removing.Output(), "Logged out of context 'newctx'.\n");
    EXPECT_EQ(removing.Error(), "");
    EXPECT_EQ(keyring.Keys(), (std::map<std::string, std::string>{}));
    EXPECT_EQ(testing::ReadFile(file), config);
}

}  // namespace
}  // namespace duvran

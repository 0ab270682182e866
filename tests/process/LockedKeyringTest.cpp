// The keyring of a session that never unlocked it (an SSH session with the user's bus, an
// autologin desktop, a dismissed unlock prompt, a password manager's locked database), as the built
// program meets it in a Secret Service of the test's own, of each kind: one that lists a locked
// collection's items, one that hides them. A locked keyring is no empty one. Every command that
// reads or removes a key refuses or warns as for a keyring that didn't respond, and once the keyring
// is unlocked again no key reaches a server it was not made for. Every way on that such a warning
// prints, run as printed, keeps the key of each context there is and removes the one no context
// holds. And a take-back the keyring doesn't answer in time says what may remain, with the command
// that removes it, which does.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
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
using testing::PrivateSecretService;
using testing::RunningProgram;
using testing::TempDir;
using testing::TestHub;
using Kind = PrivateSecretService::Kind;
using Collection = PrivateSecretService::Collection;
using Keys = std::map<std::string, std::string>;

constexpr std::string_view kKeyOfA = "key-of-a";
constexpr std::string_view kKeyOfX = "key-of-x";
// A key of hub A's that a later login replaced.
constexpr std::string_view kOldKeyOfA = "old-key-of-a";
// The key of a context that only looks on.
constexpr std::string_view kKeyOfC2 = "key-of-c2";

void ServeWhoAmI(TestHub& hub) {
    hub.Always("GET", "/api/v1/whoami", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
}

// Where a run reaches the keyring from.
enum class Session {
    WithKeyring,  // the test's Secret Service
    KeyringOff,   // DUVRAN_KEYRING=off
    OutOfReach,   // no session bus to reach any keyring through
};

// A run's environment: a configuration folder of its own, the session given, and `more`.
std::vector<std::string> EnvironmentOf(const TempDir& home, const PrivateSecretService& keyring,
                                       Session session, std::vector<std::string> more) {
    std::vector<std::string> all = testing::OnTheirOwn(home, {});
    if (session == Session::OutOfReach) {
        all.insert(all.end(), {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + (home / "no-runtime"),
                               "DISPLAY", "WAYLAND_DISPLAY"});
    } else {
        for (const auto& variable : keyring.Environment()) all.push_back(variable);
    }
    // OnTheirOwn removes DUVRAN_KEYRING; set, it stands once.
    if (session == Session::KeyringOff) {
        std::erase(all, std::string("DUVRAN_KEYRING"));
        all.push_back("DUVRAN_KEYRING=off");
    }
    for (auto& variable : more) {
        const std::string name = variable.substr(0, variable.find('='));
        std::erase(all, name);
        all.push_back(std::move(variable));
    }
    return all;
}

std::vector<std::string> WithKeyring(const TempDir& home, const PrivateSecretService& keyring,
                                     std::vector<std::string> more) {
    return EnvironmentOf(home, keyring, Session::WithKeyring, std::move(more));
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

std::string Bearer(std::string_view key) {
    return "Bearer " + std::string(key);
}

// The stores and the two hubs of one row: A, where the contexts stand, and X, another.
struct World {
    TestHub a;
    TestHub x;
    TempDir home;
    World() {
        ServeWhoAmI(a);
        ServeWhoAmI(x);
    }
    // A word or a text with "{A}", "{X}" and "{X-name}" (the context name a login to X defaults
    // to) put in.
    std::string Put(std::string text) const {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{A}", a.TypedUrl()},
                                          {"{X}", x.TypedUrl()},
                                          {"{X-name}", "127.0.0.1:" + std::to_string(x.Port())}}) {
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        }
        return text;
    }
    std::string Folder() const { return home / "duvran"; }
    Keys InFile() const {
        Keys keys;
        for (const char* name : {"c1", "c2", "c3", "newctx"}) {
            if (auto key = cli::CredentialFile::Read(Folder(), std::string("context:") + name))
                keys[std::string("context:") + name] = std::string(key->Reveal());
        }
        return keys;
    }
};

// What one run of the built program gave.
struct Ran {
    std::optional<int> code;
    std::string out;
    std::string error;
};

Ran RunIn(const World& world, const PrivateSecretService& keyring, const std::vector<std::string>& words,
          Session session, std::string_view key) {
    std::vector<std::string> put;
    for (const auto& word : words) put.push_back(world.Put(word));
    std::vector<std::string> more{"TERM=dumb", "NO_COLOR=1", "DUVRAN_ANIMATION=off"};
    if (!key.empty()) more.push_back("DUVRAN_API_KEY=" + std::string(key));
    RunningProgram program(put,
                           {.environment = EnvironmentOf(world.home, keyring, session, std::move(more))});
    Ran ran;
    ran.code = program.Wait(std::chrono::seconds(60));
    ran.out = program.Output();
    ran.error = program.Error();
    return ran;
}

// One run of the built program: "{A}", "{X}" and "{X-name}" in its words stand for what World puts in.
struct Step {
    std::vector<std::string> words;
    int exitCode;
    // What it says, on standard output or error; empty for nothing in particular.
    std::string said;
    // DUVRAN_API_KEY for the run, else none.
    std::string_view key = {};
    Session session = Session::WithKeyring;
};

struct Row {
    const char* name;
    Keys inKeyring;  // by entry name
    Keys inFile;
    Step locked;              // with the keyring locked
    std::vector<Step> after;  // once it is unlocked again
    Keys keptAtTheEnd;
    // A key no hub may be sent once the keyring is locked.
    std::string_view retired = {};
};

// Each test with a Secret Service of its own, of each kind; skipped, saying why, where the machine
// has none.
class LockedKeyring : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        if (const auto& missing = keyring.Missing())
            GTEST_SKIP() << "no Secret Service to run against: " << *missing;
    }
    // Plants what a row's stores hold, with "config.yaml" of c1 on hub A and those `more` hold.
    std::string Lay(const World& world, const Keys& inKeyring, const Keys& inFile,
                    const std::string& more = {}) {
        const std::string config = OneContext("c1", world.a.TypedUrl()) + world.Put(more);
        world.home.Write("duvran/config.yaml", config);
        keyring.Clear();
        for (const auto& [entry, key] : inKeyring) keyring.Plant(entry, key);
        for (const auto& [entry, key] : inFile) cli::CredentialFile::Write(world.Folder(), entry, key);
        return config;
    }
    PrivateSecretService keyring{GetParam()};
};

std::string KindName(const ::testing::TestParamInfo<Kind>& kind) {
    return kind.param == Kind::ListsLockedItems ? "ListingItsLockedItems" : "HidingItsLockedItems";
}

INSTANTIATE_TEST_SUITE_P(OfEachKind, LockedKeyring,
                         ::testing::Values(Kind::ListsLockedItems, Kind::HidesLockedItems), KindName);

TEST_P(LockedKeyring, ACommandRefusesOrWarnsAndNoKeyReachesAServerItWasNotMadeFor) {
    const std::string noAnswer =
        "error: Couldn't read the API key: the keyring didn't respond.\n"
        "       Unlock the keyring if it's locked, then run the command again.\n";
    const std::string cantClearANewName =
        "the keyring may hold a key under its name that couldn't be removed.\n"
        "       Unlock the keyring if it's locked, then run the command again.\n"
        "       Or keep the key in the credentials file, out of the keyring, with:\n"
        "         DUVRAN_KEYRING=off duvran login {X}";
    const std::string twoKeys =
        "error: Couldn't read the key of context 'c1': the keyring and the credentials file hold different "
        "keys for it.\n"
        "       To replace both with a new key, log in again:\n"
        "         duvran login {A} --name c1\n";
    std::vector<Row> rows = {
        {"whoami",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"whoami"}, 3, noAnswer},
         {{{"whoami"}, 0, "User:"}},
         {{"context:c1", std::string(kKeyOfA)}}},
        {"context show",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"context", "show", "c1"}, 3, noAnswer},
         {{{"context", "show", "c1"}, 0, "c1"}},
         {{"context:c1", std::string(kKeyOfA)}}},
        {"a command of the hub",
         {{"context:c1", std::string(kKeyOfA)}},
         {},
         {{"get", "projects"}, 3, noAnswer},
         {},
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
          "run logout again.\n"
          "           duvran logout c1\n"},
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
        {"login onto the name a login takes by itself",
         {},
         {},
         {{"login", "{X}"}, 3, "error: Can't save context '{X-name}': " + cantClearANewName + "\n", kKeyOfX},
         {{{"login", "{X}"}, 0, "Context '{X-name}' saved", kKeyOfX}, {{"whoami"}, 0, "context {X-name}"}},
         {{"context:{X-name}", std::string(kKeyOfX)}}},
        {"login --name over a name the keyring holds",
         {{"context:newctx", std::string(kKeyOfA)}},
         {},
         {{"login", "{X}", "--name", "newctx"},
          3,
          "error: Can't save context 'newctx': " + cantClearANewName + " --name newctx\n",
          kKeyOfX},
         {{{"whoami", "--context", "newctx"}, 2, "error: No server given and no current context.\n"},
          {{"login", "{X}", "--name", "newctx"}, 0, "", kKeyOfX},
          {{"whoami", "--context", "newctx"}, 0, "context newctx"}},
         {{"context:newctx", std::string(kKeyOfX)}}},
        {"login again to a context whose old key the keyring keeps",
         {{"context:c1", std::string(kOldKeyOfA)}},
         {},
         {{"login", "{A}", "--name", "c1"},
          0,
          "warning: Keyring didn't respond: a key for context 'c1' may remain in it. If it does, commands on "
          "context 'c1' are refused until it's replaced.\n"
          "         Unlock the keyring if it's locked, then log in again to replace it:\n"
          "           duvran login {A} --name c1\n",
          kKeyOfA},
         {{{"login", "{A}", "--name", "c1"}, 0, "Context 'c1' updated", kKeyOfA},
          {{"whoami"}, 0, "context c1"}},
         {{"context:c1", std::string(kKeyOfA)}},
         kOldKeyOfA},
        // Once unlocked, the old key the keyring kept and the new one the file keeps are two keys for
        // one context: a rename would take the old one along and drop the new one, so it is refused,
        // as every reader is, until a login replaces both.
        {"login again over a locked old key, then a rename once unlocked",
         {{"context:c1", std::string(kOldKeyOfA)}},
         {},
         {{"login", "{A}", "--name", "c1"}, 0, "may remain in it.", kKeyOfA},
         {{{"context", "rename", "c1", "c2"}, 3, twoKeys},
          {{"whoami"}, 3, twoKeys},
          {{"login", "{A}", "--name", "c1"}, 0, "Context 'c1' updated", kKeyOfA},
          {{"context", "rename", "c1", "c2"}, 0, "Context 'c1' renamed to 'c2'.\n"},
          {{"whoami"}, 0, "context c2"}},
         {{"context:c2", std::string(kKeyOfA)}},
         kOldKeyOfA},
        // Kept out of the keyring, a login again can't replace the old key the keyring keeps: once the
        // keyring is asked again the two keys are refused, and the old one is never sent.
        {"login again kept out of the keyring over the old key it keeps",
         {{"context:c1", std::string(kOldKeyOfA)}},
         {},
         {{"login", "{A}", "--name", "c1"},
          0,
          "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'c1' may remain in it. If it does, "
          "commands on context 'c1' are refused until it's replaced.\n",
          kKeyOfA,
          Session::KeyringOff},
         {{{"whoami"}, 3, twoKeys},
          {{"login", "{A}", "--name", "c1"}, 0, "Context 'c1' updated", kKeyOfA},
          {{"whoami"}, 0, "context c1"}},
         {{"context:c1", std::string(kKeyOfA)}},
         kOldKeyOfA},
        // The refused login's way on kept out of the keyring, over hub A's key left under the name: once
        // unlocked, hub X is never sent it.
        {"a login onto a fresh name kept out of the keyring, hub A's key left under it",
         {{"context:newctx", std::string(kKeyOfA)}},
         {},
         {{"login", "{X}", "--name", "newctx"},
          0,
          "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'newctx' may remain in it.",
          kKeyOfX,
          Session::KeyringOff},
         {{{"whoami", "--context", "newctx"}, 3, "the keyring and the credentials file hold different keys"},
          {{"login", "{X}", "--name", "newctx"}, 0, "Context 'newctx' updated", kKeyOfX},
          {{"whoami", "--context", "newctx"}, 0, "context newctx"}},
         {{"context:newctx", std::string(kKeyOfX)}}},
        {"context rename onto a name the keyring holds",
         {{"context:newctx", std::string(kKeyOfX)}},
         {{"context:c1", std::string(kKeyOfA)}},
         {{"context", "rename", "c1", "newctx"},
          3,
          "error: Can't rename context 'c1' to 'newctx': the keyring may hold a key under the new name that "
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
    // A keyring that lists what its locked collection holds has told that nothing is kept under a
    // fresh name: the login goes on, its key kept in the file, and it is that server's once the
    // keyring is open again.
    if (GetParam() == Kind::ListsLockedItems) {
        rows.push_back({"login onto a fresh name over a locked keyring that lists its items",
                        {{"context:c1", std::string(kKeyOfA)}},
                        {},
                        {{"login", "{X}", "--name", "newctx"}, 0, "Context 'newctx' saved", kKeyOfX},
                        {{{"whoami", "--context", "newctx"}, 0, "context newctx"}, {{"whoami"}, 0, "context newctx"}},
                        {{"context:c1", std::string(kKeyOfA)}}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        Keys inKeyring;
        for (const auto& [entry, key] : row.inKeyring) inKeyring[world.Put(entry)] = key;
        const std::string config = Lay(world, inKeyring, row.inFile);
        const auto run = [&](const Step& step) {
            const Ran ran = RunIn(world, keyring, step.words, step.session, step.key);
            SCOPED_TRACE(step.words.front() + (step.words.size() > 1 ? " " + step.words[1] : ""));
            EXPECT_EQ(ran.code, step.exitCode) << ran.out << ran.error;
            EXPECT_NE((ran.out + ran.error).find(world.Put(step.said)), std::string::npos)
                << ran.out << ran.error;
            EXPECT_EQ(ran.error.find("GLib"), std::string::npos) << ran.error;
        };

        keyring.Lock();
        run(row.locked);
        if (row.retired.empty()) {
            EXPECT_EQ(KeysSentTo(world.a), std::vector<std::string>{})
                << "a key was sent while the keyring was locked";
        }
        if (row.locked.exitCode != 0) {
            EXPECT_EQ(testing::ReadFile(world.Folder() + "/config.yaml"), config);
        }
        ASSERT_TRUE(keyring.Unlock()) << "the keyring did not come back unlocked";
        for (const Step& step : row.after) run(step);

        for (const std::string& sent : KeysSentTo(world.a)) EXPECT_NE(sent, Bearer(kKeyOfX));
        for (const std::string& sent : KeysSentTo(world.x)) EXPECT_NE(sent, Bearer(kKeyOfA));
        if (!row.retired.empty()) {
            for (const std::string& sent : KeysSentTo(world.a)) EXPECT_NE(sent, Bearer(row.retired));
        }
        Keys kept;
        for (const auto& [entry, key] : row.keptAtTheEnd) kept[world.Put(entry)] = key;
        EXPECT_EQ(keyring.Keys(), kept);
    }
}

// The way on a run printed after `anchor` (a sentence of what may remain, or a refusal): the first
// command line after it, trimmed, and the line that leads into it (a lead-in, or the sentence
// itself); none when there is none.
struct WayOn {
    std::string leadIn;
    std::string command;
};

std::optional<WayOn> WayOnAfter(const std::string& said, const std::string& anchor) {
    const auto at = said.find(anchor);
    if (at == std::string::npos) return std::nullopt;
    const auto start = said.rfind('\n', at);
    std::istringstream lines(said.substr(start == std::string::npos ? 0 : start + 1));
    const auto trimmed = [](std::string line) {
        line.erase(0, line.find_first_not_of(' '));
        return line;
    };
    std::string before;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.starts_with("duvran ") || line.starts_with("DUVRAN_KEYRING=off duvran "))
            return WayOn{before, line};
        if (!line.empty()) before = line;
    }
    return std::nullopt;
}

// Every way on that a sentence of what may remain in the keyring prints (and the one a refusal
// prints where the keyring can't tell what it holds under a new name), run as printed, one after
// another while each run prints another: the key of every context that still exists is kept with it,
// the key no context holds any more is removed, and no key reaches a server it was not made for. A
// way on that says to unlock the keyring is run once it is unlocked; one that says where to run it
// (without DUVRAN_KEYRING=off, in a session that can use the keyring) is run there, in the test's
// session with the keyring; the variables a command line sets are set for its run.
TEST_P(LockedKeyring, EveryWayOnRunAsPrintedKeepsEachContextsKeyAndRemovesTheOneNoContextHolds) {
    struct Case {
        const char* name;
        bool locked;  // run with the keyring locked, over each kind; else over the first kind alone
        Keys inKeyring;
        Keys inFile;
        Step command;  // what prints the sentence `said`
        // The keyring's and the file's keys after the ways on.
        Keys keyringAtTheEnd;
        Keys fileAtTheEnd;
        // A run after the ways on, with the keyring, and what it must send hub A or hub X.
        Step check = {};
        std::string_view sentToA = {};
        std::string_view sentToX = {};
        // The key each way-on run that logs in gives.
        std::string_view keyOfTheWayOn = {};
        // What "config.yaml" holds at the end: the context as the command would have saved it.
        std::string configHolds = {};
    };
    const std::string c2 = "- name: c2\n  server: {A}\n";
    const Keys both = {{"context:c1", std::string(kKeyOfA)}, {"context:c2", std::string(kKeyOfC2)}};
    const Keys bystander = {{"context:c2", std::string(kKeyOfC2)}};
    const std::string stale = "stale-key-of-a";
    const Case cases[] = {
        {"logout, the keyring locked",
         true,
         both,
         {},
         {{"logout", "c1"}, 0, "Keyring didn't respond: a key for context 'c1' may remain in it."},
         bystander,
         {}},
        {"logout, the keyring off",
         false,
         both,
         {},
         {{"logout", "c1"},
          0,
          "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'c1' may remain in it.",
          {},
          Session::KeyringOff},
         bystander,
         {}},
        {"logout, the keyring out of reach",
         false,
         both,
         {},
         {{"logout", "c1"},
          0,
          "Keyring out of reach: a key for context 'c1' may remain in it.",
          {},
          Session::OutOfReach},
         bystander,
         {}},
        {"context delete, the keyring locked",
         true,
         both,
         {},
         {{"context", "delete", "c1"}, 0, "Keyring didn't respond: a key for context 'c1' may remain in it."},
         bystander,
         {}},
        {"context delete, the keyring off",
         false,
         both,
         {},
         {{"context", "delete", "c1"},
          0,
          "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'c1' may remain in it.",
          {},
          Session::KeyringOff},
         bystander,
         {}},
        {"context delete, the keyring out of reach",
         false,
         both,
         {},
         {{"context", "delete", "c1"},
          0,
          "Keyring out of reach: a key for context 'c1' may remain in it.",
          {},
          Session::OutOfReach},
         bystander,
         {}},
        // The old server's key the keyring keeps would go to the new server once a run reaches it:
        // the move is refused, and the context keeps its server and its key.
        {"context set --server, the keyring off",
         false,
         both,
         {},
         {{"context", "set", "c1", "--server", "{X}"},
          3,
          "error: Can't change the server of context 'c1': DUVRAN_KEYRING=off keeps this run out of the "
          "keyring, so a key kept there for the context can't be removed.\n"
          "       Run the command again without DUVRAN_KEYRING=off.\n",
          {},
          Session::KeyringOff},
         both,
         {},
         {{"whoami", "--context", "c1"}, 0, "context c1"},
         kKeyOfA},
        {"context set --server, the keyring out of reach",
         false,
         both,
         {},
         {{"context", "set", "c1", "--server", "{X}"},
          3,
          "error: Can't change the server of context 'c1': this session can't use the keyring to remove "
          "its key.\n"
          "       Run the command again in a session that can use the keyring.\n",
          {},
          Session::OutOfReach},
         both,
         {},
         {{"whoami", "--context", "c1"}, 0, "context c1"},
         kKeyOfA},
        // No key in the file: the keyring may keep the context's only key, which the run can't move.
        {"context rename kept out of the keyring, no key in the file",
         false,
         both,
         {},
         {{"context", "rename", "c1", "c3"},
          3,
          "error: Can't rename context 'c1': DUVRAN_KEYRING=off keeps this run out of the keyring, so a key "
          "kept there for the context can't be moved.\n"
          "       Run the command again without DUVRAN_KEYRING=off.\n",
          {},
          Session::KeyringOff},
         both,
         {},
         {{"whoami", "--context", "c1"}, 0, "context c1"},
         kKeyOfA},
        {"context rename that moved the file's key, the keyring off",
         false,
         {{"context:c1", stale}, {"context:c2", std::string(kKeyOfC2)}},
         {{"context:c1", std::string(kKeyOfA)}},
         {{"context", "rename", "c1", "c3"},
          0,
          "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'c1' may remain in it.",
          {},
          Session::KeyringOff},
         bystander,
         {{"context:c3", std::string(kKeyOfA)}},
         {{"whoami", "--context", "c3"}, 0, "context c3"},
         kKeyOfA},
        {"context rename that moved the file's key, the keyring out of reach",
         false,
         {{"context:c1", stale}, {"context:c2", std::string(kKeyOfC2)}},
         {{"context:c1", std::string(kKeyOfA)}},
         {{"context", "rename", "c1", "c3"},
          0,
          "Keyring out of reach: a key for context 'c1' may remain in it.",
          {},
          Session::OutOfReach},
         bystander,
         {{"context:c3", std::string(kKeyOfA)}},
         {{"whoami", "--context", "c3"}, 0, "context c3"},
         kKeyOfA},
        {"login again while the keyring keeps the context's old key locked",
         true,
         {{"context:c1", std::string(kOldKeyOfA)}, {"context:c2", std::string(kKeyOfC2)}},
         {},
         {{"login", "{A}", "--name", "c1", "--project", "p"},
          0,
          "Keyring didn't respond: a key for context 'c1' may remain in it.",
          kKeyOfA},
         both,
         {},
         {{"whoami", "--context", "c1"}, 0, "context c1"},
         kKeyOfA,
         {},
         kKeyOfA},
        {"login onto a fresh name, the keyring off, a key of another server left under it",
         false,
         {{"context:newctx", stale}, {"context:c2", std::string(kKeyOfC2)}},
         {},
         {{"login", "{X}", "--name", "newctx", "--project", "p"},
          0,
          "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'newctx' may remain in it.",
          kKeyOfX,
          Session::KeyringOff},
         {{"context:newctx", std::string(kKeyOfX)}, {"context:c2", std::string(kKeyOfC2)}},
         {},
         {{"whoami", "--context", "newctx"}, 0, "context newctx"},
         {},
         kKeyOfX,
         kKeyOfX},
        // The way on kept out of the keyring is the login as it was given, its project too.
        {"login onto a fresh name refused while the keyring is locked, a key of another server under it",
         true,
         {{"context:newctx", stale}, {"context:c2", std::string(kKeyOfC2)}},
         {},
         {{"login", "{X}", "--name", "newctx", "--project", "p"},
          3,
          "Can't save context 'newctx': the keyring may hold a key under its name that couldn't be removed.",
          kKeyOfX},
         {{"context:newctx", std::string(kKeyOfX)}, {"context:c2", std::string(kKeyOfC2)}},
         {},
         {{"whoami", "--context", "newctx"}, 0, "context newctx"},
         {},
         kKeyOfX,
         kKeyOfX,
         "  - name: newctx\n    server: {X}\n    project: p\n"},
    };
    for (const Case& c : cases) {
        if (!c.locked && GetParam() != Kind::ListsLockedItems) continue;
        SCOPED_TRACE(c.name);
        World world;
        Lay(world, c.inKeyring, c.inFile, c2);
        bool locked = c.locked;
        if (locked) keyring.Lock();

        Ran ran = RunIn(world, keyring, c.command.words, c.command.session, c.command.key);
        EXPECT_EQ(ran.code, c.command.exitCode) << ran.out << ran.error;
        std::string anchor = world.Put(c.command.said);
        ASSERT_NE((ran.out + ran.error).find(anchor), std::string::npos) << ran.out << ran.error;
        // A way on leads to another at most a few times.
        for (int hop = 0; hop < 4; ++hop) {
            const auto wayOn = WayOnAfter(ran.out + "\n" + ran.error, anchor);
            if (!wayOn) break;
            SCOPED_TRACE(wayOn->leadIn + " " + wayOn->command);
            if (locked && wayOn->leadIn.find("Unlock the keyring") != std::string::npos) {
                ASSERT_TRUE(keyring.Unlock());
                locked = false;
            }
            std::vector<std::string> part;
            std::vector<std::vector<std::string>> commands(1);
            std::istringstream words(wayOn->command);
            for (std::string word; words >> word;) {
                ASSERT_TRUE(word.find_first_of("'\"") == std::string::npos) << "a quoted word: " << word;
                if (word == "&&") {
                    commands.emplace_back();
                } else {
                    commands.back().push_back(word);
                }
            }
            for (auto& each : commands) {
                Session session = Session::WithKeyring;
                ASSERT_FALSE(each.empty());
                if (each.front() == "DUVRAN_KEYRING=off") {
                    session = Session::KeyringOff;
                    each.erase(each.begin());
                }
                ASSERT_EQ(each.front(), "duvran") << wayOn->command;
                each.erase(each.begin());
                ran = RunIn(world, keyring, each, session, c.keyOfTheWayOn);
                EXPECT_EQ(ran.code, 0) << ran.out << ran.error;
            }
            anchor = "may remain in it.";
        }
        if (locked) {
            ASSERT_TRUE(keyring.Unlock());
        }
        EXPECT_EQ(keyring.Keys(), c.keyringAtTheEnd) << "the keyring after the ways on";
        EXPECT_EQ(world.InFile(), c.fileAtTheEnd) << "the credentials file after the ways on";
        if (!c.configHolds.empty()) {
            const std::string config = testing::ReadFile(world.Folder() + "/config.yaml");
            EXPECT_NE(config.find(world.Put(c.configHolds)), std::string::npos) << config;
        }
        if (!c.check.words.empty()) {
            const std::size_t sentToA = KeysSentTo(world.a).size();
            const std::size_t sentToX = KeysSentTo(world.x).size();
            const Ran checked = RunIn(world, keyring, c.check.words, c.check.session, {});
            EXPECT_EQ(checked.code, c.check.exitCode) << checked.out << checked.error;
            EXPECT_NE((checked.out + checked.error).find(c.check.said), std::string::npos)
                << checked.out << checked.error;
            const auto sentNow = [](const TestHub& hub, std::size_t from) {
                const auto all = KeysSentTo(hub);
                return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
            };
            EXPECT_EQ(sentNow(world.a, sentToA),
                      c.sentToA.empty() ? std::vector<std::string>{} : std::vector{Bearer(c.sentToA)});
            EXPECT_EQ(sentNow(world.x, sentToX),
                      c.sentToX.empty() ? std::vector<std::string>{} : std::vector{Bearer(c.sentToX)});
        }
        for (const std::string& sent : KeysSentTo(world.x)) EXPECT_NE(sent, Bearer(kKeyOfA));
        for (const std::string& sent : KeysSentTo(world.a)) EXPECT_NE(sent, Bearer(kKeyOfX));
        for (const TestHub* hub : {&world.a, &world.x}) {
            for (const std::string& sent : KeysSentTo(*hub)) {
                EXPECT_NE(sent, Bearer(stale));
                EXPECT_NE(sent, Bearer(kOldKeyOfA));
            }
        }
    }
}

// What meets the user at a terminal: the refusal or the warning and its ways on, each command
// naming its context, and nothing of the library that asked the locked keyring.
TEST_P(LockedKeyring, AtATerminalTheRefusalOrWarningIsAllThatShows) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string_view key;
        int exitCode;
        std::string shown;
        std::size_t requests;
    };
    const Case cases[] = {
        {"whoami",
         {"whoami"},
         {},
         3,
         "error: Couldn't read the API key: the keyring didn't respond.\n"
         "       Unlock the keyring if it's locked, then run the command again.\n"
         "       In a session that can't reach it, such as one over SSH, set DUVRAN_API_KEY instead.\n"
         "       Or log in there with DUVRAN_KEYRING=off to keep the key in the credentials file.\n",
         0},
        {"logout",
         {"logout", "c1"},
         {},
         0,
         "warning: Keyring didn't respond: a key for context 'c1' may remain in it. Unlock the keyring and "
         "run logout again.\n"
         "           duvran logout c1\n",
         0},
        {"login onto a fresh name",
         {"login", "{X}", "--name", "newctx", "--project", "p"},
         kKeyOfX,
         3,
         "error: Can't save context 'newctx': the keyring may hold a key under its name that couldn't be "
         "removed.\n"
         "       Unlock the keyring if it's locked, then run the command again.\n"
         "       Or keep the key in the credentials file, out of the keyring, with:\n"
         "         DUVRAN_KEYRING=off duvran login {X} --name newctx --project p\n",
         0},
    };
    for (const Case& c : cases) {
        // The daemon lists c1's locked item, so it tells that nothing is kept under the fresh name:
        // that login goes on (a row of the first table shows it).
        if (c.exitCode == 3 && c.key == kKeyOfX && GetParam() == Kind::ListsLockedItems) continue;
        SCOPED_TRACE(c.name);
        World world;
        TempDir work;
        Lay(world, {{"context:c1", std::string(kKeyOfA)}}, {});
        keyring.Lock();
        std::vector<std::string> words;
        for (const auto& word : c.words) words.push_back(world.Put(word));
        std::vector<std::string> more{"TERM=dumb", "NO_COLOR=1", "DUVRAN_ANIMATION=off"};
        if (!c.key.empty()) more.push_back("DUVRAN_API_KEY=" + std::string(c.key));

        testing::TerminalProgram program(words, WithKeyring(world.home, keyring, std::move(more)),
                                         work.Path());
        EXPECT_EQ(program.Wait(std::chrono::seconds(60)), c.exitCode);
        EXPECT_EQ(program.Shown(), world.Put(c.shown));
        EXPECT_EQ(world.a.Requests().size(), 0u);
        EXPECT_EQ(world.x.Requests().size(), c.requests) << "refused before the hub is asked anything";
        ASSERT_TRUE(keyring.Unlock());
    }
}

// A key stored under a name no context holds yet, then the run cut: its take-back asks the keyring
// to remove the key, and the keyring, held still, doesn't answer within the bound. The run says
// that the key may remain, with the command that removes it; once the keyring answers again that
// command removes it, though no context holds the name.
TEST_P(LockedKeyring, TheKeyATimedOutTakeBackLeavesIsRemovedByTheCommandItsWarningShows) {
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

// Another collection locked beside the default one, where the program's keys are (another
// application's database the user keeps closed): every command does what it does over an open
// keyring, and says nothing of what may remain. A key found and removed is gone, a name under which
// nothing is kept holds nothing, and a login onto a fresh name or a rename is never refused for it.
TEST_P(LockedKeyring, AnotherCollectionLockedChangesNothingOfWhatTheCommandsDo) {
    const auto failed = keyring.LockAnother();
    ASSERT_EQ(failed, std::nullopt) << *failed;
    struct Case {
        const char* name;
        Keys inKeyring;
        Step step;
        Keys keyringAfter;
    };
    const Keys ofC1 = {{"context:c1", std::string(kKeyOfA)}};
    const Case cases[] = {
        {"whoami", ofC1, {{"whoami"}, 0, "User:"}, ofC1},
        {"context show", ofC1, {{"context", "show", "c1"}, 0, "c1"}, ofC1},
        {"context set --server",
         ofC1,
         {{"context", "set", "c1", "--server", "{X}"}, 0, "Its stored key for {A} was removed.\n"},
         {}},
        {"logout", ofC1, {{"logout", "c1"}, 0, "Logged out of context 'c1'.\n"}, {}},
        {"context delete",
         ofC1,
         {{"context", "delete", "c1"}, 0, "Context 'c1' deleted with its key.\n"},
         {}},
        {"login onto a fresh name",
         ofC1,
         {{"login", "{X}", "--name", "newctx", "--project", "p"}, 0, "Context 'newctx' saved", kKeyOfX},
         {{"context:c1", std::string(kKeyOfA)}, {"context:newctx", std::string(kKeyOfX)}}},
        {"login again",
         {{"context:c1", std::string(kOldKeyOfA)}},
         {{"login", "{A}", "--name", "c1", "--project", "p"}, 0, "Context 'c1' updated", kKeyOfA},
         ofC1},
        {"context rename",
         ofC1,
         {{"context", "rename", "c1", "c2"}, 0, "Context 'c1' renamed to 'c2'.\n"},
         {{"context:c2", std::string(kKeyOfA)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Lay(world, c.inKeyring, {});
        const Ran ran = RunIn(world, keyring, c.step.words, c.step.session, c.step.key);
        EXPECT_EQ(ran.code, c.step.exitCode) << ran.out << ran.error;
        EXPECT_NE((ran.out + ran.error).find(world.Put(c.step.said)), std::string::npos)
            << ran.out << ran.error;
        EXPECT_EQ((ran.out + ran.error).find("may remain"), std::string::npos) << ran.out << ran.error;
        EXPECT_EQ((ran.out + ran.error).find("didn't respond"), std::string::npos) << ran.out << ran.error;
        EXPECT_EQ(keyring.Keys(), c.keyringAfter);
        EXPECT_EQ(world.InFile(), Keys{});
        for (const std::string& sent : KeysSentTo(world.x)) EXPECT_NE(sent, Bearer(kKeyOfA));
    }
}

// Ctrl+C while the keyring removes a context's key before a move to another server, its answer cut
// short once the key is gone: the key is put back, the context stays on its server, and the next
// run sends that server its own key, and the other server nothing. A keyring that doesn't answer
// the put back within its bound (held still) leaves the key in the credentials file, where the run
// put it first, and the run says so: never that a key may remain, of the key it holds.
TEST_P(LockedKeyring, CtrlCWhileAMoveRemovesTheKeyPutsItBack) {
#ifndef DUVRAN_TEST_HOOKS
    GTEST_SKIP() << "this build has no test hooks to hold the keyring's call";
#endif
    const std::string keptInTheFile =
        "warning: Keyring didn't take the key of context 'c1' back: it's kept in the credentials file.\n";
    for (const bool stillKeyring : {false, true}) {
        SCOPED_TRACE(stillKeyring ? "the keyring held still" : "the keyring answering");
        World world;
        const std::string config = Lay(world, {{"context:c1", std::string(kKeyOfA)}}, {});
        std::string said;
        {
            RunningProgram program({"context", "set", "c1", "--server", world.x.TypedUrl()},
                                   {.environment = WithKeyring(world.home, keyring,
                                                               {"DUVRAN_TEST_HOLD=keyring-delete-answered:context:c1"})});
            ASSERT_EQ(program.ReadLine(), "held keyring-delete-answered:context:c1") << program.Error();
            EXPECT_EQ(keyring.Keys(), Keys{}) << "the key is removed, the answer not yet given";
            if (stillKeyring) keyring.Pause();
            program.Signal(SIGINT);
            EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 130) << program.Error();
            if (stillKeyring) keyring.Resume();
            said = program.Error();
        }
        EXPECT_EQ(testing::ReadFile(world.Folder() + "/config.yaml"), config);
        EXPECT_EQ(said.find("may remain"), std::string::npos) << said;
        if (stillKeyring) {
            EXPECT_NE(said.find(keptInTheFile), std::string::npos) << said;
            EXPECT_EQ(world.InFile(), (Keys{{"context:c1", std::string(kKeyOfA)}}));
        } else {
            EXPECT_EQ(said.find(keptInTheFile), std::string::npos) << said;
            EXPECT_EQ(keyring.Keys(), (Keys{{"context:c1", std::string(kKeyOfA)}}));
            EXPECT_EQ(world.InFile(), Keys{});
        }
        const Ran ran = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
        EXPECT_EQ(ran.code, 0) << ran.out << ran.error;
        EXPECT_EQ(KeysSentTo(world.a), std::vector<std::string>{Bearer(kKeyOfA)});
        EXPECT_EQ(KeysSentTo(world.x), std::vector<std::string>{});
    }
}

// c1's key in a collection beside the default one, open, while the default one is locked and lists
// nothing: a move to another server removes the key, then can't tell that none is left (the locked
// collection may hide one), and is refused. The key goes back to the collection it lay in, no copy
// is left in the file, nothing is said of a key that may remain, and once the default collection is
// open the move goes on and removes it.
TEST_P(LockedKeyring, ARefusedMovePutsTheKeyBackInTheCollectionItLayIn) {
    World world;
    const std::string config = Lay(world, {}, {});
    const Keys ofC1 = {{"context:c1", std::string(kKeyOfA)}};
    keyring.Plant("context:c1", kKeyOfA, Collection::Beside);
    keyring.Lock();
    const Ran refused = RunIn(world, keyring, {"context", "set", "c1", "--server", "{X}"}, Session::WithKeyring, {});
    EXPECT_EQ(refused.code, 3) << refused.out << refused.error;
    EXPECT_EQ(refused.error,
              "error: Can't change the server of context 'c1': its stored key couldn't be removed.\n"
              "       Unlock the keyring if it's locked, then run the command again.\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(keyring.Keys(Collection::Beside), ofC1);
    EXPECT_EQ(world.InFile(), Keys{});
    EXPECT_EQ(testing::ReadFile(world.Folder() + "/config.yaml"), config);

    ASSERT_TRUE(keyring.Unlock());
    EXPECT_EQ(keyring.Keys(Collection::Default), Keys{});
    const Ran before = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
    EXPECT_EQ(before.code, 0) << before.out << before.error;
    const Ran moved = RunIn(world, keyring, {"context", "set", "c1", "--server", "{X}"}, Session::WithKeyring, {});
    EXPECT_EQ(moved.code, 0) << moved.out << moved.error;
    EXPECT_NE(moved.out.find(world.Put("Its stored key for {A} was removed.\n")), std::string::npos) << moved.out;
    const Ran after = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
    EXPECT_EQ(after.code, 3) << after.out << after.error;
    EXPECT_EQ(keyring.Keys(), Keys{});
    EXPECT_EQ(KeysSentTo(world.a), std::vector<std::string>{Bearer(kKeyOfA)});
    EXPECT_EQ(KeysSentTo(world.x), std::vector<std::string>{});
}

// c1's key, and a key of hub A's left under newctx, in a locked collection beside the default one,
// which is open: the test's own service lists nothing of it, the daemon lists its items, locked.
// Either way no run can tell what is kept under those names: a read and a move are refused as for a
// keyring that didn't respond, logout warns, and a login onto newctx is refused before it is saved.
// Once the collection is open, hub A is sent c1's key and hub X never is.
TEST_P(LockedKeyring, AKeyInALockedCollectionBesideTheDefaultIsNoAnswerNeverNone) {
    World world;
    const std::string config = Lay(world, {}, {});
    const Keys kept = {{"context:c1", std::string(kKeyOfA)}, {"context:newctx", std::string(kKeyOfA)}};
    for (const auto& [entry, key] : kept) keyring.Plant(entry, key, Collection::Beside);
    keyring.Lock(Collection::Beside, true);
    const std::string noAnswer = "error: Couldn't read the API key: the keyring didn't respond.\n";
    const Step steps[] = {
        {{"whoami"}, 3, noAnswer},
        {{"context", "show", "c1"}, 3, noAnswer},
        {{"context", "set", "c1", "--server", "{X}"},
         3,
         "error: Can't change the server of context 'c1': its stored key couldn't be removed.\n"},
        {{"login", "{X}", "--name", "newctx"},
         3,
         "error: Can't save context 'newctx': the keyring may hold a key under its name that couldn't be "
         "removed.\n",
         kKeyOfX},
        {{"logout", "c1"}, 0, "warning: Keyring didn't respond: a key for context 'c1' may remain in it."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.words.front() + (step.words.size() > 1 ? " " + step.words[1] : ""));
        const Ran ran = RunIn(world, keyring, step.words, step.session, step.key);
        EXPECT_EQ(ran.code, step.exitCode) << ran.out << ran.error;
        EXPECT_NE((ran.out + ran.error).find(world.Put(step.said)), std::string::npos) << ran.out << ran.error;
        EXPECT_EQ(testing::ReadFile(world.Folder() + "/config.yaml"), config);
    }
    EXPECT_EQ(world.InFile(), Keys{});
    EXPECT_EQ(KeysSentTo(world.a), std::vector<std::string>{});
    EXPECT_EQ(KeysSentTo(world.x), std::vector<std::string>{});

    ASSERT_TRUE(keyring.Unlock(Collection::Beside));
    EXPECT_EQ(keyring.Keys(), kept);
    const Ran read = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
    EXPECT_EQ(read.code, 0) << read.out << read.error;
    const Ran other = RunIn(world, keyring, {"whoami", "--context", "newctx"}, Session::WithKeyring, {});
    EXPECT_EQ(other.code, 2) << other.out << other.error;
    EXPECT_EQ(KeysSentTo(world.a), std::vector<std::string>{Bearer(kKeyOfA)});
    EXPECT_EQ(KeysSentTo(world.x), std::vector<std::string>{});
}

// Another application's collection, locked for good, that lists nothing of what it holds (the test's
// own service alone can): a key found in the open default collection is read, but nothing found
// under a fresh name can be told empty, so a login onto it is refused before it is saved.
TEST_P(LockedKeyring, AnotherCollectionThatHidesItsItemsLeavesAFreshNameUntold) {
    if (GetParam() != Kind::HidesLockedItems) GTEST_SKIP() << "the keyring daemon lists a locked collection's items";
    const auto failed = keyring.LockAnother(true);
    ASSERT_EQ(failed, std::nullopt) << *failed;
    World world;
    const std::string config = Lay(world, {{"context:c1", std::string(kKeyOfA)}}, {});
    const Ran read = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
    EXPECT_EQ(read.code, 0) << read.out << read.error;
    const Ran login = RunIn(world, keyring, {"login", "{X}", "--name", "newctx"}, Session::WithKeyring, kKeyOfX);
    EXPECT_EQ(login.code, 3) << login.out << login.error;
    EXPECT_NE(login.error.find("error: Can't save context 'newctx': the keyring may hold a key under its name"),
              std::string::npos)
        << login.error;
    EXPECT_EQ(testing::ReadFile(world.Folder() + "/config.yaml"), config);
    EXPECT_EQ(KeysSentTo(world.x), std::vector<std::string>{});
    EXPECT_EQ(keyring.Keys(), (Keys{{"context:c1", std::string(kKeyOfA)}}));
}

// A login again stores the new key in the default collection and takes the old one out of every
// collection it can change. An old key in a locked collection stays: the daemon, which lists it,
// makes the login warn and the context's commands refuse; the test's own service hides it, and the
// new key is read until the collection opens. Once it is open, the two keys are refused, the login
// the refusal names replaces both, and the old key is never sent.
TEST_P(LockedKeyring, ALoginAgainReplacesTheOldKeyInEveryCollectionItCanChange) {
    const std::string newer = "newer-key-of-a";
    const std::string newest = "newest-key-of-a";
    World world;
    Lay(world, {}, {});
    keyring.Plant("context:c1", kOldKeyOfA, Collection::Beside);
    const Ran replaced = RunIn(world, keyring, {"login", "{A}", "--name", "c1"}, Session::WithKeyring, kKeyOfA);
    EXPECT_EQ(replaced.code, 0) << replaced.out << replaced.error;
    EXPECT_EQ((replaced.out + replaced.error).find("may remain"), std::string::npos) << replaced.out << replaced.error;
    EXPECT_EQ(keyring.Keys(Collection::Beside), Keys{});
    EXPECT_EQ(keyring.Keys(Collection::Default), (Keys{{"context:c1", std::string(kKeyOfA)}}));

    keyring.Plant("context:c1", kOldKeyOfA, Collection::Beside);
    keyring.Lock(Collection::Beside, true);
    const bool listed = GetParam() == Kind::ListsLockedItems;
    const Ran again = RunIn(world, keyring, {"login", "{A}", "--name", "c1"}, Session::WithKeyring, newer);
    EXPECT_EQ(again.code, 0) << again.out << again.error;
    const std::string warning = world.Put(
        "warning: Keyring didn't respond: a key for context 'c1' may remain in it. If it does, commands on "
        "context 'c1' are refused until it's replaced.\n"
        "         Unlock the keyring if it's locked, then log in again to replace it:\n"
        "           duvran login {A} --name c1\n");
    EXPECT_EQ(again.error.find(warning) != std::string::npos, listed) << again.error;
    const Ran whileLocked = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
    EXPECT_EQ(whileLocked.code, listed ? 3 : 0) << whileLocked.out << whileLocked.error;

    ASSERT_TRUE(keyring.Unlock(Collection::Beside));
    const Ran twoKeys = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
    EXPECT_EQ(twoKeys.code, 3) << twoKeys.out << twoKeys.error;
    EXPECT_EQ(twoKeys.error, world.Put("error: Couldn't read the key of context 'c1': the keyring holds different "
                                       "keys for it.\n"
                                       "       To replace both with a new key, log in again:\n"
                                       "         duvran login {A} --name c1\n"));
    const Ran asPrinted = RunIn(world, keyring, {"login", "{A}", "--name", "c1"}, Session::WithKeyring, newest);
    EXPECT_EQ(asPrinted.code, 0) << asPrinted.out << asPrinted.error;
    EXPECT_EQ((asPrinted.out + asPrinted.error).find("may remain"), std::string::npos) << asPrinted.error;
    const std::size_t sentBefore = KeysSentTo(world.a).size();
    const Ran read = RunIn(world, keyring, {"whoami"}, Session::WithKeyring, {});
    EXPECT_EQ(read.code, 0) << read.out << read.error;
    const auto sent = KeysSentTo(world.a);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end()),
              std::vector<std::string>{Bearer(newest)});
    for (const std::string& each : sent) EXPECT_NE(each, Bearer(kOldKeyOfA));
    EXPECT_EQ(keyring.Keys(), (Keys{{"context:c1", newest}}));
}

// A credentials file that doesn't read is refused before any store is changed: the command fails
// with the file's refusal, the keyring keeps the context's key, and config.yaml is as it was.
TEST_P(LockedKeyring, AMalformedCredentialsFileLeavesBothStoresAsTheyWere) {
    const std::string malformed = "context:c1: [unclosed\n";
    const std::vector<std::vector<std::string>> commands = {
        {"logout", "c1"},
        {"context", "delete", "c1"},
        {"context", "set", "c1", "--server", "{X}"},
        {"context", "rename", "c1", "c2"},
    };
    for (const auto& words : commands) {
        SCOPED_TRACE(words.front() + " " + words[1]);
        World world;
        const std::string config = Lay(world, {{"context:c1", std::string(kKeyOfA)}}, {});
        world.home.Write("duvran/credentials", malformed);
        const Ran ran = RunIn(world, keyring, words, Session::WithKeyring, {});
        EXPECT_EQ(ran.code, 8) << ran.out << ran.error;
        EXPECT_EQ(keyring.Keys(), (Keys{{"context:c1", std::string(kKeyOfA)}}));
        EXPECT_EQ(testing::ReadFile(world.Folder() + "/config.yaml"), config);
        EXPECT_EQ(testing::ReadFile(world.Folder() + "/credentials"), malformed);
    }
}

}  // namespace
}  // namespace duvran

// version and --version run whole: the client line, the hub's version or why it wasn't asked, the
// advice on standard error, the JSON and YAML record, the refusals, and the animation beside the
// request on a terminal.
#include "cli/start/VersionCommands.h"

#include <gtest/gtest.h>

#include "cli/session/ProbeCommands.h"
#include "contracts/grammars/DuvranVersion.h"
#include "platform/files/Files.h"
#include "support/TestHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The expected texts take the version from the contracts and not from a literal, so a new version
// number doesn't break them.
const std::string kClient = contracts::DuvranVersion::Version();

// The line that starts the table form's standard output. VersionLine() gives the same text without
// the line break, as the first test checks.
std::string ClientLine() {
    return "duvran " + kClient + " (" + VersionCommands::Platform() + ")\n";
}

// A shell logged in to the hub as context "a".
void LoggedIn(TestShell& shell, const std::string& server) {
    // The key is filed under the context's own name. The two calls must use the same name, or the
    // shell would have a server with no key to send.
    KeysIn(shell, {{"a", "stored-key"}});
    StoreContexts(shell, {StoredContext{"a", server, std::nullopt, std::nullopt, std::nullopt}}, "a");
}

TEST(Version, ThePlatformNamesThisMachine) {
    const std::string platform = VersionCommands::Platform();
#if defined(__linux__) && defined(__x86_64__)
    // The exact value is pinned for one platform. On other builds only the checks after it apply.
    EXPECT_EQ(platform, "linux/x64");
#endif
    EXPECT_FALSE(platform.starts_with("windows/"));
    EXPECT_EQ(VersionCommands::VersionLine(), "duvran " + kClient + " (" + platform + ")");
}

TEST(Version, NotLoggedInSaysHowToLogInAndSucceeds) {
    const std::string advice = "\nTo log in, run:\n  duvran login <server>\n";
    // Nothing is stored and no variable is set, so there is no hub to ask. That isn't a failure:
    // the client half is still answered and the exit code is 0.
    const auto table = testing::RunInProcess({"version"});
    EXPECT_EQ(table.ExitCode, 0);
    EXPECT_EQ(table.Out, ClientLine() + "server: not logged in\n");
    EXPECT_EQ(table.Error, advice);

    const auto json = testing::RunInProcess({"version", "-o", "json"});
    EXPECT_EQ(json.ExitCode, 0);
    EXPECT_EQ(json.Out, "{\n  \"client\": {\n    \"version\": \"" + kClient + "\",\n    \"platform\": \"" +
                            VersionCommands::Platform() + "\"\n  },\n  \"server\": null\n}\n");
    // With json, standard output holds only the record, whose server is null. The status line that
    // the table form prints there moves to standard error, ahead of the same advice.
    EXPECT_EQ(json.Error, "server: not logged in\n" + advice);

    // A server without a key is named in the login to run.
    TestShell shell;
    // The address alone isn't enough to ask the hub, but it takes the place of <server> in the
    // advice.
    shell.Variable("DUVRAN_SERVER", "https://hub.example");
    const auto serverOnly = shell.Run({"version"});
    EXPECT_EQ(serverOnly.Error, "\nTo log in, run:\n  duvran login https://hub.example\n");
}

TEST(Version, TheRootOptionPrintsTheSame) {
    TestHub hub;
    // Both runs of the loop ask this one hub, so the answer is registered with Always and not for
    // a single request.
    hub.Always("GET", "/api/v1/version", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"({"productVersion":"2026.2.1"})");
    });
    // The list takes its element type from the first entry, which is why that one is spelled out
    // and the second can be a bare brace list.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"version"}, {"--version"}}) {
        SCOPED_TRACE(words[0]);
        TestShell shell;
        LoggedIn(shell, hub.Url());
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, ClientLine() + "server: " + hub.Url() + " 2026.2.1\n");
        EXPECT_EQ(run.Error, "");
    }
    // The last request is the one made by --version, so this shows that the root option sends the
    // stored key as well.
    EXPECT_EQ(hub.Requests().back().Header("Authorization"), "Bearer stored-key");
}

TEST(Version, BothHalvesAsOneRecord) {
    TestHub hub;
    // The hub also sends wireVersion, which must not show up in the record: the server half holds
    // just the address and the product version.
    hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":"2026.2.1","wireVersion":3})"));
    TestShell shell;
    LoggedIn(shell, hub.Url());

    const auto run = shell.Run({"version", "-o", "yaml"});

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "client:\n  version: " + kClient + "\n  platform: " + VersionCommands::Platform() +
                           "\nserver:\n  url: " + hub.Url() + "\n  version: 2026.2.1\n");
    EXPECT_EQ(run.Error, "");
}

TEST(Version, AnUnreachableHubIsAdviceAndARefusingOneAnError) {
    // The address ends in a slash on purpose: the status line is expected to show it exactly as it
    // was stored.
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/";
    TestShell unreachable;
    LoggedIn(unreachable, closed);
    const auto down = unreachable.Run({"version"});
    // A hub that is down doesn't fail the command. The advice starts with a blank line and must
    // not contain "error:", which sets it apart from the refusal further down.
    EXPECT_EQ(down.ExitCode, 0);
    EXPECT_EQ(down.Out, ClientLine() + "server: " + closed + " couldn't be reached\n");
    EXPECT_TRUE(down.Error.starts_with("\n")) << down.Error;
    EXPECT_EQ(down.Error.find("error:"), std::string::npos) << down.Error;

    TestHub hub;
    hub.On("GET", "/api/v1/version", HubReply::Json(401, "{}"));
    TestShell refused;
    LoggedIn(refused, hub.Url());
    const auto run = refused.Run({"version", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 3);
    // A refused request still prints the record before failing. The address stays and only the
    // version is null, unlike the login-less case, where the whole server is null.
    EXPECT_TRUE(run.Out.ends_with("\"server\": {\n    \"url\": \"" + hub.Url() +
                                  "\",\n    \"version\": null\n  }\n}\n"))
        << run.Out;
    EXPECT_TRUE(run.Error.starts_with("error: API key not accepted.\n")) << run.Error;
}

// Neither address belongs to a test hub, so the "not asked" line is what shows that the run
// settled the matter by comparing the two addresses. Holding back the key is a normal outcome with
// exit code 0.
TEST(Version, AKeyForAnotherServerIsNotSent) {
    TestShell shell;
    LoggedIn(shell, "https://a.example");

    const auto run = shell.Run({"version", "--server", "https://b.example"});

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, ClientLine() +
                           "server: not asked (the key of context 'a' is for https://a.example, not "
                           "https://b.example)\n");
    EXPECT_EQ(run.Error,
              "\nSet DUVRAN_API_KEY to that server's key.\n"
              "To log in to that server, run:\n"
              "  duvran login https://b.example --name <name>\n");
}

TEST(Version, AnUnreadableContextFileFailsAfterTheClientLine) {
    TestShell shell;
    // The list is opened and never closed, which makes the file invalid YAML.
    files::WriteFileAtomic(shell.ConfigDirectory() + "/config.yaml", "contexts: [\n");

    const auto run = shell.Run({"version"});

    EXPECT_EQ(run.ExitCode, 8);
    // The client line doesn't depend on the contexts, so it must come out even though reading them
    // fails the run.
    EXPECT_EQ(run.Out, ClientLine());
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
}

TEST(Version, TheWelcomeFlagsGoAlone) {
    const auto both = testing::RunInProcess({"version", "--welcome", "--after-install"});
    EXPECT_EQ(both.ExitCode, 2);
    // The pair is refused before anything is printed, the client line included.
    EXPECT_EQ(both.Out, "");
    EXPECT_EQ(both.Error, "error: --welcome and --after-install can't be used together.\n");

    // Off a terminal the welcome has nothing to show.
    const auto welcome = testing::RunInProcess({"version", "--welcome"});
    EXPECT_EQ(welcome.ExitCode, 0);
    // Joining the two streams checks in one go that both are empty.
    EXPECT_EQ(welcome.Out + welcome.Error, "");
    const auto installed = testing::RunInProcess({"version", "--after-install"});
    // Off a terminal, --after-install falls back to the plain version lines, while --welcome
    // prints nothing.
    EXPECT_EQ(installed.Out, ClientLine() + "server: not logged in\n");
}

// A terminal the animation plays on at once: every wait ends without a key.
class QuickTerminal final : public animation::IAnimationTerminal {
  public:
    explicit QuickTerminal(std::string& written) : written_(written) {}
    animation::TerminalSize Size() const override { return {80, 24}; }
    bool TryPrepare() override { return true; }
    void Restore() override {}
    void Write(std::string_view text) override { written_ += text; }
    // The length of the wait is ignored, so a whole animation runs through without delay. The stop
    // token is still looked at on each wait, which lets a cancelled run leave the drawing.
    bool Wait(int, std::stop_token stop) override {
        ThrowIfCancelled(stop);
        return false;
    }
    // The callback is dropped and an empty registration returned, so no interrupt reaches the
    // animation in these tests.
    std::unique_ptr<animation::InterruptRegistration> OnInterrupt(std::function<void()>) override {
        return std::make_unique<animation::InterruptRegistration>();
    }

  private:
    // A reference, because the shell takes ownership of the terminal while the test goes on
    // reading the text. The string has to outlive the shell, so the test declares it first.
    std::string& written_;
};

TEST(Version, OnATerminalTheAnimationPlaysWhileTheHubIsAsked) {
    TestHub hub;
    hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":"2026.2.1"})"));
    std::string drawn;
    TestShell shell;
    // NO_COLOR asks for text without colour codes, which could otherwise split the word that the
    // test searches for in the drawing.
    shell.Terminals(true, true, true)
        .Variable("NO_COLOR", "1")
        .Terminal(std::make_unique<QuickTerminal>(drawn));
    LoggedIn(shell, hub.Url());

    const auto run = shell.Run({"version"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, ClientLine() + "server: " + hub.Url() + " 2026.2.1\n");
    // Only the presence of the name is checked, so the frames can change without breaking the
    // test. The drawing must stay out of standard output, compared in full just before.
    EXPECT_NE(drawn.find("duvran"), std::string::npos);
    EXPECT_EQ(hub.Requests().size(), 1u);

    // With -o json nothing is drawn.
    drawn.clear();
    // The second run makes its own request and needs its own answer. It keeps the same terminal,
    // so only the output format can be what stops the drawing.
    hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":"2026.2.1"})"));
    const auto json = shell.Run({"version", "-o", "json"});
    EXPECT_EQ(json.ExitCode, 0);
    EXPECT_EQ(drawn, "");
}

}  // namespace
}  // namespace duvran::cli

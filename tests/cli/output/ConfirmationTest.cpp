// Confirmations run whole: refused without a terminal, answered on one, the typed name; and the
// answer words.
#include "cli/output/Confirmation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string_view>

#include "cli/session/ProbeCommands.h"
#include "support/PseudoTerminal.h"
#include "support/TestHub.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// A shell logged in to the hub, with dev as its environment.
void LoggedIn(TestShell& shell, const TestHub& hub) {
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {StoredContext{"c", hub.Url(), std::nullopt, "dev", std::nullopt}}, "c");
}

TEST(Confirmation, WithoutATerminalNothingIsAskedAndNothingWritten) {
    TestHub hub;
    hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, R"({"id":"dev","spec":{}})"));
    TestShell shell;
    shell.Input("y\n").Terminals(false, true, false);
    LoggedIn(shell, hub);

    auto run = shell.Run({"probe", "write", "--reason", "a b"}, ProbeCommands());

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: Can't ask for confirmation: no terminal.\n"
              "       To confirm, run:\n"
              "         duvran probe write --reason \"a b\" -y\n");
    ASSERT_EQ(hub.Requests().size(), 1u);
    EXPECT_EQ(hub.Requests()[0].method, "GET");
}

TEST(Confirmation, OnATerminalOnlyYOrYesGoesOn) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {{"Y\n", true},   {"  yes \n", true}, {"YES\r\n", true}, {"ye\n", false},
                          {"no\n", false}, {"\n", false},      {"", false},       {"yes please\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TestHub hub;
        hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, R"({"id":"dev","spec":{}})"));
        hub.On("PUT", "/api/v1/environments/dev/things", HubReply::Json(200, "{}"));
        TestShell shell;
        shell.Input(c.typed).Terminals(true, true, true).Variable("NO_COLOR", "1");
        LoggedIn(shell, hub);

        auto run = shell.Run({"probe", "write"}, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const std::string asked = "This changes the things of dev.\nChange them? [y/N] ";
        // The end of the input (Ctrl+D) shows no line end of its own: the prompt's line is ended.
        const std::string ended = *c.typed == '\0' ? "\n" : "";
        EXPECT_EQ(run.Out, c.accepted ? asked + "things dev updated\n" : asked + ended);
        EXPECT_EQ(run.Error, c.accepted ? "" : "Nothing was changed.\n");
        EXPECT_EQ(hub.Requests().size(), c.accepted ? 2u : 1u);
    }
}

TEST(Confirmation, TheTypedNameMustMatchExactly) {
    struct Case {
        const char* typed;
        int exitCode;
        std::string error;
        bool deleted;
    };
    const Case cases[] = {
        {"orders\n", 0, "", true},
        {" orders \n", 0, "", true},
        {"Orders\n", 2, "'Orders' doesn't match 'orders'. Nothing was changed.\n", false},
        {"N\n", 0, "Nothing was changed.\n", false},
        {"", 0, "Nothing was changed.\n", false},
        {"x\x1b[2J\n", 2, "'x\\x1b[2J' doesn't match 'orders'. Nothing was changed.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TestHub hub;
        hub.On("DELETE", "/api/v1/things/orders", HubReply::Status(204));
        TestShell shell;
        shell.Input(c.typed).Terminals(true, true, false);
        LoggedIn(shell, hub);

        auto run = shell.Run({"probe", "delete", "orders"}, ProbeCommands());

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, std::string("This deletes orders for good.\nType its name to go on: ") +
                               (*c.typed == '\0' ? "\n" : "") + (c.deleted ? "thing orders deleted\n" : ""));
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(hub.Requests().size(), c.deleted ? 1u : 0u);
    }

    TestHub hub;
    hub.On("DELETE", "/api/v1/things/orders", HubReply::Status(204));
    TestShell shell;
    LoggedIn(shell, hub);
    auto run = shell.Run({"probe", "delete", "orders", "--yes"}, ProbeCommands());
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "thing orders deleted\n");
}

TEST(Confirmation, AnswersTypedOnARealTerminal) {
    testing::PseudoTerminal terminal;
    ShellParts parts;
    parts.Out = std::make_unique<console::StreamWriter>(terminal.Terminal());
    parts.Error = std::make_unique<console::StringWriter>();
    parts.In = std::make_unique<console::StreamReader>(terminal.Terminal());
    parts.InputIsTerminal = true;
    parts.OutputIsTerminal = true;
    Shell shell(std::move(parts));
    const std::vector<std::string> consequences{"Gone for good."};

    // Short answers too: a line is the answer as soon as its line end is typed.
    const struct {
        const char* typed;
        Confirmation::Answer answer;
    } answers[] = {{"  yes \n", Confirmation::Answer::Accepted}, {"ye\n", Confirmation::Answer::Declined},
                   {"y\n", Confirmation::Answer::Accepted},      {"n\n", Confirmation::Answer::Declined},
                   {"\n", Confirmation::Answer::Declined},       {"Y\n", Confirmation::Answer::Accepted}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.typed);
        terminal.Type(a.typed);
        EXPECT_EQ(Confirmation::Asked(shell, consequences, "Go on?", false), a.answer);
    }
    const std::string shown = terminal.Shown();
    EXPECT_NE(shown.find("Gone for good.\r\nGo on? [y/N] "), std::string::npos) << shown;

    // The run's cancellation (a Ctrl+C) ends a question that waits, and the prompt's line.
    auto asked = std::async(std::launch::async,
                            [&] { return Confirmation::Asked(shell, consequences, "Go on?", false); });
    EXPECT_NE(terminal.Shown(std::string_view("Gone for good.\r\nGo on? [y/N] ").size()).find("[y/N] "),
              std::string::npos);
    shell.Cancellation.Request(RunCancellation::Reason::Interrupt);
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_THROW(asked.get(), OperationCancelled);
    EXPECT_EQ(terminal.Shown(), "\r\n");
}

TEST(Confirmation, AnswerWords) {
    for (const char* declined : {"", "n", "N", "no", "No", "NO"})
        EXPECT_TRUE(Confirmation::Declined(declined));
    for (const char* other : {"y", "nope", " n"}) EXPECT_FALSE(Confirmation::Declined(other));
    TestShell shell;
    shell.Terminals(true, true, true);
    EXPECT_TRUE(Confirmation::WouldAsk(shell.Shell(), false));
    EXPECT_FALSE(Confirmation::WouldAsk(shell.Shell(), true));
    EXPECT_EQ(Confirmation::Ask(shell.Shell(), "Gone for good.", "Go on?", true),
              Confirmation::Answer::Accepted);
    EXPECT_EQ(shell.Out(), "");
}

}  // namespace
}  // namespace duvran::cli

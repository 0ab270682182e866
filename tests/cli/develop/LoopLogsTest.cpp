// logs whole against the test hub: the refusals of --build, build output without any environment,
// the help's order of options, and the top errors that end the command until they are built.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// These tests run logs through a shell connected to a test hub and compare the exit code, the text
// and the list of requests sent. OnLogsHub makes only that connection and registers no answers, so
// a test that expects traffic adds its own before calling Run. The refusals are expected with exit
// code 2, and the help test needs no hub at all.
struct OnLogsHub {
    OnLogsHub() { OnHub(shell, hub, "shop"); }
    TestHub hub;
    TestShell shell;
};

TEST(LoopLogs, BuildRefusalsSendNothing) {
    struct Case {
        std::vector<std::string> line;
        std::string error;
    };
    // A --version that is present but empty is refused with the same words as one that is missing.
    const Case cases[] = {
        {{"logs", "shop/orders", "--build"}, "--build needs --version <version>."},
        {{"logs", "shop/orders", "--build", "--version", ""}, "--build needs --version <version>."},
        {{"logs", "shop/orders", "--build", "--top-errors"}, "--top-errors can't be used with --build."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.back());
        OnLogsHub on;
        auto run = on.shell.Run(c.line);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find(c.error), std::string::npos) << run.Error;
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

TEST(LoopLogs, BuildOutputNeedsNoEnvironment) {
    OnLogsHub on;
    // The build text lacks a final line break, and the command is expected to add one.
    on.hub.On("GET", "/api/v1/projects/shop/integrations/orders/versions/1.2.0/build",
              HubReply::Text(200, "step 1\nstep 2"));
    auto run = on.shell.Run({"logs", "shop/orders", "--build", "--version", "1.2.0"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "step 1\nstep 2\n");
    // Comparing the entire list shows that no other request, such as an environment read, comes
    // with the build read.
    EXPECT_EQ(
        Sent(on.hub),
        (std::vector<std::string>{"GET /api/v1/projects/shop/integrations/orders/versions/1.2.0/build"}));
}

TEST(LoopLogs, LogLinesNeedAnEnvironment) {
    OnLogsHub none;
    auto refused = none.shell.Run({"logs", "shop/orders"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Error.find("No environment is set."), std::string::npos) << refused.Error;
}

TEST(LoopLogs, HelpListsTheLogOptionsFirst) {
    TestShell shell;
    auto run = shell.Run({"logs", "--help"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Each search begins just past the previous match, so an option that is printed too early
    // isn't found and the order is checked.
    std::size_t at = 0;
    for (const char* option : {"--follow", "--since", "--level", "--query", "--limit", "--before", "--after",
                               "--from", "--to", "--agent", "--correlation-id", "--histogram", "--interval",
                               "--top-errors", "--build", "--version"}) {
        SCOPED_TRACE(option);
        // The added space keeps a short option from matching inside a longer one: "--to " doesn't
        // match "--top-errors".
        const auto found = run.Out.find(std::string(option) + " ", at);
        ASSERT_NE(found, std::string::npos) << run.Out;
        at = found + 1;
    }
}

}  // namespace
}  // namespace duvran::cli

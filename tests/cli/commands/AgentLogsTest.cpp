// agent logs: its options, the refusal of an unknown agent before any log request, and the source it
// hands to the log reads.
#include <gtest/gtest.h>

#include "cli/client/DuvranClient.h"
#include "cli/commands/AgentCommands.h"
#include "cli/commands/CommandsOnHub.h"
#include "cli/telemetry/LogReads.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

constexpr const char* kAgents = R"({"items":[{"id":"a1","spec":{"name":"edge"}}]})";

TEST(AgentLogs, TheSourceIsTheAgentsOwnServiceOnTheOneAgent) {
    const auto agent =
        DuvranClient::Read<AgentCommands::AgentDocument>(R"({"id":"a1","spec":{"name":"edge"}})");
    LogSource expected;
    expected.Parameters = {{"agent", "a1"}};
    expected.Condition = R"("service.name":="duvran-agent")";
    expected.Named = "agent 'edge'";
    EXPECT_EQ(AgentCommands::LogSourceOf(agent), expected);
}

TEST(AgentLogs, AnUnknownAgentSendsNoLogRequest) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/agents", HubReply::Json(200, kAgents));
    const auto run = shell.Run({"agent", "logs", "nope", "--follow"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Error,
              "error: Agent 'nope' doesn't exist.\n"
              "       To list the agents, run:\n"
              "         duvran get agents\n");
    EXPECT_EQ(Sent(hub), Words{"GET /api/v1/agents"});
}

// The log reads refuse for now; what reaches them is the found agent's source, for lines and for the
// top errors alike.
TEST(AgentLogs, TheFoundAgentReachesTheLogReads) {
    struct Case {
        Words words;
        std::string error;
    };
    const Case cases[] = {
        {{"agent", "logs", "edge"}, "error: This duvran can't read the log lines of agent 'edge' yet.\n"},
        {{"agent", "logs", "a1", "--top-errors", "--since", "1h"},
         "error: This duvran can't read the top errors of agent 'edge' yet.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, kAgents));
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(hub), Words{"GET /api/v1/agents"});
    }
}

TEST(AgentLogs, HelpListsEveryLogOption) {
    TestShell shell;
    const auto run = shell.Run({"agent", "logs", "--help"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Show the agent's own log lines."), std::string::npos) << run.Out;
    std::size_t at = 0;
    for (const char* option :
         {"-f, --follow", "--since", "--from", "--to", "--level", "--query", "--correlation-id", "--limit",
          "--before", "--after", "--histogram", "--interval", "--top-errors"}) {
        SCOPED_TRACE(option);
        const std::size_t found = run.Out.find(std::string("  ") + option, at);
        ASSERT_NE(found, std::string::npos) << run.Out;
        at = found;
    }
}

}  // namespace
}  // namespace duvran::cli

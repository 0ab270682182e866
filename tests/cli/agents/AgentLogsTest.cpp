// agent logs: its options, the refusal of an unknown agent before any log request, and the source it
// hands to the log reads.
#include <gtest/gtest.h>

#include "cli/agents/AgentCommands.h"
#include "cli/client/DuvranClient.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/views/LogReads.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Follows an agent from the command line into the log request. The command reads the agent list,
// finds the agent by name or id, and LogSourceOf turns it into the parameters and condition that
// the log reads send. The first test checks that source by itself, the next ones check the
// requests that come out of a whole run, and the last one checks the help.
constexpr const char* kAgents = R"({"items":[{"id":"a1","spec":{"name":"edge"}}]})";

TEST(AgentLogs, TheSourceIsTheAgentsOwnServiceOnTheOneAgent) {
    const auto agent =
        DuvranClient::Read<AgentCommands::AgentDocument>(R"({"id":"a1","spec":{"name":"edge"}})");
    LogSource expected;
    // The request selects by id, while the name is only used in messages.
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
    // The list is the only request, so even with --follow no stream is opened for a name that
    // isn't found.
    EXPECT_EQ(Sent(hub), Words{"GET /api/v1/agents"});
}

// What reaches the log reads is the found agent's source: its id and its own service, for a page, a
// followed tail and the top errors alike.
TEST(AgentLogs, TheFoundAgentReachesTheLogReads) {
    // The source's condition as it looks in a query: %22 is a quote, %3A a colon and %3D an equals
    // sign.
    const std::string condition = "agent=a1&q=%22service.name%22%3A%3D%22duvran-agent%22";
    struct Case {
        Words words;
        std::string route;
        HubReply reply;
        std::string error;
        Words sent;  // after the agents read, in order
    };
    // The shell's now is 03:04:05, so --since 10m gives a from of 02:54:05 and 1h gives 02:04:05.
    // The followed tail has no from, and its stream ends at once because it has no chunks; the
    // version read comes after that. The last case names the agent by id and must give the same
    // condition.
    const Case cases[] = {
        {{"agent", "logs", "edge", "--since", "10m"},
         "/api/v1/logs",
         HubReply::Text(200, ""),
         "No log lines of agent 'edge' in the last 10m.\n",
         {"GET /api/v1/logs?" + condition +
          "&from=2024-01-02T02%3A54%3A05.0000000Z&order=oldest&whole=true"}},
        {{"agent", "logs", "edge", "-f"},
         "/api/v1/logs/tail",
         HubReply::Chunked("text/event-stream", {}),
         "The server ended the log stream. Run the command again to keep following.\n",
         {"GET /api/v1/logs/tail?" + condition + "&whole=true", "GET /api/v1/version"}},
        {{"agent", "logs", "a1", "--top-errors", "--since", "1h"},
         "/api/v1/logs/top-errors",
         HubReply::Json(200, R"({"items":[]})"),
         "No error lines in this window.\n",
         {"GET /api/v1/logs/top-errors?" + condition + "&from=2024-01-02T02%3A04%3A05.0000000Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, kAgents));
        // Registered by path alone; the query is checked in the sent requests below.
        hub.On("GET", c.route, c.reply);
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, c.error);
        Words sent = Sent(hub);
        // front and erase need an element, so this has to stop the test instead of only noting a
        // failure.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), "GET /api/v1/agents");
        sent.erase(sent.begin());
        EXPECT_EQ(sent, c.sent);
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
        // Each search starts where the last option was found, so the options must also appear in
        // this order. The two spaces in front match an option in its column and not one named
        // inside a sentence.
        const std::size_t found = run.Out.find(std::string("  ") + option, at);
        ASSERT_NE(found, std::string::npos) << run.Out;
        at = found;
    }
}

}  // namespace
}  // namespace duvran::cli

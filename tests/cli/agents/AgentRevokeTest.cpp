// agent revoke and delete agent against the test hub: the questions, the requests, the result lines,
// the notes after a revocation and the record of a deleted agent.
#include <gtest/gtest.h>

#include "cli/agents/AgentCommands.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// edge (a1), offline, runs a gateway.
constexpr const char* kAgents =
    R"({"items":[{"id":"a1","uid":"u-a1","spec":{"name":"edge","runs":["integrations","gateway"]},)"
    R"("status":{"online":false}}]})";
// The record the hub sends back after a revocation or a read. It carries an ingestTokenHash so
// that the JSON test can look for "secret-hash" in what the command prints.
constexpr const char* kAgent =
    R"({"id":"a1","uid":"u-a1","spec":{"name":"edge","ingestTokenHash":"secret-hash"}})";

// A hub that already answers the agent list, and a shell directed at it. The list is registered
// here because each command in these tests first looks the agent up by name. Every test or case
// builds its own, so the recorded requests start empty and can be counted and indexed from 0.
struct OnEdge {
    explicit OnEdge(const char* agents = kAgents) {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, agents));
    }
    // Declared before the shell, so it is constructed first and destroyed after the shell that was
    // set up to use it.
    TestHub hub;
    TestShell shell;
};

TEST(AgentRevoke, SaysWhatTheSiteDoesNowAndHowToDeleteTheRecord) {
    OnEdge on;
    // The revision in the result line comes from the ETag: "14" in quotes becomes "(revision 14)".
    // Without the header the parenthesis is left out, as the JSON test below shows.
    on.hub.On("POST", "/api/v1/agents/a1/revoke", HubReply::Json(200, kAgent).With("ETag", "\"14\""));
    const auto run = on.shell.Run({"agent", "revoke", "edge", "--yes", "--reason", "stolen laptop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The hint names the agent by its id a1, although the command was given the name edge.
    EXPECT_EQ(run.Out, "Target: " + on.hub.Url() +
                           "\n"
                           "agent edge revoked (revision 14)\n"
                           "\n"
                           "To delete the record once the site is decommissioned, run:\n"
                           "  duvran delete agent a1\n");
    // The listed agent brings both notes: it is offline, and it runs a gateway. They go to
    // standard error, so standard output holds just the result and the hint.
    EXPECT_EQ(
        run.Error,
        "note: agent 'edge' is offline: its site keeps running. Stop the stack on the site's host to stop "
        "it now.\n" +
            AgentCommands::RevocationNote() + "\n");
    // The comparison above takes its expected text from RevocationNote itself, so it would accept
    // any wording. This line fixes the number of days on its own.
    EXPECT_NE(AgentCommands::RevocationNote().find("(at most 90 days)"), std::string::npos);
    // The name is resolved from the list, then the request is sent by id. The extra parentheses
    // keep the preprocessor from splitting the macro argument at the comma inside the braces.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "POST /api/v1/agents/a1/revoke"}));
    // The reason travels in a header, not in the body, which stays empty.
    EXPECT_EQ(on.hub.Requests()[1].body, "");
    EXPECT_EQ(on.hub.Requests()[1].Header("Duvran-Reason"), "stolen laptop");
}

TEST(AgentRevoke, AnOnlineAgentWithoutAGatewayGetsNoNotesAndJsonPrintsTheReplyRedacted) {
    // Online and without "runs", so neither condition for a note holds.
    OnEdge on(R"({"items":[{"id":"a1","spec":{"name":"edge"},"status":{"online":true}}]})");
    on.hub.On("POST", "/api/v1/agents/a1/revoke", HubReply::Json(200, kAgent));
    const auto run = on.shell.Run({"agent", "revoke", "edge", "-y", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find(R"("name": "edge")"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("secret-hash"), std::string::npos) << run.Out;
    // With -o json the target, the result line and the hint move to standard error, which leaves
    // standard output to the JSON. Comparing the whole text also proves that no note was added.
    EXPECT_EQ(run.Error, "Target: " + on.hub.Url() +
                             "\n"
                             "agent edge revoked\n"
                             "\n"
                             "To delete the record once the site is decommissioned, run:\n"
                             "  duvran delete agent a1\n");
}

TEST(AgentRevoke, AsksOnATerminalAndRefusesWithoutOne) {
    struct Case {
        std::string name;
        bool terminal;
        std::string typed;
        int exitCode;
        // Whether the POST is expected to reach the hub: two requests if so, otherwise the lookup
        // alone.
        bool revoked;
        // The start of standard error, not the whole of it: an accepted revocation prints more
        // after this prefix.
        std::string error;
    };
    const Case cases[] = {
        {"accepted", true, "yes\n", 0, true, "note: agent 'edge' is offline"},
        {"declined", true, "n\n", 0, false, "Nothing was changed.\n"},
        {"no terminal", false, "", 2, false, "error: Can't ask for confirmation: no terminal."},
    };
    // Declining is a normal end with exit code 0. Having no terminal to ask on is an error with
    // exit code 2, and it too leaves the agent untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEdge on;
        if (c.terminal) on.shell.Terminals(true, true, false).Input(c.typed);
        // Registered for the refusing cases as well, so a POST sent by mistake would be answered
        // and show up in the request count.
        on.hub.On("POST", "/api/v1/agents/a1/revoke", HubReply::Json(200, kAgent));
        const auto run = on.shell.Run({"agent", "revoke", "edge"});
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        if (c.terminal) {
            // rfind with position 0 can match just at the start, so a result of 0 means "starts
            // with". The accepted case prints its result after the question, which rules out an
            // exact comparison.
            EXPECT_EQ(
                run.Out.rfind("Target: " + on.hub.Url() +
                                  "\n"
                                  "Revoking agent 'edge' stops everything its site runs. You can't undo "
                                  "this.\n"
                                  "Revoke it? [y/N] ",
                              0),
                0u)
                << run.Out;
        }
        EXPECT_EQ(run.Error.rfind(c.error, 0), 0u) << run.Error;
        EXPECT_EQ(Sent(on.hub).size(), c.revoked ? 2u : 1u);
    }
}

// A 403 becomes exit code 3, and the reply's detail becomes the error line. Standard output ends
// after the target, with no result line and no hint to delete the record.
TEST(AgentRevoke, TheHubsRefusalEndsTheCommand) {
    OnEdge on;
    on.hub.On("POST", "/api/v1/agents/a1/revoke",
              HubReply::Json(403, R"({"code":"forbidden","detail":"Only an owner can revoke agents."})"));
    const auto run = on.shell.Run({"agent", "revoke", "edge", "-y"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Error.rfind("error: Only an owner can revoke agents.\n", 0), 0u) << run.Error;
    EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + "\n");
}

// The 204 reply has no body, so in JSON the command needs another source for the record. It reads
// the agent before deleting it; plain output skips that read.
TEST(AgentDelete, DeletesAfterTheQuestionAndPrintsTheDeletedRecordWithJson) {
    {
        OnEdge on;
        on.hub.On("DELETE", "/api/v1/agents/a1", HubReply::Status(204));
        const auto run = on.shell.Run({"delete", "agent", "edge", "--yes", "--reason", "gone"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + "\nagent edge deleted\n");
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "DELETE /api/v1/agents/a1"}));
        EXPECT_EQ(on.hub.Requests()[1].Header("Duvran-Reason"), "gone");
    }
    {
        OnEdge on;
        on.hub.On("GET", "/api/v1/agents/a1", HubReply::Json(200, kAgent));
        on.hub.On("DELETE", "/api/v1/agents/a1", HubReply::Status(204));
        const auto run = on.shell.Run({"delete", "agent", "edge", "--yes", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "Target: " + on.hub.Url() + "\nagent edge deleted\n");
        // Both "name" and "id" hold a1 here, not the agent's name edge. The uid comes from the
        // record read before the deletion.
        EXPECT_EQ(run.Out,
                  "{\n"
                  "  \"kind\": \"agent\",\n"
                  "  \"name\": \"a1\",\n"
                  "  \"outcome\": \"deleted\",\n"
                  "  \"id\": \"a1\",\n"
                  "  \"uid\": \"u-a1\"\n"
                  "}\n");
        // The order matters: after the DELETE there would be no record left to read the uid from.
        EXPECT_EQ(Sent(on.hub),
                  (Words{"GET /api/v1/agents", "GET /api/v1/agents/a1", "DELETE /api/v1/agents/a1"}));
    }
}

// Four ways for a deletion not to happen: a declined question (0), no terminal to ask on (2), a
// conflict reported by the hub (5) and an unknown name (4). In the first, second and fourth the
// lookup is the sole request.
TEST(AgentDelete, AsksWithoutYesAndLeavesTheRefusalToTheHub) {
    {
        OnEdge on;
        on.shell.Terminals(true, true, false).Input("n\n");
        const auto run = on.shell.Run({"delete", "agent", "edge"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + "\nDelete agent 'edge'? [y/N] ");
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/agents"});
    }
    {
        OnEdge on;
        const auto run = on.shell.Run({"delete", "agent", "edge"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/agents"});
    }
    {
        // The command doesn't check for itself whether the agent was revoked. It sends the DELETE,
        // and the hub's 409 supplies both the message and exit code 5.
        OnEdge on;
        on.hub.On("DELETE", "/api/v1/agents/a1",
                  HubReply::Json(409, R"({"code":"conflict","detail":"Revoke the agent first."})"));
        const auto run = on.shell.Run({"delete", "agent", "edge", "-y"});
        EXPECT_EQ(run.ExitCode, 5);
        EXPECT_EQ(run.Error.rfind("error: Revoke the agent first.\n", 0), 0u) << run.Error;
        EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + "\n");
    }
    {
        // --yes skips the question but not the lookup: a name missing from the list ends the
        // command before any DELETE.
        OnEdge on;
        const auto run = on.shell.Run({"delete", "agent", "nope", "-y"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/agents"});
    }
}

}  // namespace
}  // namespace duvran::cli

// The agent group and its rules: the lookup of an agent over every page of the list (ids before
// names, exact, revoked agents included, refusals before anything else is sent), the presence and
// status word, the texts of capabilities and projects, and the split of pairs.
#include "cli/agents/AgentCommands.h"

#include <gtest/gtest.h>

#include "cli/client/DuvranClient.h"
#include "cli/fleet/AgentAssignments.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using contracts::Capability;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;
using AgentDocument = AgentCommands::AgentDocument;

// Neither this document nor the next carries a status. They share the name "edge" but not the id,
// so listing both makes the name ambiguous, while each can still be addressed by its id.
constexpr const char* kEdge = R"({"id":"a1","spec":{"name":"edge"}})";
constexpr const char* kRevokedEdge =
    R"({"id":"b2","spec":{"name":"edge","revokedAt":"2026-01-01T00:00:00+00:00"}})";

// Joins raw JSON without escaping or checking it, so each entry must already be a complete
// document. No entries give {"items":[]}, and two give one comma between them.
std::string Items(const Words& documents) {
    std::string items;
    for (const std::string& document : documents) items += (items.empty() ? "" : ",") + document;
    return R"({"items":[)" + items + "]}";
}

Capability Pair(std::string identifier, std::string value) {
    Capability pair;
    pair.identifier = std::move(identifier);
    pair.value = std::move(value);
    return pair;
}

// Parses with the client's own reader, so a missing or ill-typed field reaches the rules in the
// form that reader gives it, not as a struct filled in by hand.
AgentDocument Agent(std::string_view json) {
    return DuvranClient::Read<AgentDocument>(json);
}

// Both members are complete before the constructor body ties the shell to the hub. The hub is
// declared first and so destroyed last, after the shell that talks to it. Each instance starts
// with an empty request log.
struct OnAgentHub {
    OnAgentHub() { OnHub(shell, hub); }
    TestHub hub;
    TestShell shell;
};

TEST(AgentLookup, ANameSharedOverTwoPagesIsRefusedAfterThePagesAlone) {
    OnAgentHub on;
    // The Link header is the sole sign of a second page. A lookup that stopped at this one would
    // see a single "edge", take a1 and miss the clash with b2.
    on.hub.On("GET", "/api/v1/agents",
              HubReply::Json(200, Items({kEdge})).With("Link", "<api/v1/agents?after=a1>; rel=\"next\""));
    on.hub.On("GET", "/api/v1/agents?after=a1", HubReply::Json(200, Items({kRevokedEdge})));

    const auto run = on.shell.Run({"agent", "status", "edge"});

    // Exit code 2 marks an ambiguous name. The neighbouring cases pin the others: 4 for an agent
    // that isn't there and 3 for a list the hub refuses.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: 2 agents are named 'edge': a1, b2 (revoked). Use the agent's ID.\n"
              "       To list the agents with their IDs, run:\n"
              "         duvran get agents\n");
    // Both pages are read and no status route follows: the name must be settled before anything
    // goes to a particular agent.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/agents?after=a1"}));
}

TEST(AgentLookup, NamesCompareExactlyAndAnUnknownAgentSendsNothingMore) {
    // The three views share one lookup and must refuse alike. "Edge" differs from the listed
    // "edge" in the case of one letter, which is enough to make it unknown.
    for (const Words& words : {Words{"agent", "status", "Edge"}, Words{"agent", "desired", "Edge"},
                               Words{"agent", "diff", "Edge"}}) {
        SCOPED_TRACE(words[1]);
        // A new hub for each view keeps the request log to that run; with a shared one the single
        // list request expected below would pile up.
        OnAgentHub on;
        on.hub.On("GET", "/api/v1/agents", HubReply::Json(200, Items({kEdge})));

        const auto run = on.shell.Run(words);

        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Error,
                  "error: Agent 'Edge' doesn't exist.\n"
                  "       To list the agents, run:\n"
                  "         duvran get agents\n");
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/agents"});
    }
}

TEST(AgentLookup, AnIdWinsOverAnotherAgentsNameWhereverItStands) {
    OnAgentHub on;
    // The agent named "b2" comes first; the agent whose id is "b2" is on the second page.
    on.hub.On("GET", "/api/v1/agents",
              HubReply::Json(200, Items({R"({"id":"x9","spec":{"name":"b2"}})"}))
                  .With("Link", "<api/v1/agents?after=x9>; rel=\"next\""));
    // This agent has the id b2 and is revoked, yet the lookup must still pick it. A name match on
    // page one therefore can't end the search: it would ask for the status of x9 instead.
    on.hub.On("GET", "/api/v1/agents?after=x9", HubReply::Json(200, Items({kRevokedEdge})));
    on.hub.On("GET", "/api/v1/agents/b2/status", HubReply::Json(200, R"({"buildVersion":"1.0"})"));

    const auto run = on.shell.Run({"agent", "status", "b2", "-q"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/agents", "GET /api/v1/agents?after=x9", "GET /api/v1/agents/b2/status"}));
}

TEST(AgentLookup, ARefusedListEndsTheCommandWithItsCode) {
    OnAgentHub on;
    // A refused list must not pass for an empty one: that would report an unknown agent with exit
    // code 4 instead of the refusal's 3.
    on.hub.On("GET", "/api/v1/agents", HubReply::Json(403, R"({"code":"forbidden","message":"No access."})"));

    const auto run = on.shell.Run({"agent", "diff", "edge"});

    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/agents"});
}

TEST(AgentLookup, TheIdIsEscapedInTheRoute) {
    OnAgentHub on;
    on.hub.On("GET", "/api/v1/agents",
              HubReply::Json(200, Items({R"({"id":"a b/c","spec":{"name":"edge"}})"})));
    // In the id "a b/c" the space becomes %20 and the slash %2F. Left as it is, the slash would
    // split the id into two path segments and address another route.
    on.hub.On("GET", "/api/v1/agents/a%20b%2Fc/desired", HubReply::Json(200, "{}"));

    const auto run = on.shell.Run({"agent", "desired", "edge", "-q"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/agents/a%20b%2Fc/desired"}));
}

TEST(AgentCommands, TheGroupListsItsViewsInOrder) {
    TestShell shell;
    const auto run = shell.Run({"agent", "--help"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Matching one unbroken block pins the order of the views as well as their texts, so moving or
    // rewording a command means changing this expectation too.
    EXPECT_NE(run.Out.find(
                  "Commands:\n"
                  "  enrol, enroll <name>                     Enrol an agent and write its one-time site "
                  "bundle.\n"
                  "  desired <agent>                          Print the deployments the agent should run.\n"
                  "  status <agent>                           Print what the agent last reported.\n"
                  "  diff <agent>                             Compare what the agent runs with its "
                  "deployments (exits 1 when out of sync).\n"
                  "  logs <agent>                             Show the agent's own log lines.\n"
                  "  set-capabilities <agent> <capabilities>  Replace an agent's environments, gateways or "
                  "other capabilities with the pairs given. A list you give no pair for stays as it is.\n"
                  "  set-projects <agent> <projects>          Replace the projects an agent may run.\n"
                  "  credentials <agent>                      Issue a new site bundle for an agent."),
              std::string::npos)
        << run.Out;
    // Starts in the middle of a description and runs on to revoke, which pins the order of the
    // last three views. What stands between this block and the one above is not compared.
    EXPECT_NE(run.Out.find(
                  "bundle out at once but stops everything the site runs.\n"
                  "  drain <agent>                            Stop giving an agent new deployments while it "
                  "keeps running what it has.\n"
                  "  undrain <agent>                          Stop draining an agent.\n"
                  "  revoke <agent>                           Revoke an agent and stop everything its site "
                  "runs.\n"),
              std::string::npos)
        << run.Out;
}

TEST(AgentCommands, PresenceAndTheStatusWord) {
    struct Case {
        const char* document;
        std::optional<bool> online;
        const char* word;
    };
    // Presence has three values. A status that is missing or no object leaves it unknown and out
    // of the word; an object without "online" counts as offline. Draining is added after a comma,
    // or stands alone when presence is unknown.
    const Case cases[] = {
        {R"({"spec":{}})", std::nullopt, ""},
        {R"({"spec":{"draining":true}})", std::nullopt, "draining"},
        {R"({"spec":{"draining":true},"status":{"online":true}})", true, "online, draining"},
        {R"({"spec":{},"status":{"online":true}})", true, "online"},
        {R"({"spec":{},"status":{"online":false}})", false, "offline"},
        {R"({"spec":{},"status":{}})", false, "offline"},
        {R"({"spec":{"draining":true},"status":"odd"})", std::nullopt, "draining"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const AgentDocument agent = Agent(c.document);
        EXPECT_EQ(AgentCommands::Online(agent), c.online);
        // The spec is dereferenced without a check, so each document in the table needs one, even
        // if empty.
        EXPECT_EQ(AgentCommands::Status(AgentCommands::Online(agent), agent.spec->draining), c.word);
    }
}

TEST(AgentAssignments, ProjectsAreAnyTheirNamesOrNone) {
    // The uids decide whether the agent is restricted, the names only what is shown: without uids
    // "sales" is ignored and the text is "any". With p1 and p2 the known name comes first, then
    // the deleted project "old"; the number 3 and the deleted environment are left out. Uids
    // without a name to show give "none".
    const std::pair<const char*, const char*> cases[] = {
        {R"({"spec":{"projects":["sales"]}})", "any"},
        {R"({"spec":{"projectUids":[],"projects":["sales"]}})", "any"},
        {R"({"spec":{"projectUids":["p1","p2"],"projects":["sales"]},"status":{"deleted":{"project":["old",3],"environment":["e"],"x":"y"}}})",
         "sales, (deleted project old)"},
        {R"({"spec":{"projectUids":["p1"]}})", "none"},
        {R"({"spec":{"projectUids":["p1"],"projects":[]},"status":{"deleted":{}}})", "none"},
    };
    for (const auto& [document, text] : cases) {
        SCOPED_TRACE(document);
        EXPECT_EQ(AgentAssignments::Projects(Agent(document)), text);
    }
}

TEST(AgentAssignments, SplitKeepsEachListApart) {
    // Each pair tests one rule: the repeated environment is kept once, the gateway without a value
    // stays as an empty entry, the repeated "os" stays twice and in order, and "Environment" with
    // a capital is no environment.
    const std::vector<Capability> pairs{Pair("environment", "dev"), Pair("os", "linux"),
                                        Pair("environment", "dev"), Pair("gateway", ""),
                                        Pair("os", "linux"),        Pair("Environment", "x")};
    const auto split = AgentAssignments::Split(pairs);
    EXPECT_EQ(split.Environments, Words{"dev"});
    EXPECT_EQ(split.Gateways, Words{""});
    EXPECT_EQ(split.Others,
              (std::vector<Capability>{Pair("os", "linux"), Pair("os", "linux"), Pair("Environment", "x")}));
    EXPECT_EQ(AgentAssignments::Split({}), AgentAssignments::SplitPairs{});
}

TEST(AgentCommands, TextsOfPairsListsAndNumbers) {
    const std::vector<Capability> pairs{Pair("os", "linux"), Pair("environment", "dev"),
                                        Pair("gateway", "edge"), Pair("environment", "test")};
    // The result doesn't follow the input order: other pairs come first, then gateways, then
    // environments. The two environment pairs, second and fourth in the input, merge into
    // "dev,test".
    EXPECT_EQ(AgentCommands::AsText(pairs), "os=linux gateway=edge environment=dev,test");
    EXPECT_EQ(AgentCommands::AsText(std::vector<Capability>{Pair("environment", "dev")}), "environment=dev");
    EXPECT_EQ(AgentCommands::AsText({}), "");

    EXPECT_EQ(AgentCommands::Listed({}), "any");
    // An empty entry is kept and still gets its separator. Only a list without entries reads as
    // "any".
    EXPECT_EQ(AgentCommands::Listed(Words{"", "b"}), ", b");
    EXPECT_EQ(AgentCommands::Listed(Words{"dev", "prod"}), "dev, prod");

    const AgentDocument revoked = Agent(kRevokedEdge);
    EXPECT_EQ(AgentCommands::SharedNameEntry(revoked), "b2 (revoked)");
    EXPECT_EQ(AgentCommands::SharedNameEntry(Agent(kEdge)), "a1");
    // Pins just the time limit, so the rest of the note can be reworded freely.
    EXPECT_NE(AgentCommands::RevocationNote().find("(at most 90 days)"), std::string::npos);
}

}  // namespace
}  // namespace duvran::cli

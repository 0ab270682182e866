// get agents and describe agent against the test hub: the route and its filters, the cells as the
// documents make them, the empty texts, the description's rows with the gateway's and the drift's,
// and the hashes kept out of what is printed as JSON.
#include <gtest/gtest.h>

#include "cli/agents/AgentCommands.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Runs the agent commands in a test shell joined to a scripted hub, then checks the exit code,
// both output streams and the requests the hub got. Items wraps agent documents into a list reply,
// and the two fixtures put such replies on a fresh hub, so a test mostly gives words and compares
// text. Replies have to be on the hub before the shell runs. Listing is one read, with the flags
// applied to the reply afterwards. Describing reads the list to turn a name into an id, then the
// agent by that id, and adds further reads only for the text form.
std::string Items(const Words& documents) {
    std::string items;
    // The comma goes in front of each document but the first, so no documents at all still gives a
    // valid, empty items array.
    for (const std::string& document : documents) items += (items.empty() ? "" : ",") + document;
    return R"({"items":[)" + items + "]}";
}

// Now is 2024-01-02 03:04:05 UTC in the test shell: this report is 90 seconds old.
constexpr const char* kFull =
    R"({"id":"a1","uid":"u1","spec":{"name":"edge","host":"linux-compose","runs":["integrations","gateway"],)"
    R"("environments":["dev"],"gateways":["edge"],"capabilities":[{"identifier":"os","value":"linux"}],)"
    R"("ingestTokenHash":"sha256:5e884898da28047151d0e56f8dc62927","previousIngestTokenHash":"sha256:5e884898da28047151d0e56f8dc62927","buildVersion":"1.2.0","draining":true,)"
    R"("lastStatus":{"at":"2024-01-02T03:02:35+00:00","runtimes":[{"deploymentUid":"d-running","state":"running"},{"deploymentUid":"d-degraded","state":"degraded"},)"
    R"({"deploymentUid":"d-crashed","state":"crashed"},{"deploymentUid":"d-failed","state":"failed"},{"deploymentUid":"d-stopped","state":"stopped"}]}},)"
    R"("status":{"online":true,"behind":["image"]}})";
// Has no status at all, so it is neither online nor offline: its cell is "-", and --online and
// --offline both drop it.
constexpr const char* kBare = R"({"id":"b2","spec":{"name":"quiet"}})";
// Says online is false outright, which is what --offline matches; a missing status doesn't count.
constexpr const char* kOffline = R"({"id":"c3","spec":{"name":"far"},"status":{"online":false}})";

// A hub that answers the plain list route with the given documents. The hub is declared before the
// shell, so it is destroyed after the shell that OnHub joined to it.
struct OnAgents {
    explicit OnAgents(const std::string& list = Items({kFull, kBare, kOffline})) {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, list));
    }
    TestHub hub;
    TestShell shell;
};

TEST(GetAgents, OnlineWithOfflineIsRefusedBeforeAnythingIsSent) {
    OnAgents on;
    const auto run = on.shell.Run({"get", "agents", "--online", "--offline"});
    // Exit code 2 is for wrong usage; the empty request list below shows the check comes before
    // the agents are read.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: --online and --offline can't be used together.\n");
    EXPECT_TRUE(Sent(on.hub).empty());
}

TEST(GetAgents, CellsSayWhatTheDocumentsSay) {
    OnAgents on;
    const auto run = on.shell.Run({"get", "agents"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Each cell is padded to the widest in its column plus three spaces, so a longer value in one
    // document moves the later columns of every row. The 90 seconds are cut down to "1m", not
    // rounded up. Of the five runtimes, running and degraded make "2 running", crashed and failed
    // make "2 failed", and the stopped one isn't counted. CAPABILITIES joins three parts of the
    // spec in a fixed order: gateways, then the capabilities list, then environments.
    EXPECT_EQ(
        run.Out,
        "NAME    ID   HOST            RUNS                   STATUS             CAPABILITIES                 "
        "      "
        "     PROJECTS   VERSION   BEHIND   LAST SYNC   RUNTIMES\n"
        "edge    a1   linux-compose   integrations,gateway   online, draining   gateway=edge os=linux "
        "environment=dev   any        1.2.0     image    1m ago      2 running, 2 failed\n"
        "quiet   b2   -               -                      -                  -                         "
        "              any        -         -        -           0 running\n"
        "far     c3   -               -                      offline            -                         "
        "              any        -         -        -           0 running\n");
}

TEST(GetAgents, FlagsNarrowTheTableAndNameThemselvesWhenNothingIsLeft) {
    // The words added to the command, the list the hub gives, the names expected in the rows, in
    // order, and the exact error stream, which is empty when a row is left.
    struct Case {
        Words more;
        std::string list;
        Words names;
        std::string error;
    };
    // An empty table is still a success, but the text tells two cases apart: flags that left
    // nothing are named, while an empty list without flags means nobody is enrolled.
    const Case cases[] = {
        {{"--online"}, Items({kFull, kBare, kOffline}), {"edge"}, ""},
        {{"--offline"}, Items({kFull, kBare, kOffline}), {"far"}, ""},
        {{"--draining", "--behind"}, Items({kFull, kBare}), {"edge"}, ""},
        {{"--behind", "--draining"},
         Items({kBare, kOffline}),
         {},
         "No agents match --behind and --draining.\n"},
        {{}, Items({}), {}, "No agents enrolled.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error + c.list);
        OnAgents on(c.list);
        // Without the header line, each line of output is an agent's row, so its first word is a
        // name.
        Words words{"get", "agents", "--no-headers"};
        words.insert(words.end(), c.more.begin(), c.more.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        Words names;
        // Takes the text from a line's start to its first space, then steps past the newline:
        // "edge    a1 ..." gives "edge". It relies on each row ending in a newline, since that is
        // what brings the position to the size of the output after the last row and ends the loop.
        for (std::size_t at = 0; at < run.Out.size(); at = run.Out.find('\n', at) + 1)
            names.push_back(run.Out.substr(at, run.Out.find(' ', at) - at));
        EXPECT_EQ(names, c.names) << run.Out;
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(GetAgents, OnlyTheEnvOptionNarrowsTheRoute) {
    {
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // Only the environment is in the query. --online is applied to the reply, where one agent
        // has no status and the other is offline, so nothing is left and the message names both
        // the environment and the flag.
        hub.On("GET", "/api/v1/agents?environment=prod", HubReply::Json(200, Items({kBare, kOffline})));
        const auto run = shell.Run({"get", "agents", "--env", "prod", "--online"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(hub), Words{"GET /api/v1/agents?environment=prod"});
        EXPECT_EQ(run.Error, "No agents in environment prod match --online.\n");
    }
    {
        TestHub hub;
        TestShell shell;
        // The variable must not narrow this list: the request goes out without a query and the
        // empty text doesn't mention prod.
        shell.Variable("DUVRAN_ENV", "prod");
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, Items({})));
        const auto run = shell.Run({"get", "agents"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(hub), Words{"GET /api/v1/agents"});
        EXPECT_EQ(run.Error, "No agents enrolled.\n");
    }
}

TEST(GetAgents, JsonPrintsEveryItemWithoutTheHashes) {
    OnAgents on;
    // --online is given on purpose: it narrows the table only, so the JSON must still hold the
    // offline agent and the one without a status.
    const auto run = on.shell.Run({"get", "agents", "--online", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    for (const char* id : {"\"a1\"", "\"b2\"", "\"c3\""})
        EXPECT_NE(run.Out.find(id), std::string::npos) << id;
    // This shorter text is found in both ingestTokenHash and previousIngestTokenHash, so one
    // search covers the two. The buildVersion check then shows that the field beside them is kept.
    EXPECT_EQ(run.Out.find("TokenHash"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"buildVersion\""), std::string::npos);
}

TEST(GetAgents, AFailedReadIsTheHubsRefusal) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/agents", HubReply::Status(403));
    const auto run = shell.Run({"get", "agents"});
    // A refused read has its own exit code and prints no table, so it can't be taken for an empty
    // list, which exits with 0.
    EXPECT_EQ(run.ExitCode, 3) << run.Error;
    EXPECT_EQ(run.Out, "");
}

// The client reads "deleted" from the status as it stands: a member that isn't a list of texts, or
// an item that isn't a text, is passed over, and the agent and every other one still print. Only
// those are passed over: a presence member of the wrong kind is still an unreadable reply.
TEST(GetAgents, OddDeletedItemsArePassedOverAndOnlyThose) {
    // Left open after the comma: each case's status text adds the last member and the closing
    // brace.
    const std::string bound =
        R"({"id":"d4","spec":{"name":"bound","projectUids":["p1","p2"],"projects":["sales"]},)";
    struct Case {
        const char* name;
        std::string status;
        int exitCode;
        std::string projects;
    };
    // In the first case the list holds a text, a number and an object, and only the text "old"
    // reaches the cell. The last case has a well-formed deleted list, so its exit code 6 comes
    // from online being a text instead of a boolean.
    const Case cases[] = {
        {"an item that isn't a text", R"("status":{"online":true,"deleted":{"project":["old",5,{"x":1}]}}})",
         0, "sales, (deleted project old)"},
        {"a member that isn't a list", R"("status":{"online":true,"deleted":{"project":"old"}}})", 0,
         "sales"},
        {"deleted that isn't an object", R"("status":{"online":true,"deleted":["old"]}})", 0, "sales"},
        {"deleted in another case", R"("status":{"online":true,"Deleted":{"project":[7]}}})", 0, "sales"},
        {"online of the wrong kind", R"("status":{"online":"yes","deleted":{"project":["old"]}}})", 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnAgents on(Items({bound + c.status, kBare}));
        const auto list = on.shell.Run({"get", "agents"});
        EXPECT_EQ(list.ExitCode, c.exitCode) << list.Error;
        // Describe gets a hub of its own, with the by-id route added, because it finds "bound" in
        // the list and then reads d4.
        OnAgents one(Items({bound + c.status}));
        one.hub.On("GET", "/api/v1/agents/d4", HubReply::Json(200, bound + c.status));
        const auto described = one.shell.Run({"describe", "agent", "bound"});
        EXPECT_EQ(described.ExitCode, c.exitCode) << described.Error;
        // An unreadable reply leaves no rows to look at.
        if (c.exitCode != 0) continue;
        // The spaces follow the column widths: "-" under CAPABILITIES is padded to the header's 12
        // characters plus 3.
        EXPECT_NE(list.Out.find("bound   d4   -      -      online   -              " + c.projects),
                  std::string::npos)
            << list.Out;
        EXPECT_NE(list.Out.find("quiet   b2"), std::string::npos) << list.Out;
        EXPECT_NE(described.Out.find("Status:         online\n"), std::string::npos) << described.Out;
        // The newline pins the end of the value, so a case that expects "sales" fails if a deleted
        // project follows it.
        EXPECT_NE(described.Out.find("Projects:       " + c.projects + "\n"), std::string::npos)
            << described.Out;
    }
}

// Describe: a site that runs integrations and a gateway, draining since a set time.
constexpr const char* kDescribed =
    R"({"id":"a1","uid":"u1","spec":{"name":"edge","host":"linux-compose","runs":["integrations","gateway"],)"
    R"("environments":["dev"],"gateways":["edge"],"capabilities":[{"identifier":"os","value":"linux"}],)"
    R"("draining":true,"drainingSince":"2026-01-05T14:03:00+00:00","via":"public",)"
    R"("entrances":[{"name":"lan","address":"0.0.0.0:8443"},{"name":"dmz","address":"0.0.0.0:80","kind":"http"}],)"
    R"("ingestTokenHash":"sha256:5e884898da28047151d0e56f8dc62927"},)"
    R"("status":{"online":true,"previousBundleTelemetryAccepted":true}})";

// The agent's instance comes second, after an offline one of another agent, so it has to be picked
// by agentId and not by position. Its time is five minutes before the shell's now.
constexpr const char* kApim =
    R"({"items":[{"agentId":"z9","online":false},{"agentId":"a1","online":true,"at":"2024-01-02T02:59:05+00:00",)"
    R"("status":{"tables":[{"gateway":"edge","gatewayUid":"g1","revision":4},{"gateway":"lan","gatewayUid":"g2","revision":7,"refused":"bad"}]}}]})";

// Answers the four reads of a full description. The same document serves the list and the by-id
// route, and the routes are fixed to a1, so a document passed in needs that id. An instances or
// diff reply left as nullopt gets the good default.
struct OnDescribed {
    explicit OnDescribed(const std::string& document = kDescribed,
                         std::optional<HubReply> instances = std::nullopt,
                         std::optional<HubReply> diff = std::nullopt) {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, Items({document})));
        hub.On("GET", "/api/v1/agents/a1", HubReply::Json(200, document));
        hub.On("GET", "/api/v1/apim/instances", instances.value_or(HubReply::Json(200, kApim)));
        hub.On(
            "GET", "/api/v1/agents/a1/diff",
            diff
                ? *diff
                : HubReply::Json(
                      200,
                      R"({"rows":[{"deploymentUid":"d1","environment":"dev","project":"p","name":"orders","outcome":"in-sync","desiredState":"started","actualState":"running"}]})"));
    }
    TestHub hub;
    TestShell shell;
};

TEST(DescribeAgent, ShowsWhoItIsItsGatewayAndItsDrift) {
    OnDescribed on;
    const auto run = on.shell.Run({"describe", "agent", "edge"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The ID row shows the uid, while the requests and the revoke command use the id. An entrance
    // without a kind is shown as https, and the missing lastStatus gives "no sync yet". Values
    // start two characters after the longest label, here "Previous site bundle:", so adding or
    // dropping a row can shift the whole block.
    EXPECT_EQ(
        run.Out,
        "Agent:                 edge\n"
        "ID:                    u1\n"
        "Host:                  linux-compose\n"
        "Status:                online, draining since 2026-01-05 14:03 UTC\n"
        "Environments:          dev\n"
        "Capabilities:          gateway=edge os=linux environment=dev\n"
        "Projects:              any\n"
        "Last sync:             no sync yet\n"
        "Version:               none\n"
        "Reaches the hub via:   public\n"
        "Hub addresses:         none\n"
        "Previous site bundle:  the hub still accepts telemetry sent with it until the site runs the new "
        "bundle and has sent what it kept\n"
        "                       To shut it out now, revoke the agent, which stops everything the site runs:\n"
        "                       duvran agent revoke a1\n"
        "Runs:                  integrations,gateway\n"
        "Entrances:             lan=0.0.0.0:8443 (https), dmz=0.0.0.0:80 (http)\n"
        "Serves gateways:       edge\n"
        "APIM instance:         online, last status 5m ago, has edge revision 4, lan revision 7 refused\n"
        "\n"
        "DEPLOYMENT     DESIRED   ACTUAL    DIFF      STOP DEADLINE\n"
        "dev/p/orders   started   running   in sync   -\n");
    // The order matters: the list gives the id that the later routes need. The extra parentheses
    // keep the macro from splitting the braces at their commas.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/agents/a1",
                                   "GET /api/v1/apim/instances", "GET /api/v1/agents/a1/diff"}));
}

TEST(DescribeAgent, AGatewayOnlySiteReadsNoDiffAndAFailedInstanceReadIsQuiet) {
    // The diff route still has its good default reply, so only the list of requests at the end
    // shows that it wasn't read.
    OnDescribed on(R"({"id":"a1","spec":{"name":"edge","runs":["gateway"]}})", HubReply::Status(500));
    const auto run = on.shell.Run({"describe", "agent", "edge"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The longest label is now "Serves gateways:", 16 characters, so values start at column 18 and
    // not 23 as in the full description.
    EXPECT_NE(run.Out.find("Serves gateways:  none (add capability gateway=<name>)\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("APIM instance:    not reported\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/agents", "GET /api/v1/agents/a1", "GET /api/v1/apim/instances"}));
}

TEST(DescribeAgent, AFailedDiffReadFollowsTheBlock) {
    // nullopt keeps the default instances reply in order to reach the third argument. The site
    // runs integrations, which is what makes describe ask for the diff.
    OnDescribed on(R"({"id":"a1","spec":{"name":"edge","runs":["integrations"]}})", std::nullopt,
                   HubReply::Json(404, R"({"title":"Not found."})"));
    const auto run = on.shell.Run({"describe", "agent", "edge"});
    EXPECT_EQ(run.ExitCode, 4);
    // The block is already on the output when the diff fails, so the exit code and error come on
    // top of it and don't replace it.
    EXPECT_NE(run.Out.find("Agent:"), std::string::npos);
    EXPECT_NE(run.Error, "");
}

TEST(DescribeAgent, JsonIsTheDocumentWithoutItsHashes) {
    OnDescribed on;
    const auto run = on.shell.Run({"describe", "agent", "edge", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("\"drainingSince\""), std::string::npos);
    EXPECT_EQ(run.Out.find("ingestTokenHash"), std::string::npos) << run.Out;
    // JSON needs the agent's document alone, so the instances and the diff aren't read.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/agents/a1"}));
}

}  // namespace
}  // namespace duvran::cli

// The desired, status and diff views of one agent run whole against the test hub: the lookup, then
// one read under the agent; the cells as the hub's texts make them; the exit code of the diff from
// its rows in every format.
#include <gtest/gtest.h>

#include "cli/agents/AgentCommands.h"
#include "cli/client/DuvranClient.h"
#include "cli/kit/ApiOnHub.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Agent a1, named edge, whose last report runs d1 with pid 4242 and d2 without one.
constexpr const char* kAgents =
    R"({"items":[{"id":"a1","spec":{"name":"edge","lastStatus":{"runtimes":[)"
    R"({"deploymentUid":"d1","state":"running","pid":4242},{"deploymentUid":"d2","state":"running"},)"
    R"({"deploymentUid":"d1","state":"running","pid":1}]}}}]})";

// A hub that answers the agent list, and a shell directed at it. Each test adds the one read it
// needs under /api/v1/agents/a1, then runs the command by the name edge.
struct OnAgent {
    OnAgent() {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, kAgents));
    }
    // The extension lets a test add a command of its own to the tree, as the stop deadline test
    // does with "call" to reach WriteDiff directly.
    RunResult Run(const Words& words, const Client::TreeExtension& extend = {}) {
        return shell.Run(words, extend);
    }
    // Declared before the shell, so the hub is destroyed after it.
    TestHub hub;
    TestShell shell;
};

// Wraps ready-made JSON objects into a diff reply, with a comma before every row but the first.
// The rows are inserted as they are, so each must be valid JSON. No rows give an empty array.
std::string Rows(const Words& rows) {
    std::string items;
    for (const std::string& row : rows) items += (items.empty() ? "" : ",") + row;
    return R"({"rows":[)" + items + "]}";
}

// A row whose desired and actual sides agree. Just the uid varies, so any difference between two
// such rows in the output comes from what the agent's report says about that uid.
std::string InSync(const std::string& uid) {
    return R"({"deploymentUid":")" + uid +
           R"(","environment":"dev","project":"p","name":"orders","outcome":"in-sync","desiredVersion":"1.4.0","desiredState":"started","actualVersion":"1.4.0","actualState":"running"})";
}

// A row without environment, project and name, which the table shows by its uid and "(no
// deployment record)".
constexpr const char* kBehind =
    R"({"deploymentUid":"d4","outcome":"version-behind","detail":"x","desiredVersion":"1.5.0","desiredState":"started","actualVersion":"1.4.0","actualState":"stopped"})";

// The exit code depends on the rows, not on the output format: 0 if every row is in sync,
// otherwise 1. A row without an outcome, like d9, counts as out of sync.
TEST(AgentDiffView, ExitsOneWhenAnyRowIsOutOfSyncInEveryFormat) {
    struct Case {
        Words rows;
        Words more;
        int exitCode;
    };
    const Case cases[] = {
        {{InSync("d1"), InSync("d2")}, {}, 0},        {{InSync("d1"), kBehind}, {}, 1},
        {{InSync("d1"), kBehind}, {"-o", "json"}, 1}, {{InSync("d1")}, {"-o", "yaml"}, 0},
        {{R"({"deploymentUid":"d9"})"}, {}, 1},
    };
    for (const Case& c : cases) {
        // The second of the extra words is the format, so a case must give either no extra words
        // or at least two. It also needs at least one row, because back() on an empty vector is
        // undefined.
        SCOPED_TRACE(c.rows.back() + (c.more.empty() ? "" : " " + c.more[1]));
        OnAgent on;
        on.hub.On("GET", "/api/v1/agents/a1/diff", HubReply::Json(200, Rows(c.rows)));
        Words words{"agent", "diff", "edge"};
        words.insert(words.end(), c.more.begin(), c.more.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/agents/a1/diff"}));
        // For JSON and YAML it is enough here that the reply's body was printed; the exit code is
        // the point of the test.
        if (!c.more.empty()) {
            EXPECT_NE(run.Out.find("rows"), std::string::npos) << run.Out;
        }
    }
}

// Each row has a different set of fields missing or out of the ordinary, so that one table shows
// how every cell falls back.
TEST(AgentDiffView, CellsSayWhatTheRowsAndTheLastReportSay) {
    OnAgent on;
    on.hub.On(
        "GET", "/api/v1/agents/a1/diff",
        HubReply::Json(
            200,
            Rows(
                {InSync("d1"), InSync("d2"),
                 R"({"deploymentUid":"d3","environment":"dev","name":"audit","outcome":"missing","detail":"not placed yet","desiredState":"started","actualState":"absent"})",
                 R"({"deploymentUid":"d5","environment":"dev","project":"p","name":"bills","outcome":"not-reported","desiredVersion":"","desiredState":"stopped","actualState":"absent"})",
                 kBehind, R"({"deploymentUid":"d6","environment":"dev","detail":"odd","actualState":7})",
                 R"({"deploymentUid":"d7","environment":"dev","desiredState":9})"})));

    const auto run = on.Run({"agent", "diff", "edge"});

    EXPECT_EQ(run.ExitCode, 1) << run.Error;
    // The pid comes from the last report in the agent list, matched by uid. d1 is reported twice,
    // with 4242 and then 1, and the first entry counts. An empty or missing desired version leaves
    // the state alone in the cell. A numeric state is accepted: 7 prints as "crashed", while 9 has
    // no name and prints as the number; a missing state is "unknown". The last column joins
    // outcome and detail for version-behind, but shows the detail alone for missing.
    EXPECT_EQ(run.Out,
              "DEPLOYMENT                  DESIRED         ACTUAL                     DIFF\n"
              "dev/p/orders                1.4.0 started   1.4.0 running (pid 4242)   in sync\n"
              "dev/p/orders                1.4.0 started   1.4.0 running              in sync\n"
              "dev//audit                  started         absent                     not placed yet\n"
              "dev/p/bills                 stopped         absent                     not reported\n"
              "d4 (no deployment record)   1.5.0 started   1.4.0 stopped              version behind: x\n"
              "dev//                       unknown         crashed                    odd\n"
              "dev//                       9               unknown                    -\n");
    EXPECT_EQ(run.Error, "");
}

// An empty list and a missing one are treated alike: no header, no note and exit code 0. The
// desired and status views differ here, as they report an empty result on standard error.
TEST(AgentDiffView, NoRowsPrintNothingAtAll) {
    for (const char* reply : {R"({"rows":[]})", "{}"}) {
        SCOPED_TRACE(reply);
        OnAgent on;
        on.hub.On("GET", "/api/v1/agents/a1/diff", HubReply::Json(200, reply));
        const auto run = on.Run({"agent", "diff", "edge"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "");
    }
}

// The outcome is a number where text is expected. Even with -o json, which otherwise prints the
// reply, nothing of it is shown: the reply must be readable as a diff before any output starts.
// Exit code 6 tells this apart from the 1 for rows out of sync.
TEST(AgentDiffView, AnUnreadableReplyPrintsNothingOfIt) {
    for (const Words& more : {Words{}, Words{"-o", "json"}}) {
        OnAgent on;
        on.hub.On("GET", "/api/v1/agents/a1/diff", HubReply::Json(200, R"({"rows":[{"outcome":5}]})"));
        Words words{"agent", "diff", "edge"};
        words.insert(words.end(), more.begin(), more.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_EQ(run.Out, "");
    }
}

// Calls WriteDiff from inside a command, because this table takes its report from a status passed
// in and not from the agent list.
TEST(AgentDiffView, TheDescriptionsTableAddsTheStopDeadline) {
    OnAgent on;
    const auto run = on.Run(
        {"call"}, Calls([](Session& call, const std::string&) {
            const auto diff =
                DuvranClient::Read<contracts::AgentDiff>(Rows({InSync("d1"), InSync("d2"), InSync("d3")}));
            // d1 has a deadline with its source, d2 is reported without one, and d3 isn't reported
            // at all. The last two both end up as "-" in the added column.
            const auto status = DuvranClient::Read<contracts::AgentStatus>(
                R"({"runtimes":[{"deploymentUid":"d1","environment":"prod","stopDeadline":"90s","stopDeadlineSource":"environment"},)"
                R"({"deploymentUid":"d2"}]})");
            // The final true asks for the STOP DEADLINE column, which the diff command's own table
            // doesn't have.
            AgentCommands::WriteDiff(call, &diff, &status, true);
            // Without a diff nothing is written, not even the header. The expected output below
            // therefore holds a single table.
            AgentCommands::WriteDiff(call, nullptr, nullptr, true);
            return 0;
        }));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "DEPLOYMENT     DESIRED         ACTUAL          DIFF      STOP DEADLINE\n"
              "dev/p/orders   1.4.0 started   1.4.0 running   in sync   90s (from environment prod)\n"
              "dev/p/orders   1.4.0 started   1.4.0 running   in sync   -\n"
              "dev/p/orders   1.4.0 started   1.4.0 running   in sync   -\n");
}

// The reply has two lists: the desired runtimes, and the requirements each one matched. They are
// joined by deployment uid to make one row.
TEST(AgentDesiredView, RowsWithTheirBundlesAndMatchedRequirements) {
    OnAgent on;
    on.hub.On(
        "GET", "/api/v1/agents/a1/desired",
        HubReply::Json(
            200,
            R"({"desired":{"revision":3,"runtimes":[)"
            R"({"environment":"dev","project":"p","name":"orders","uid":"d1","environmentUid":"e","projectUid":"p","integrationUid":"i","version":"1.4.0","bundleDigest":"sha256:0123456789abcdef","runtime":"java","camelVersion":"4.8.0","state":"started"},)"
            R"({"environment":"dev","project":"p","name":"audit","uid":"d2","environmentUid":"e","projectUid":"p","integrationUid":"i","version":"2.0","bundleDigest":"sha256:0123456789ab","state":"stopped"}]},)"
            R"("runtimes":[{"deploymentUid":"d1","matchedRequirements":[{"identifier":"os","value":"linux"},{"identifier":"environment","value":"dev"},{"identifier":"gateway","value":"edge"},{"identifier":"environment","value":"test"}]},)"
            R"({"deploymentUid":"d1","matchedRequirements":[]}]})"));

    const auto run = on.Run({"agent", "desired", "edge"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The digest is cut to 12 hex digits after "sha256:", so a digest of exactly 12 stays as it
    // is. Values of the same requirement are joined by a comma, and environment is placed last:
    // os, environment=dev, gateway, environment=test become "os=linux gateway=edge
    // environment=dev,test". The second, empty entry for d1 doesn't replace the first. d2 has no
    // Camel version and no entry, hence its two dashes.
    EXPECT_EQ(run.Out,
              "DEPLOYMENT     VERSION   BUNDLE                CAMEL        STATE     MATCHED REQUIREMENTS\n"
              "dev/p/orders   1.4.0     sha256:0123456789ab   java 4.8.0   started   os=linux gateway=edge "
              "environment=dev,test\n"
              "dev/p/audit    2.0       sha256:0123456789ab   -            stopped   -\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/agents/a1/desired"}));
}

// An empty list, an empty reply and a desired part without runtimes mean the same. Standard output
// stays empty in each case, so a script reading it sees no rows, and -q drops the note as well.
TEST(AgentDesiredView, NothingPlacedIsSaidOnStandardErrorUnlessQuiet) {
    for (const char* reply : {R"({"desired":{"runtimes":[]},"runtimes":[]})", "{}", R"({"desired":{}})"}) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(reply) + (quiet ? " -q" : ""));
            OnAgent on;
            on.hub.On("GET", "/api/v1/agents/a1/desired", HubReply::Json(200, reply));
            const auto run =
                on.Run(quiet ? Words{"agent", "desired", "edge", "-q"} : Words{"agent", "desired", "edge"});
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Error, quiet ? "" : "No deployments placed on agent edge.\n");
        }
    }
}

// Exit code 4 comes from the lookup in the list, so no request is made under an agent id.
TEST(AgentDesiredView, AnUnknownAgentSendsNothingAfterTheList) {
    OnAgent on;
    const auto run = on.Run({"agent", "desired", "nope"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/agents"});
}

TEST(AgentStatusView, TheReportThenItsRuntimes) {
    OnAgent on;
    // The ages in the output are measured from this moment, so the clock must be set before the
    // command runs. The report from 10:00:00 is 90 seconds old, which is cut to "1m ago"; a start
    // at 08:01:30 gives "2h ago" and one at 10:01:00 gives "30s ago".
    on.shell.Clock().Set(*ParseIsoMoment("2026-01-05T10:01:30Z"));
    on.hub.On(
        "GET", "/api/v1/agents/a1/status",
        HubReply::Json(
            200,
            R"({"buildVersion":"1.2.3","cacheBytes":12,"at":"2026-01-05T10:00:00+00:00","runtimes":[)"
            R"({"deploymentUid":"d1","environment":"dev","project":"p","name":"orders","state":"running","version":"1.4.0","pid":4242,"restarts":0,"lastExitCode":-1,"since":"2026-01-05T08:01:30+00:00","detail":"fine"},)"
            R"({"deploymentUid":"d2","state":"crashed","restarts":3,"since":"2026-01-05T10:01:00+00:00"}]})"));

    const auto run = on.Run({"agent", "status", "edge"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // A value that is present is printed even if it looks like a blank: 0 restarts and a last exit
    // code of -1 stay as numbers. Only absent fields become "-".
    EXPECT_EQ(
        run.Out,
        "Version:   1.2.3\n"
        "Cache:     12 bytes\n"
        "Reported:  1m ago\n"
        "\n"
        "DEPLOYMENT                  STATE     VERSION   PID    RESTARTS   LAST EXIT   SINCE     DETAIL\n"
        "dev/p/orders                running   1.4.0     4242   0          -1          2h ago    fine\n"
        "d2 (no deployment record)   crashed   -         -      3          -           30s ago   -\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/agents/a1/status"}));
}

// The block and the blank line after it are printed even though no table follows. The note goes to
// standard error and names the agent as edge.
TEST(AgentStatusView, NoRuntimesSaysSoAfterTheBlock) {
    OnAgent on;
    on.shell.Clock().Set(*ParseIsoMoment("2026-01-05T10:01:30Z"));
    on.hub.On(
        "GET", "/api/v1/agents/a1/status",
        HubReply::Json(200, R"({"buildVersion":"1.2.3","cacheBytes":12,"at":"2026-01-05T10:00:00+00:00"})"));

    const auto run = on.Run({"agent", "status", "edge"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "Version:   1.2.3\nCache:     12 bytes\nReported:  1m ago\n\n");
    EXPECT_EQ(run.Error, "No deployment reported by agent edge.\n");
}

// The unknown field "odd" survives, so the output is made from the hub's reply and not from the
// fields the command knows.
TEST(AgentStatusView, JsonPrintsTheReportAsItCame) {
    OnAgent on;
    on.hub.On("GET", "/api/v1/agents/a1/status",
              HubReply::Json(200, R"({"buildVersion":"1.2.3","odd":true})"));
    const auto run = on.Run({"agent", "status", "edge", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "{\n  \"buildVersion\": \"1.2.3\",\n  \"odd\": true\n}\n");
}

}  // namespace
}  // namespace duvran::cli

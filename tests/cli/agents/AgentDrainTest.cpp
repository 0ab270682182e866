// agent drain and agent undrain against the test hub: the question before draining production
// deployments, the POST, and the report of what still runs with where it goes, its reads (each
// candidate list and desired view once) and how a failed read shows.
#include <gtest/gtest.h>

#include "cli/agents/AgentCommands.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Builds one entry of the runtimes an agent last reported. An empty environment or project leaves
// the key out instead of writing an empty string, which is how a case gets a runtime the hub can't
// be asked about. Values go in unescaped, so they must not hold quotes or backslashes.
std::string Runtime(const std::string& uid, const std::string& environment, const std::string& project,
                    const std::string& name, const std::string& state = "running",
                    const std::string& version = "1.4.0") {
    std::string json = R"({"deploymentUid":")" + uid + R"(")";
    if (!environment.empty()) json += R"(,"environment":")" + environment + R"(")";
    if (!project.empty()) json += R"(,"project":")" + project + R"(")";
    return json + R"(,"name":")" + name + R"(","state":")" + state + R"(","version":")" + version + R"("})";
}

std::string Joined(const Words& items) {
    std::string text;
    // The comma depends on the text so far, not on the position, so an empty first item would get
    // no separator. Callers pass whole JSON objects, where that can't happen.
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
}

// An agent document; its presence only when `online` is given.
std::string Agent(const std::string& id, const std::string& name, const Words& runtimes = {},
                  std::optional<bool> online = std::nullopt, bool draining = false) {
    // The reported runtimes belong to the spec, while presence sits in a separate status beside
    // it. That lets a case give runtimes without saying whether the agent is online.
    std::string spec = R"({"name":")" + name + R"(")";
    // The result line prints this time: 2026-03-01T10:15:00+00:00 shows as "since 2026-03-01 10:15
    // UTC".
    if (draining) spec += R"(,"draining":true,"drainingSince":"2026-03-01T10:15:00+00:00")";
    spec += R"(,"lastStatus":{"runtimes":[)" + Joined(runtimes) + "]}}";
    std::string json = R"({"id":")" + id + R"(","spec":)" + spec + "}";
    // Inserting at size() - 1 puts the status just before the closing brace of the document.
    // Without a value no status is written at all, which makes presence unknown rather than
    // offline.
    if (online)
        json.insert(json.size() - 1,
                    std::string(R"(,"status":{"online":)") + (*online ? "true" : "false") + "}");
    return json;
}

std::string Items(const Words& documents) {
    return R"({"items":[)" + Joined(documents) + "]}";
}

// Environment, project and name of a record lead from a reported uid to the route of its
// deployment. They may differ from what the agent reported, and then the record's values are used.
std::string Record(const std::string& uid, const std::string& environment, const std::string& project,
                   const std::string& name) {
    return R"({"uid":")" + uid + R"(","kind":"deployment","environment":")" + environment +
           R"(","project":")" + project + R"(","name":")" + name + R"("})";
}

// The uid must equal the runtime's for the deployment to count as the one that runs. The state
// decides whether a suggested move carries --stopped.
std::string Deployment(const std::string& uid, const std::string& state = "started") {
    return R"({"uid":")" + uid + R"(","spec":{"version":"1.4.0","state":")" + state + R"("}})";
}

// An agent counts as a destination when the runtime's uid is in this list. The other uids are
// fixed filler that no expectation here depends on.
std::string Desired(const Words& uids) {
    Words runtimes;
    for (const std::string& uid : uids) {
        runtimes.push_back(
            R"({"uid":")" + uid +
            R"(","environmentUid":"e","projectUid":"p","integrationUid":"i","version":"1.4.0"})");
    }
    return R"({"desired":{"runtimes":[)" + Joined(runtimes) + "]}}";
}

// The environment as the hub stores it, production or not.
std::string EnvironmentOf(const std::string& name, bool production) {
    return R"({"id":")" + name + R"(","spec":{"isProduction":)" + (production ? "true" : "false") + "}}";
}
// Its uid u1 is the one Placed() scripts the record, the deployment and the desired view for, so
// the two are meant to be used together.
const std::string kInvoices = Runtime("u1", "prod", "billing", "invoices");

// edge (a1) reports the runtimes; the drain answers with the same report, draining since 10:15.
struct OnDrainHub {
    // A case that needs another answer to the POST passes it here; otherwise the drain succeeds.
    // The list and the default answer get the same runtimes, so both describe one agent.
    explicit OnDrainHub(const Words& runtimes, std::optional<HubReply> drain = std::nullopt) {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, Items({Agent("a1", "edge", runtimes, true)})));
        // The ETag becomes the revision in the result line: "12" in quotes prints as "revision
        // 12".
        hub.On("POST", "/api/v1/agents/a1/drain",
               drain ? *drain
                     : HubReply::Json(200, Agent("a1", "edge", runtimes, true, true)).With("ETag", "\"12\""));
    }
    // The record, the deployment, the environment's agents and edge-2's view of the invoices runtime.
    void Placed(const std::string& desired = Desired({"u1"})) {
        // Scripts the whole chain in the order it is read: uid to record, record to deployment,
        // environment to candidates, candidate to desired view. A case that wants another answer
        // for one of these routes scripts it before calling this, because the reply scripted first
        // answers the first request.
        hub.On("GET", "/api/v1/records/u1", HubReply::Json(200, Record("u1", "prod", "billing", "invoices")));
        hub.On("GET", "/api/v1/environments/prod/projects/billing/deployments/invoices",
               HubReply::Json(200, Deployment("u1")));
        hub.On("GET", "/api/v1/agents?environment=prod",
               HubReply::Json(200, Items({Agent("a1", "edge", {}, true), Agent("a2", "edge-2", {}, true)})));
        hub.On("GET", "/api/v1/agents/a2/desired", HubReply::Json(200, desired));
    }
    // The report's lines after the result line.
    std::string Report(const testing::RunResult& run) const {
        const std::string after = "New deployments aren't placed on it.\n";
        // When the line is missing the whole output is returned, so a failed comparison shows what
        // was printed. Adding the length to npos would wrap around and cut the text at an
        // unrelated place.
        const auto at = run.Out.find(after);
        return at == std::string::npos ? run.Out : run.Out.substr(at + after.size());
    }
    // Declared before the shell and so destroyed after it: the hub is there for as long as the
    // shell that is pointed at it.
    TestHub hub;
    TestShell shell;
};

TEST(AgentDrain, ReportsWhereARunningDeploymentMovesWithTheCommandsThatMoveOrStopIt) {
    OnDrainHub on({kInvoices});
    // The runtime's environment is checked before the POST, so a case with an environment must
    // script this route. Marked as not production, it lets the drain go ahead without a question.
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, EnvironmentOf("prod", false)));
    on.Placed();
    const auto run = on.shell.Run({"agent", "drain", "edge", "--reason", "host retired"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Three sources meet here: the result line comes from the drain's reply and its ETag, the
    // state and version in the row from the runtime, and the destination from edge-2's desired
    // view.
    EXPECT_EQ(run.Out, "Target: " + on.hub.Url() +
                           "\n"
                           "agent edge draining (since 2026-03-01 10:15 UTC, revision 12)\n"
                           "New deployments aren't placed on it.\n"
                           "1 deployment keeps running until you move or stop it:\n"
                           "  prod   billing/invoices   (running 1.4.0)   moves to agent 'edge-2'\n"
                           "    To move it, run:\n"
                           "      duvran deploy billing/invoices --env prod --version 1.4.0\n"
                           "    To stop it instead, run:\n"
                           "      duvran undeploy billing/invoices --env prod\n");
    // The order matters: lookup, production check, then the write, and only then the reads for the
    // report. Agent a1 is on the candidate list too, but its desired view isn't asked for, since
    // it is the one being drained.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/environments/prod",
                                   "POST /api/v1/agents/a1/drain", "GET /api/v1/records/u1",
                                   "GET /api/v1/environments/prod/projects/billing/deployments/invoices",
                                   "GET /api/v1/agents?environment=prod", "GET /api/v1/agents/a2/desired"}));
    const auto requests = on.hub.Requests();
    // Index 2 is the POST, after the list and the environment. The reason travels in a header, and
    // the body stays empty.
    EXPECT_EQ(requests[2].body, "");
    EXPECT_EQ(requests[2].Header("Duvran-Reason"), "host retired");
}

TEST(AgentDrain, TheDestinationAndSuggestionsFollowWhatTheReadsTell) {
    // The function scripts the hub for one case, and the report is what must follow the count
    // line. That line is the same for each case because one runtime is reported.
    struct Case {
        std::string name;
        std::function<void(OnDrainHub&)> hub;
        std::string report;
    };
    // Left without a line end so that a case can add " --stopped" to the command before closing
    // the line.
    const std::string moves =
        "    To move it, run:\n"
        "      duvran deploy billing/invoices --env prod --version 1.4.0";
    // "Instead" belongs to reports that also suggest a move. Cases without one spell out the plain
    // "To stop it, run:".
    const std::string stopInstead =
        "    To stop it instead, run:\n"
        "      duvran undeploy billing/invoices --env prod\n";
    const Case cases[] = {
        {"a stopped deployment moves stopped",
         [](OnDrainHub& on) {
             on.hub.On("GET", "/api/v1/records/u1",
                       HubReply::Json(200, Record("u1", "prod", "billing", "invoices")));
             // The agent still reports the runtime as running while the hub stores the deployment
             // as stopped. The row shows the agent's view, but the command follows the stored
             // state and so gets --stopped.
             on.hub.On("GET", "/api/v1/environments/prod/projects/billing/deployments/invoices",
                       HubReply::Json(200, Deployment("u1", "stopped")));
             on.hub.On("GET", "/api/v1/agents?environment=prod",
                       HubReply::Json(200, Items({Agent("a2", "edge-2", {}, true)})));
             on.hub.On("GET", "/api/v1/agents/a2/desired", HubReply::Json(200, Desired({"u1"})));
         },
         "  prod   billing/invoices   (running 1.4.0)   moves to agent 'edge-2'\n" + moves + " --stopped\n" +
             stopInstead},
        {"a record the hub no longer has stops at the next sync",
         [](OnDrainHub& on) {
             // A 404 is an answer, not a failure: the hub no longer has the deployment, so there
             // is nothing to move or undeploy and no command is suggested. The last case shows a
             // 500 on the same route, which leaves the question open.
             on.hub.On("GET", "/api/v1/records/u1", HubReply::Json(404, R"({"code":"not-found"})"));
         },
         "  prod   billing/invoices   (running 1.4.0)   stops at next sync\n"},
        {"offline, draining and the drained agent itself are never named",
         [](OnDrainHub& on) {
             // Each row drops out for its own reason: a1 is the agent being drained, a3 is
             // offline, a4 is online but draining, and a5 has no status, so its presence is
             // unknown. Their desired views aren't scripted, so reading one would fail the check
             // for unscripted requests.
             on.hub.On(
                 "GET", "/api/v1/agents?environment=prod",
                 HubReply::Json(200, Items({Agent("a1", "edge", {}, true), Agent("a3", "off", {}, false),
                                            Agent("a4", "busy", {}, true, true), Agent("a5", "unknown")})));
             // Called after the case's own candidate list, which therefore answers. The other way
             // round, edge-2 from the default list would be named as the destination.
             on.Placed();
         },
         "  prod   billing/invoices   (running 1.4.0)   no other online agent can run it: a move stops it "
         "until one connects\n" +
             moves + "\n" + stopInstead},
        {"no candidate has it placed", [](OnDrainHub& on) { on.Placed(Desired({"u9"})); },
         "  prod   billing/invoices   (running 1.4.0)   no other online agent can run it: a move stops it "
         "until one connects\n" +
             moves + "\n" + stopInstead},
        {"a view without desired runtimes places nothing", [](OnDrainHub& on) { on.Placed("{}"); },
         "  prod   billing/invoices   (running 1.4.0)   no other online agent can run it: a move stops it "
         "until one connects\n" +
             moves + "\n" + stopInstead},
        {"several agents are named in list order",
         [](OnDrainHub& on) {
             on.hub.On("GET", "/api/v1/agents?environment=prod",
                       HubReply::Json(
                           200, Items({Agent("a2", "edge-2", {}, true), Agent("a3", "edge-3", {}, true)})));
             // Both candidates have u1 placed, so the search can't stop at the first match.
             // Edge-2's view comes from the Placed() call below.
             on.hub.On("GET", "/api/v1/agents/a3/desired", HubReply::Json(200, Desired({"u1"})));
             on.Placed();
         },
         "  prod   billing/invoices   (running 1.4.0)   moves to agents 'edge-2', 'edge-3'\n" + moves + "\n" +
             stopInstead},
        {"a failed candidate list leaves the destination unknown",
         [](OnDrainHub& on) {
             // A failed list doesn't prove that no agent can take the deployment, so the
             // destination is "-" and not the warning that a move stops it. The deployment itself
             // was read, so both commands remain.
             on.hub.On("GET", "/api/v1/agents?environment=prod",
                       HubReply::Json(500, R"({"code":"internal"})"));
             on.Placed();
         },
         "  prod   billing/invoices   (running 1.4.0)   -\n" + moves + "\n" + stopInstead},
        {"a failed desired view leaves the destination unknown",
         [](OnDrainHub& on) {
             // The status is 200 but the body can't be parsed, and that counts as a failed read
             // just like an error status. One unreadable view is enough to leave the destination
             // open.
             on.hub.On("GET", "/api/v1/agents/a2/desired", HubReply::Text(200, "not json"));
             on.Placed();
         },
         "  prod   billing/invoices   (running 1.4.0)   -\n" + moves + "\n" + stopInstead},
        {"a failed deployment read suggests only the stop",
         [](OnDrainHub& on) {
             // Without the deployment its stored state is unknown and no move can be suggested.
             // The undeploy command needs just the environment, project and name, which are known
             // by now.
             on.hub.On("GET", "/api/v1/environments/prod/projects/billing/deployments/invoices",
                       HubReply::Json(403, R"({"code":"forbidden"})"));
             on.Placed();
         },
         "  prod   billing/invoices   (running 1.4.0)   -\n"
         "    To stop it, run:\n"
         "      duvran undeploy billing/invoices --env prod\n"},
        {"a deployment of another uid is not the one that runs",
         [](OnDrainHub& on) {
             // The route is built from names, and those can by now belong to another deployment:
             // u7 answers where u1 was expected. A move command made from it would describe the
             // wrong one, so this is treated like a failed read.
             on.hub.On("GET", "/api/v1/environments/prod/projects/billing/deployments/invoices",
                       HubReply::Json(200, Deployment("u7")));
             on.Placed();
         },
         "  prod   billing/invoices   (running 1.4.0)   -\n"
         "    To stop it, run:\n"
         "      duvran undeploy billing/invoices --env prod\n"},
        // The record's name is its "name", as the channel check of an event reads it: its id is the
        // hub's other identifier, no name to build the deployment's route from.
        {"a record that names its deployment by its id alone locates none",
         [](OnDrainHub& on) {
             // The uid, environment and project all fit; only "name" is missing. The row and the
             // stop command fall back on the name the agent reported.
             on.hub.On("GET", "/api/v1/records/u1",
                       HubReply::Json(200, R"({"uid":"u1","kind":"deployment","environment":"prod",)"
                                           R"("project":"billing","id":"prod.billing.invoices"})"));
         },
         "  prod   billing/invoices   (running 1.4.0)   -\n"
         "    To stop it, run:\n"
         "      duvran undeploy billing/invoices --env prod\n"},
        {"a failed record read suggests only the stop, as the agent reported it",
         [](OnDrainHub& on) {
             // No further route is scripted, so the failed record must also end the reads for this
             // runtime. The names in the row and the command are those of the agent's report.
             on.hub.On("GET", "/api/v1/records/u1", HubReply::Json(500, R"({"code":"internal"})"));
         },
         "  prod   billing/invoices   (running 1.4.0)   -\n"
         "    To stop it, run:\n"
         "      duvran undeploy billing/invoices --env prod\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDrainHub on({kInvoices});
        on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, EnvironmentOf("prod", false)));
        // The case adds its routes to a new hub before the command runs, so no reply or request
        // carries over from the case before.
        c.hub(on);
        const auto run = on.shell.Run({"agent", "drain", "edge"});
        // Zero even where reads fail: the drain has already been accepted by then, and a gap in
        // the report doesn't turn it into a failure.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Report(run), "1 deployment keeps running until you move or stop it:\n" + c.report);
        // Catches reads that the report text can't show. The message is built only when the check
        // fails, so front() isn't called on an empty list.
        EXPECT_TRUE(on.hub.Unscripted().empty()) << on.hub.Unscripted().front().target;
    }
}

TEST(AgentDrain, StatesVersionsAndTheRuntimesThatCount) {
    struct Case {
        std::string name;
        Words runtimes;
        std::string report;
    };
    // Absent runtimes don't count, so one alone reads like none. The version shows for running and
    // degraded but not for crashed or starting. Without an environment the first column is "-",
    // and without a project the uid u2 stands in for the path while the name "orphan" isn't used.
    // The shorter entries are padded so that the columns line up.
    const Case cases[] = {
        {"no runtimes", {}, "No deployments run on it.\n"},
        {"only absent ones",
         {Runtime("u1", "prod", "billing", "invoices", "absent")},
         "No deployments run on it.\n"},
        {"a crashed runtime shows no version",
         {Runtime("u1", "", "billing", "invoices", "crashed")},
         "1 deployment keeps running until you move or stop it:\n"
         "  -   billing/invoices   (crashed)   stops at next sync\n"},
        {"a degraded runtime shows its version, one without a project its uid",
         {Runtime("u1", "", "billing", "invoices", "degraded", "2.0.0"),
          Runtime("u2", "", "", "orphan", "starting")},
         "2 deployments keep running until you move or stop them:\n"
         "  -   billing/invoices   (degraded 2.0.0)   stops at next sync\n"
         "  -   u2                 (starting)         stops at next sync\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These runtimes have no environment, so there is no production mark to read and no
        // environment route to script.
        OnDrainHub on(c.runtimes);
        const auto run = on.shell.Run({"agent", "drain", "edge"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Report(run), c.report);
        // Runtimes without an environment ask nothing of the hub.
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "POST /api/v1/agents/a1/drain"}));
    }
}

TEST(AgentDrain, DeploymentsOfOneEnvironmentShareTheirReads) {
    const Words runtimes{kInvoices, Runtime("u2", "prod", "billing", "refunds")};
    OnDrainHub on(runtimes);
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, EnvironmentOf("prod", false)));
    // One desired view holds both uids, so a single read of edge-2 answers for both deployments.
    on.Placed(Desired({"u1", "u2"}));
    on.hub.On("GET", "/api/v1/records/u2", HubReply::Json(200, Record("u2", "prod", "billing", "refunds")));
    on.hub.On("GET", "/api/v1/environments/prod/projects/billing/deployments/refunds",
              HubReply::Json(200, Deployment("u2")));
    const auto run = on.shell.Run({"agent", "drain", "edge"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(on.Report(run).find("2 deployments keep running until you move or stop them:\n"
                                  "  prod   billing/invoices   (running 1.4.0)   moves to agent 'edge-2'\n"),
              std::string::npos)
        << run.Out;
    // "billing/refunds" is one character shorter than "billing/invoices" and gets one more blank,
    // so the states line up. The row is followed by its own command, not by a shared list at the
    // end.
    EXPECT_NE(run.Out.find("  prod   billing/refunds    (running 1.4.0)   moves to agent 'edge-2'\n"
                           "    To move it, run:\n"
                           "      duvran deploy billing/refunds --env prod --version 1.4.0\n"),
              std::string::npos)
        << run.Out;
    // Nine requests: the second deployment adds its record and its own route and nothing else. The
    // production mark, the candidate list and edge-2's view depend on the environment or the
    // agent, so their first answers are used again.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/environments/prod",
                                   "POST /api/v1/agents/a1/drain", "GET /api/v1/records/u1",
                                   "GET /api/v1/environments/prod/projects/billing/deployments/invoices",
                                   "GET /api/v1/agents?environment=prod", "GET /api/v1/agents/a2/desired",
                                   "GET /api/v1/records/u2",
                                   "GET /api/v1/environments/prod/projects/billing/deployments/refunds"}));
}

TEST(AgentDrain, SuggestionsQuoteWhatAShellWouldReadOtherwise) {
    OnDrainHub on({Runtime("u1", "prod", "billing", "invoices")});
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, EnvironmentOf("prod", false)));
    // The record disagrees with the runtime, which says prod and invoices. From here on the
    // record's names are used for the route, the row and the command, whereas the production check
    // came earlier and went by the runtime.
    on.hub.On("GET", "/api/v1/records/u1",
              HubReply::Json(200, Record("u1", "prod env", "billing", "in$voices")));
    // The space is sent as %20 and the dollar sign as %24. The 500 leaves just the stop command,
    // so a single suggestion shows the quoting.
    on.hub.On("GET", "/api/v1/environments/prod%20env/projects/billing/deployments/in%24voices",
              HubReply::Json(500, "{}"));
    on.hub.On("GET", "/api/v1/agents?environment=prod%20env", HubReply::Json(200, Items({})));
    const auto run = on.shell.Run({"agent", "drain", "edge"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The row prints the names as they are; only the command is quoted. A dollar sign needs single
    // quotes, because a shell would expand $voices inside double quotes, while for a space double
    // quotes are enough.
    EXPECT_EQ(on.Report(run),
              "1 deployment keeps running until you move or stop it:\n"
              "  prod env   billing/in$voices   (running 1.4.0)   -\n"
              "    To stop it, run:\n"
              "      duvran undeploy 'billing/in$voices' --env \"prod env\"\n");
}

TEST(AgentDrain, JsonPrintsTheReplyWithoutItsHashesAndReadsNothingMore) {
    OnDrainHub on(
        {kInvoices},
        HubReply::Json(200, R"({"id":"a1","spec":{"name":"edge","ingestTokenHash":"secret-hash"}})"));
    // Still needed with json output: the production check comes before the write and doesn't
    // depend on the format.
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, EnvironmentOf("prod", false)));
    const auto run = on.shell.Run({"agent", "drain", "edge", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Standard output must hold the JSON alone, so the line that names the hub is left out.
    EXPECT_EQ(run.Out.find("Target:"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find(R"("name": "edge")"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("secret-hash"), std::string::npos) << run.Out;
    // No record, deployment or candidate is read, because json prints the reply to the POST and
    // has no report to fill.
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/agents", "GET /api/v1/environments/prod", "POST /api/v1/agents/a1/drain"}));
}

TEST(AgentDrain, AsksOnceAtTheFirstProductionEnvironment) {
    // The order is the point: dev is not production, prod is the first that is, and live comes
    // after the decision and has no scripted route.
    const Words runtimes{Runtime("u0", "dev", "billing", "invoices"), kInvoices,
                         Runtime("u2", "live", "billing", "refunds")};
    struct Case {
        std::string name;
        Words more;
        std::string typed;
        int exitCode;
        bool drained;
        std::string out;
        std::string error;
    };
    // Names just the first production environment, since the later ones haven't been looked at
    // when the question is put.
    const std::string question =
        "Agent 'edge' runs deployments in production environment 'prod', which keep running while nothing "
        "new is placed on it.\n"
        "Drain it? [y/N] ";
    // Declining is a normal end with exit code 0. Its note goes to the error stream, and the
    // output stops at the question.
    const Case cases[] = {
        {"declined", {}, "n\n", 0, false, question, "Nothing was changed.\n"},
        {"accepted", {}, "y\n", 0, true, question, ""},
        {"--yes asks nothing", {"--yes"}, "", 0, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDrainHub on(runtimes);
        on.shell.Terminals(true, true, false).Input(c.typed);
        on.hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, EnvironmentOf("dev", false)));
        on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, EnvironmentOf("prod", true)));
        Words words{"agent", "drain", "edge"};
        words.insert(words.end(), c.more.begin(), c.more.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        // Cuts the output off before the result line, because the report isn't judged here and its
        // reads are not scripted. After a "no" that line is missing, find gives npos, and substr
        // then keeps the whole output.
        EXPECT_EQ(run.Out.substr(0, run.Out.find("agent edge draining")),
                  "Target: " + on.hub.Url() + "\n" + c.out);
        EXPECT_EQ(run.Error, c.error);
        // The same three reads are expected in each case: --yes drops the question, not the
        // reading of the production marks.
        Words sent{"GET /api/v1/agents", "GET /api/v1/environments/dev", "GET /api/v1/environments/prod"};
        const auto requests = Sent(on.hub);
        // The lower bound keeps the range inside the list when fewer than three requests were
        // sent, so that shows as a failed comparison and not as a read past the end.
        EXPECT_EQ(Words(requests.begin(), requests.begin() + std::min<std::size_t>(requests.size(), 3)),
                  sent);
        // The write can only be the fourth request, after the marks. The size is checked first
        // because the declined case has no fourth entry.
        EXPECT_EQ(requests.size() > 3 && requests[3] == "POST /api/v1/agents/a1/drain", c.drained);
        // The environments after the one that decided are not read.
        for (const std::string& request : requests)
            EXPECT_EQ(request.find("environments/live"), std::string::npos);
    }
}

TEST(AgentDrain, AMarkThatCantBeReadStopsUnlessYesAnswersForIt) {
    struct Case {
        std::string name;
        HubReply mark;
        Words more;
        int exitCode;
        bool drained;
        std::string error;
    };
    // A mark that can't be read might mean production, so the command stops with the refusal's
    // exit code 3 and gives the line that confirms it. With --yes the same refusal leaves no trace
    // in the errors. A 404 is a definite answer: not production, so no question and no flag
    // needed.
    const Case cases[] = {
        {"a refused read without --yes",
         HubReply::Json(403, R"({"code":"forbidden","detail":"No access to environment prod."})"),
         {},
         3,
         false,
         "error: No access to environment prod.\n"
         "       To see your grants, run:\n"
         "         duvran whoami\n"
         "       To confirm, run:\n"
         "         duvran agent drain edge -y\n"},
        {"a refused read with --yes", HubReply::Json(403, R"({"code":"forbidden"})"), {"--yes"}, 0, true, ""},
        {"an environment the hub doesn't have is not production",
         HubReply::Json(404, R"({"code":"not-found"})"),
         {},
         0,
         true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The runtime is crashed, yet its environment is still checked before the drain: a
        // deployment needn't be healthy to count.
        OnDrainHub on({Runtime("u1", "prod", "billing", "invoices", "crashed")});
        on.hub.On("GET", "/api/v1/environments/prod", c.mark);
        // Once the drain goes through, the report asks for this record. A 404 ends its reads
        // there, so no further routes are needed.
        on.hub.On("GET", "/api/v1/records/u1", HubReply::Json(404, "{}"));
        Words words{"agent", "drain", "edge"};
        words.insert(words.end(), c.more.begin(), c.more.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(run.Error, c.error);
        const auto sent = Sent(on.hub);
        EXPECT_EQ(std::find(sent.begin(), sent.end(), "POST /api/v1/agents/a1/drain") != sent.end(),
                  c.drained);
    }
}

TEST(AgentDrain, ARowThatIsNotTheAgentAsStoredAsksAndDrainsNothing) {
    // The production question is made from the stored spec: a row without it asks nothing and sends
    // nothing, whatever --yes or a terminal would answer.
    const char* const rows[] = {R"({"id":"a1"})", R"({"id":"a1","spec":null})"};
    // The drain is tried with and without --yes, since the flag must not make up for a missing
    // spec. Undrain has no production question but refuses the row as well.
    const Words lines[] = {
        {"agent", "drain", "a1"}, {"agent", "drain", "a1", "--yes"}, {"agent", "undrain", "a1"}};
    for (const char* row : rows) {
        for (const Words& words : lines) {
            SCOPED_TRACE(std::string(row) + " " + words[1] + (words.size() > 3 ? " --yes" : ""));
            // Built by hand because OnDrainHub would script a list with a complete agent in it.
            TestHub hub;
            TestShell shell;
            // A "y" is waiting, so a command that did put the question would go on and show up as
            // a second request.
            shell.Terminals(true, true, false).Input("y\n");
            OnHub(shell, hub);
            hub.On("GET", "/api/v1/agents", HubReply::Json(200, Items({row})));
            const auto run = shell.Run(words);
            // Exit code 6 stands for a reply that isn't what it should be, which is kept apart
            // from an unknown agent and its 4.
            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
            // Not even the line that names the hub is printed, so the row is refused before the
            // command announces a change.
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(Sent(hub), Words{"GET /api/v1/agents"});
        }
    }
    // The same row naming a production runtime asks first.
    OnDrainHub on({kInvoices});
    // The counterpart with a complete spec and the same id: now the question can be put, and the
    // "n" ends the command with 0 and no write.
    on.shell.Terminals(true, true, false).Input("n\n");
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, EnvironmentOf("prod", true)));
    const auto run = on.shell.Run({"agent", "drain", "a1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Drain it? [y/N] "), std::string::npos) << run.Out;
    EXPECT_EQ(run.Error, "Nothing was changed.\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/environments/prod"}));
}

TEST(AgentDrain, RefusalsEndTheCommand) {
    // No runtimes, so neither half of this case has an environment to check, and what ends the
    // command is the lookup here and the POST below.
    OnDrainHub unknown({});
    const auto run = unknown.shell.Run({"agent", "drain", "nope"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(Sent(unknown.hub), Words{"GET /api/v1/agents"});

    // The conflict gives exit code 5, and the hub's "detail" becomes the error text.
    OnDrainHub refused({}, HubReply::Json(409, R"({"code":"conflict","detail":"The agent is revoked."})"));
    const auto drained = refused.shell.Run({"agent", "drain", "edge"});
    EXPECT_EQ(drained.ExitCode, 5);
    EXPECT_EQ(drained.Error, "error: The agent is revoked.\n");
    // The hub's address is already printed when the refusal comes, because that line goes out
    // before the POST. No result line follows it.
    EXPECT_EQ(drained.Out, "Target: " + refused.hub.Url() + "\n");
}

TEST(AgentDrain, AnAgentFoundByNameWithoutAnIdIsNoAddress) {
    // The agent's route is made of its ID: an empty one would post to "agents//drain".
    for (const char* verb : {"drain", "undrain"}) {
        SCOPED_TRACE(verb);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // The name matches, so the lookup does find an agent; what is missing is the id its route
        // is built from. That is a faulty reply with code 6, not an unknown agent.
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, R"({"items":[{"spec":{"name":"edge"}}]})"));
        Words words{"agent", verb, "edge"};
        // With the confirmation given up front, no question can be what stops the drain, so the
        // missing id has to.
        if (std::string_view(verb) == "drain") words.push_back("-y");
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_NE(run.Error.find("error: Unexpected reply from the server."), std::string::npos) << run.Error;
        EXPECT_EQ(Sent(hub), Words{"GET /api/v1/agents"});
    }
}

// The table says the draining is cleared; json prints the reply without its hashes, and nothing else.
TEST(AgentUndrain, PostsAndSaysTheDrainingIsCleared) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "table");
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, Items({Agent("a1", "edge")})));
        // The reply holds a hash and a revision at once, so one script serves both formats: json
        // must drop the first, and the table must show the second.
        hub.On("POST", "/api/v1/agents/a1/undrain",
               HubReply::Json(200, R"({"id":"a1","spec":{"name":"edge","ingestTokenHash":"h"}})")
                   .With("ETag", "\"13\""));
        Words words{"agent", "undrain", "edge", "--reason", "back"};
        if (json) words.insert(words.end(), {"-o", "json"});
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        if (json) {
            EXPECT_EQ(run.Out.find("Target:"), std::string::npos);
            EXPECT_NE(run.Out.find(R"("id": "a1")"), std::string::npos) << run.Out;
            // The search includes the quotes, so it matches the hash as a whole value and not a
            // letter h in some other word.
            EXPECT_EQ(run.Out.find("\"h\""), std::string::npos) << run.Out;
            EXPECT_EQ(run.Error, "");
        } else {
            EXPECT_EQ(run.Out,
                      "Target: " + hub.Url() + "\nagent edge updated (draining cleared, revision 13)\n");
        }
        // Undrain reads no environment and puts no question: the lookup is followed directly by
        // the write.
        EXPECT_EQ(Sent(hub), (Words{"GET /api/v1/agents", "POST /api/v1/agents/a1/undrain"}));
        // Index 1 is the POST, after the list. As with drain, the reason is sent as a header and
        // the body is empty.
        EXPECT_EQ(hub.Requests()[1].body, "");
        EXPECT_EQ(hub.Requests()[1].Header("Duvran-Reason"), "back");
    }
}


// A write answered with blanks only was answered without a body: every format takes it alike.
TEST(AgentUndrain, AnAnswerOfBlanksIsNoBodyInEveryFormat) {
    for (const char* format : {"table", "json", "yaml"}) {
        SCOPED_TRACE(format);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, Items({Agent("a1", "edge")})));
        // A blank and a line end are no valid JSON, so handing them to a parser would fail a write
        // the hub has accepted. They must count as no body before the format is considered, and
        // the command ends with 0 and no error text.
        hub.On("POST", "/api/v1/agents/a1/undrain", HubReply::Json(200, " \n"));
        const auto run = shell.Run({"agent", "undrain", "edge", "-o", format});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Sent(hub), (Words{"GET /api/v1/agents", "POST /api/v1/agents/a1/undrain"}));
    }
}

}  // namespace
}  // namespace duvran::cli

// stop, start, restart and undeploy run whole against the test hub: the requests in order, the
// bodies sent, the lines printed and the questions asked.
#include <gtest/gtest.h>

#include <limits>

#include "cli/fleet/DeploymentBody.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

const std::string kEnvironment = "/api/v1/environments/dev";
// The route of the one deployment most tests act on, below the environment's own route. The hub
// sees reads and writes on the same address and tells them apart by method.
const std::string kDeployment = "/api/v1/environments/dev/projects/shop/deployments/orders";

// Builds the answer for orders in the given state. The nonce is written as a bare number, so "41"
// becomes "restartNonce":41, and an empty one leaves the member out, as for a deployment that was
// never restarted.
std::string Deployment(std::string_view state, std::string_view nonce = "") {
    std::string spec = R"({"version":"1.4.0","state":")" + std::string(state) + "\"";
    if (!nonce.empty()) spec += R"(,"restartNonce":)" + std::string(nonce);
    return R"({"name":"orders","spec":)" + spec + "}}";
}

// The hub and shell for the state commands, with dev answered as no production environment.
// Prepare must be called before a command is run; it is separate from the constructor so that a
// test can choose the context's project.
struct OnStateHub {
    OnStateHub() {
        hub.Always("GET", kEnvironment, [](const RecordedRequest&) {
            return HubReply::Json(200, R"({"id":"dev","spec":{"isProduction":false}})");
        });
    }
    void Prepare(std::optional<std::string> project = std::nullopt) { OnHub(shell, hub, std::move(project)); }
    // Makes a question possible and queues the typed answer. A test that doesn't call it runs
    // without a terminal, where a command that has to ask fails instead.
    void Terminal(std::string typed) { shell.Terminals(true, true, false).Input(std::move(typed)); }
    // The bodies sent with one method, in order. Empty means that no such request was made.
    std::vector<std::string> Bodies(std::string_view method) const {
        std::vector<std::string> bodies;
        for (const auto& request : hub.Requests()) {
            if (request.method == method) bodies.push_back(request.body);
        }
        return bodies;
    }

    TestHub hub;
    TestShell shell;
};

TEST(DeploymentState, StopAndStartWriteTheDesiredState) {
    {
        OnStateHub on;
        on.Prepare();
        // The deployment is read before the write, so this route answers GET and PATCH
        // differently.
        on.hub.Always("GET", kDeployment,
                      [](const RecordedRequest&) { return HubReply::Json(200, Deployment("started")); });
        on.hub.On("PATCH", kDeployment, HubReply::Json(200, Deployment("stopped")));
        auto run = on.shell.Run({"stop", "shop/orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The environment comes first, because whether it is production decides if the user is
        // asked; the PATCH comes last, after both reads.
        EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{"GET " + kEnvironment, "GET " + kDeployment,
                                                          "PATCH " + kDeployment}));
        // The state goes alone, so stopping can't change the version or the overrides.
        EXPECT_EQ(on.Bodies("PATCH"), std::vector<std::string>{R"({"state":"stopped"})"});
        EXPECT_NE(run.Out.find("deployment dev/shop/orders stopped (version 1.4.0)\n"), std::string::npos)
            << run.Out;
        EXPECT_EQ(run.Out.find("Continue?"), std::string::npos);
    }
    {
        OnStateHub on;
        on.Prepare();
        // A missing deployment doesn't stop "start": the write goes out anyway and may create it.
        // The hub's 201 turns the result line into "created" where a 200 would say "started".
        on.hub.On("GET", kDeployment, HubReply::Json(404, R"({"code":"not_found"})"));
        on.hub.On("PATCH", kDeployment, HubReply::Json(201, Deployment("started")));
        auto run = on.shell.Run({"start", "shop/orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Bodies("PATCH"), std::vector<std::string>{R"({"state":"started"})"});
        EXPECT_NE(run.Out.find("deployment dev/shop/orders created (version 1.4.0)\n"), std::string::npos)
            << run.Out;
    }
}

// Stopping asks only in production. The answer "n" is a choice and not an error, so the run ends
// with 0 and sends no PATCH.
TEST(DeploymentState, StopInProductionAsks) {
    OnStateHub on;
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, R"({"id":"prod","spec":{"isProduction":true}})"));
    on.Prepare();
    on.Terminal("n\n");
    auto run = on.shell.Run({"stop", "shop/orders", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(
        run.Out.find("This will stop 'shop/orders' in production environment 'prod'.\nContinue? [y/N] "),
        std::string::npos)
        << run.Out;
    EXPECT_TRUE(on.Bodies("PATCH").empty());
}

// A restart is a change of a number: agents see a nonce that differs from the last one. The
// command must therefore send the read value plus one, 41 to 42, and a deployment without a nonce
// counts as 0 and gets 1.
TEST(DeploymentState, RestartSendsTheNextNonce) {
    struct Case {
        std::string Nonce;
        std::string Sent;
    };
    for (const Case& c : {Case{"41", R"({"restartNonce":42})"}, Case{"", R"({"restartNonce":1})"}}) {
        SCOPED_TRACE(c.Nonce);
        OnStateHub on;
        on.Prepare();
        // Captures the case by value because the hub keeps the handler and calls it later, once
        // for each read.
        on.hub.Always("GET", kDeployment, [c](const RecordedRequest&) {
            return HubReply::Json(200, Deployment("started", c.Nonce));
        });
        on.hub.On("PATCH", kDeployment, HubReply::Json(200, Deployment("started", "42")));
        auto run = on.shell.Run({"restart", "shop/orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The deployment is read twice, first to see that it exists and again directly before the
        // PATCH, after the environment was looked up.
        EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{"GET " + kDeployment, "GET " + kEnvironment,
                                                          "GET " + kDeployment, "PATCH " + kDeployment}));
        EXPECT_EQ(on.Bodies("PATCH"), std::vector<std::string>{c.Sent});
        EXPECT_NE(run.Out.find("deployment dev/shop/orders restarted (version 1.4.0)\n"), std::string::npos)
            << run.Out;
    }
}

// Unlike start, restart needs something that exists. The 404 ends the run with 4 at its first
// read, before the environment is asked for.
TEST(DeploymentState, RestartOfAMissingDeploymentStopsAtTheRead) {
    OnStateHub on;
    on.Prepare();
    on.hub.On("GET", kDeployment,
              HubReply::Json(404, R"({"code":"not_found","detail":"No such deployment."})"));
    auto run = on.shell.Run({"restart", "shop/orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + kDeployment});
}

TEST(DeploymentState, RestartNeedsTheNonceAsRead) {
    // A guessed nonce may be the one the deployment holds, which restarts nothing while the line
    // says it restarted.
    for (const std::string body : {"[]", "", R"({"status":{"running":1}})"}) {
        SCOPED_TRACE(body);
        OnStateHub on;
        on.Prepare();
        on.hub.Always("GET", kDeployment,
                      [body](const RecordedRequest&) { return HubReply::Json(200, body); });
        // The write is ready to succeed with nonce 1, the value a guess from nothing would give. A
        // command that treated an unreadable reply as "no nonce" would pass as a success here, so
        // the request list below must hold the read alone.
        on.hub.On("PATCH", kDeployment, HubReply::Json(200, Deployment("started", "1")));
        auto run = on.shell.Run({"restart", "shop/orders", "--env", "dev", "-y"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_NE(run.Error.find("error: Unexpected reply from the server."), std::string::npos) << run.Error;
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + kDeployment});
    }
}

// The only requirement on the next nonce is that it differs. At the largest 64-bit value a plain
// signed increment would be undefined behaviour, so the result is fixed as the smallest value
// instead.
TEST(DeploymentState, TheLargestNonceWraps) {
    EXPECT_EQ(Body::NextNonce(41), 42);
    EXPECT_EQ(Body::NextNonce(-1), 0);
    EXPECT_EQ(Body::NextNonce(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::min());
}

// Deleting needs a yes, also outside production. With neither a terminal nor -y the command ends
// with 2 and doesn't take silence for consent.
TEST(Undeploy, WithoutATerminalNothingIsDeleted) {
    OnStateHub on;
    on.Prepare();
    auto run = on.shell.Run({"undeploy", "shop/orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
    for (const auto& line : Sent(on.hub)) EXPECT_NE(line.substr(0, 6), "DELETE");
}

TEST(Undeploy, AllListsAsksAndGoesOnAfterAFailure) {
    // Both words name the same command, so both have to give the same requests and output.
    for (const std::string word : {"undeploy", "remove"}) {
        SCOPED_TRACE(word);
        OnStateHub on;
        on.Prepare();
        on.Terminal("y\n");
        on.hub.On("GET", kEnvironment + "/deployments",
                  HubReply::Json(200, R"({"items":[{"project":"a","name":"x","spec":{}},)"
                                      R"({"project":"b","name":"y","spec":{}}]})"));
        // The first of two deletes is refused. The second must still be sent, and the refusal
        // decides the exit code at the end: 3, although one deployment was removed.
        on.hub.On("DELETE", kEnvironment + "/projects/a/deployments/x",
                  HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
        on.hub.On("DELETE", kEnvironment + "/projects/b/deployments/y", HubReply::Json(204, ""));
        auto run = on.shell.Run({word, "--all", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 3) << run.Error;
        EXPECT_EQ(Sent(on.hub),
                  (std::vector<std::string>{"GET " + kEnvironment + "/deployments",
                                            "DELETE " + kEnvironment + "/projects/a/deployments/x",
                                            "DELETE " + kEnvironment + "/projects/b/deployments/y"}));
        // The question counts and names what will go, as project/name, so the user agrees to a
        // list and not just to "all".
        EXPECT_NE(run.Out.find("2 deployments will be removed from environment 'dev': a/x, b/y.\n"
                               "Continue? [y/N] "),
                  std::string::npos)
            << run.Out;
        EXPECT_NE(run.Out.find("deployment dev/b/y deleted\n"), std::string::npos) << run.Out;
        // Success is printed for each deployment by itself; the refused one must not get a line.
        EXPECT_EQ(run.Out.find("deployment dev/a/x deleted"), std::string::npos) << run.Out;
    }
}

// For a delete, --all does keep to the context's project: the list is read from the project's
// route. Its row carries no project, so "shop" is filled in from the context. The name appears
// plainly in the question and as a%20b in the address.
TEST(Undeploy, AllNarrowsToTheContextsProjectAndEscapesNames) {
    OnStateHub on;
    on.Prepare("shop");
    on.Terminal("y\n");
    on.hub.On("GET", kEnvironment + "/projects/shop/deployments",
              HubReply::Json(200, R"({"items":[{"name":"a b","spec":{}}]})"));
    on.hub.On("DELETE", kEnvironment + "/projects/shop/deployments/a%20b", HubReply::Json(204, ""));
    auto run = on.shell.Run({"undeploy", "--all", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("1 deployment will be removed from environment 'dev': shop/a b.\n"),
              std::string::npos)
        << run.Out;
    EXPECT_EQ(Sent(on.hub).back(), "DELETE " + kEnvironment + "/projects/shop/deployments/a%20b");
}

TEST(Undeploy, AllLeavesOutRowsWithoutAName) {
    // The empty name would make the collection's own route the address of the delete. What is left
    // out stays deployed: the clean-up doesn't end as one that removed everything.
    struct Case {
        // Besides the trace name, a case holds the context's project, the list route that follows
        // from it, the rows the hub returns, the deletes that may go out and the warning expected.
        std::string Name;
        std::optional<std::string> Project;
        std::string Route;
        std::string Rows;
        std::vector<std::string> Deleted;
        std::string Warning;
    };
    // A row is left out when its name is missing or empty, or when it has no project and the
    // context gives none. In the second case both kinds occur, so the count is 2 and the sentence
    // turns plural. In the third nothing remains to be deleted.
    const Case cases[] = {
        {"no name",
         std::nullopt,
         kEnvironment + "/deployments",
         R"({"items":[{"project":"a","spec":{}},{"project":"b","name":"y","spec":{}}]})",
         {"DELETE " + kEnvironment + "/projects/b/deployments/y"},
         "warning: The hub listed 1 deployment of environment 'dev' without a name or project: it is left "
         "out.\n"},
        {"an empty name and no project",
         std::nullopt,
         kEnvironment + "/deployments",
         R"({"items":[{"project":"a","name":"","spec":{}},{"name":"x","spec":{}},)"
         R"({"project":"b","name":"y","spec":{}}]})",
         {"DELETE " + kEnvironment + "/projects/b/deployments/y"},
         "warning: The hub listed 2 deployments of environment 'dev' without a name or project: they are "
         "left out.\n"},
        {"no name in the project's list",
         "shop",
         kEnvironment + "/projects/shop/deployments",
         R"({"items":[{"spec":{}}]})",
         {},
         "warning: The hub listed 1 deployment of environment 'dev' without a name or project: it is left "
         "out.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OnStateHub on;
        on.Prepare(c.Project);
        on.hub.On("GET", c.Route, HubReply::Json(200, c.Rows));
        on.hub.Always("DELETE", kEnvironment + "/projects/b/deployments/y",
                      [](const RecordedRequest&) { return HubReply::Json(204, ""); });
        auto run = on.shell.Run({"undeploy", "--all", "--env", "dev", "-y"});
        // Exit code 6 applies even where the named row was removed without trouble, because the
        // environment isn't known to be empty.
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        std::vector<std::string> deleted;
        for (const auto& line : Sent(on.hub)) {
            if (line.starts_with("DELETE")) deleted.push_back(line);
        }
        EXPECT_EQ(deleted, c.Deleted);
        // The warning stands directly before the error, so it explains which part of the reply was
        // unexpected.
        EXPECT_NE(run.Error.find(c.Warning + "error: Unexpected reply from the server.\n"), std::string::npos)
            << run.Error;
        // What was removed before is said to be done.
        const bool applied = run.Error.find("The change was applied.") != std::string::npos;
        // Both directions again: the sentence is required in the first two cases, where y was
        // deleted, and forbidden in the third, where nothing was.
        EXPECT_EQ(applied, !c.Deleted.empty()) << run.Error;
        // Rows without a name are still deployments, so a list made up only of them must not be
        // reported as an empty environment.
        EXPECT_EQ(run.Out.find("Nothing is deployed"), std::string::npos) << run.Out;
    }
}

// No terminal is set up, so a question would fail the run. With nothing to remove the command says
// so and ends with 0, even without -y.
TEST(Undeploy, AnEmptyEnvironmentAsksNothing) {
    OnStateHub on;
    on.Prepare();
    on.hub.On("GET", kEnvironment + "/deployments", HubReply::Json(200, R"({"items":[]})"));
    auto run = on.shell.Run({"undeploy", "--all", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Nothing is deployed in dev.\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("Continue?"), std::string::npos);
}

TEST(Undeploy, JsonPrintsTheDeletedRecord) {
    OnStateHub on;
    on.Prepare();
    // The delete is answered with 204 and no body, so the record to print, with its uid u1, has to
    // be read beforehand.
    on.hub.On("GET", kDeployment, HubReply::Json(200, R"({"id":"d1","uid":"u1","name":"orders","spec":{}})"));
    on.hub.On("DELETE", kDeployment, HubReply::Json(204, ""));
    auto run = on.shell.Run({"undeploy", "shop/orders", "--env", "dev", "-y", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("\"outcome\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"u1\""), std::string::npos) << run.Out;
    // With JSON the success line moves to the error stream, which leaves standard output to the
    // record.
    EXPECT_NE(run.Error.find("deployment dev/shop/orders deleted\n"), std::string::npos) << run.Error;
}

}  // namespace
}  // namespace duvran::cli

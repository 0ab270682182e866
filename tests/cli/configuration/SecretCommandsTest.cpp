// Revealing and deleting variables and secrets, run whole against the test hub: the value target
// read from the command line (nothing sent before it reads), the routes of the four levels, the
// reach of a delete with its reads in order, its notes and warnings, the question, the delete and
// what the reached deployments take after it, and the refusals of a reveal and of a delete.
#include "cli/configuration/SecretCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Rows come in already joined by commas, as the callers with two rows do, since nothing here
// separates them. Without rows the reply is an empty list, not a missing one.
std::string Items(const std::string& rows = "") {
    return R"({"items":[)" + rows + "]}";
}

// The version picks the route that the reach reads next: the default 1.0.0 of "orders" leads to
// integrations/orders/versions/1.0.0. The extra text lands inside spec, right after restartNonce,
// so it must begin with a comma.
std::string DeploymentRow(const std::string& name, const std::string& version = "1.0.0",
                          const std::string& extra = "") {
    return R"({"name":")" + name + R"(","spec":{"version":")" + version +
           R"(","state":"started","restartNonce":3)" + extra + "}}";
}

// The names go into the array as raw JSON, so the caller brings the quotes: R"("K")" gives ["K"],
// while a bare K would make the document unparsable.
std::string VersionReading(const std::string& names) {
    return R"({"name":"1.0.0","version":"1.0.0","spec":{"version":"1.0.0","variableNames":[)" + names + "]}}";
}

// The flag is spelled out as a JSON boolean. Streaming or adding the bool itself would not give
// the words true and false.
std::string Environment(const std::string& id, bool production) {
    return R"({"id":")" + id + R"(","spec":{"isProduction":)" + (production ? "true" : "false") + "}}";
}

// One hub and one shell wired together. Tests that loop over cases make a new one per case, so the
// recorded requests belong to a single run. The hub is declared before the shell and so is
// destroyed after it.
struct OnValues {
    TestHub hub;
    TestShell shell;

    // Both members are already built when this body runs, so the shell can be pointed at a hub
    // that exists.
    OnValues() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // Builds the start of the line that names the target. The rest begins with where the project
    // was read from, such as "(argument)", and carries its own newline, because some tests
    // continue it with an integration or an environment.
    std::string Target(const std::string& rest) const {
        return "Target: " + hub.Url() + ", project shop " + rest;
    }
    // Replies given with On to one route are taken in order, so a second reply for a route already
    // listed here stands behind the first.
    void List(const std::string& route, const std::string& rows = "") {
        hub.On("GET", route, HubReply::Json(200, Items(rows)));
    }
    // The lists a project value's reach reads of project shop, all empty.
    void QuietProject() {
        // Neither the environments nor their deployments are among these, because they decide whom
        // a value reaches. A test adds them itself: the single environment for --env dev, the
        // whole list for a default value.
        for (const char* route :
             {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
              "/api/v1/projects/shop/integrations", "/api/v1/projects/shop/apis",
              "/api/v1/projects/shop/api-subscriptions"})
            List(route);
    }
    void Dev(bool production = false) {
        hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, Environment("dev", production)));
    }
    // For a route that a run reads more than once. The body is captured by value because the
    // handler is called after this function has returned and its parameters are gone.
    void Always(const std::string& route, const std::string& body) {
        hub.Always("GET", route, [body](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    // Keeps the whole request, not just its route, so that a test can look at the headers of a
    // delete as well as count them.
    std::vector<RecordedRequest> Deletes() const {
        std::vector<RecordedRequest> deletes;
        for (const auto& request : hub.Requests())
            if (request.method == "DELETE") deletes.push_back(request);
        return deletes;
    }
};

// The name is what follows the first slash, so "shop/a/b" is refused for the name 'a/b' and not
// for its project. The integration cases show that a project written before an integration must
// agree with --project, and that the integration's name is checked too.
TEST(SecretCommands, BadTargetsAreRefusedBeforeAnythingIsSent) {
    // One character over the limit of 200. The next test takes exactly 200, so the two together
    // hold the boundary from both sides.
    const std::string name201(201, 'a');
    const struct {
        Words words;
        // Compared as the beginning of the error output, so a case may give the whole text or only
        // its first words.
        std::string error;
    } cases[] = {
        {{"delete", "variable", "shop/a/b"},
         "error: 'a/b' isn't a variable or secret name the platform can use. A variable or secret name can "
         "use only letters (A-Z, a-z), digits, '.', '_' and '-'. It must start with a letter or digit and "
         "have "
         "at most 200 characters.\n"},
        {{"delete", "variable", "shop/" + name201},
         "error: '" + name201 + "' isn't a variable or secret name"},
        {{"delete", "variable", "shop/.x"}, "error: '.x' isn't a variable or secret name"},
        {{"delete", "secret", "x", "--project", "shop", "--integration", "other/orders"},
         "error: Integration 'other/orders' is in project 'other', not 'shop'.\n"},
        {{"delete", "secret", "x", "--project", "shop", "--integration", "Orders"}, "error: 'Orders' isn't"},
        {{"secret", "reveal", "shop/-x"}, "error: '-x' isn't a variable or secret name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        OnValues on;
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        // Cutting from position 0 can't throw even when the output is shorter than expected. The
        // comparison then fails and shows what was printed.
        EXPECT_EQ(run.Error.substr(0, c.error.size()), c.error);
        // A refusal that came only after the reach had been read would have the same text and exit
        // code. The empty record is what tells the two apart.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// Finds the route of a value without deleting anything: a dry run with JSON output ends by reading
// the stored value, so the last request carries the route. The cases cover a project default, an
// integration's default and an environment's override.
TEST(SecretCommands, NamesOfTwoHundredCharactersAndTheirRoutes) {
    const std::string name200(200, 'a');
    const struct {
        Words words;
        std::string record;
    } cases[] = {
        {{"delete", "variable", "shop/" + name200}, "/api/v1/projects/shop/variables/" + name200},
        {{"delete", "secret", "shop/a.b", "--integration", "shop/orders"},
         "/api/v1/projects/shop/integrations/orders/secrets/a.b"},
        {{"delete", "secret", "shop/a_b", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/secrets/a_b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        OnValues on;
        // The two cases without --env read this list, and the third reads the single environment
        // below. Both are answered in every case, which keeps the loop the same for all three.
        on.hub.Always("GET", "/api/v1/environments",
                      [](const RecordedRequest&) { return HubReply::Json(200, Items()); });
        // An environment that isn't found doesn't stop a dry run. The exit code must still be 0
        // and the value's own route must still be read.
        on.hub.On("GET", "/api/v1/environments/dev", HubReply::Json(404, "{}"));
        Words words = c.words;
        // JSON output is what brings the read of the stored value. The plain dry run of the next
        // test ends with the api-subscriptions list instead, and its last request would say
        // nothing about the route.
        for (const char* word : {"--dry-run", "-o", "json"}) words.emplace_back(word);
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.hub.Requests().back().target, c.record);
    }
}

// A delete without --env means the default value, even where the shell names an environment.
// Taking the variable into account would delete the override of prod when the user asked for the
// default.
TEST(SecretCommands, DryRunOfTheDefaultIgnoresTheEnvironmentVariable) {
    OnValues on;
    // Names an environment the hub isn't told about, so any use of it would show in the target
    // line and in the requests below.
    on.shell.Variable("DUVRAN_ENV", "prod");
    on.QuietProject();
    // A default value can reach deployments in any environment, so the reach goes through the
    // list. With no deployment in dev it has no version to read and no other value to compare
    // with.
    on.List("/api/v1/environments", Environment("dev", false));
    on.List("/api/v1/environments/dev/projects/shop/deployments");
    const auto run = on.Run({"delete", "variable", "shop/x", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              on.Target("(argument), default environment (no --env)\nvariable shop/x would be deleted\n"));
    EXPECT_EQ(run.Error, "");
    // The order is part of the expectation: the integrations' own values first, then environments
    // and deployments, then the APIs. The variable itself isn't read, since the plain text output
    // needs nothing from it.
    EXPECT_EQ(
        Sent(on.hub),
        (Words{"GET /api/v1/projects/shop/integration-variables",
               "GET /api/v1/projects/shop/integration-secrets", "GET /api/v1/projects/shop/integrations",
               "GET /api/v1/environments", "GET /api/v1/environments/dev/projects/shop/deployments",
               "GET /api/v1/projects/shop/apis", "GET /api/v1/projects/shop/api-subscriptions"}));
}

// An integration's override in one environment, the deepest of the four levels. Its route carries
// both the environment and the integration, and the record names both.
TEST(SecretCommands, DryRunRecordOfAnIntegrationsOverride) {
    OnValues on;
    on.List("/api/v1/projects/shop/integration-secrets");
    on.Dev();
    on.List("/api/v1/environments/dev/projects/shop/deployments");
    const std::string stored = "/api/v1/environments/dev/projects/shop/integrations/orders/variables/x";
    // A value that isn't stored doesn't make the dry run fail. The record is still printed, with
    // the outcome "would be deleted".
    on.hub.On("GET", stored, HubReply::Json(404, R"({"code":"not_found"})"));
    const auto run = on.Run({"delete", "variable", "shop/x", "--integration", "orders", "--env", "dev", "-o",
                             "json", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // With JSON output the target and the outcome line move to the error stream, so that standard
    // output holds nothing but the record and can be piped into a parser.
    EXPECT_EQ(run.Error,
              on.Target("(argument), integration orders (--integration), environment dev (--env)\n") +
                  "variable shop/x would be deleted for dev (integration orders)\n");
    EXPECT_EQ(run.Out,
              "{\n  \"kind\": \"variable\",\n  \"name\": \"x\",\n  \"project\": \"shop\",\n"
              "  \"environment\": \"dev\",\n  \"integration\": \"orders\",\n"
              "  \"outcome\": \"would be deleted\"\n}\n");
    // The stored value is read last, after the reach, and by GET only.
    EXPECT_EQ(Sent(on.hub).back(), "GET " + stored);
    EXPECT_TRUE(on.Deletes().empty());
}

// The deployment reads K, yet a project secret of the same name in dev stands above the variable.
// Deleting the variable changes nothing for that deployment, so it gets a note in place of a line
// in the list of users.
TEST(SecretCommands, ReachReadsOnlyWhatItsRulesNeedAndNotesWhatStandsAbove) {
    OnValues on;
    on.QuietProject();
    on.Dev();
    on.List("/api/v1/environments/dev/projects/shop/deployments", DeploymentRow("orders"));
    // The deployed version tells which names the integration reads. Without K among them there
    // would be no question of what stands above it.
    on.hub.On("GET", "/api/v1/projects/shop/integrations/orders/versions/1.0.0",
              HubReply::Json(200, VersionReading(R"("K")")));
    // This row is what keeps the variable from reaching the deployment. An empty list here would
    // let the search go on.
    on.List("/api/v1/environments/dev/projects/shop/secrets", R"({"name":"K"})");
    const auto run = on.Run({"delete", "variable", "shop/K", "--env", "dev", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // No count of deployments appears between the target and the outcome, because the only
    // candidate takes its value from elsewhere.
    EXPECT_EQ(run.Out,
              on.Target("(argument), environment dev (--env)\nvariable shop/K would be deleted for dev\n"));
    EXPECT_EQ(
        run.Error,
        "note: The integration 'shop/orders' deployed in 'dev' takes 'K' from the project's secret in that "
        "environment, so this project value doesn't reach it.\n");
    // Once dev's secrets hold K, no further list of values is read for it. Compare the next test,
    // where the same list is empty and the search goes on to dev's variables and the project's
    // default secrets.
    EXPECT_EQ(
        Sent(on.hub),
        (Words{"GET /api/v1/projects/shop/integration-variables",
               "GET /api/v1/projects/shop/integration-secrets", "GET /api/v1/projects/shop/integrations",
               "GET /api/v1/environments/dev", "GET /api/v1/environments/dev/projects/shop/deployments",
               "GET /api/v1/projects/shop/integrations/orders/versions/1.0.0",
               "GET /api/v1/environments/dev/projects/shop/secrets", "GET /api/v1/projects/shop/apis",
               "GET /api/v1/projects/shop/api-subscriptions"}));
}

// Integration a runs in two environments and b in one, which shows what is kept between
// deployments. The lists of values are read once for the whole run, while a version is read again
// for the other environment.
TEST(SecretCommands, ReachOverEveryEnvironmentReadsEachListOnce) {
    OnValues on;
    on.QuietProject();
    on.List("/api/v1/environments", Environment("dev", false) + "," + Environment("production", true));
    on.List("/api/v1/environments/dev/projects/shop/deployments",
            DeploymentRow("a") + "," + DeploymentRow("b"));
    on.List("/api/v1/environments/production/projects/shop/deployments", DeploymentRow("a"));
    // Always, because a is deployed in dev and in production and its version is read once for each
    // of them.
    on.Always("/api/v1/projects/shop/integrations/a/versions/1.0.0", VersionReading(R"("K")"));
    on.Always("/api/v1/projects/shop/integrations/b/versions/1.0.0", VersionReading(R"("K")"));
    // All empty, so no value stands above the default variable and all three deployments take it.
    for (const char* route :
         {"/api/v1/environments/dev/projects/shop/secrets",
          "/api/v1/environments/dev/projects/shop/variables", "/api/v1/projects/shop/secrets",
          "/api/v1/environments/production/projects/shop/secrets",
          "/api/v1/environments/production/projects/shop/variables"})
        on.List(route);
    const auto run = on.Run({"delete", "variable", "shop/K", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The columns are padded to the widest environment name: "production" has 10 characters and
    // three spaces follow, so "dev" is followed by 10 spaces.
    EXPECT_EQ(run.Out, on.Target("(argument), default environment (no --env)\n") +
                           "3 deployments use it:\n"
                           "  dev          shop/a   (started)\n"
                           "  dev          shop/b   (started)\n"
                           "  production   shop/a   (started)\n"
                           "variable shop/K would be deleted\n");
    EXPECT_EQ(run.Error, "");
    // Deployment b adds only the read of its version, since dev's lists were read for a. In
    // production the environment's two lists are new, but the project's default secrets, already
    // read during dev, aren't asked for again.
    EXPECT_EQ(
        Sent(on.hub),
        (Words{"GET /api/v1/projects/shop/integration-variables",
               "GET /api/v1/projects/shop/integration-secrets", "GET /api/v1/projects/shop/integrations",
               "GET /api/v1/environments", "GET /api/v1/environments/dev/projects/shop/deployments",
               "GET /api/v1/projects/shop/integrations/a/versions/1.0.0",
               "GET /api/v1/environments/dev/projects/shop/secrets",
               "GET /api/v1/environments/dev/projects/shop/variables", "GET /api/v1/projects/shop/secrets",
               "GET /api/v1/projects/shop/integrations/b/versions/1.0.0",
               "GET /api/v1/environments/production/projects/shop/deployments",
               "GET /api/v1/projects/shop/integrations/a/versions/1.0.0",
               "GET /api/v1/environments/production/projects/shop/secrets",
               "GET /api/v1/environments/production/projects/shop/variables",
               "GET /api/v1/projects/shop/apis", "GET /api/v1/projects/shop/api-subscriptions"}));
}

// A value owned by an integration can reach only that integration's deployments. The project's
// values stand below it and are not read, and neither is the version: the deployment is listed
// without a check that it reads K.
TEST(SecretCommands, IntegrationValueReadsNothingOfOtherValues) {
    OnValues on;
    on.List("/api/v1/projects/shop/integration-secrets");
    on.Dev();
    // The second deployment is there to be left out. It is in the same project and environment but
    // belongs to another integration.
    on.List("/api/v1/environments/dev/projects/shop/deployments",
            DeploymentRow("orders") + "," + DeploymentRow("other"));
    const auto run =
        on.Run({"delete", "variable", "shop/K", "--integration", "orders", "--env", "dev", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              on.Target("(argument), integration orders (--integration), environment dev (--env)\n") +
                  "1 deployment uses it:\n  dev   shop/orders   (started)\n"
                  "variable shop/K would be deleted for dev (integration orders)\n");
    // Of the integrations' own values only the secrets are listed, for a secret can stand above a
    // variable of the same name. The API lists are absent too.
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/projects/shop/integration-secrets", "GET /api/v1/environments/dev",
                     "GET /api/v1/environments/dev/projects/shop/deployments"}));
}

// A reach that can't be worked out is a matter for warnings, not a failure. The dry run still
// exits with 0 and says what may be missing from its list.
TEST(SecretCommands, UnreadableListsWarnOnceAndTheCommandGoesOn) {
    OnValues on;
    // This list and the next fail together and share one warning, which then offers two commands,
    // one for variables and one for secrets.
    on.hub.On("GET", "/api/v1/projects/shop/integration-variables", HubReply::Json(500, "{}"));
    on.hub.On("GET", "/api/v1/projects/shop/integration-secrets", HubReply::Json(500, "{}"));
    on.List("/api/v1/projects/shop/integrations");
    on.Dev();
    // With the deployments unknown, no version can be looked up, so the run goes straight on to
    // the APIs.
    on.hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments", HubReply::Json(500, "{}"));
    on.List("/api/v1/projects/shop/apis");
    on.List("/api/v1/projects/shop/api-subscriptions");
    const auto run = on.Run({"delete", "variable", "shop/K", "--env", "dev", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Error,
        "warning: Couldn't read the integrations' own variables and secrets in project 'shop': the list may "
        "show deployments this change doesn't reach.\n"
        "         To see why, run:\n"
        "           duvran get variables shop\n"
        "         To see why, run:\n"
        "           duvran get secrets shop\n"
        "warning: Couldn't read the deployments of project 'shop' in environment 'dev': they aren't listed.\n"
        "         To see why, run:\n"
        "           duvran get deployments --env dev --project shop\n");
}

// A name counts as used only inside a placeholder: {{K}} in a route's header is a use, the plain
// text K is not. Matching the bare name would list versions that the delete doesn't touch.
TEST(SecretCommands, ApiVersionsThatUseTheValueInAPlaceholder) {
    const struct {
        std::string route;
        // The block expected between the target line and the outcome.
        std::string shown;
    } cases[] = {
        {R"({"path":"/orders","header":"{{K}}"})",
         "API versions that use it (not served in an environment with no value for it):\n"
         "  shop/orders-api@1.0.0\n"},
        {R"({"path":"/orders","header":"K"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        OnValues on;
        // Written out instead of calling QuietProject, which would put an empty reply for the APIs
        // ahead of the one with orders-api below.
        for (const char* route :
             {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
              "/api/v1/projects/shop/integrations", "/api/v1/environments/dev/projects/shop/deployments",
              "/api/v1/projects/shop/api-subscriptions"})
            on.List(route);
        on.Dev();
        on.List("/api/v1/projects/shop/apis", R"({"name":"orders-api"})");
        on.List("/api/v1/projects/shop/apis/orders-api/versions",
                R"({"version":"1.0.0","spec":{"routes":[)" + c.route + "]}}");
        const auto run = on.Run({"delete", "variable", "shop/K", "--env", "dev", "--dry-run"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target("(argument), environment dev (--env)\n") + c.shown +
                               "variable shop/K would be deleted for dev\n");
    }
}

// Not knowing who uses the value doesn't take the decision away from the user. The question comes
// after the warning, and "no" ends the run with exit code 0.
TEST(SecretCommands, UnreadableEnvironmentsWarnAndTheQuestionIsStillAsked) {
    OnValues on;
    // With terminals in place the command asks. The next test has none and is refused at the same
    // point.
    on.shell.Terminals(true, true, false).Input("n\n");
    on.QuietProject();
    on.hub.On("GET", "/api/v1/environments", HubReply::Json(500, "{}"));
    const auto run = on.Run({"delete", "variable", "shop/K"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The output ends right after the question, without a newline, because the answer is typed
    // input and not something the command prints.
    EXPECT_EQ(run.Out, on.Target("(argument), default environment (no --env)\n") +
                           "Delete the default variable 'shop/K'? [y/N] ");
    EXPECT_EQ(run.Error,
              "warning: Couldn't read the environments: deployments of project 'shop' aren't listed.\n"
              "         To see why, run:\n"
              "           duvran get environments\n"
              "Nothing was changed.\n");
    EXPECT_TRUE(on.Deletes().empty());
}

// The users of the value are listed before the refusal, so someone reading the log of a script
// sees what the delete would have touched before adding --yes.
TEST(SecretCommands, DeleteWithoutATerminalListsWhoUsesItThenRefuses) {
    OnValues on;
    on.QuietProject();
    on.List("/api/v1/environments", Environment("dev", false));
    on.List("/api/v1/environments/dev/projects/shop/deployments", DeploymentRow("orders"));
    on.Always("/api/v1/projects/shop/integrations/orders/versions/1.0.0", VersionReading(R"("x")"));
    for (const char* route :
         {"/api/v1/environments/dev/projects/shop/secrets",
          "/api/v1/environments/dev/projects/shop/variables", "/api/v1/projects/shop/secrets"})
        on.List(route);
    const auto run = on.Run({"delete", "variable", "shop/x"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, on.Target("(argument), default environment (no --env)\n") +
                           "1 deployment uses it:\n  dev   shop/orders   (started)\n");
    // Only the first 45 characters are compared, which end inside the word "terminal". The rest of
    // the message is left open.
    EXPECT_EQ(run.Error.substr(0, 45), "error: Can't ask for confirmation: no termina");
    EXPECT_TRUE(on.Deletes().empty());
}

// The state shared by the two tests that really delete: variable K of dev, taken by one deployment
// of orders, and a delete that succeeds. The base constructor has wired the hub before this one
// adds replies. Each test supplies the configuration, which decides what is said after the delete.
struct AfterDelete : OnValues {
    AfterDelete() {
        QuietProject();
        Dev();
        List("/api/v1/environments/dev/projects/shop/deployments", DeploymentRow("orders"));
        hub.On("GET", "/api/v1/projects/shop/integrations/orders/versions/1.0.0",
               HubReply::Json(200, VersionReading(R"("K")")));
        // With dev's secrets and the project's default secrets both empty, nothing stands above
        // the variable and the deployment counts as one that uses it.
        List("/api/v1/environments/dev/projects/shop/secrets");
        List("/api/v1/projects/shop/secrets");
        hub.On("DELETE", "/api/v1/environments/dev/projects/shop/variables/K", HubReply::Status(204));
    }
    // The deployment's configuration narrowed to the one name. It is asked for after the delete
    // and tells where the value comes from then.
    static constexpr const char* kConfiguration =
        "/api/v1/environments/dev/projects/shop/deployments/orders/configuration?name=K";
};

// The same deployment appears twice: before the delete as a user of the value, and after it with
// the new source. The second part can't be worked out from the first and needs a fresh read.
TEST(SecretCommands, DeleteSaysWhereEachDeploymentTakesTheValueFromNow) {
    AfterDelete on;
    on.hub.On("GET", AfterDelete::kConfiguration,
              HubReply::Json(200, R"({"entries":[{"name":"K","value":"1","source":"project default"}]})"));
    // The --yes takes the place of the question, and the reason travels as a header because the
    // delete is sent without looking for a body.
    const auto run = on.Run({"delete", "variable", "shop/K", "--env", "dev", "--yes", "--reason", "gone"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target("(argument), environment dev (--env)\n") +
                           "1 deployment uses it:\n  dev   shop/orders   (started)\n"
                           "variable shop/K deleted for dev\n"
                           "At its next start, 1 deployment takes 'K' from:\n"
                           "  dev   shop/orders   (started)   project default\n");
    EXPECT_EQ(run.Error, "");
    const auto deletes = on.Deletes();
    // Stops the test here if the count is wrong, since the lines below index the first element.
    ASSERT_EQ(deletes.size(), 1u);
    // The delete is not tied to a revision: it removes the value as it stands, whatever was
    // written to it meanwhile.
    EXPECT_EQ(deletes[0].Header("If-Match"), std::nullopt);
    EXPECT_EQ(deletes[0].Header("Duvran-Reason"), "gone");
    // Being last places this read after the DELETE. Read earlier, it would still name the variable
    // that is about to go.
    EXPECT_EQ(Sent(on.hub).back(), std::string("GET ") + AfterDelete::kConfiguration);
}

// An empty configuration means that nothing below took over. The delete itself succeeded, so the
// exit code stays 0 and the trouble ahead is a warning, with the command that sets the value again
// for the same environment.
TEST(SecretCommands, DeleteWarnsOfDeploymentsLeftWithoutAValue) {
    AfterDelete on;
    on.hub.On("GET", AfterDelete::kConfiguration, HubReply::Json(200, R"({"entries":[]})"));
    // Stands behind the 200 of the fixture, so the reach before the delete still gets its version.
    // Should the version be asked for once more, the failure must not hide the warning.
    on.hub.On("GET", "/api/v1/projects/shop/integrations/orders/versions/1.0.0", HubReply::Json(500, "{}"));
    const auto run = on.Run({"delete", "variable", "shop/K", "--env", "dev", "--yes"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error,
              "warning: 1 deployment has no value for 'K' and fails at its next start:\n"
              "           dev   shop/orders   (started)\n"
              "         To set it again, run:\n"
              "           duvran variable set shop/K <value> --env dev\n");
}

// The hub's details name the environment that forbids the reveal. In the first case "prod" appears
// nowhere on the command line, so both the message and the suggested command can only take it from
// the reply.
TEST(SecretCommands, RevealRefusals) {
    const struct {
        Words words;
        std::string route;
        std::string message;
    } cases[] = {
        {{"secret", "reveal", "shop/db"},
         "/api/v1/projects/shop/secrets/db/reveal",
         "error: Can't reveal a default secret: secret reveals aren't allowed in prod.\n"},
        {{"secret", "reveal", "shop/db", "--env", "prod"},
         "/api/v1/environments/prod/projects/shop/secrets/db/reveal",
         "error: Secret reveals aren't allowed in prod.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        OnValues on;
        // The code selects this message and its advice, where a plain "forbidden" would be a
        // matter of grants.
        on.hub.On("GET", c.route, HubReply::Json(403, R"({"code":"reveal_not_allowed","details":["prod"]})"));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 3);
        // A refused reveal leaves standard output empty, so a script that captures it gets nothing
        // it could mistake for the secret.
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.message +
                                 "       Ask a platform admin to run:\n"
                                 "         duvran env set prod --allow-secret-reveal=true\n");
    }
}

// The output is the value and a newline, with no target line and no JSON around it even under -o
// json, so it can be captured directly. The space inside the value shows that it is neither quoted
// nor cut.
TEST(SecretCommands, RevealPrintsTheBareValueWhateverTheFormat) {
    OnValues on;
    on.hub.On("GET", "/api/v1/projects/shop/integrations/orders/secrets/db/reveal",
              HubReply::Json(200, R"({"value":"s3 cr3t"})"));
    const auto run = on.Run({"secret", "reveal", "shop/db", "--integration", "orders", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "s3 cr3t\n");
    EXPECT_EQ(run.Error, "");
}

// The advice to add --integration makes sense only for a project secret. For an integration's own
// secret the flag is already there, so the hint must be absent while the error and exit code 3
// stay.
TEST(SecretCommands, ForbiddenDeleteOfAProjectSecretSaysWhichGrantItNeeds) {
    const std::string hint =
        "       Project secrets need operate on all of project 'shop'. With a grant limited to integrations, "
        "add "
        "--integration <integration> for an integration's own secret.\n";
    for (bool ownValue : {false, true}) {
        SCOPED_TRACE(ownValue);
        OnValues on;
        on.QuietProject();
        // No environments means no deployments, which keeps the reach silent and leaves the
        // refusal as the thing to look at.
        on.List("/api/v1/environments");
        const std::string route = ownValue ? "/api/v1/projects/shop/integrations/orders/secrets/x"
                                           : "/api/v1/projects/shop/secrets/x";
        on.hub.On("DELETE", route, HubReply::Json(403, R"({"code":"forbidden"})"));
        Words words{"delete", "secret", "shop/x", "--yes"};
        if (ownValue) words.insert(words.end(), {"--integration", "orders"});
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 3);
        // Both sides are booleans: the hint must be found when the secret is the project's and
        // must not be found when it is the integration's own.
        EXPECT_EQ(run.Error.find(hint) != std::string::npos, !ownValue) << run.Error;
        EXPECT_EQ(run.Error.substr(0, 7), "error: ");
    }
}

// Calls the text and route helpers directly, without a hub. The four questions cover the four
// levels, and only those without an environment say "default".
TEST(SecretCommands, DeleteQuestionsAndTheSetCommandOfEachLevel) {
    using Kind = SecretCommands::Kind;
    // Takes the integration first and the environment second. An empty {} leaves that level out,
    // so target({}, "dev") is the project's value in dev.
    const auto target = [](std::optional<std::string> integration, std::optional<std::string> environment) {
        return SecretCommands::ValueTarget{std::move(integration),
                                           Target{{"shop", "argument"}, "K", std::move(environment)}};
    };
    EXPECT_EQ(SecretCommands::DeleteQuestion(target({}, {}), Kind::Variable()),
              "Delete the default variable 'shop/K'?");
    EXPECT_EQ(SecretCommands::DeleteQuestion(target("orders", {}), Kind::Secret()),
              "Delete the default secret 'shop/K' of integration 'orders'?");
    EXPECT_EQ(SecretCommands::DeleteQuestion(target({}, "dev"), Kind::Secret()),
              "Delete secret 'shop/K' of environment 'dev'?");
    EXPECT_EQ(SecretCommands::DeleteQuestion(target("orders", "dev"), Kind::Variable()),
              "Delete variable 'shop/K' of integration 'orders' in environment 'dev'?");
    // These are the flags that name the same value again on a command line, in the order in which
    // the suggested commands print them.
    EXPECT_EQ(target("orders", "dev").Flags(), (Words{"--integration", "orders", "--env", "dev"}));
    EXPECT_EQ(target("orders", {}).Named(), "shop/K (integration orders)");
    EXPECT_EQ(SecretCommands::Owner("shop", "orders"), "integration shop/orders");
    EXPECT_EQ(SecretCommands::Owner("shop", std::nullopt), "project shop");
    // The name is escaped for the path, so the space becomes %20. The command line would refuse "a
    // b" as a name, but the route doesn't lean on that check. The route starts without a slash,
    // unlike those given to the hub.
    EXPECT_EQ(
        SecretCommands::Route(SecretCommands::ValueTarget{std::nullopt, Target{{"shop", ""}, "a b", "dev"}},
                              Kind::Variable()),
        "api/v1/environments/dev/projects/shop/variables/a%20b");
}

}  // namespace
}  // namespace duvran::cli

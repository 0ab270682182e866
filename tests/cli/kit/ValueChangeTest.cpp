// The reach of a changed value in parts: the reach rule's tables and its decisions with their notes,
// the readers of versions, API versions and subscriptions, the aligned rows, and the restart of
// the reached deployments.
#include "cli/kit/ValueChange.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "cli/base/Yaml.h"
#include "cli/kit/ApiOnHub.h"
#include "cli/kit/ReachRule.h"
#include "cli/kit/ValueReaders.h"
#include "cli/output/Records.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// These tests run the parts behind a value change directly, against a scripted hub. OnCalls runs a
// lambda as a command, so the code under test gets a real Session while its output and exit code
// are captured. ReachRule decides which deployments a written value reaches and collects notes on
// those it leaves out, while ValueReaders finds the versions and subscriptions that use the name.
// ValueChange gathers the result in a Reach, prints it and restarts its deployments, and
// ValueDeletion reports what they take once a value is gone. Replies are scripted before Call, and
// results captured by reference are checked after it.
ReachedDeployment Deployment(std::string environment, std::string name, std::int64_t nonce = 0) {
    ReachedDeployment deployment;
    deployment.Environment = std::move(environment);
    deployment.Project = "shop";
    deployment.Name = std::move(name);
    deployment.State = contracts::DesiredState::started;
    deployment.RestartNonce = nonce;
    deployment.Version = "1.0.0";
    return deployment;
}

// Each test, or each turn of a test's loop, makes its own, so scripted replies and recorded
// requests don't carry over. The shell is declared after the hub it points at and is therefore
// destroyed first.
struct OnCalls {
    TestHub hub;
    TestShell shell;

    OnCalls() { OnHub(shell, hub, "shop"); }
    // The verb's return value becomes the exit code of the run, which is how a test sees what
    // ValueChange::Restart returned.
    testing::RunResult Call(const CallVerb& verb) { return shell.Run({"call"}, Calls(verb)); }
    // The rows are JSON objects separated by commas, without the surrounding brackets, which are
    // added here.
    void List(const std::string& route, const std::string& rows = "") {
        hub.On("GET", route, HubReply::Json(200, R"({"items":[)" + rows + "]}"));
    }
};

TEST(ReachRule, WhichHeldKindsAreReadAndWhatStandsAbove) {
    using Written = ReachRule::Written;
    // The narrower the written value, the fewer kinds can stand in its way. A project value can be
    // hidden by variables and secrets alike, an integration's variable for one environment only by
    // a secret, and an integration's secret for one environment by nothing.
    const struct {
        std::optional<std::string> integration;
        std::optional<std::string> environment;
        std::string kind;
        Words held;
    } cases[] = {
        {std::nullopt, "dev", "secrets", {"variables", "secrets"}},
        {"orders", std::nullopt, "variables", {"variables", "secrets"}},
        {"orders", std::nullopt, "secrets", {"secrets"}},
        {"orders", "dev", "variables", {"secrets"}},
        {"orders", "dev", "secrets", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + c.integration.value_or("-") + c.environment.value_or("-"));
        // Written takes the environment before the integration, while the table lists the
        // integration first. Both are optional strings, so swapping them would compile and test
        // the wrong scope.
        EXPECT_EQ((Written{"shop", "K", c.kind, c.environment, c.integration}.HeldKinds()), c.held);
    }
    // A secret of the environment stands above a variable of either scope. A value of the same
    // kind stands above only one written without an environment, since with one it would be the
    // written value itself. A variable does not stand above a secret.
    const struct {
        std::string asked;
        std::string written;
        std::optional<std::string> environment;
        bool above;
    } above[] = {
        {"secrets", "variables", "dev", true},          {"secrets", "variables", std::nullopt, true},
        {"secrets", "secrets", std::nullopt, true},     {"secrets", "secrets", "dev", false},
        {"variables", "variables", std::nullopt, true}, {"variables", "variables", "dev", false},
        {"variables", "secrets", std::nullopt, false},
    };
    for (const auto& c : above) {
        SCOPED_TRACE(c.asked + " over " + c.written + " " + c.environment.value_or("-"));
        EXPECT_EQ(
            (Written{"shop", "K", c.written, c.environment, std::nullopt}.AboveInTheEnvironment(c.asked)),
            c.above);
    }
}

// Four deployments are refused but only three notes are expected: an override, a value of the
// integration's own and a properties file each get a note, and the fourth deployment gets none.
TEST(ReachRule, DeploymentsLeftOutSayWhy) {
    OnCalls on;
    for (const char* route :
         {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integrations"})
        on.List(route);
    // This secret belongs to 'billing' in 'dev', and the value written is a variable. It shows
    // that a held value of the other kind also keeps the project value away.
    on.List("/api/v1/projects/shop/integration-secrets",
            R"({"name":"K","integration":"billing","environment":"dev"})");
    // The version lists K among the names it uses and also among those it owns. Owning it decides:
    // the integration doesn't take the project value.
    on.hub.Always("GET", "/api/v1/projects/shop/integrations/files/versions/1.0.0",
                  [](const RecordedRequest&) {
                      return HubReply::Json(200, R"({"name":"1.0.0","spec":{"variableNames":["K"],"ownedNames":["K"]}})");
                  });
    std::vector<bool> reached;
    std::vector<ReachRule::Said> notes;
    const auto run = on.Call([&](Session& call, const std::string&) {
        ReachRule rule =
            ReachRule::Of(call, "shop", "K", "variables", std::nullopt, std::nullopt, std::nullopt);
        // The override sits on the deployment itself, so this case needs no list or version that
        // mentions 'orders'.
        ReachedDeployment overridden = Deployment("dev", "orders");
        overridden.Overrides["K"] = "1";
        for (const auto& deployment : {overridden, Deployment("dev", "billing"), Deployment("dev", "files"),
                                       Deployment("other", "other")}) {
            // Reaches does two things: it returns the decision and records a note where there is a
            // reason to tell. The notes are therefore complete only after the last deployment has
            // been asked about.
            reached.push_back(rule.Reaches(deployment));
        }
        notes = rule.Notes();
        rule.WriteNotes(call.Shell);
        return 0;
    });
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(reached, (std::vector<bool>{false, false, false, false}));
    // The notes come in the order in which the deployments were asked about. Only the properties
    // file note adds advice, and without a set command it names the --integration option in words.
    EXPECT_EQ(
        run.Error,
        "note: The integration 'shop/orders' deployed in 'dev' takes 'K' from a deployment override, so this "
        "project value doesn't reach it.\n"
        "note: The integration 'shop/billing' deployed in 'dev' has its own 'K', so this project value "
        "doesn't "
        "reach it.\n"
        "note: The integration 'shop/files' deployed in 'dev' defines 'K' in a properties file of its own, "
        "so "
        "this project value doesn't reach it.\n"
        "      A deployment override or a value set with --integration files reaches it.\n");
    ASSERT_EQ(notes.size(), 3u);
}

TEST(ReachRule, ASetCommandTurnsThePropertiesFileNoteIntoAFix) {
    OnCalls on;
    for (const char* route :
         {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
          "/api/v1/projects/shop/integrations"})
        on.List(route);
    // Here the version has "ownedNames" alone, without "variableNames", and that is enough to keep
    // the value away.
    on.hub.On("GET", "/api/v1/projects/shop/integrations/files/versions/1.0.0",
              HubReply::Json(200, R"({"name":"1.0.0","spec":{"ownedNames":["K"]}})"));
    const auto run = on.Call([&](Session& call, const std::string&) {
        // The last argument is the command the user ran. The note extends it with the
        // integration's name, so "duvran secret set shop/K" becomes "duvran secret set shop/K
        // --integration files".
        ReachRule rule =
            ReachRule::Of(call, "shop", "K", "secrets", "dev", std::nullopt, "duvran secret set shop/K");
        // The note is made by this call, so it has to come before WriteNotes even though the
        // answer is false.
        EXPECT_FALSE(rule.Reaches(Deployment("dev", "files")));
        rule.WriteNotes(call.Shell);
        return 0;
    });
    EXPECT_EQ(run.Error,
              "note: The integration 'shop/files' deployed in 'dev' defines 'K' in a properties file of its "
              "own, so "
              "this project value doesn't reach it.\n"
              "      A deployment override or a value set for the integration reaches it:\n"
              "        duvran secret set shop/K --integration files\n");
}

TEST(ReachRule, ATransferIsReachedOnlyWhenItsRemotesReadTheName) {
    for (bool remote : {true, false}) {
        SCOPED_TRACE(remote);
        OnCalls on;
        // All these lists are empty, so no other value of K can stand above the written one and
        // affect the decision.
        for (const char* route :
             {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
              "/api/v1/environments/dev/projects/shop/secrets",
              "/api/v1/environments/dev/projects/shop/variables", "/api/v1/projects/shop/secrets"})
            on.List(route);
        // The listing's type marks 'move' as a transfer, and a transfer is judged by what its
        // remotes read.
        on.List("/api/v1/projects/shop/integrations", R"({"name":"move","spec":{"type":"mft"}})");
        // The version names only 'other', so K can't be found here, and the configuration scripted
        // next has to decide.
        on.hub.On("GET", "/api/v1/projects/shop/integrations/move/versions/1.0.0",
                  HubReply::Json(200, R"({"name":"1.0.0","spec":{"variableNames":["other"]}})"));
        on.hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments/move/configuration",
                  HubReply::Json(200, remote ? R"({"remoteNames":["K"]})" : R"({"remoteNames":[]})"));
        const auto run = on.Call([&](Session& call, const std::string&) {
            ReachRule rule =
                ReachRule::Of(call, "shop", "K", "variables", std::nullopt, std::nullopt, std::nullopt);
            EXPECT_EQ(rule.Reaches(Deployment("dev", "move")), remote);
            return 0;
        });
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // A transfer that doesn't read the name is left out without a note, since no other value
        // took the place of this one.
        EXPECT_EQ(run.Error, "");
    }
}

TEST(ValueReaders, PlaceholdersOfAKameletRouteAndVersionsThatDefineTheNameThemselves) {
    const auto path = testing::CorpusFile("kamelets/timer-source.kamelet.yaml");
    // The checks up to the route are fatal ones, because each following step dereferences what the
    // one before it found.
    ASSERT_TRUE(path);
    const auto kamelet = Yaml::ParseOne(testing::ReadFile(*path));
    ASSERT_TRUE(kamelet);
    const json::Value* spec = kamelet->AsObject().Find("spec");
    ASSERT_NE(spec, nullptr);
    const json::Value* route = spec->AsObject().Find("template");
    ASSERT_NE(route, nullptr);
    contracts::ApiVersionSpec version;
    // The kamelet's template stands in for a single route of an API version, which gives TextsOf
    // real nested YAML to walk.
    version.routes = std::vector<json::Value>{*route};
    const auto texts = ValueReaders::TextsOf(version);
    EXPECT_TRUE(ValueReaders::UsesName(texts, "period"));
    EXPECT_TRUE(ValueReaders::UsesName(texts, "repeatCount"));
    // Only names used as placeholders count, so another word asked for in the same texts is not
    // found.
    EXPECT_FALSE(ValueReaders::UsesName(texts, "timer"));
    EXPECT_FALSE(ValueReaders::UsesName({}, "period"));

    contracts::IntegrationVersionSpec built;
    // Both names are used by the version, and K is also defined by it. DefinedByFile is then true
    // for K, and Receives holds only for L: a version receives a name it uses and does not define
    // itself.
    built.variableNames = std::vector<std::optional<std::string>>{"K", "L"};
    built.ownedNames = std::vector<std::optional<std::string>>{"K"};
    EXPECT_TRUE(ValueReaders::DefinedByFile(built, "K"));
    EXPECT_FALSE(ValueReaders::Receives(built, "K"));
    EXPECT_TRUE(ValueReaders::Receives(built, "L"));
    // A version with neither list set receives nothing, so a missing list reads as one without
    // names.
    EXPECT_FALSE(ValueReaders::Receives(contracts::IntegrationVersionSpec{}, "L"));
}

TEST(ValueReaders, SubscriptionsOfOneEnvironmentOrOfAllAligned) {
    // The first row uses {{K}} in a header and the second deep inside a credential. The third
    // holds a plain K, which is no placeholder, so it must not be listed in either case.
    const std::string rows =
        R"({"name":"acme","environment":"dev","spec":{"additionalHeaders":{"X-Key":"{{K}}"}}},)"
        R"({"name":"globex","environment":"production","spec":{"credential":{"oidc":{"issuer":"https://{{K}}/"}}}},)"
        R"({"name":"initech","environment":"dev","spec":{"additionalHeaders":{"X-Key":"K"}}})";
    // The environment column is as wide as its longest entry shown. Alone, 'dev' is followed by
    // three blanks; beside 'production', which is seven letters longer, it is followed by ten.
    const struct {
        std::optional<std::string> environment;
        std::string shown;
    } cases[] = {
        {"dev",
         "Subscriptions that use it (refuse all calls in an environment with no value for it):\n"
         "  dev   shop/acme\n"},
        {std::nullopt,
         "Subscriptions that use it (refuse all calls in an environment with no value for it):\n"
         "  dev          shop/acme\n"
         "  production   shop/globex\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.value_or("all"));
        OnCalls on;
        on.List("/api/v1/projects/shop/api-subscriptions", rows);
        const auto run = on.Call([&](Session& call, const std::string&) {
            Reach reach;
            // The hub answers both cases with the same three rows, so the choice by environment is
            // made from each row's own field, not by the route.
            reach.Subscriptions = ValueReaders::Subscriptions(call, "shop", "K", c.environment);
            ValueReaders::Write(call.Shell.Out, reach);
            return 0;
        });
        EXPECT_EQ(run.Out, c.shown);
    }
}

TEST(ValueChange, RowsPadTheEnvironmentsAlike) {
    const std::vector<ReachedDeployment> deployments{Deployment("dev", "a"),
                                                     Deployment("production", "orders")};
    // Only the environments are padded to one width. The state follows three blanks after each
    // name, so the states don't line up when names differ in length.
    EXPECT_EQ(ValueChange::Rows(deployments),
              (Words{"  dev          shop/a   (started)", "  production   shop/orders   (started)"}));
    Reach reach;
    reach.Deployments = deployments;
    reach.Production = {"production", "staging"};
    // 'staging' counts as production but holds no reached deployment, so it is left out: the
    // result is what both lists share.
    EXPECT_EQ(reach.ProductionReached(), Words{"production"});
    EXPECT_EQ(deployments[1].Id(), "production/shop/orders");
    // The route has no leading slash, unlike the paths scripted on the hub.
    EXPECT_EQ(deployments[1].Route(), "api/v1/environments/production/projects/shop/deployments/orders");
}

TEST(ValueChange, RestartRaisesEachNonceAndGoesOnAfterAFailure) {
    OnCalls on;
    for (const char* name : {"a", "c"}) {
        on.hub.On("PATCH", std::string("/api/v1/environments/dev/projects/shop/deployments/") + name,
                  HubReply::Json(200, "{}"));
    }
    // The refusal sits in the middle, so the test can tell going on after a failure from stopping
    // at it.
    on.hub.On("PATCH", "/api/v1/environments/dev/projects/shop/deployments/b",
              HubReply::Json(409, R"({"code":"conflict","detail":"Deployment changed."})"));
    Reach reach;
    reach.Project = "shop";
    reach.Deployments = {Deployment("dev", "a", 41), Deployment("dev", "b", 7),
                         Deployment("dev", "c", std::numeric_limits<std::int64_t>::max())};
    const auto run =
        on.Call([&](Session& call, const std::string&) { return ValueChange::Restart(call, reach); });
    // The conflict on 'b' decides the exit code, although the restarts before and after it
    // succeeded.
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Out, "deployment dev/shop/a restarted\ndeployment dev/shop/c restarted\n");
    EXPECT_EQ(run.Error.substr(0, 7), "error: ");
    const auto requests = on.hub.Requests();
    // Fatal, because the loop below uses the request's index to look into an array of three
    // bodies.
    ASSERT_EQ(requests.size(), 3u);
    // Each nonce is sent one higher than the deployment held: 41 gives 42 and 7 gives 8. The
    // largest 64-bit value wraps round to the smallest, a result that a plain signed addition
    // would not be guaranteed to give in C++.
    const char* bodies[] = {R"({"restartNonce":42})", R"({"restartNonce":8})",
                            R"({"restartNonce":-9223372036854775808})"};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "PATCH");
        EXPECT_EQ(requests[i].body, bodies[i]);
        // The write carries no condition on a stored version: the body holds only the new nonce.
        EXPECT_EQ(requests[i].Header("If-Match"), std::nullopt);
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/json; charset=utf-8");
    }
}

TEST(ValueChange, ReportWithASuggestionAndTheRestartList) {
    OnCalls on;
    Reach reach;
    reach.Project = "shop";
    reach.Deployments = {Deployment("dev", "a")};
    // An environment whose deployments couldn't be read has no row to print, so it has to show up
    // as a warning instead.
    reach.Unreadable = {"qa"};
    const auto run = on.Call([&](Session& call, const std::string&) {
        ValueChange::Write(call, reach, "1 deployment takes the new value at its next start:",
                           Fix{"To restart it now, run:", "duvran variable set shop/K 1 --restart"});
        // This second list leaves out the state in brackets that the first one shows after each
        // name.
        ValueChange::WriteRestarting(call, reach, true);
        return 0;
    });
    EXPECT_EQ(run.Out,
              "1 deployment takes the new value at its next start:\n"
              "  dev   shop/a   (started)\n"
              "\n"
              "To restart it now, run:\n"
              "  duvran variable set shop/K 1 --restart\n"
              "Deployments that would restart:\n"
              "  dev   shop/a\n");
    // Both calls were given the same reach with 'qa' unread, and the warning is still expected
    // only once.
    EXPECT_EQ(
        run.Error,
        "warning: Couldn't read the deployments of project 'shop' in environment 'qa': they aren't listed.\n"
        "         To see why, run:\n"
        "           duvran get deployments --env qa --project shop\n");
}

TEST(ValueChange, AnUnreadableEnvironmentCountsAsProduction) {
    OnCalls on;
    // Only the environment's own record fails. Its deployments are read by a separate request, so
    // they can still be listed.
    on.hub.On("GET", "/api/v1/environments/qa", HubReply::Json(500, "{}"));
    // The row names neither its project nor its environment and is accepted as belonging to the
    // ones asked for.
    on.List("/api/v1/environments/qa/projects/shop/deployments",
            R"({"name":"a","spec":{"state":"stopped"}})");
    Reach reach;
    const auto run = on.Call([&](Session& call, const std::string&) {
        // A test that accepts each deployment takes the reach rule out of play, so only the
        // gathering is checked.
        reach = ValueChange::Reached(call, "shop", std::optional<std::string>("qa"),
                                     [](const ReachedDeployment&) { return true; });
        return 0;
    });
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Whether 'qa' is production is unknown, and the cautious answer is taken, while the run
    // itself still ends with 0.
    EXPECT_EQ(reach.ProductionReached(), Words{"qa"});
    ASSERT_EQ(reach.Deployments.size(), 1u);
    EXPECT_EQ(reach.Deployments[0].StateWord(), "stopped");
}

TEST(ValueChange, RowsWithoutAnAddressAreLeftOut) {
    // An environment row without an id would ask for "environments//projects/..."; a deployment row
    // without a name would restart the collection's route, one without a spec with a guessed nonce,
    // and one of another project or environment a deployment here with that one's nonce. None is
    // reached, and each is warned of once, by the restart itself; what is listed is restarted (beside
    // a row without a name, which alone is left out, the rest of its environment too), and the
    // restart that couldn't reach the rest ends with why, the change applied all the same.
    OnCalls on;
    // Seven rows, of which two have no usable id and five can be asked about. 'qa' alone of those
    // five has no spec, which matters for the production check below.
    on.List("/api/v1/environments",
            R"({"spec":{"isProduction":false}},{"id":"","spec":{}},{"id":"dev","spec":{}},{"id":"qa"},)"
            R"({"id":"uat","spec":{}},{"id":"int","spec":{}},{"id":"stg","spec":{}})");
    on.List("/api/v1/environments/dev/projects/shop/deployments",
            R"({"name":"a","spec":{"state":"started"}})");
    // One good row beside one without a name: 'b' must still be restarted, and 'qa' must not count
    // as unreadable.
    on.List("/api/v1/environments/qa/projects/shop/deployments",
            R"({"name":"b","spec":{"state":"started"}},{"spec":{"state":"started"}})");
    on.List("/api/v1/environments/uat/projects/shop/deployments", R"({"name":"c"})");
    // The nonce of 7 belongs to another project's deployment. Using it here would send a restart
    // built on the wrong number.
    on.List("/api/v1/environments/int/projects/shop/deployments",
            R"({"name":"d","project":"other","spec":{"restartNonce":7}})");
    on.List("/api/v1/environments/stg/projects/shop/deployments",
            R"({"name":"e","environment":"prod","spec":{"restartNonce":7}})");
    on.hub.On("PATCH", "/api/v1/environments/dev/projects/shop/deployments/a", HubReply::Json(200, "{}"));
    on.hub.On("PATCH", "/api/v1/environments/qa/projects/shop/deployments/b", HubReply::Json(200, "{}"));
    Reach reach;
    const auto run = on.Call([&](Session& call, const std::string&) {
        // Without an environment the list of environments is read first, and then the deployments
        // of each one that has an id.
        reach =
            ValueChange::Reached(call, "shop", std::nullopt, [](const ReachedDeployment&) { return true; });
        return ValueChange::Restart(call, reach);
    });
    // Both restarts succeed, so the exit code comes only from what couldn't be read.
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    EXPECT_TRUE(run.Error.ends_with("error: Unexpected reply from the server.\n"
                                    "       The change was applied.\n"
                                    "       To check the address, run:\n"
                                    "         duvran context show\n"
                                    "       To compare the CLI and server versions, run:\n"
                                    "         duvran version\n"))
        << run.Error;
    EXPECT_EQ(run.Out, "deployment dev/shop/a restarted\ndeployment qa/shop/b restarted\n");
    // The whole order is pinned: all reads come before the first write, and no path with an empty
    // environment or deployment name is asked for.
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/environments", "GET /api/v1/environments/dev/projects/shop/deployments",
                     "GET /api/v1/environments/qa/projects/shop/deployments",
                     "GET /api/v1/environments/uat/projects/shop/deployments",
                     "GET /api/v1/environments/int/projects/shop/deployments",
                     "GET /api/v1/environments/stg/projects/shop/deployments",
                     "PATCH /api/v1/environments/dev/projects/shop/deployments/a",
                     "PATCH /api/v1/environments/qa/projects/shop/deployments/b"}));
    ASSERT_EQ(reach.Deployments.size(), 2u);
    EXPECT_EQ(reach.Deployments[0].Id(), "dev/shop/a");
    EXPECT_EQ(reach.Deployments[1].Id(), "qa/shop/b");
    // One row that can't be placed makes its whole environment unreadable, unlike a missing name,
    // which is only counted.
    EXPECT_EQ(reach.Unreadable, (Words{"uat", "int", "stg"}));
    // Pairs the environment with the number of rows left out there, the figure that the warning
    // prints.
    EXPECT_EQ(reach.Nameless, (std::vector<std::pair<std::string, std::int64_t>>{{"qa", 1}}));
    // Set although the list of environments was answered, because two of its rows could not be
    // asked about.
    EXPECT_TRUE(reach.EnvironmentsUnread);
    // An environment row that carries no settings says nothing of production: it counts as
    // production, as an environment that could not be read does.
    EXPECT_TRUE(reach.Production.contains("qa"));
    // The spec of 'dev' is there but says nothing of production, and that reads as not production.
    // Only a missing spec makes the difference for 'qa'.
    EXPECT_FALSE(reach.Production.contains("dev"));
    EXPECT_NE(run.Error.find("warning: Couldn't read the environments: deployments of project 'shop' aren't "
                             "listed.\n"),
              std::string::npos)
        << run.Error;
    const std::string qa =
        "warning: The hub listed 1 deployment of project 'shop' in environment 'qa' without a name: it is left "
        "out.\n         To see them, run:\n           duvran get deployments --env qa --project shop\n";
    EXPECT_NE(run.Error.find(qa), std::string::npos) << run.Error;
    // The first and the last place where the text is found are the same, so the warning was
    // printed once, although gathering and restarting both handled this reach.
    EXPECT_EQ(run.Error.find(qa), run.Error.rfind(qa)) << run.Error;
}

// Five deployments cover five outcomes: a value from a secret, one from a variable, no value at
// all, a default of the version's own, and a configuration that can't be read.
TEST(ValueDeletion, WhatEachDeploymentTakesAfterADelete) {
    OnCalls on;
    const std::string configuration =
        "/api/v1/environments/{e}/projects/shop/deployments/{n}/configuration?name=K";
    const auto route = [&](const std::string& environment, const std::string& name) {
        std::string text = configuration;
        // Both marks are three characters long, hence the 3. The template must keep both, since
        // replacing at a position that wasn't found throws.
        text.replace(text.find("{e}"), 3, environment);
        text.replace(text.find("{n}"), 3, name);
        return text;
    };
    on.hub.On("GET", route("dev", "a"),
              HubReply::Json(200, R"({"entries":[{"name":"K","source":"secret:default"}]})"));
    on.hub.On("GET", route("production", "orders"),
              HubReply::Json(200, R"({"entries":[{"name":"K","source":"variable:production"}]})"));
    // The remotes read K but no entry supplies it, so this deployment has no value and is reported
    // as failing at its next start.
    on.hub.On("GET", route("dev", "move"), HubReply::Json(200, R"({"remoteNames":["K"]})"));
    // This configuration says nothing of K, so the answer has to come from the version scripted
    // next.
    on.hub.On("GET", route("dev", "quiet"), HubReply::Json(200, "{}"));
    // The version uses K and carries a local default for it, so 'quiet' neither takes the value
    // from elsewhere nor fails, and it appears in neither output.
    on.hub.On("GET", "/api/v1/projects/shop/integrations/quiet/versions/1.0.0",
              HubReply::Json(200, R"({"name":"1.0.0","spec":{"variableNames":["K"],"localDefaults":["K"]}})"));
    // A failed read leaves the outcome unknown. 'gone' gets a warning of its own and is counted
    // neither among those with a value nor among those without one.
    on.hub.On("GET", route("dev", "gone"), HubReply::Json(500, "{}"));
    Reach reach;
    reach.Project = "shop";
    reach.Deployments = {Deployment("dev", "a"), Deployment("production", "orders"),
                         Deployment("dev", "move"), Deployment("dev", "quiet"), Deployment("dev", "gone")};
    const auto run = on.Call([&](Session& call, const std::string&) {
        ValueDeletion::WriteWhatTheyTake(call, reach, "K",
                                         Fix{"To set it again, run:", "duvran secret set shop/K"});
        return 0;
    });
    // The sources line up in a column of their own, so the shorter row of 'shop/a' is padded after
    // its state to the width of the 'shop/orders' row.
    EXPECT_EQ(run.Out,
              "At their next start, 2 deployments take 'K' from:\n"
              "  dev          shop/a   (started)        secret:default\n"
              "  production   shop/orders   (started)   variable:production\n");
    // The suggestion passed in is used only under the deployments without a value, since those are
    // the ones that need it set again.
    EXPECT_EQ(run.Error,
              "warning: Couldn't read what deployment dev/shop/gone gets for 'K' at its next start.\n"
              "         To see why, run:\n"
              "           duvran get variables --project shop --env dev --resolved --integration gone\n"
              "warning: 1 deployment has no value for 'K' and fails at its next start:\n"
              "           dev   shop/move   (started)\n"
              "         To set it again, run:\n"
              "           duvran secret set shop/K\n");
}

TEST(ValueReaders, UnreadableApisWarnAndNotFoundSaysNothing) {
    // A 404 means there are no APIs to list, so it is silent. A 500 leaves it unknown whether some
    // version uses the name, so the user is told that the list is incomplete.
    const struct {
        int status;
        std::string error;
    } cases[] = {
        {404, ""},
        {500,
         "warning: Couldn't read the APIs of project 'shop': API versions that use 'K' aren't listed.\n"
         "         To see why, run:\n"
         "           duvran get apis --project shop\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        OnCalls on;
        on.hub.On("GET", "/api/v1/projects/shop/apis", HubReply::Json(c.status, "{}"));
        const auto run = on.Call([&](Session& call, const std::string&) {
            // Both statuses give an empty result, so a caller can't tell them apart by it; only
            // the warning shows the difference.
            EXPECT_TRUE(ValueReaders::ApiVersions(call, "shop", "K").empty());
            return 0;
        });
        EXPECT_EQ(run.Error, c.error);
    }
}

}  // namespace
}  // namespace duvran::cli

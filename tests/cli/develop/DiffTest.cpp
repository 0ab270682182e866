// diff runs whole against the test hub: the plan rows with their field changes, one export read per
// project and environment, secrets never compared, and the diff's own exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Differs from kExport on purpose in some fields and just in form in others. The quoted "5"
// against the hub's number 5, and the empty labels against none, must give no line; version,
// description, delivery.retries and the absent owner must. It names no environment, so --env dev
// supplies it.
constexpr std::string_view kDeployment =
    "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n"
    "spec:\n  version: 1.3.0\n  description: Orders\n  labels: {}\n  replicas: \"5\"\n"
    "  delivery:\n    retries: 5\n";
// Opens with its own "---" so that it can be appended straight to kDeployment as a second
// document. Its value differs from the hub's "old", so a comparison of secrets would have
// something to print.
constexpr std::string_view kSecret =
    "---\napiVersion: duvran/v1\nkind: secret\nmetadata:\n  name: db\n  project: shop\nspec:\n  value: new\n";
// The hub's side for dev. It holds no payments document, so an updated row of that name has
// nothing to be compared with and stands without field lines.
constexpr std::string_view kExport =
    "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n  environment: "
    "dev\n"
    "spec:\n  version: 1.2.0\n  replicas: 5\n  delivery:\n    retries: 3\n  owner: ann\n"
    "---\napiVersion: duvran/v1\nkind: secret\nmetadata:\n  name: db\n  project: shop\n  environment: dev\n"
    "spec:\n  value: old\n";

// One plan row as the hub answers it, with the project fixed to shop and the environment to dev.
// The arguments are pasted into the JSON unescaped, so pass plain text without quotes or
// backslashes. A row without a project or with an integration has to be written out by hand.
std::string Row(std::string_view kind, std::string_view name, std::string_view outcome) {
    return R"({"kind":")" + std::string(kind) + R"(","name":")" + std::string(name) +
           R"(","project":"shop","environment":"dev","outcome":")" + std::string(outcome) + R"("})";
}

// Gives each recorded request as method, space and target with its query, in the order the hub
// holds them, so a test can count one exact request or look at the last.
std::vector<std::string> Targets(const TestHub& hub) {
    std::vector<std::string> sent;
    for (const auto& request : hub.Requests()) sent.push_back(request.method + " " + request.target);
    return sent;
}

TEST(Diff, UpdatedRowsShowTheirFieldChangesFromOneExport) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // A second updated row of the same project and environment reads no export of its own.
    shell.WriteFile("deploy.yaml", std::string(kDeployment) + std::string(kSecret) +
                                       "---\napiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: "
                                       "payments\n  project: shop\nspec:\n  version: 2.0.0\n");
    // Answers for the path alone, while the command sends it with ?environment=dev&dryRun=true.
    // All three rows are updated and share project and environment, which is what makes the single
    // export read below worth counting.
    hub.On("PUT", "/api/v1/configuration",
           HubReply::Json(200, "[" + Row("deployment", "orders", "updated") + "," +
                                   Row("secret", "db", "updated") + "," +
                                   Row("deployment", "payments", "updated") + "]"));
    hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, std::string(kExport)));

    const auto run = shell.Run({"diff", "-f", "./deploy.yaml", "--env", "dev"});

    // 2 is the diff's code for a plan that holds changes; it doesn't mean that the command failed.
    // Standard error is streamed so that a real failure explains itself.
    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    const std::vector<std::string> targets = Targets(hub);
    ASSERT_FALSE(targets.empty());
    // The whole target is compared, so this also pins the query: project and environment come from
    // the rows. One read per row would give more than 1 here.
    EXPECT_EQ(std::count(targets.begin(), targets.end(),
                         "GET /api/v1/configuration/export?project=shop&environment=dev"),
              1)
        << ::testing::PrintToString(targets);
    // Searched as one unbroken text, so an extra line anywhere inside fails the test, such as one
    // for replicas or labels. Fields come in the file's order first, and those found just on the
    // hub, here owner, follow as removed. The secret and payments rows carry no lines below them.
    EXPECT_NE(run.Out.find("deployment dev/shop/orders would update\n"
                           "  changed version: 1.2.0 -> 1.3.0\n"
                           "  added description: Orders\n"
                           "  changed delivery.retries: 3 -> 5\n"
                           "  removed owner: ann\n"
                           "secret dev/shop/db would update\n"
                           "deployment dev/shop/payments would update\n"),
              std::string::npos)
        << run.Out;
    // Both searches cover the whole output, so neither the field name nor the hub's stored text
    // may appear anywhere. Fixture names that contain "value" or "old" would break these checks.
    EXPECT_EQ(run.Out.find("value"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("old"), std::string::npos) << run.Out;
}

// Rows are matched to their documents by look-up: the first document of the set that a row stands for
// (one of another environment passed over), and on the hub's side a member whatever its letter case,
// with an integration's variable kept apart from the project's variable of the same name.
TEST(Diff, EachRowFindsItsOwnDocumentsOnBothSides) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // Three documents are named orders. The prod one comes first and has to be passed over for
    // dev, the second is the match, and the third repeats it with 7 to show that the first match
    // is kept.
    shell.WriteFile(
        "set.yaml",
        "kind: deployment\nmetadata: {name: orders, project: shop, environment: prod}\n"
        "spec: {replicas: 9}\n"
        "---\nkind: deployment\nmetadata: {name: orders, project: shop}\nspec: {replicas: 2}\n"
        "---\nkind: deployment\nmetadata: {name: orders, project: shop}\nspec: {replicas: 7}\n"
        "---\nkind: member\nmetadata: {name: Ann@Example.com, project: shop}\nspec: {role: admin}\n"
        "---\nkind: variable\nmetadata: {name: url, project: shop, integration: orders}\n"
        "spec: {value: b}\n");
    // The variable's row is spelled out because Row has no place for the integration, which is the
    // part that tells it from the project's variable.
    hub.On("PUT", "/api/v1/configuration",
           HubReply::Json(200, "[" + Row("deployment", "orders", "updated") + "," +
                                   Row("member", "Ann@Example.com", "updated") + "," +
                                   R"({"kind":"variable","name":"url","project":"shop","environment":"dev",)"
                                   R"("integration":"orders","outcome":"updated"}])"));
    // The order differs from the rows', so pairing by position would fail. The project's url
    // variable stands before the integration's, so a look-up by kind, name and project alone could
    // stop at the value "project" instead of "a".
    hub.On("GET", "/api/v1/configuration/export",
           HubReply::Text(200,
                          "kind: variable\nmetadata: {name: url, project: shop, environment: dev}\n"
                          "spec: {value: project}\n"
                          "---\nkind: member\nmetadata: {name: ann@example.com, project: shop, "
                          "environment: dev}\nspec: {role: viewer}\n"
                          "---\nkind: variable\nmetadata: {name: url, project: shop, integration: orders, "
                          "environment: dev}\nspec: {value: a}\n"
                          "---\nkind: deployment\nmetadata: {name: orders, project: shop, environment: "
                          "dev}\nspec: {replicas: 1}\n"));

    const auto run = shell.Run({"diff", "-f", "./set.yaml", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    // The numbers show which documents were paired: 2 is the second orders document, where 9 would
    // be the prod one and 7 the later duplicate. The member is printed in the row's spelling
    // although the hub's export has it in lower case.
    EXPECT_NE(run.Out.find("deployment dev/shop/orders would update\n"
                           "  changed replicas: 1 -> 2\n"
                           "member dev/shop/Ann@Example.com would update\n"
                           "  changed role: viewer -> admin\n"
                           "variable dev/shop/url would update (integration orders)\n"
                           "  changed value: a -> b\n"),
              std::string::npos)
        << run.Out;
}

// The installation's settings and its forwarding belong to no project: their rows carry none, whether
// or not the command has one, and their documents still find each other.
TEST(Diff, KindsWithoutAProjectShowTheirFieldLines) {
    // The project is the one the command is set up with, and nullopt leaves it without one. The
    // row is the hub's raw JSON, and shown is the text expected directly below the row's own line.
    struct Case {
        const char* name;
        std::optional<std::string> project;
        std::string file;
        std::string exported;
        std::string row;
        std::string shown;
    };
    // Shared by both sides so that they agree up to its last line. It ends inside the exporters
    // mapping, so text appended at six spaces becomes a sibling of debug; adding another section
    // at its end would move that text elsewhere.
    const std::string collector =
        "  collector:\n    receivers:\n      otlp: {}\n    exporters:\n      debug: {}\n";
    // The first case has a project on the command and none in the row or the documents. The second
    // has an empty project in the export and none in the file, which must count as the same. The
    // added collector lines are printed with their indentation taken from the collector's own
    // content: six spaces in the file become two after the plus sign.
    const Case cases[] = {
        {"forwarding whose collector gained an exporter",
         "shop",
         "apiVersion: duvran/v1\nkind: telemetry-forwarding\nspec:\n  enabled: true\n" + collector +
             "      otlphttp:\n        endpoint: https://siem.example.com\n",
         "apiVersion: duvran/v1\nkind: telemetry-forwarding\nspec:\n  enabled: true\n" + collector,
         R"({"kind":"telemetry-forwarding","outcome":"updated"})",
         "  added collector at line 5\n"
         "    +   otlphttp:\n"
         "    +     endpoint: https://siem.example.com\n"},
        {"settings",
         std::nullopt,
         "apiVersion: duvran/v1\nkind: settings\nmetadata:\n  name: install\nspec:\n  backupEvery: 6h\n",
         "apiVersion: duvran/v1\nkind: settings\nmetadata:\n  name: install\n  project: \"\"\nspec:\n"
         "  backupEvery: 24h\n",
         R"({"kind":"settings","name":"install","outcome":"updated"})",
         "  changed backupEvery: 24h -> 6h\n"},
    };
    // Hub and shell are made anew for each case, so the last request looked at below belongs to
    // that case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, c.project);
        shell.WriteFile("doc.yaml", c.file);
        hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[" + c.row + "]"));
        hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, c.exported));

        const auto run = shell.Run({"diff", "-f", "./doc.yaml", "--env", "dev"});

        EXPECT_EQ(run.ExitCode, 2) << run.Error;
        // The search starts at " would update" because the two rows are named differently before
        // it, and ties the field lines to the row directly above them.
        EXPECT_NE(run.Out.find(" would update\n" + c.shown), std::string::npos) << run.Out;
        // The query has no project in either case, even where the command is set to shop: the
        // export is asked for by what the row carries.
        EXPECT_EQ(Targets(hub).back(), "GET /api/v1/configuration/export?environment=dev");
    }
}

TEST(Diff, ExitCodesFollowTheWorstRow) {
    // The first outcome goes to the deployment's row and the second to the secret's, so each case
    // needs two.
    struct Case {
        const char* name;
        std::vector<std::string> outcomes;
        const char* format;
        int exitCode;
    };
    // A refusal outweighs the rest: would-refuse beside updated gives 7, although updated rows
    // alone end 2. Rows that are all unchanged end 0. The json case shows that the output format
    // doesn't alter the code.
    const Case cases[] = {
        {"refused and updated", {"would-refuse", "unchanged"}, "table", 7},
        {"unchanged only", {"unchanged", "unchanged"}, "table", 0},
        {"json", {"would-refuse", "updated"}, "json", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.WriteFile("deploy.yaml", std::string(kDeployment) + std::string(kSecret));
        hub.On("PUT", "/api/v1/configuration",
               HubReply::Json(200, "[" + Row("deployment", "orders", c.outcomes[0]) + "," +
                                       Row("secret", "db", c.outcomes[1]) + "]"));
        // Answered in every case, although the json case is expected to end without asking for it.
        hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, std::string(kExport)));

        const auto run = shell.Run({"diff", "-f", "./deploy.yaml", "--env", "dev", "-o", c.format});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        // The view makes this a comparison of text; comparing the two char pointers directly would
        // compare addresses.
        if (std::string_view(c.format) == "json") {
            EXPECT_TRUE(run.Out.starts_with("[")) << run.Out;
            EXPECT_EQ(run.Out.find("  changed"), std::string::npos) << run.Out;
            // The plan being the last request proves that no export was read: json prints the rows
            // as an array without field lines, so there is nothing to compare.
            EXPECT_EQ(Targets(hub).back(), "PUT /api/v1/configuration?environment=dev&dryRun=true")
                << ::testing::PrintToString(Targets(hub));
        }
    }
}

constexpr std::string_view kRoute = "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n";
// Made of the project shop and the integration orders, so the directories in these tests must end
// in a folder called orders.
constexpr std::string_view kSource = "/api/v1/projects/shop/integrations/orders/source";

// The folder's last part becomes the integration's name: both "orders" and "deploy/prod/orders"
// are planned under kSource. The version 1.2.0 written here comes back in the query of the source
// plan, so a change here must be made in those targets too.
void WriteDirectory(TestShell& shell, const std::string& folder) {
    shell.WriteFile(folder + "/integration.yaml", "version: 1.2.0\n");
    shell.WriteFile(folder + "/route.camel.yaml", std::string(kRoute));
}

TEST(Diff, ADirectoryShowsItsPlanRowFileLinesAndWarnings) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    WriteDirectory(shell, "orders");
    // The project is checked before a directory is planned; a 404 on this read ends the diff, as
    // the first case of AFailedPlanStepEndsOne shows.
    hub.On("GET", "/api/v1/projects/shop", HubReply::Json(200, R"({"metadata":{"name":"shop"}})"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[]"));
    // The three files cover the kinds of change: modified and removed must be listed, unchanged
    // must not. The warning is kept apart from the files and gets a line of its own.
    hub.On("PUT", std::string(kSource) + "?dryRun=true&version=1.2.0",
           HubReply::Json(200, R"({"outcome":"would-create","version":"1.2.0","files":[)"
                               R"({"path":"route.camel.yaml","change":"modified"},)"
                               R"({"path":"old.yaml","change":"unchanged"},)"
                               R"({"path":"b.camel.yaml","change":"removed"}],)"
                               R"("warnings":["Kamelet x is not in the project."]})"));

    const auto run = shell.Run({"diff", "-f", "./orders", "--project", "shop", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    // The leading line break makes sure the integration starts a line of its own after whatever
    // was printed before. old.yaml is missing because it is unchanged, and the listed files keep
    // the hub's order.
    EXPECT_TRUE(
        run.Out.ends_with("\nintegration shop/orders would create (version 1.2.0)\n"
                          "  modified route.camel.yaml\n"
                          "  removed b.camel.yaml\n"
                          "integration shop/orders warning: Kamelet x is not in the project.\n"))
        << run.Out;
}

// Whatever a failed step's own code (not found, forbidden, conflict), the diff ends 1.
TEST(Diff, AFailedPlanStepEndsOne) {
    // The script sets up the hub's answers up to and including the step that fails; extra holds
    // arguments added after the common ones.
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> extra;
        std::function<void(TestHub&)> script;
        std::string error;
    };
    const Case cases[] = {
        {"project check of a directory",
         "./orders",
         {},
         [](TestHub& hub) {
             hub.On("GET", "/api/v1/projects/shop",
                    HubReply::Json(404, R"({"code":"not_found","message":"Project 'shop' not found."})"));
         },
         "error: Not found. Check the name and the environment.\n"},
        {"document plan",
         "./deploy.yaml",
         {},
         [](TestHub& hub) {
             // A forbidden read ends the export command with 3, but a forbidden plan ends the diff
             // with 1, so that it can't be taken for one of the diff's own results.
             hub.On("PUT", "/api/v1/configuration",
                    HubReply::Json(403, R"({"code":"forbidden","message":"Not yours."})"));
         },
         "error: You don't have permission to do this.\n"},
        {"prune plan",
         "./deploy.yaml",
         {"--prune", "team-a"},
         [](TestHub& hub) {
             // This step succeeds, and its unchanged row alone would end 0. The 1 can therefore
             // come just from the prune's conflict that follows.
             hub.On("PUT", "/api/v1/configuration",
                    HubReply::Json(200, "[" + Row("deployment", "orders", "unchanged") + "]"));
             hub.On("POST", "/api/v1/configuration/prune",
                    HubReply::Json(409, R"({"code":"conflict","message":"Busy."})"));
         },
         "error: The document changed since it was read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // The directory and the file are both written in every case; the case's path picks the one
        // that is planned.
        WriteDirectory(shell, "orders");
        shell.WriteFile("deploy.yaml", kDeployment);
        c.script(hub);
        std::vector<std::string> arguments{"diff", "-f", c.path, "--project", "shop", "--env", "dev"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        const auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 1) << run.Error;
        // Compared from the start because more text may follow. The conflict's expected text has
        // no line break at its end, so its line may go on.
        EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
    }
}

// An integration directory beside its deployment file, and the hub's plan of both: the deployment's
// row with that outcome.
void ServeDeployDirectory(TestShell& shell, TestHub& hub, const std::string& deployment) {
    WriteDirectory(shell, "deploy/prod/orders");
    shell.WriteFile("deploy/prod/deploy.yaml", kDeployment);
    hub.On("GET", "/api/v1/projects/shop", HubReply::Json(200, R"({"metadata":{"name":"shop"}})"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[]"));
    hub.On("PUT", std::string(kSource) + "?dryRun=true&version=1.2.0",
           HubReply::Json(200, R"({"outcome":"would-create","version":"1.2.0"})"));
    // The same method and path as the empty list above, now with the deployment's row. The two
    // registrations differ just in their order, so keep this one last.
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[" + Row("deployment", "orders", deployment) + "]"));
}

TEST(Diff, PrunePlansWithNothingWrittenAndNotesPathsNotPrunedBefore) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // A refused deployment beside an integration that would be created: the first calls for 7 and
    // the second for 2, and the run must end with 7.
    ServeDeployDirectory(shell, hub, "refused");
    // The row has no environment, so it is printed as shop/old without one. Its outcome says
    // deleted, but under a dry run it must read "would delete".
    hub.On("POST", "/api/v1/configuration/prune",
           HubReply::Json(200, R"({"rows":[{"kind":"variable","name":"old","project":"shop",)"
                               R"("outcome":"deleted"}],"notAppliedBefore":["deploy/prod"]})"));

    const auto run =
        shell.Run({"diff", "-f", "deploy/prod", "--prune", "team-a", "--project", "shop", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 7) << run.Error;
    const auto requests = hub.Requests();
    // Stops the test before back() is called on an empty list, which would be undefined. The
    // reference below points into the local copy, so that copy has to stay in scope.
    ASSERT_FALSE(requests.empty());
    const auto& prune = requests.back();
    EXPECT_EQ(prune.target, "/api/v1/configuration/prune?environment=dev&dryRun=true");
    // The integration is named to the prune, marked as not written because the diff just planned
    // it.
    EXPECT_NE(prune.body.find(R"("integrations":[{"project":"shop","name":"orders","written":false}])"),
              std::string::npos)
        << prune.body;
    // Stays empty although the deployment's own plan row came back refused.
    EXPECT_NE(prune.body.find(R"("refused":[])"), std::string::npos) << prune.body;
    EXPECT_NE(run.Out.find("variable shop/old would delete\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Error.find("note: Nothing deleted for 'deploy/prod': not applied with --prune team-a here "
                             "before.\n"),
              std::string::npos)
        << run.Error;
    // The deletions are asked for as a dry run by POST, so a DELETE anywhere in the run would mean
    // that something was really removed.
    for (const auto& request : requests) EXPECT_NE(request.method, "DELETE") << request.target;
}

TEST(Diff, APruneAnsweredNullStillPrintsThePlan) {
    // The JSON null is a prune with nothing to tell: the plan of the documents is printed, with no
    // prune rows and no notes.
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The planned creations give the 2 expected below; the prune's null must neither add to it nor
    // turn it into an error.
    ServeDeployDirectory(shell, hub, "would-create");
    hub.On("POST", "/api/v1/configuration/prune", HubReply::Json(200, "null"));

    const auto run =
        shell.Run({"diff", "-f", "deploy/prod", "--prune", "team-a", "--project", "shop", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    EXPECT_NE(run.Out.find("deployment dev/shop/orders would create\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("would delete"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Error.find("note: "), std::string::npos) << run.Error;
    EXPECT_EQ(run.Error.find("error: "), std::string::npos) << run.Error;
    // The prune was really asked for, and as a dry run. Without this check the test would also
    // pass if the step were skipped.
    EXPECT_EQ(Sent(hub).back(), "POST /api/v1/configuration/prune?environment=dev&dryRun=true");
}

}  // namespace
}  // namespace duvran::cli

// apply runs whole against the test hub: the requests of a new integration and its variable, the
// environment groups and their refusals, failures that stop the apply and those that become rows,
// plans, versions, prune and the erasure question.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "cli/develop/Publish.h"
#include "cli/documents/SourceTexts.h"
#include "cli/kit/CommandsOnHub.h"
#include "platform/crypto/Sha256.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kProject =
    "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: finance\nspec: {}\n";
// This variable belongs to the integration orders, which is why an apply has to create the
// integration before it sends this document.
constexpr std::string_view kVariable =
    "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: db-url\n  project: finance\n  integration: "
    "orders\n"
    "spec:\n  value: jdbc:x\n";
// The scripted blob digest is computed from exactly these bytes, so the file on disk must hold
// them unchanged.
constexpr std::string_view kRoute = "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n";
constexpr std::string_view kIntegration = "/api/v1/projects/finance/integrations/orders";
constexpr std::string_view kSource = "/api/v1/projects/finance/integrations/orders/source";

// Reads in binary mode, so line ends are compared as they were written. A file that can't be
// opened gives an empty string, not an error.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lays out a set that mixes both kinds of input: two plain documents, and the directory orders,
// which is an integration because of its integration.yaml. The default version has to agree with
// the ?version=1.2.0 of the scripted replies.
void WriteSet(TestShell& shell, std::string_view version = "1.2.0") {
    shell.WriteFile("set/project.yaml", kProject);
    shell.WriteFile("set/var.yaml", kVariable);
    shell.WriteFile("set/orders/integration.yaml", "version: " + std::string(version) + "\n");
    shell.WriteFile("set/orders/route.camel.yaml", kRoute);
}

// Wraps rows already joined by commas into the JSON array that the hub answers with; an empty text
// gives [].
std::string Rows(std::string_view rows) {
    return "[" + std::string(rows) + "]";
}

constexpr std::string_view kProjectRow = R"({"kind":"project","name":"finance","outcome":"created"})";
constexpr std::string_view kVariableRow =
    R"({"kind":"variable","name":"db-url","project":"finance","integration":"orders","outcome":"created"})";
// The outcome here is updated, because the integration was declared a moment before. The test that
// uses it expects "created" all the same, taken from the declaration's row. The build time of
// 12.25 is expected as 12.3, so a half is rounded up; rounding to even would give 12.2.
constexpr std::string_view kBuiltRow =
    R"({"kind":"integration","name":"orders","project":"finance","outcome":"updated","version":"1.2.0","buildSeconds":12.25})";

// The replies of a first publish of orders with its variable: the blob the hub lacks is the route's.
void ScriptNewIntegration(TestHub& hub) {
    // Several replies share one method and path and are used up in the order they are scripted:
    // the first configuration PUT answers for the project, the second for the declaration of
    // orders and the third for its variable. Reordering these calls would hand rows to the wrong
    // request.
    hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, Rows(kProjectRow)));
    hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    hub.On(
        "PUT", "/api/v1/configuration",
        HubReply::Json(
            200, Rows(R"({"kind":"integration","name":"orders","project":"finance","outcome":"created"})")));
    // The hub lacks the route's blob only.
    const std::string digest = "sha256:" + crypto::ToHex(crypto::Sha256(kRoute));
    // The hub answers with the digests it lacks, and the client uploads those blobs and no others.
    // The digest is sha256: followed by the hex hash of the route's text, so this also checks how
    // the client computes it.
    hub.On("POST", std::string(kSource) + "/missing", HubReply::Json(200, "[\"" + digest + "\"]"));
    hub.On("PUT", std::string(kSource) + "/blobs/" + digest, HubReply::Status(201));
    hub.On("PUT", std::string(kSource) + "?version=1.2.0", HubReply::Json(200, Rows(kBuiltRow)));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, Rows(kVariableRow)));
}

// Lists the requests in the order they were sent, with a blob upload shortened to its method and
// the word blob, so that expectations needn't spell out a digest.
std::vector<std::string> Targets(const TestHub& hub) {
    std::vector<std::string> sent;
    for (const auto& request : hub.Requests()) {
        std::string line = request.method + " " + request.target;
        if (request.path.find("/blobs/") != std::string::npos) line = request.method + " blob";
        sent.push_back(line);
    }
    return sent;
}

TEST(Apply, ANewIntegrationIsDeclaredUploadedAndPublishedBeforeItsVariable) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    WriteSet(shell);
    ScriptNewIntegration(hub);

    const auto run = shell.Run({"apply", "-f", "./set", "--project", "finance"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The order is what matters. The project has to exist before orders can be declared in it, the
    // source is uploaded once the declaration is there, and the variable goes last because it
    // names the integration. The integration is read again after the project was written.
    EXPECT_EQ(Targets(hub), (std::vector<std::string>{
                                "GET /api/v1/projects/finance/integrations/orders",
                                "PUT /api/v1/configuration",
                                "GET /api/v1/projects/finance/integrations/orders",
                                "PUT /api/v1/configuration",
                                "POST /api/v1/projects/finance/integrations/orders/source/missing",
                                "PUT blob",
                                "PUT /api/v1/projects/finance/integrations/orders/source?version=1.2.0",
                                "PUT /api/v1/configuration",
                            }));
    const auto requests = hub.Requests();
    // The indexes follow the list above: 1 is the project, 3 the declaration and 7 the variable.
    // The first PUT must not carry the variable yet, since its integration doesn't exist at that
    // point.
    EXPECT_NE(requests[1].body.find("kind: project"), std::string::npos);
    EXPECT_EQ(requests[1].body.find("kind: variable"), std::string::npos);
    EXPECT_NE(requests[3].body.find("name: \"orders\""), std::string::npos) << requests[3].body;
    EXPECT_TRUE(requests[3].Header("Content-Type").value_or("").starts_with("application/json"));
    EXPECT_NE(requests[7].body.find("kind: variable"), std::string::npos);
    // Two replies speak of orders, the declaration and the publish, but one row is printed for it,
    // in the place between the project and the variable.
    EXPECT_NE(run.Out.find("project finance created\n"
                           "integration finance/orders created (version 1.2.0, built in 12.3 s)\n"
                           "variable finance/db-url created (integration orders)\n"),
              std::string::npos)
        << run.Out;
    // This run sets up no terminals, and the upload must not leave progress text in Error.
    EXPECT_EQ(run.Error.find("Uploading"), std::string::npos);
}

// This document names no environment, so it takes the one the command or the context gives.
constexpr std::string_view kDevDocument =
    "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: a\n  project: finance\nspec:\n  value: x\n";
// This one names prod itself, so it conflicts with an --env of dev but not with a context that
// merely defaults to dev.
constexpr std::string_view kProdDocument =
    "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: b\n  project: finance\n  environment: prod\n"
    "spec:\n  value: y\n";

TEST(Apply, TheEnvironmentNamedSendsOneGroupAndRewordsTheMismatch) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    shell.WriteFile("docs/a.yaml", std::string(kDevDocument) + "---\n" + std::string(kProdDocument));
    // The environment is looked up by name before the documents are sent, so the run needs this
    // reply as well.
    hub.On("GET", "/api/v1/environments/dev",
           HubReply::Json(200, R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})"));
    hub.On(
        "PUT", "/api/v1/configuration?environment=dev",
        HubReply::Json(
            200,
            Rows(
                R"({"kind":"variable","name":"a","project":"finance","environment":"dev","outcome":"created"},)"
                R"({"kind":"variable","name":"b","project":"finance","environment":"prod","outcome":"refused","error":"environment_mismatch: wrong"})")));

    const auto run = shell.Run({"apply", "-f", "docs", "--project", "finance", "--env", "dev"});

    // Exit code 7 stands for a mixed result: a was created while b was refused. A run in which
    // nothing went through ends with 1, as the tests with a single refused integration show.
    EXPECT_EQ(run.ExitCode, 7) << run.Error;
    std::vector<std::string> puts;
    for (const auto& line : Sent(hub)) {
        if (line.starts_with("PUT")) puts.push_back(line);
    }
    // An --env that was typed applies to all documents, so both go in one request and the hub is
    // left to refuse the one for prod.
    EXPECT_EQ(puts, std::vector<std::string>{"PUT /api/v1/configuration?environment=dev"});
    // The hub's own words, "wrong", are replaced by a text that names both environments and the
    // way out, while the error code in front is kept.
    EXPECT_NE(
        run.Out.find("variable prod/finance/b refused: environment_mismatch: metadata.environment is 'prod', "
                     "but --env is 'dev'. Leave out --env, or apply this one with --env prod.\n"),
        std::string::npos)
        << run.Out;
}

TEST(Apply, TheEnvironmentOfTheContextSendsOtherEnvironmentsApart) {
    TestHub hub;
    TestShell shell;
    // Here dev is the context's default and not an option. That changes the grouping: a document
    // that names another environment is sent in a request of its own instead of being refused.
    StoreContexts(shell, {ContextOn("local", hub.Url(), "finance", "dev")}, "local");
    KeysIn(shell, {{"local", "k"}});
    shell.WriteFile("docs/a.yaml", std::string(kDevDocument) + "---\n" + std::string(kProdDocument));
    hub.Always("GET", "/api/v1/environments/dev", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})");
    });
    hub.On("PUT", "/api/v1/configuration?environment=dev",
           HubReply::Json(200,
                          Rows(R"({"kind":"variable","name":"a","project":"finance","outcome":"created"})")));
    // A warning isn't a refusal, so the exit code stays 0.
    hub.On("PUT", "/api/v1/configuration",
           HubReply::Json(200,
                          Rows(R"({"kind":"variable","name":"b","project":"finance","outcome":"warning"})")));

    const auto run = shell.Run({"apply", "-f", "docs"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto requests = hub.Requests();
    // The pointers refer to elements of the local copy in requests, which has to stay alive and
    // unchanged while they are used.
    std::vector<const RecordedRequest*> puts;
    for (const auto& request : requests) {
        if (request.method == "PUT") puts.push_back(&request);
    }
    // The checks below index both entries, so a wrong count has to end the test here.
    ASSERT_EQ(puts.size(), 2u) << ::testing::PrintToString(Sent(hub));
    // The group of the default environment goes first and carries it in the query. The group for
    // prod carries no environment in the query, because its document already says it.
    EXPECT_EQ(puts[0]->target, "/api/v1/configuration?environment=dev");
    EXPECT_EQ(puts[1]->target, "/api/v1/configuration");
    EXPECT_NE(puts[1]->body.find("environment: prod"), std::string::npos);
    EXPECT_EQ(puts[0]->body.find("environment: prod"), std::string::npos);
}

TEST(Apply, AnAuthenticationFailureStopsBeforeAnyRow) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "finance");
    shell.WriteFile("docs/a.yaml", kDevDocument);
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(401, R"({"code":"unauthorized"})"));

    const auto run = shell.Run({"apply", "-f", "docs"});

    // A rejected key concerns the whole command and no single document, so it ends with code 3 and
    // a message in Error, and no row for the variable is printed.
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
    EXPECT_EQ(run.Out.find("variable"), std::string::npos) << run.Out;
}

TEST(Apply, AForbiddenManifestPrintsTheEarlierRowsThenStops) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    WriteSet(shell);
    hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, Rows(kProjectRow)));
    hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    // The declaration is answered with no rows, which is a valid success: the publish goes on.
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[]"));
    // An empty list means the hub has all blobs already, so no upload comes between this request
    // and the manifest.
    hub.On("POST", std::string(kSource) + "/missing", HubReply::Json(200, "[]"));
    hub.On("PUT", std::string(kSource) + "?version=1.2.0", HubReply::Json(403, R"({"code":"forbidden"})"));

    const auto run = shell.Run({"apply", "-f", "./set", "--project", "finance"});

    EXPECT_EQ(run.ExitCode, 3);
    // The project was written before the failure, and its row must be printed so that the user
    // knows what has changed on the hub.
    EXPECT_NE(run.Out.find("project finance created\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Error.find("error: "), std::string::npos);
    // The manifest is the last request: after a 403 the variable is never sent, unlike after a
    // refusal of the content in the next test.
    EXPECT_EQ(Targets(hub).back(), "PUT /api/v1/projects/finance/integrations/orders/source?version=1.2.0");
}

TEST(Apply, ARefusedManifestIsTheDirectorysRowAndTheVariableStillGoes) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    WriteSet(shell);
    hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, Rows(kProjectRow)));
    hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[]"));
    hub.On("POST", std::string(kSource) + "/missing", HubReply::Json(200, "[]"));
    // A 422 is about this integration's content and not about the caller's rights, so it becomes a
    // row and the apply carries on with the documents that are left.
    hub.On("PUT", std::string(kSource) + "?version=1.2.0",
           HubReply::Json(422, R"({"code":"route_invalid","detail":"The route doesn't load."})"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, Rows(kVariableRow)));

    const auto run = shell.Run({"apply", "-f", "./set", "--project", "finance"});

    // One refused integration next to a created project and variable is a mixed result, hence 7
    // and not 1.
    EXPECT_EQ(run.ExitCode, 7) << run.Error;
    EXPECT_NE(run.Out.find("integration finance/orders refused: "), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("variable finance/db-url created (integration orders)\n"), std::string::npos)
        << run.Out;
}

TEST(Apply, AnIntegrationYamlThatSaysNothingIsRefusedWithoutARequest) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The file is valid YAML but its top level is a list, so there is no field to read. Treating
    // it as an empty manifest would publish something the user didn't describe.
    shell.WriteFile("orders/integration.yaml", "- version: 1.0.0\n");
    shell.WriteFile("orders/route.camel.yaml", kRoute);

    const auto run = shell.Run({"apply", "-f", "orders", "--project", "finance"});

    // The one thing to apply was refused, so nothing went through and the code is 1.
    EXPECT_EQ(run.ExitCode, 1) << run.Error;
    EXPECT_NE(
        run.Out.find("integration finance/orders refused: invalid_spec: integration.yaml:1: no integration "
                     "fields found. Write them at the top level, such as version: 1.0.0, or use a document "
                     "of kind integration.\n"),
        std::string::npos)
        << run.Out;
    // Requests that don't mention the integration are allowed; what must not happen is one that
    // declares or uploads orders.
    for (const auto& line : Sent(hub)) EXPECT_EQ(line.find("orders"), std::string::npos) << line;
}

TEST(Apply, ADryRunPlansTheDirectoryAndNamesItsBuildInTheDocumentPlan) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    WriteSet(shell);
    hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    hub.On(
        "PUT", "/api/v1/configuration?dryRun=true",
        HubReply::Json(
            200,
            Rows(R"({"kind":"integration","name":"orders","project":"finance","outcome":"would-create"})")));
    hub.On("PUT", std::string(kSource) + "?dryRun=true&version=1.2.0",
           HubReply::Json(200, R"({"outcome":"would-create","version":"1.2.0"})"));
    // The answer depends on the query. The plan of the documents is sent with builds=, which names
    // what the same apply would publish; without it this reply has no rows, and the expected lines
    // for the project and the variable would be missing.
    hub.Always("PUT", "/api/v1/configuration", [](const RecordedRequest& request) {
        return HubReply::Json(
            200,
            request.query.find("builds=") != std::string::npos
                ? Rows(
                      std::string(kProjectRow) + "," +
                      R"({"kind":"variable","name":"db-url","project":"finance","integration":"orders","outcome":"would-create"})")
                : "[]");
    });

    const auto run = shell.Run({"apply", "-f", "./set", "--project", "finance", "--dry-run"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto requests = hub.Requests();
    // A plan takes four requests: the read, the declaration, the source and the documents. There
    // is no question about missing blobs and no upload.
    ASSERT_EQ(requests.size(), 4u) << ::testing::PrintToString(Sent(hub));
    // The set holds the project: no project read, and the project goes with the declaration; the
    // integration is read only to order its variable after it.
    EXPECT_EQ(requests[0].target, std::string(kIntegration));
    EXPECT_EQ(requests[1].target, "/api/v1/configuration?dryRun=true");
    EXPECT_NE(requests[1].body.find("kind: project"), std::string::npos);
    // The plan sends the source files as texts within the request itself, as no blobs are stored
    // for a dry run.
    EXPECT_NE(requests[2].body.find("\"texts\""), std::string::npos) << requests[2].body;
    EXPECT_EQ(requests[3].target, "/api/v1/configuration?dryRun=true&builds=finance%2Forders%401.2.0");
    // The rows come in the order a real apply would print them, though the project and the
    // variable were answered in one reply after the integration's.
    EXPECT_NE(run.Out.find("project finance would create\n"
                           "integration finance/orders would create (version 1.2.0)\n"
                           "variable finance/db-url would create (integration orders)\n"),
              std::string::npos)
        << run.Out;
}

TEST(Apply, APlanOfATakenVersionSaysHowToChooseAnother) {
    // format holds the extra arguments that choose the output, and out is the text the output has
    // to end with.
    struct Case {
        const char* name;
        std::vector<std::string> format;
        std::string out;
    };
    // The same reply is shown in two ways. The table turns version_exists into a sentence and adds
    // how to pick another version, while JSON keeps the outcome and the code as the hub sent them,
    // for programs to compare.
    const Case cases[] = {
        {"table",
         {},
         "integration finance/orders would refuse (version 1.2.0): Version '1.2.0' is already published.\n"
         "    Set another with --version <version>, or bump it with --bump patch.\n"},
        {"json",
         {"-o", "json"},
         "[\n  {\n    \"kind\": \"integration\",\n    \"name\": \"orders\",\n    \"project\": \"finance\",\n"
         "    \"outcome\": \"would-refuse\",\n    \"version\": \"1.2.0\",\n    \"error\": "
         "\"version_exists\"\n"
         "  }\n]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.WriteFile("orders/integration.yaml", "version: 1.2.0\n");
        shell.WriteFile("orders/route.camel.yaml", kRoute);
        // The directory is applied without a document for its project, so the plan reads the
        // project from the hub first. The dry run of the whole set above needs no such read.
        hub.On("GET", "/api/v1/projects/finance", HubReply::Json(200, R"({"metadata":{"name":"finance"}})"));
        hub.On("PUT", "/api/v1/configuration?dryRun=true", HubReply::Json(200, "[]"));
        hub.On(
            "PUT", std::string(kSource) + "?dryRun=true&version=1.2.0",
            HubReply::Json(200, R"({"outcome":"would-refuse","version":"1.2.0","error":"version_exists"})"));
        std::vector<std::string> arguments = {"apply", "-f", "orders", "--project", "finance", "--dry-run"};
        arguments.insert(arguments.end(), c.format.begin(), c.format.end());

        const auto run = shell.Run(arguments);

        // A refusal that is merely planned still fails the command, so a pipeline can stop on the
        // dry run.
        EXPECT_EQ(run.ExitCode, 1) << run.Error;
        // The table may have other text before its rows, so just the end is compared; the JSON is
        // compared whole below, since a single extra line would make it unreadable to a parser.
        EXPECT_TRUE(run.Out.ends_with(c.out)) << run.Out;
        if (!c.format.empty()) {
            EXPECT_EQ(run.Out, c.out);  // only the rows, as one array
        }
        EXPECT_EQ(Sent(hub).front(), "GET /api/v1/projects/finance");
    }
}

TEST(Apply, BumpRewritesTheVersionUnlessPlanned) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The comment line and the quotes are there to show that the bump replaces the version's
    // characters and doesn't write the file anew.
    shell.WriteFile("orders/integration.yaml", "# ours\nversion: \"1.2.3\"\n");
    shell.WriteFile("orders/route.camel.yaml", kRoute);
    const std::string manifest = shell.WorkingDirectory() + "/orders/integration.yaml";

    hub.On("GET", "/api/v1/projects/finance", HubReply::Json(200, "{}"));
    hub.On("PUT", "/api/v1/configuration?dryRun=true", HubReply::Json(200, "[]"));
    hub.On("PUT", std::string(kSource) + "?dryRun=true&version=1.3.0",
           HubReply::Json(200, R"({"outcome":"would-create","version":"1.3.0"})"));
    const auto planned =
        shell.Run({"apply", "-f", "orders", "--project", "finance", "--bump", "minor", "--dry-run"});
    EXPECT_EQ(planned.ExitCode, 0) << planned.Error;
    // A plan works with the bumped version, 1.2.3 to 1.3.0, in its request but must leave the file
    // alone. If it did write, the second run would start from 1.3.0 and ask for 1.4.0, for which
    // no reply is scripted.
    EXPECT_EQ(Read(manifest), "# ours\nversion: \"1.2.3\"\n");
    EXPECT_EQ(planned.Out.find("updated to"), std::string::npos);

    // The integration exists in this second run, so the read answers 200 instead of the 404 of a
    // first publish.
    hub.On("GET", std::string(kIntegration), HubReply::Json(200, "{}"));
    hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[]"));
    hub.On("POST", std::string(kSource) + "/missing", HubReply::Json(200, "[]"));
    hub.On("PUT", std::string(kSource) + "?version=1.3.0", HubReply::Json(200, "[]"));
    const auto run = shell.Run({"apply", "-f", "orders", "--project", "finance", "--bump", "minor"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // A minor bump raises the middle number and sets the last to 0. All other characters of the
    // file stay as they were.
    EXPECT_EQ(Read(manifest), "# ours\nversion: \"1.3.0\"\n");
    EXPECT_NE(run.Out.find("integration.yaml updated to 1.3.0\n"), std::string::npos) << run.Out;
    const auto requests = hub.Requests();
    // Searching from the end finds the declaration of the second run. The plan's declaration has
    // ?dryRun=true in its target and so can't match.
    const auto declaration = std::find_if(requests.rbegin(), requests.rend(), [](const RecordedRequest& r) {
        return r.target == "/api/v1/configuration";
    });
    // When nothing is found the iterator can't be dereferenced, so the test has to stop here.
    ASSERT_NE(declaration, requests.rend());
    EXPECT_NE(declaration->body.find("1.3.0"), std::string::npos) << declaration->body;
}

TEST(Apply, RefusalsBeforeAnyRequest) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;
    };
    // These mistakes can be seen from the arguments and the local files alone. One --version can't
    // serve both a and b, and a bump needs a number to start from, which c lacks.
    const Case cases[] = {
        {"no path",
         {"apply"},
         "error: Nothing to publish: add -f <path>, such as duvran apply -f ./my-integration.\n"},
        {"version over two directories",
         {"apply", "-f", "a", "-f", "b", "--version", "1.2.0"},
         "error: --version can't be used when the paths have several integrations.\n"
         "       Set the version in each integration.yaml, or apply each directory separately.\n"},
        {"bump without a version",
         {"apply", "-f", "c", "--bump", "patch"},
         "error: --bump requires a version in integration.yaml. Add version: <latest version> to it.\n"},
        {"prune of standard input",
         {"apply", "-f", "-", "--prune", "main"},
         "error: --prune can't be used with standard input. Apply files or directories, or leave out "
         "--prune.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "finance");
        // All three directories are written for all cases; the arguments decide which of them are
        // read.
        shell.WriteFile("a/integration.yaml", "version: 1.0.0\n");
        shell.WriteFile("b/integration.yaml", "version: 1.0.0\n");
        shell.WriteFile("c/integration.yaml", "description: x\n");
        const auto run = shell.Run(c.arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        // The refusal has to come before the first request, so that a wrong command leaves the hub
        // untouched.
        EXPECT_TRUE(hub.Requests().empty());
    }
}

// A route file that can't be read is refused by name, never passed over: its folder would
// otherwise be checked, and published, as a folder of documents. Past the text bound its name
// decides, and a name that can't is refused too.
TEST(Apply, ARouteFileThatCantBeReadIsNamedNeverPassedOver) {
    constexpr std::string_view kRoutes =
        "<routes xmlns=\"http://camel.apache.org/schema/spring\">\n"
        "  <route><from uri=\"timer:x\"/><to uri=\"log:x\"/></route>\n</routes>\n";
    // The padding alone is as long as the bound, so with the routes around it the file is
    // certainly past it. The blanks sit in an XML comment, which keeps the document well formed.
    const std::string large =
        std::string(kRoutes) + "<!--" + std::string(SourceTexts::kMostTextBytes, ' ') + "-->\n";
    struct Case {
        const char* name;
        const char* file;            // beside x/vars.yaml
        const std::string* content;  // none: a FIFO
        std::string refusal;         // none: x is read as an integration
    };
    // The FIFOs are refused whatever their name says, since they aren't regular files. For the
    // large files the name matters: routes.camel.xml says it holds routes, so the folder is read
    // as an integration, but route.xml would have to be opened to find out, which the bound rules
    // out.
    const Case cases[] = {
        {"a FIFO named as a route", "routes.camel.xml", nullptr,
         "error: Can't read 'x/routes.camel.xml': not a regular file.\n"},
        {"a FIFO that its root would make a route", "route.xml", nullptr,
         "error: Can't read 'x/route.xml': not a regular file.\n"},
        {"past the bound, named as a route", "routes.camel.xml", &large, ""},
        {"past the bound, with a name that can't tell", "route.xml", &large,
         "error: Can't tell whether 'x/route.xml' is a Camel route file: it's larger than 4 MiB.\n"
         "       Rename it to 'route.camel.xml' if it holds routes, or move it out of the folder.\n"},
    };
    for (const Case& c : cases) {
        // validate and apply have to judge a folder alike, so each case runs through both with a
        // fresh hub and shell.
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"validate", "-f", "x"},
              std::vector<std::string>{"apply", "--dry-run", "-f", "x"}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + words[0]);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub, "finance");
            hub.On("GET", "/api/v1/projects/finance", HubReply::Json(200, R"({"id":"finance"})"));
            shell.WriteFile("x/vars.yaml", kVariable);
            const std::string path = shell.WorkingDirectory() + "/x/" + c.file;
            if (c.content == nullptr) {
                // A FIFO has no writer here, and opening one to read normally waits for a writer.
                // The command has to look at the file's type first, or this test would hang
                // instead of failing.
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            } else {
                shell.WriteFile(std::string("x/") + c.file, *c.content);
            }
            const auto run = shell.Run(words);
            if (!c.refusal.empty()) {
                EXPECT_EQ(run.ExitCode, ExitCodes::kBadInput);
                EXPECT_EQ(run.Error, c.refusal);
                EXPECT_EQ(run.Out, "");
                EXPECT_TRUE(hub.Requests().empty()) << ::testing::PrintToString(Sent(hub));
                // A refused case ends here: no output and no request, so the checks for an
                // integration below don't apply to it.
                continue;
            }
            // Read as the integration x, of which vars.yaml is a file: no document goes alone.
            EXPECT_EQ(run.Out.find("document"), std::string::npos) << run.Out;
            // Only requests to the configuration path could send vars.yaml as a document of its
            // own. Those may still occur, for the declaration, but must not contain the variable.
            for (const auto& request : hub.Requests()) {
                if (request.path != "/api/v1/configuration") continue;
                EXPECT_EQ(request.body.find("kind: variable"), std::string::npos) << request.target;
            }
            if (words[0] == "validate") {
                EXPECT_NE(run.Out.find("Checked 1 integration"), std::string::npos) << run.Out << run.Error;
            } else {
                // The folder's name becomes the integration's name, x. The outcome isn't checked,
                // so the text ends with the space after the name.
                EXPECT_NE(run.Out.find("integration finance/x "), std::string::npos) << run.Out;
            }
        }
    }
}

TEST(Apply, PruneNamesWhatEachPathHolds) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "finance");
    shell.WriteFile(".git/HEAD", "ref: refs/heads/main\n");
    // The two paths are chosen with care: deploy/prod is also the beginning of the text
    // deploy/prod-eu, so assigning files to paths by comparing plain prefixes would mix them up.
    shell.WriteFile("deploy/prod/a.yaml", kDevDocument);
    shell.WriteFile("deploy/prod/sub/x.yaml",
                    "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: x\n  project: "
                    "finance\nspec:\n  value: z\n");
    shell.WriteFile("deploy/prod-eu/b.yaml",
                    "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: b\n  project: "
                    "finance\nspec:\n  value: y\n");
    // A list instead of fields makes this integration unreadable. It is refused locally, but the
    // prune has to hear of it, or the hub could take it for something that was removed from the
    // folder.
    shell.WriteFile("deploy/prod-eu/orders/integration.yaml", "- not: fields\n");
    hub.On("GET", "/api/v1/environments/dev",
           HubReply::Json(200, R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})"));
    // The rows come in the order the documents are sent: x from the sub-folder, then a, then b.
    // The refusal of a is what the prune request has to report.
    hub.On(
        "PUT", "/api/v1/configuration?environment=dev",
        HubReply::Json(
            200,
            Rows(
                R"({"kind":"variable","name":"x","project":"finance","outcome":"created"},)"
                R"({"kind":"variable","name":"a","project":"finance","outcome":"refused","error":"invalid_spec: no"},)"
                R"({"kind":"variable","name":"b","project":"finance","outcome":"created"})")));
    // The hub deletes for paths it has seen before and lists the others in notAppliedBefore, which
    // becomes the note checked at the end.
    hub.On("POST", "/api/v1/configuration/prune?environment=dev",
           HubReply::Json(
               200, R"({"rows":[{"kind":"variable","name":"old","project":"finance","outcome":"deleted"}],)"
                    R"("notAppliedBefore":["deploy/prod"]})"));

    const auto run = shell.Run(
        {"apply", "-f", "deploy/prod", "-f", "deploy/prod-eu", "--prune", "team-a", "--env", "dev", "-y"});

    // Rows were created and deleted, but the variable a and the integration orders were refused,
    // so the result is a mixed one.
    EXPECT_EQ(run.ExitCode, 7) << run.Error;
    const auto requests = hub.Requests();
    ASSERT_FALSE(requests.empty());
    const RecordedRequest& prune = requests.back();
    EXPECT_EQ(prune.target, "/api/v1/configuration/prune?environment=dev");
    const std::string x = "name: x";
    // The closing quote is part of the search text; without it, this would also match the start of
    // deploy/prod-eu.
    const std::size_t prod = prune.body.find("\"path\":\"deploy/prod\"");
    const std::size_t eu = prune.body.find("\"path\":\"deploy/prod-eu\"");
    ASSERT_NE(prod, std::string::npos) << prune.body;
    ASSERT_NE(eu, std::string::npos) << prune.body;
    EXPECT_NE(prune.body.find("\"name\":\"team-a\""), std::string::npos);
    // The body is cut at the second path, which relies on the paths being sent in the order they
    // were typed. Each piece then shows what was reported for one path.
    const std::string ofProd = prune.body.substr(prod, eu - prod);
    const std::string ofEu = prune.body.substr(eu);
    EXPECT_NE(ofProd.find("name: x"), std::string::npos) << ofProd;
    EXPECT_EQ(ofEu.find("name: x"), std::string::npos) << ofEu;
    // The sub-folder's document comes first, so the refused "a" is the path's second.
    EXPECT_NE(ofProd.find("\"refused\":[1]"), std::string::npos) << ofProd;
    // The integration is listed with written set to false: it is still in the folder although this
    // apply didn't publish it.
    EXPECT_NE(ofEu.find(R"("integrations":[{"project":"finance","name":"orders","written":false}])"),
              std::string::npos)
        << ofEu;
    EXPECT_NE(run.Out.find("variable finance/old deleted\n"), std::string::npos) << run.Out;
    EXPECT_NE(
        run.Error.find("note: Nothing was deleted for 'deploy/prod': this was its first apply here with "
                       "--prune team-a.\n"),
        std::string::npos)
        << run.Error;
}

TEST(Apply, PruneRefusals) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "finance");
    shell.WriteFile("docs/a.yaml", kDevDocument);

    // Capitals and an underscore aren't accepted in the name given to --prune, whereas names such
    // as main and team-a are used in the other tests.
    const auto badName = shell.Run({"apply", "-f", "docs", "--prune", "Repo_Main"});
    EXPECT_EQ(badName.ExitCode, 2);
    // A prune deletes, so it has to be confirmed. Without -y and without a terminal to ask on, the
    // command refuses instead of assuming a yes.
    const auto noTerminal = shell.Run({"apply", "-f", "docs", "--prune", "main"});
    EXPECT_EQ(noTerminal.ExitCode, 2);
    EXPECT_NE(noTerminal.Error.find("Can't ask for confirmation: no terminal."), std::string::npos)
        << noTerminal.Error;
    // Both refusals come before the documents are sent; otherwise a declined prune would leave
    // half the work done.
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(Apply, APlannedPruneAsksNothingAndSaysWhatItWouldNotDelete) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "finance");
    shell.WriteFile("docs/a.yaml", kDevDocument);
    hub.On("PUT", "/api/v1/configuration?dryRun=true",
           HubReply::Json(
               200, Rows(R"({"kind":"variable","name":"a","project":"finance","outcome":"unchanged"})")));
    hub.On("POST", "/api/v1/configuration/prune?dryRun=true",
           HubReply::Json(200, R"({"notAppliedBefore":["docs"]})"));

    // There is neither -y nor a terminal here, and yet the command runs: a dry run deletes
    // nothing, so there is nothing to confirm.
    const auto run = shell.Run({"apply", "-f", "docs", "--prune", "team-a", "--dry-run"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto requests = hub.Requests();
    // One request plans the documents and the second plans the prune, with dryRun=true in both
    // queries.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].body.find(R"("path":"docs")"), std::string::npos) << requests[1].body;
    // The document's row is unchanged and not refused, so the list of refused positions is sent
    // empty.
    EXPECT_NE(requests[1].body.find(R"("refused":[])"), std::string::npos) << requests[1].body;
    // The wording differs from the note after a real apply, which says that this was the first
    // apply with the name. A plan doesn't record one, so it says that the path wasn't applied so
    // before.
    EXPECT_NE(
        run.Error.find("note: Nothing deleted for 'docs': not applied with --prune team-a here before.\n"),
        std::string::npos)
        << run.Error;
}

TEST(Apply, APruneAnsweredWithNothingAddsNoRowsAndNoNotes) {
    // A prune reply that is the JSON null tells nothing, as {} does: the apply's rows stand alone.
    for (const char* answer : {"null", "{}"}) {
        for (const bool dryRun : {false, true}) {
            SCOPED_TRACE(std::string(answer) + (dryRun ? " planned" : ""));
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub, "finance");
            shell.WriteFile("docs/a.yaml", kDevDocument);
            hub.Always("GET", "/api/v1/environments/dev", [](const RecordedRequest&) {
                return HubReply::Json(200, R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})");
            });
            // The path is scripted without a query, so the same reply serves the real run and the
            // planned one.
            hub.Always("PUT", "/api/v1/configuration", [](const RecordedRequest&) {
                return HubReply::Json(
                    200, Rows(R"({"kind":"variable","name":"a","project":"finance","outcome":"created"})"));
            });
            hub.Always("POST", "/api/v1/configuration/prune",
                       [answer](const RecordedRequest&) { return HubReply::Json(200, answer); });
            std::vector<std::string> words{"apply", "-f", "docs", "--prune", "team-a", "--env", "dev"};
            // The real run needs -y because no terminal is there to confirm the prune; the planned
            // run needs none.
            words.push_back(dryRun ? "--dry-run" : "-y");

            const auto run = shell.Run(words);

            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            EXPECT_NE(run.Out.find("variable finance/a "), std::string::npos) << run.Out;
            // Looking for the bare word delete covers a deleted row as well as one that would be
            // deleted.
            EXPECT_EQ(run.Out.find("delete"), std::string::npos) << run.Out;
            EXPECT_EQ(run.Error.find("note: "), std::string::npos) << run.Error;
            EXPECT_EQ(run.Error.find("error: "), std::string::npos) << run.Error;
            // The prune has to be the last request in all four runs. This shows that the reply was
            // really received and had nothing to add, rather than the prune being skipped.
            EXPECT_EQ(Sent(hub).back(), std::string("POST /api/v1/configuration/prune?environment=dev") +
                                            (dryRun ? "&dryRun=true" : ""));
        }
    }
}

TEST(Apply, ShorterRetentionIsConfirmedAndSentWithErasure) {
    TestHub hub;
    TestShell shell;
    StoreContexts(shell, {ContextOn("local", hub.Url(), "finance", "dev")}, "local");
    KeysIn(shell, {{"local", "k"}});
    // The document for prod comes first in the file and the settings second. The settings name no
    // environment, so they fall into the group of the context's dev.
    shell.WriteFile("docs/a.yaml",
                    std::string(kProdDocument) + "---\n" +
                        "apiVersion: duvran/v1\nkind: settings\nmetadata:\n  name: install\nspec:\n"
                        "  telemetryRetention:\n    logs: 7d\n");
    hub.Always("GET", "/api/v1/environments/dev", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"id":"dev","metadata":{"name":"dev"},"spec":{}})");
    });
    // The client asks with the new retention, logs=7d, what would be erased. The line in the reply
    // is the text shown in the question, so the client doesn't work out the loss itself.
    hub.Always("GET", "/api/v1/settings/install/telemetry-retention/erasure?logs=7d",
               [](const RecordedRequest&) {
                   return HubReply::Json(
                       200, R"({"stores":[{"store":"logs","line":"Logs older than 7 days are erased."}]})");
               });
    hub.Always("PUT", "/api/v1/configuration",
               [](const RecordedRequest&) { return HubReply::Json(200, "[]"); });

    // Terminals are needed for the question to be asked at all; the n answers it.
    shell.Terminals(true, true, true).Input("n\n");
    const auto declined = shell.Run({"apply", "-f", "docs"});
    // Declining is a choice and not an error, so the code is 0.
    EXPECT_EQ(declined.ExitCode, 0);
    EXPECT_NE(declined.Out.find("Logs older than 7 days are erased.\nYou can't undo this.\nContinue? [y/N] "),
              std::string::npos)
        << declined.Out;
    // The question about erasure is the last request, so a no leaves everything unwritten, the
    // variable for prod included.
    EXPECT_EQ(Sent(hub).back(), "GET /api/v1/settings/install/telemetry-retention/erasure?logs=7d");

    const auto run = shell.Run({"apply", "-f", "docs", "-y"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    std::vector<std::string> puts;
    for (const auto& line : Sent(hub)) {
        if (line.starts_with("PUT")) puts.push_back(line);
    }
    // The hub has recorded the requests of both runs, and the declined one adds no PUT. The
    // settings go first, in the group of dev, although they come second in the file.
    // eraseOlder=true is sent with that group alone, so the consent doesn't reach the request for
    // prod.
    EXPECT_EQ(puts, (std::vector<std::string>{"PUT /api/v1/configuration?environment=dev&eraseOlder=true",
                                              "PUT /api/v1/configuration"}));
}

TEST(Apply, HelpListsItsOptionsInOrder) {
    TestShell shell;
    auto run = shell.Run({"apply", "--help"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    std::size_t at = 0;
    for (const char* option : {"--file", "--bump", "--version", "--prune", "--dry-run", "--yes", "--reason",
                               "--origin", "--no-origin"}) {
        SCOPED_TRACE(option);
        // The search starts after the option found before, so an option that is listed too early
        // isn't found. The space after the name keeps a longer option with the same beginning from
        // matching.
        const auto found = run.Out.find(std::string(option) + " ", at);
        ASSERT_NE(found, std::string::npos) << run.Out;
        at = found + 1;
    }
}

TEST(Publish, OwnersOfFiles) {
    // The paths overlap on purpose: one lies inside another, one is a mere text prefix of another,
    // and the root contains them all.
    const std::unordered_set<std::string_view> paths = {"/w/deploy/prod", "/w/deploy/prod-eu",
                                                        "/w/deploy/prod/nested", "/"};
    struct Case {
        const char* file;
        std::optional<std::string_view> owner;
    };
    // The longest path that contains the file wins, so nested/a.yaml belongs to nested and not to
    // prod. A path owns itself too, which covers a file named directly. The root takes what is
    // left, but <stdin> is no path and has no owner even then.
    const Case cases[] = {
        {"/w/deploy/prod/a.yaml", "/w/deploy/prod"},
        {"/w/deploy/prod-eu/a.yaml", "/w/deploy/prod-eu"},
        {"/w/deploy/prod/nested/a.yaml", "/w/deploy/prod/nested"},
        {"/w/deploy/prod", "/w/deploy/prod"},
        {"/w/other.yaml", "/"},
        {"<stdin>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Publish::OwnerOf(paths, c.file), c.owner);
    }
    // Paths are compared with their case, so Deploy doesn't own a file under deploy.
    const std::unordered_set<std::string_view> nested = {"/w/Deploy"};
    EXPECT_EQ(Publish::OwnerOf(nested, "/w/deploy/a.yaml"), std::nullopt);
}

TEST(Publish, RowsOfDocumentsWithoutKindAreNamedByTheirFile) {
    // Neither text has a kind or a name, so a refusal couldn't be told apart by the usual row
    // name. The numbers 0 and 2 held by the documents aren't the ones shown.
    YamlDocument first{"/w/routes.yaml", "a: 1\n", nullptr, 0};
    YamlDocument second{"/w/routes.yaml", "b: 1\n", nullptr, 2};
    const Publish::Documents group = {&first, &second};
    // The hub's rows have an outcome and nothing that names them; the row and its document are
    // matched by their position in the two lists.
    std::vector<contracts::ApplyResult> rows(2);
    rows[0].outcome = "refused";
    rows[1].outcome = "refused";
    const auto named = Publish::Named(group, rows, "");
    // The name is the file's last path component with a number that starts at 1, so the two
    // documents of one file get #1 and #2.
    EXPECT_EQ(named[0].name, "routes.yaml #1");
    EXPECT_EQ(named[1].name, "routes.yaml #2");
}

TEST(SetWrites, RowsNameTheirDocuments) {
    // The documents are held by this vector and the next. The pointers taken below stay valid as
    // long as neither is changed.
    const auto variable = YamlDocument::Split(
        "/w/a.yaml",
        "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: db-url\n  integration: orders\n");
    const auto api = YamlDocument::Split(
        "/w/b.yaml",
        "apiVersion: duvran/v1\nkind: api-version\nmetadata:\n  name: 1.0.0\n  api: orders\n"
        "  project: finance\n");
    contracts::ApplyResult row;
    row.kind = "variable";
    row.name = "db-url";
    row.project = "finance";
    row.integration = "orders";
    row.outcome = "refused";
    // The project falls back to the request's.
    EXPECT_TRUE(SetWrites::Names(variable.front(), row, "finance"));
    // The document names no project, so the one passed in stands for it. With shop it would be a
    // different variable from the row's, though kind, name and integration agree.
    EXPECT_FALSE(SetWrites::Names(variable.front(), row, "shop"));
    contracts::ApplyResult version;
    version.kind = "api-version";
    version.name = "orders@1.0.0";
    version.project = "finance";
    EXPECT_TRUE(SetWrites::Names(api.front(), version, ""));

    SetWrites writes;
    const std::vector<const YamlDocument*> sent = {&variable.front(), &api.front()};
    // Both rows name a document that was sent, but version has no outcome set, so the variable's
    // document is the one recorded as refused.
    SetWrites::Refuse(writes, sent, std::vector<contracts::ApplyResult>{row, version}, "finance");
    // The set holds addresses, so it identifies the very document that was sent and not another
    // with the same text.
    EXPECT_EQ(writes.RefusedDocuments, (std::unordered_set<const YamlDocument*>{&variable.front()}));
}

}  // namespace
}  // namespace duvran::cli

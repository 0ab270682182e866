// init and validate run whole through the test shell: what they write and print, the refusals and
// their exit codes, the hub's two questions against the test hub, and real routes and kamelets.
#include "cli/develop/ScaffoldVerbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/kit/CommandsOnHub.h"
#include "contracts/sources/IntegrationTemplates.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;
using contracts::IntegrationTemplates;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Holds init and validate to their exact output and exit codes: 0 for success, 2 for usage, 8 for
// refused content or a file failure, 1 when the hub's answer ends the run. Tests with a TestHub
// script its replies before Run and often compare the requests sent afterwards, so a question too
// many or too early fails them; tests without one cover the path where no server is set. The
// expected files of init come mostly from IntegrationTemplates, so those tests check which values
// reach a template and not its wording. Report and Checked are also called directly with findings
// and sets made by hand.
constexpr std::string_view kDocuments =
    "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: shop\nspec: {}\n---\n"
    "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: greeting\n  project: shop\nspec:\n  value: "
    "hello\n"
    "---\n"
    "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n  environment: "
    "dev\n"
    "spec:\n  version: latest\n";

// The route starts from a kamelet named my-source, so a folder that holds this route also needs a
// kamelet file of that name to count as reaching its own.
constexpr std::string_view kKameletRoute =
    "- from:\n    uri: kamelet:my-source\n    steps:\n      - to: log:x\n";

// The name goes in unquoted, so it must be plain YAML text. Its template ends at kamelet:sink, the
// endpoint through which a source kamelet hands messages to the route that uses it.
std::string KameletFile(std::string_view name) {
    return "apiVersion: camel.apache.org/v1\nkind: Kamelet\nmetadata:\n  name: " + std::string(name) +
           "\nspec:\n  template:\n    from:\n      uri: timer:x\n      steps:\n        - to: kamelet:sink\n";
}

// Binary mode keeps line endings as written, so comparisons are byte for byte. A file that can't
// be opened gives an empty string, not an error, and shows up as a failed comparison.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A line feed at the end adds no empty last line: "a\nb\n" gives two lines, and empty text gives
// none. The corpus tests rely on this when they count findings and file lines.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Both refusals end with 2, the code for how the command was typed, and not with 8, which validate
// uses for content it refuses.
TEST(Validate, UsageRefusalsComeBeforeAnythingIsRead) {
    TestShell shell;
    auto run = shell.Run({"validate"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: -f <path> is required.\n");

    // The folder exists, so this refusal is about having nothing to check in it and not about a
    // path that can't be found.
    fs::create_directories(shell.WorkingDirectory() + "/empty");
    run = shell.Run({"validate", "-f", "empty"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("error: No documents or integration directories found in the given paths.\n"),
              std::string::npos)
        << run.Error;
    EXPECT_EQ(run.Out, "");
}

// init writes the typed 4.22.x into the manifest, and that is the value that needs a server to
// check. Without one the check is counted and warned about, but the run still ends with 0.
TEST(Validate, ACleanSetWithoutAServerCountsTheVersionCheckThatDidntRun) {
    TestShell shell;
    ASSERT_EQ(shell.Run({"init", "orders", "--camel-version", "4.22.x"}).ExitCode, 0);
    shell.WriteFile("docs.yaml", kDocuments);
    // The shell collects output across runs, so the second run's text starts after what init
    // printed. These lengths mark where to cut.
    const std::size_t out = shell.Out().size();
    const std::size_t error = shell.Error().size();

    const auto run = shell.Run({"validate", "-f", "docs.yaml", "-f", "orders"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The three documents are the project, the variable and the deployment in kDocuments; the
    // integration is the orders folder. The one unrun check is the version question.
    EXPECT_EQ(run.Out.substr(out),
              "Checked 3 documents and 1 integration and found nothing to fix (1 check that needs a server "
              "didn't run).\n");
    EXPECT_EQ(
        run.Error.substr(error),
        "warning: " + shell.WorkingDirectory() +
            "/orders/integration.yaml:2: '4.22.x' couldn't be checked against the installation's Camel "
            "versions: no server is set. Log in, or set a server with --server, and run validate again.\n"
            "         To log in, run:\n"
            "           duvran login <server>\n");
}

// A hub is set and could be asked, but these documents hold neither a Camel version nor a kamelet,
// the two things validate asks it about.
TEST(Validate, DocumentsAloneAskTheHubNothing) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    shell.WriteFile("docs.yaml", kDocuments);

    const auto run = shell.Run({"validate", "-f", "docs.yaml"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "Checked 3 documents and found nothing to fix.\n");
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(ValidateReport, RefusalsPlainWarningsLabelledAndNotesAtARefusedLineLeftOut) {
    TestShell shell;
    ApplySet set;
    set.Documents.resize(2);
    const std::vector<Finding> findings{
        {"a.yaml", "note at the refusal", std::nullopt, FindingSeverity::Note, 3},
        {"a.yaml", "spec is wrong.", std::nullopt, FindingSeverity::Refusal, 3},
        {"a.yaml", "look here.", std::vector<Fix>{{"To fix it, run:", "duvran fix"}},
         FindingSeverity::Warning, 1},
        {"a.yaml", "note elsewhere", std::nullopt, FindingSeverity::Note, 4},
        {"a.yaml", "note on the file", std::nullopt, FindingSeverity::Note, std::nullopt},
    };

    // One refusal is enough for 8, and then the summary with its counts isn't printed, so standard
    // output stays empty.
    EXPECT_EQ(ScaffoldVerbs::Report(shell.Shell(), findings, set, 0), 8);
    EXPECT_EQ(shell.Out(), "");
    EXPECT_EQ(shell.Error(),
              "a.yaml:3: spec is wrong.\n"
              "warning: a.yaml:1: look here.\n"
              "         To fix it, run:\n"
              "           duvran fix\n"
              "note: a.yaml:4: note elsewhere\n"
              "note: a.yaml: note on the file\n");

    TestShell clean;
    // The warning alone doesn't count as a refusal, so the same set now ends with 0 and gets its
    // summary. The last argument is the number of checks that didn't run; 2 brings the plural
    // wording.
    EXPECT_EQ(ScaffoldVerbs::Report(clean.Shell(), {findings[2]}, set, 2), 0);
    EXPECT_EQ(clean.Out(),
              "Checked 2 documents and found nothing to fix (2 checks that need a server didn't run).\n");
}

TEST(Validate, ARefusalIsPrintedWithoutALabelAndEndsWith8) {
    TestShell shell;
    shell.WriteFile("orders/route.camel.yaml", "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n");
    // The first property is refused and the second only earns a note. They stand on different
    // lines, so the note is printed beside the refusal and not left out.
    shell.WriteFile("orders/application.properties",
                    "camel.jbang.repos=https://repo\ncamel.jbang.download=true\n");

    const auto run = shell.Run({"validate", "-f", "orders"});

    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Out, "");
    const std::string file = shell.WorkingDirectory() + "/orders/application.properties";
    EXPECT_EQ(run.Error,
              file +
                  ":1: 'camel.jbang.repos' isn't allowed: builds use the installation's repositories. "
                  "Remove it.\n"
                  "note: " +
                  file + ":2: camel.jbang.download=true applies to camel run on this machine only.\n");
}

// A kind with no entries isn't mentioned, so an empty set gives empty text and not "0 documents".
// Each count picks its own singular or plural, as in "1 document and 2 integrations".
TEST(ValidateReport, CheckedCountsDocumentsThenIntegrations) {
    ApplySet set;
    EXPECT_EQ(ScaffoldVerbs::Checked(set), "");
    // An empty source will do, because the expected text depends only on how many entries there
    // are.
    set.Integrations.push_back(std::make_shared<IntegrationSource>());
    EXPECT_EQ(ScaffoldVerbs::Checked(set), "1 integration");
    set.Documents.resize(1);
    set.Integrations.push_back(std::make_shared<IntegrationSource>());
    EXPECT_EQ(ScaffoldVerbs::Checked(set), "1 document and 2 integrations");
}

// An integration directory of project shop whose route reaches its own kamelet my-source.
void KameletDirectory(TestShell& shell, std::string_view folder, std::string_view camelVersion = "") {
    std::string manifest = "name: " + std::string(folder) + "\nproject: shop\n";
    if (!camelVersion.empty()) manifest += "camelVersion: \"" + std::string(camelVersion) + "\"\n";
    shell.WriteFile(std::string(folder) + "/integration.yaml", manifest);
    shell.WriteFile(std::string(folder) + "/route.camel.yaml", kKameletRoute);
    shell.WriteFile(std::string(folder) + "/my-source.kamelet.yaml", KameletFile("my-source"));
}

TEST(ValidateOnHub, AVersionTheHubDoesntOfferIsRefusedAtItsLine) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // camelVersion stands on the third line, which is the 3 in the expected refusal.
    shell.WriteFile("orders/integration.yaml", "name: orders\nproject: shop\ncamelVersion: 4.9.x\n");
    shell.WriteFile("orders/route.camel.yaml", "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n");
    hub.On("GET", "/api/v1/camel-lines",
           HubReply::Json(200, R"({"lines":[{"version":"4.8.0"},{"version":"4.10.1"}],"default":"4.8.0"})"));

    const auto run = shell.Run({"validate", "-f", "orders"});

    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              shell.WorkingDirectory() +
                  "/orders/integration.yaml:3: '4.9.x' isn't a Camel version this installation offers "
                  "(offered: 4.8.0 and 4.10.1).\n");
    // The folder holds no kamelet of its own, so the project's kamelets aren't asked for and the
    // version question is the only request.
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/camel-lines"});
}

TEST(ValidateOnHub, AKameletTheProjectHasIsAWarningAndEachProjectIsReadOnce) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    KameletDirectory(shell, "one", "4.8.x");
    // No version here, so only the folder one gives a reason to ask for the Camel versions, while
    // both give a reason to ask for the kamelets of shop.
    KameletDirectory(shell, "two");
    // A failed answer doesn't end the run: this check turns into a warning and is counted as not
    // run, and the kamelet question is still asked.
    hub.On("GET", "/api/v1/camel-lines", HubReply::Json(500, R"({"code":"boom","detail":"Down."})"));
    // The matching name comes second in the list, so looking at the first item alone would miss
    // it.
    hub.On("GET", "/api/v1/projects/shop/kamelets",
           HubReply::Json(200, R"({"items":[{"name":"other"},{"name":"my-source"}]})"));

    const auto run = shell.Run({"validate", "-f", "one", "-f", "two"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "Checked 2 integrations and found nothing to fix (1 check that needs a server didn't run).\n");
    // The exact list shows that both folders share one answer for project shop; a request for each
    // folder would add a third entry.
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{"GET /api/v1/camel-lines", "GET /api/v1/projects/shop/kamelets"}));
    const std::string work = shell.WorkingDirectory();
    // The expected text stops where the server's address begins, since the address and the reason
    // after it depend on the running hub.
    const std::string failed = "warning: " + work +
                               "/one/integration.yaml:3: '4.8.x' couldn't be checked against "
                               "the installation's Camel versions: asking the server at ";
    EXPECT_NE(run.Error.find(failed), std::string::npos) << run.Error;
    // The project is read once, but each folder still gets its own warning, placed at its own
    // kamelet file.
    for (const char* folder : {"one", "two"}) {
        EXPECT_NE(run.Error.find("warning: " + work + "/" + folder +
                                 "/my-source.kamelet.yaml:1: kamelet 'my-source' in this directory overrides "
                                 "the one in project 'shop'.\n"),
                  std::string::npos)
            << run.Error;
    }
}

// The folder has no manifest and so names no project, and no server is set either. The warning
// gives the missing server as the reason and points at the folder without a line, as there is no
// manifest line to name.
TEST(ValidateOnHub, KameletsOfNoProjectAndUnaskedChecksBecomeWarnings) {
    TestShell shell;
    shell.WriteFile("solo/route.camel.yaml", kKameletRoute);
    shell.WriteFile("solo/my-source.kamelet.yaml", KameletFile("my-source"));

    const auto run = shell.Run({"validate", "-f", "solo"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Only the first line is compared, which leaves the advice printed below it free to change.
    EXPECT_EQ(
        run.Error.substr(0, run.Error.find('\n')),
        "warning: " + shell.WorkingDirectory() +
            "/solo: the kamelet 'my-source' couldn't be compared with the kamelets of its project: no server "
            "is set. Log in, or set a server with --server, and run validate again.");
}

TEST(ValidateOnHub, RefreshedSchemasMustBeThere) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    shell.WriteFile("docs.yaml", kDocuments);
    // The status is 200 and the body is valid JSON, but it holds no schemas. With
    // --refresh-schemas that ends the run with 1; it doesn't fall back quietly to the built-in
    // schemas.
    hub.On("GET", "/api/v1/schemas", HubReply::Json(200, "{}"));

    auto run = shell.Run({"validate", "-f", "docs.yaml", "--refresh-schemas"});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Error,
              "error: The server at '" + hub.Url() +
                  "' sent no schemas, so nothing was checked. Run without --refresh-schemas to use the "
                  "built-in schemas.\n");

    // This shell isn't joined to the hub. A plain validate only warns when no server is set, but
    // --refresh-schemas can't do its work without one, so here it is a usage refusal with 2.
    TestShell offline;
    offline.WriteFile("docs.yaml", kDocuments);
    run = offline.Run({"validate", "-f", "docs.yaml", "--refresh-schemas"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error.substr(0, run.Error.find('\n')), "error: No server given and no current context.");
}

TEST(ValidateCorpus, CamelKameletFilesAreRefusedOneByOne) {
    TestShell shell;
    const std::string folder = testing::CorpusDir().string() + "/kamelets";
    const auto run = shell.Run({"validate", "-f", folder});

    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Out, "");
    const auto lines = LinesOf(run.Error);
    // One line is expected for each kamelet file in the folder, so this number has to change with
    // the corpus. EXPECT lets the checks of the single lines run even when the count is off.
    EXPECT_EQ(lines.size(), 250u);
    // The groups are the full path, the file name at its end, the line number and the name in
    // quotes. The second and fourth let the loop check that the message names the very file it is
    // placed at.
    const std::regex shape(
        R"((.*/([^/]+)):(\d+): '([^']+)' is a Camel kamelet file\. Put its text in spec\.yaml of a )"
        R"(document of kind kamelet and run the command again\.)");
    for (const std::string& line : lines) {
        std::smatch parts;
        // ASSERT stops here because the groups read below hold nothing useful when the line
        // doesn't match.
        ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
        EXPECT_EQ(parts[2].str(), parts[4].str()) << line;
        EXPECT_TRUE(fs::is_regular_file(parts[1].str())) << line;
    }
}

// The examples aren't tied to fixed findings. What has to hold is that each ends with 0 or 8 and
// that every place a finding names is real.
TEST(ValidateCorpus, EachRouteExampleEndsCleanOrRefusedAtPlacesThatExist) {
    const fs::path root = testing::CorpusDir() / "camel-routes";
    std::size_t examples = 0;
    // "warning: /x/a.yaml:3: text" gives /x/a.yaml and 3, while "/x/a.yaml: text" leaves the
    // second group unmatched. Indented advice lines don't begin with a label or a slash, so they
    // don't match.
    const std::regex located(R"(^(?:warning: |note: )?(/[^:]+?)(?::(\d+))?: .*)");
    for (const char* top : {"camel-examples", "camel-jbang-examples", "camel-kamelets-examples"}) {
        for (const auto& entry : fs::directory_iterator(root / top)) {
            if (!entry.is_directory()) continue;
            ++examples;
            const std::string example = entry.path().string();
            SCOPED_TRACE(example);
            TestShell shell;
            const auto run = shell.Run({"validate", "-f", example});
            // This one folder is refused as a whole, because two of its parts would publish under
            // the same name, and so it ends with 2. The folder above is compared as well, so a
            // spring folder elsewhere is still checked like the rest. The std::string makes the
            // comparison one of text; two char pointers would compare addresses.
            if (entry.path().filename() == "spring" && std::string(top) == "camel-examples") {
                EXPECT_EQ(run.ExitCode, 2);
                EXPECT_NE(run.Error.find("both publish as integration 'spring'."), std::string::npos)
                    << run.Error;
                continue;
            }
            EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 8) << run.ExitCode << "\n" << run.Error;
            for (const std::string& line : LinesOf(run.Error)) {
                std::smatch parts;
                // Lines without a place, such as advice on what to run, have nothing to look up on
                // disk.
                if (!std::regex_match(line, parts, located)) continue;
                const fs::path place = parts[1].str();
                ASSERT_TRUE(fs::exists(place)) << line;
                // A finding on a folder or on a whole file has no line number, so only its path
                // can be checked.
                if (!parts[2].matched) continue;
                const auto count = LinesOf(Read(place.string())).size();
                EXPECT_LE(std::stoul(parts[2].str()), std::max<std::size_t>(count, 1)) << line;
            }
        }
    }
    // Without this the test would pass on folders with no examples in them, as the loops would
    // check nothing.
    EXPECT_GT(examples, 10u);
}

// No project or environment is set, so the run command shows placeholders and is followed by the
// two commands that list the values to fill in.
TEST(Init, WritesTheIntegrationAndSaysHowToRunIt) {
    TestShell shell;
    const auto run = shell.Run({"init", "orders"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(run.Out,
              "Created orders/\n"
              "  orders.camel.yaml       timer -> log, runs every 5 s\n"
              "  application.properties  message=hello from duvran\n"
              "  integration.yaml        name orders, other fields as commented examples\n"
              "\nNext, to run it:\n  duvran run ./orders --project <project> --env <environment>\n"
              "\nTo list the projects, run:\n  duvran get projects\n"
              "\nTo list the environments, run:\n  duvran get environments\n");
    const std::string folder = shell.WorkingDirectory() + "/orders/";
    EXPECT_EQ(Read(folder + "orders.camel.yaml"), IntegrationTemplates::Route("orders"));
    EXPECT_EQ(Read(folder + "application.properties"), "message=hello from duvran\n");
    // The empty second argument stands for no version typed. With no hub to name a default line,
    // the manifest's example shows 4.22.x.
    EXPECT_EQ(Read(folder + "integration.yaml"), IntegrationTemplates::Manifest("orders", "", "4.22.x"));
}

TEST(Init, KindsListingsAndNextSteps) {
    // Project and environment taken from variables are named in the sentence and left out of the
    // command, since the next run finds them the same way. Typed with flags, they are repeated in
    // the command, because the next shell call wouldn't know them. The api case has a project but
    // no environment, so its deploy line keeps the placeholder. In the first case the second
    // column moves right to fit the long file name.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::pair<const char*, const char*>> variables;
        std::string out;
        std::vector<std::string> files;
    } cases[] = {
        {"an http endpoint without a manifest, in the context's project and environment",
         {"init", "a-rather-long-endpoint", "--kind", "http-endpoint", "--no-manifest"},
         {{"DUVRAN_PROJECT", "shop"}, {"DUVRAN_ENV", "dev"}},
         "Created a-rather-long-endpoint/\n"
         "  a-rather-long-endpoint.camel.yaml  /a-rather-long-endpoint -> log, on each call\n"
         "  application.properties             message=hello from duvran\n"
         "\nEach call goes to /a-rather-long-endpoint, at port 8080 by default.\n"
         "\nNext, to run it in project shop and environment dev:\n  duvran run ./a-rather-long-endpoint\n",
         {"a-rather-long-endpoint.camel.yaml", "application.properties"}},
        {"a subscription with --project",
         {"init", "feed", "--kind", "event-subscription", "--project", "shop", "--env", "dev"},
         {},
         "Created feed/\n  feed.yaml      one event-subscription document for project shop\n"
         "\nIt reads event source feed-source and publishes to channel feed-channel.\n"
         "\nScaffold the event source with:\n  duvran init feed-source --kind event-source --project shop\n"
         "\nScaffold the channel with:\n  duvran init feed-channel --kind event-channel --project shop\n"
         "\nNext, to run it:\n  duvran run ./feed --project shop --env dev\n",
         {"feed.yaml"}},
        {"an api",
         {"init", "billing", "--kind", "api"},
         {{"DUVRAN_PROJECT", "shop"}},
         "Created billing/\n  billing.yaml      the API and its version for project shop\n"
         "\nApply it with:\n  duvran apply -f ./billing\n"
         "\nThen, to deploy it, run:\n  duvran api deploy shop/billing@v1 --env <environment>\n",
         {"billing.yaml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        // Variables have to be set before Run, which is when the command looks them up.
        for (const auto& [name, value] : c.variables) shell.Variable(name, value);
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        std::vector<std::string> written;
        // The second word is the name given to init, and the folder is named after it.
        for (const auto& entry : fs::directory_iterator(shell.WorkingDirectory() + "/" + c.words[1]))
            written.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted, and the files listed
        // in a case have to be in sorted order too.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files);
    }
}

TEST(Init, RefusalsLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int exitCode;
        // Compared as a prefix: "error: " alone, in the last case, accepts any wording for a name
        // that breaks the grammar.
        std::string error;
    } cases[] = {
        {"an unknown kind",
         {"init", "x", "--kind", "bogus"},
         2,
         "error: Unknown kind 'bogus'. Use one of: integration, http-endpoint, mft, schedule, event-source, "
         "event-channel, event-subscription, change-tracking, api.\n"},
        {"a generated document without a project",
         {"init", "x", "--kind", "schedule"},
         2,
         "error: No project is set.\n"},
        {"a name that isn't a resource name", {"init", "X_1"}, 2, "error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(run.Out, "");
        // The whole working directory has to be empty, so a folder made before the refusal would
        // fail here even if no file had been written into it.
        EXPECT_TRUE(fs::is_empty(shell.WorkingDirectory())) << c.name;
    }
}

// Each value init writes into a file or into the next step's command, from each place it comes
// from: one its place's rule refuses (the name grammar for a project or an environment, a version's
// letters for a Camel version) ends the run before the hub is asked or anything is made. A blank or a
// line feed could otherwise add a member or a document, or turn a comment into one.
TEST(Init, AValueItWouldWriteIsCheckedFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> words;  // after "init a4"
        std::vector<std::pair<const char*, const char*>> variables;
        // No value means that the context is set up without a project, so the value under test can
        // come only from the words or the variables.
        std::optional<std::string> contextProject;
        // Compared as a prefix. A line feed in the refused value is shown as a backslash and an n,
        // which keeps the message on one line, and 'Shop X' gets the suggestion 'shop-x'.
        std::string error;
    } const cases[] = {
        {"a project with a blank",
         {"--kind", "event-channel", "--project", "Shop X"},
         {},
         std::nullopt,
         "error: 'Shop X' isn't a valid name. A name can use only lower-case letters, digits and hyphens, "
         "such as 'shop-x'.\n"},
        {"a project with a line feed",
         {"--kind", "event-channel", "--project", "shop\nkind: x"},
         {},
         std::nullopt,
         "error: 'shop\\nkind: x' isn't a valid name."},
        {"a project of an integration, for its next step",
         {"--project", "Shop X"},
         {},
         std::nullopt,
         "error: 'Shop X' isn't a valid name."},
        {"a project from the variable",
         {"--kind", "schedule"},
         {{"DUVRAN_PROJECT", "shop\nkind: x"}},
         std::nullopt,
         "error: 'shop\\nkind: x' isn't a valid name."},
        {"a project from the context",
         {"--kind", "mft"},
         {},
         "Shop X",
         "error: 'Shop X' isn't a valid name."},
        {"an environment with a line feed in an API file",
         {"--kind", "api", "--project", "shop", "--env", "prod\nkind: secret"},
         {},
         std::nullopt,
         "error: 'prod\\nkind: secret' isn't a valid name."},
        {"an environment from the variable in an API file",
         {"--kind", "api", "--project", "shop"},
         {{"DUVRAN_ENV", "prod\nkind: secret"}},
         std::nullopt,
         "error: 'prod\\nkind: secret' isn't a valid name."},
        {"an environment of an integration, for its next step",
         {"--env", "Prod"},
         {},
         std::nullopt,
         "error: 'Prod' isn't a valid name."},
        {"a Camel version that ends its quotes",
         {"--camel-version", "4.8.0\"\nkind: x"},
         {},
         std::nullopt,
         "error: '4.8.0\"\\nkind: x' isn't a Camel version: write an exact version or a line written M.m.x, "
         "such as 4.22.x.\n"},
        {"a Camel version with a blank",
         {"--camel-version", "4.8 .0"},
         {},
         std::nullopt,
         "error: '4.8 .0' isn't a Camel version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, c.contextProject);
        // The answer is ready and even offers 4.8.0, so an empty request list shows that init
        // refused before asking and not that it had no one to ask.
        hub.On("GET", "/api/v1/camel-lines", HubReply::Json(200, R"({"lines":[{"version":"4.8.0"}]})"));
        for (const auto& [name, value] : c.variables) shell.Variable(name, value);
        // Every case uses the same valid name, so a refusal can only come from the words, the
        // variable or the context that the case adds.
        std::vector<std::string> words{"init", "a4"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = shell.Run(words);
        // A value of the wrong form is a usage refusal with 2. A well-formed version that the hub
        // doesn't offer ends with 1 instead, as a later test shows.
        EXPECT_EQ(run.ExitCode, 2) << run.Error;
        EXPECT_EQ(run.Error.substr(0, c.error.size()), c.error) << run.Error;
        EXPECT_EQ(run.Out, "");
        // Both have to hold: no request was sent, and not even the folder was made.
        EXPECT_EQ(Sent(hub), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/a4"));
    }
}

// The twin: every value the places' rules take is written as given, where the template puts it,
// those that begin with a hyphen or are digits alone among them, from every place they come from.
TEST(Init, AValueItsPlaceTakesIsWrittenAsGiven) {
    struct Case {
        const char* name;
        std::vector<std::string> words;  // after "init a4"
        std::vector<std::pair<const char*, const char*>> variables;
        // The one file of the new folder that is compared; others that init writes beside it
        // aren't looked at here.
        std::string file;
        // Built by the template from the value as typed, so trimming, quoting or changing its case
        // on the way would show as a difference. With no environment the template is given the
        // placeholder <environment>. The route takes only the name, so the integration case shows
        // that "-x" and "0" are accepted and leave the route alone.
        std::string text;
    } const cases[] = {
        {"a project that begins with a hyphen",
         {"--kind", "event-channel", "--project", "-x"},
         {},
         "a4.yaml",
         IntegrationTemplates::Document("event-channel", "a4", "-x")},
        {"a project of digits from the variable",
         {"--kind", "schedule"},
         {{"DUVRAN_PROJECT", "0"}},
         "a4.yaml",
         IntegrationTemplates::Document("schedule", "a4", "0")},
        {"an environment that begins with a hyphen",
         {"--kind", "api", "--project", "shop", "--env", "-x"},
         {},
         "a4.yaml",
         IntegrationTemplates::ApiFile("a4", "shop", "-x")},
        {"an environment from the variable",
         {"--kind", "api", "--project", "shop"},
         {{"DUVRAN_ENV", "qa-2"}},
         "a4.yaml",
         IntegrationTemplates::ApiFile("a4", "shop", "qa-2")},
        {"no environment",
         {"--kind", "api", "--project", "shop"},
         {},
         "a4.yaml",
         IntegrationTemplates::ApiFile("a4", "shop", "<environment>")},
        {"the project and environment of an integration",
         {"--project", "-x", "--env", "0"},
         {},
         "a4.camel.yaml",
         IntegrationTemplates::Route("a4")},
        {"a Camel line",
         {"--camel-version", "4.8.x"},
         {},
         "integration.yaml",
         IntegrationTemplates::Manifest("a4", "4.8.x", "4.22.x")},
        {"a Camel pre-release",
         {"--camel-version", "4.10.0-M1+b_2"},
         {},
         "integration.yaml",
         IntegrationTemplates::Manifest("a4", "4.10.0-M1+b_2", "4.22.x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No hub is joined, so a version is judged by its form alone, and 4.22.x is the default
        // line the manifests are expected to carry.
        TestShell shell;
        for (const auto& [name, value] : c.variables) shell.Variable(name, value);
        // The flags come after the name, so a value such as "-x" is read as the value of the flag
        // before it and not as a flag of its own.
        std::vector<std::string> words{"init", "a4"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Read(shell.WorkingDirectory() + "/a4/" + c.file), c.text);
    }
}

// A refusal of what was typed, the folder that is taken among them, comes before the hub is asked.
TEST(InitOnHub, UsageRefusalsAskTheHubNothing) {
    // The folder case matters most: a plain integration does need the hub's default Camel line, so
    // the check for a taken folder has to come before that question.
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {"a folder that is there",
         {"init", "taken"},
         "error: Directory 'taken' already exists. Choose another name.\n"},
        {"a document without a project",
         {"init", "feed", "--kind", "schedule"},
         "error: No project is set.\n"},
        {"an unknown kind", {"init", "feed", "--kind", "bogus"}, "error: Unknown kind 'bogus'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/camel-lines", HubReply::Json(200, R"({"lines":[{"version":"4.8.0"}]})"));
        // Written for every case, though only the first one names this folder. It makes the folder
        // exist before init runs.
        shell.WriteFile("taken/keep.txt", "mine");
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2) << run.Error;
        EXPECT_EQ(run.Error.substr(0, c.error.size()), c.error) << run.Error;
        EXPECT_EQ(Sent(hub), std::vector<std::string>{});
        // The other two cases would have made this folder, so it shows that their refusals came
        // before any writing.
        EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/feed"));
    }
}

// Two things could go wrong here, replacing what is in the folder and adding files beside it, so
// both the old text and the absence of a new route are checked.
TEST(Init, AnExistingFolderIsNotTouched) {
    TestShell shell;
    shell.WriteFile("orders/keep.txt", "mine");
    const auto run = shell.Run({"init", "orders"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: Directory 'orders' already exists. Choose another name.\n");
    EXPECT_EQ(Read(shell.WorkingDirectory() + "/orders/keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/orders/orders.camel.yaml"));
}

TEST(Init, AFolderThatCantBeMadeIsAFileFailureNamingIt) {
    TestShell shell;
    // The working directory is a file now, so nothing can be made in it.
    const std::string work = shell.WorkingDirectory();
    fs::remove_all(work);
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before the command runs.
    std::ofstream(work) << "not a folder";
    const auto run = shell.Run({"init", "orders"});
    // Puts a directory back at the path before the shell goes away, so that it ends with the kind
    // of working directory it began with.
    fs::remove(work);
    fs::create_directory(work);
    // The command was typed correctly and the disk refused it, so this is 8 and not the 2 of a
    // folder that already exists.
    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Error, "error: Couldn't read or write a file: Not a directory: '" + work + "/orders'\n"
                         "       Check the path and run the command again.\n");
    EXPECT_EQ(run.Out, "");
}

TEST(InitOnHub, AVersionTheHubDoesntOfferIsRefusedBeforeTheFolder) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The hub offers only 4.8.0. The typed 4.99.0 has a valid form, so it passes the check made
    // before any request and is refused by this list.
    hub.On("GET", "/api/v1/camel-lines", HubReply::Json(200, R"({"lines":[{"version":"4.8.0"}]})"));

    const auto run = shell.Run({"init", "orders", "--camel-version", "4.99.0"});

    // init ends with 1 for a version that isn't offered, while validate reports the same mistake
    // in a manifest as refused content with 8.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Error,
              "error: '4.99.0' isn't a Camel version this installation offers.\n"
              "       To list the Camel versions, run:\n"
              "         duvran get camel-lines\n");
    // The folder may be made only after the hub's answer has been judged, or a refused version
    // would leave a folder that blocks the next try.
    EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/orders"));
}

TEST(InitOnHub, TheInstallationsDefaultLineGoesIntoTheManifest) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The typed line, 4.8.x, is covered by the offered 4.8.0, while the default is a different
    // version. Mixing up the two values would therefore show in the manifest.
    hub.On("GET", "/api/v1/camel-lines",
           HubReply::Json(200, R"({"lines":[{"version":"4.8.0"},{"version":"4.10.1"}],"default":"4.10.1"})"));

    const auto run = shell.Run({"init", "orders", "--camel-version", "4.8.x"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The typed 4.8.x is kept as the integration's version and isn't replaced by 4.8.0. The hub's
    // default, 4.10.1, takes the place that 4.22.x has when no hub is asked.
    EXPECT_EQ(Read(shell.WorkingDirectory() + "/orders/integration.yaml"),
              IntegrationTemplates::Manifest("orders", "4.8.x", "4.10.1"));
}

}  // namespace
}  // namespace duvran::cli

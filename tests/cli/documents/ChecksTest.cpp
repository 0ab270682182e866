/*
 * Runs the client-side checks on short YAML documents and small integration directories, and
 * compares the findings with expected ones, mostly as whole lists, so that order, line, severity
 * and wording all count. Documents go through CheckAll, directories through Checked, and both end
 * in Checks::Run with the built-in schemas. The forwarding tests call ForwardingChecks directly,
 * and one of them also compares the result with the full run. Expected lines are counted by hand
 * from the inline texts, so a line added to a text moves the numbers below it.
 */
#include "cli/documents/Checks.h"

#include <gtest/gtest.h>

#include "cli/base/Yaml.h"
#include "cli/documents/CollectorYaml.h"
#include "cli/documents/DirectorySupport.h"
#include "cli/documents/FindingsSupport.h"
#include "cli/documents/ForwardingChecks.h"
#include "cli/documents/LauncherKeys.h"
#include "contracts/grammars/ConfigurationKinds.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/sources/KameletDocuments.h"

namespace duvran::cli {
namespace {

using testing_support::Documents;
using testing_support::Refusal;

constexpr std::string_view kFile = "/work/docs/app.yaml";

// An environment of nullopt and one of "" are different inputs to Checks::Run, so the parameter is
// an optional and not just an empty text. The default file is the one At expects. A caller that
// passes another file must build its expected findings with Refusal.
std::vector<Finding> CheckAll(std::string_view text,
                              std::optional<std::string_view> environment = std::nullopt,
                              std::string_view file = kFile) {
    ApplySet set;
    set.Documents = Documents(text, file);
    return Checks::Run(set, environment, DocumentSchemas::BuiltIn(), {}).Findings;
}

// This is for refusals in kFile only. Notes, warnings and findings in other files are built in
// full by the tests that need them.
Finding At(std::int32_t line, std::string message) {
    return Refusal(std::string(kFile), line, std::move(message));
}

// The cases show that the rules depend on the kind. DB_URL is a good name for a variable and
// refused for a project, a member may be named by an e-mail address, and settings need no name.
// The version latest passes in a deployment and is refused in an integration.
TEST(Checks, DocumentsAreCheckedStepByStep) {
    const std::string wrongKind = "apiVersion: v2\nkind: widget\nmetadata:\n  name: Bad_Name\n";
    struct Case {
        const char* name;
        // This is an owning string because one case builds its text at run time from the first of
        // PlatformNames.
        std::string text;
        std::optional<std::string_view> environment;
        std::vector<Finding> findings;
    } cases[] = {
        {"a list",
         "- apiVersion: duvran/v1\n- kind: project\n",
         std::nullopt,
         {At(1, "the document isn't a mapping of apiVersion, kind, metadata and spec.")}},
        {"a scalar",
         "just text\n",
         std::nullopt,
         {At(1, "the document isn't a mapping of apiVersion, kind, metadata and spec.")}},
        {"a wrong apiVersion and an unknown kind",
         wrongKind,
         std::nullopt,
         {At(1, "apiVersion is 'v2'. Set it to 'duvran/v1'."),
          At(2, contracts::ConfigurationKinds::Unknown("widget")),
          At(4, contracts::DocumentNames::Refusal("Bad_Name"))}},
        {"no apiVersion",
         "kind: project\nmetadata:\n  name: shop\n",
         std::nullopt,
         {At(1, "apiVersion is missing. Set it to 'duvran/v1'.")}},
        {"a variable with an upper-case name",
         "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: DB_URL\n  project: shop\nspec:\n  value: "
         "x\n",
         std::nullopt,
         {}},
        {"a project with an upper-case name",
         "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: DB_URL\n",
         std::nullopt,
         {At(4, contracts::DocumentNames::Refusal("DB_URL"))}},
        {"a project without a name",
         "apiVersion: duvran/v1\nkind: project\nmetadata: {}\nspec: {}\n",
         std::nullopt,
         {At(3, "metadata.name is required.")}},
        {"a settings document without a name",
         "apiVersion: duvran/v1\nkind: settings\nspec:\n  publicBaseUrl: https://hub\n  localAccounts: true\n"
         "  bundleRetention: {keepVersions: 3}\n  defaultCamelVersion: 4.10.2\n",
         std::nullopt,
         {}},
        {"a member with any name",
         "apiVersion: duvran/v1\nkind: member\nmetadata:\n  name: Ann@example.com\n  project: shop\nspec:\n"
         "  role: viewer\n",
         std::nullopt,
         {}},
        {"a deployment of latest",
         "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n  "
         "environment: dev\n"
         "spec:\n  version: latest\n",
         "dev",
         {}},
        {"an integration of latest",
         "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n  project: shop\nspec:\n"
         "  version: latest\n",
         std::nullopt,
         {At(7, "'latest' isn't a semantic version, such as 1.2.0 or 1.3.0-beta.1.")}},
        {"a deployment of another environment",
         "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n  "
         "environment: prod\n"
         "spec:\n  version: 1.0.0\n",
         "dev",
         {At(6,
             "metadata.environment is 'prod', but the command's environment is 'dev'. Change one of them.")}},
        {"a deployment of an environment when the command names none",
         "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n  "
         "environment: prod\n"
         "spec:\n  version: 1.0.0\n",
         "",
         {}},
        {"the spec members of an integration",
         "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n  project: shop\nspec:\n"
         "  requirements: [linux]\n  runtime: quarkus\n",
         std::nullopt,
         {At(7, "spec.requirements must be a map, such as { os: linux, region: fi }."),
          At(8, "runtime 'quarkus' isn't supported. Set it to 'camel-main' or leave it out.")}},
        {"a kamelet with an invalid name and an empty yaml",
         "apiVersion: duvran/v1\nkind: kamelet\nmetadata:\n  name: my.kamelet\n  project: shop\nspec:\n  "
         "yaml: ' '\n",
         std::nullopt,
         {At(4, contracts::DocumentNames::KameletNameRefusal("my.kamelet")),
          At(7, contracts::KameletDocuments::EmptyRefusal("spec.yaml"))}},
        {"a kamelet that takes a platform kamelet's name",
         "apiVersion: duvran/v1\nkind: kamelet\nmetadata:\n  name: " +
             std::string(contracts::KameletDocuments::PlatformNames[0]) +
             "\n  project: shop\nspec:\n  yaml: x\n",
         std::nullopt,
         {At(4, *contracts::KameletDocuments::PlatformNameRefusal(
                    "shop/" + std::string(contracts::KameletDocuments::PlatformNames[0]),
                    contracts::KameletDocuments::PlatformNames[0]))}},
        {"an invalid project and integration of a secret",
         "apiVersion: duvran/v1\nkind: secret\nmetadata:\n  name: token\n  project: Shop!\n  integration: Or "
         "ders\n",
         std::nullopt,
         {At(5, contracts::DocumentNames::Refusal("Shop!")),
          At(6, contracts::DocumentNames::Refusal("Or ders"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole lists are compared, so an extra finding or a changed order fails the case as
        // much as a missing one.
        EXPECT_EQ(CheckAll(c.text, c.environment), c.findings);
    }
}

TEST(Checks, ACamelKameletFileGetsOneRefusalAlone) {
    // The name "Not Valid" breaks the name rules on purpose: if the ordinary document checks still
    // ran on a Camel kamelet file, the list would hold more than the one refusal.
    const std::string text =
        "apiVersion: camel.apache.org/v1\nkind: Kamelet\nmetadata:\n  name: Not Valid\nspec:\n  template: "
        "{}\n";
    EXPECT_EQ(
        CheckAll(text, std::nullopt, "/work/kamelets/timer-source.kamelet.yaml"),
        std::vector<Finding>{Refusal("/work/kamelets/timer-source.kamelet.yaml", 1,
                                     "'timer-source.kamelet.yaml' is a Camel kamelet file. Put its text in "
                                     "spec.yaml of a document of kind kamelet and run the command again.")});
    // Under another apiVersion it is just a document of an unknown kind.
    const std::vector<Finding> other =
        CheckAll("apiVersion: example.org/v1\nkind: Kamelet\nmetadata:\n  name: a\n");
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[1], At(2, contracts::ConfigurationKinds::Unknown("Kamelet")));
}

TEST(Checks, SpecDependenciesAreReadAtTheirLines) {
    const std::string text =
        "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n  project: shop\n"
        "spec:\n  dependencies:\n    - camel:kafka\n    - 'not a dependency'\n";
    const std::vector<Finding> findings = CheckAll(text);
    ASSERT_EQ(findings.size(), 1u) << findings[0].ToString();
    EXPECT_EQ(findings[0].Line, 9);
    EXPECT_EQ(findings[0].File, kFile);
}

using testing_support::Directory;

// The findings of a directory checked as `validate` checks it.
std::vector<Finding> Checked(const Directory& directory) {
    // Documents stays empty, so the findings come from the integration directory alone. The files
    // of the directory are handed to Checks::Run as its last argument, where the document helper
    // passes an empty list.
    ApplySet set;
    set.Integrations.push_back(directory.source);
    return Checks::Run(set, std::nullopt, DocumentSchemas::BuiltIn(), {directory.Files()}).Findings;
}

// A route that gives no findings of its own, so tests that use it can list just the findings of
// the file they are about.
constexpr std::string_view kRoute = "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n";

TEST(Checks, LauncherKeysOfApplicationProperties) {
    const Directory directory({{"integration.yaml", "name: app\nversion: 1.0.0\ncamelVersion: 4.10.x\n"},
                               {"route.yaml", std::string(kRoute)},
                               {"application.properties",
                                "camel.jbang.camel-version=4.8.0\ncamel.jbang.repos=https://repo.example\n"
                                "camel.jbang.camel-version=4.10.1\ncamel.jbang.maven-settings=x.xml\n"
                                "camel.jbang.classpathFiles=a.txt\ncamel.jbang.download=false\n"
                                "camel.jbang.kameletsVersion=4.10.0\nmessage=hi\n"}});
    const std::string file = directory.Local("application.properties");
    // The severity is a parameter because this one file gives all three: a refusal for repos,
    // warnings for the override and maven-settings, and notes for the rest.
    auto finding = [&](FindingSeverity severity, std::int32_t line, std::string message) {
        return Finding{file, std::move(message), std::nullopt, severity, line};
    };
    // The expected vector stands in its own parentheses because the preprocessor would otherwise
    // take the commas between its braces as separators of macro arguments.
    EXPECT_EQ(
        Checked(directory),
        (std::vector<Finding>{
            finding(FindingSeverity::Note, 1,
                    "camel.jbang.camel-version=4.8.0 isn't used: line 3 sets it again."),
            finding(
                FindingSeverity::Refusal, 2,
                "'camel.jbang.repos' isn't allowed: builds use the installation's repositories. Remove it."),
            finding(
                FindingSeverity::Note, 3,
                "camel.jbang.camel-version=4.10.1 sets the Camel version for camel run and for deployments."),
            finding(FindingSeverity::Warning, 3,
                    "camel.jbang.camel-version=4.10.1 overrides camelVersion \"4.10.x\" in integration.yaml. "
                    "Remove one of them."),
            finding(
                FindingSeverity::Warning, 4,
                "'camel.jbang.maven-settings' applies only to camel run on this machine, not to the build."),
            finding(FindingSeverity::Note, 5, "camel.jbang.classpathFiles=a.txt applies to camel run only."),
            finding(FindingSeverity::Note, 6,
                    "camel.jbang.download=false applies to camel run on this machine only."),
            finding(FindingSeverity::Note, 7,
                    "camel.jbang.kameletsVersion=4.10.0 applies to camel run on this machine only."),
        }));
}

// The findings say what the run takes: an empty last camel.jbang.camel-version sets nothing and
// overrides nothing, so camelVersion of integration.yaml holds, as the local run and the build read it.
TEST(Checks, AnEmptyLastCamelVersionKeySetsNothing) {
    struct Case {
        const char* name;
        std::string properties;
        // The line and the message are enough here, because each expected finding of this test is
        // a note in application.properties.
        std::vector<std::pair<std::int32_t, std::string>> findings;
        CamelVersionDeclaration declared;
    };
    const Case cases[] = {
        {"an empty key after a version",
         "camel.jbang.camel-version=4.8.0\ncamel.jbang.camel-version=\n",
         {{1, "camel.jbang.camel-version=4.8.0 isn't used: line 2 sets it again."}},
         {"4.10.2", "integration.yaml", 3}},
        {"a key of blanks alone", "camel.jbang.camel-version=   \n", {}, {"4.10.2", "integration.yaml", 3}},
        {"a version after an empty key",
         "camel.jbang.camel-version=\ncamel.jbang.camel-version=4.10.2\n",
         {{1, "camel.jbang.camel-version= isn't used: line 2 sets it again."},
          {2, "camel.jbang.camel-version=4.10.2 sets the Camel version for camel run and for deployments."}},
         {"4.10.2", "application.properties", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has the same integration.yaml with camelVersion 4.10.2, so only the properties
        // decide which file the declaration comes from.
        const Directory directory({{"integration.yaml", "name: app\nversion: 1.0.0\ncamelVersion: 4.10.2\n"},
                                   {"route.yaml", std::string(kRoute)},
                                   {"application.properties", c.properties}});
        std::vector<Finding> expected;
        for (const auto& [line, message] : c.findings) {
            expected.push_back(Finding{directory.Local("application.properties"), message, std::nullopt,
                                       FindingSeverity::Note, line});
        }
        EXPECT_EQ(Checked(directory), expected);
        // The findings and the declared version are checked on the same directory, so the messages
        // can't say one thing while DeclaredCamelVersion returns another.
        EXPECT_EQ(LauncherKeys::DeclaredCamelVersion(*directory.source), c.declared);
    }
}

// Split at its commas the value has four entries: camel:kafka, an empty one, " bogus thing " and
// another empty one. Just one finding is expected, so the empty entries are passed over and don't
// count as wrong dependencies.
TEST(Checks, DependencyKeysReadEachNonEmptyEntry) {
    const Directory directory(
        {{"integration.yaml", "name: app\nversion: 1.0.0\n"},
         {"route.yaml", std::string(kRoute)},
         {"application.properties", "camel.jbang.dependencies=camel:kafka,, bogus thing ,\n"}});
    const std::vector<Finding> findings = Checked(directory);
    ASSERT_EQ(findings.size(), 1u) << findings[0].ToString();
    EXPECT_EQ(findings[0].File, directory.Local("application.properties"));
    EXPECT_EQ(findings[0].Line, 1);
    // Only the name of the entry is looked for, which leaves the rest of the wording free to
    // change.
    EXPECT_NE(findings[0].Message.find("bogus thing"), std::string::npos) << findings[0].Message;
}

TEST(Checks, YamlThatCamelCantRead) {
    // The list opened by "[" is never closed. The same text is used for the route and for the
    // kamelet, so any difference between their findings comes from the place of the file and not
    // from its content.
    const std::string broken = "- from:\n    uri: timer:x\n  steps: [\n";
    const Directory directory({{"integration.yaml", "name: app\nversion: 1.0.0\n"},
                               {"route.yaml", broken},
                               {"kamelets/unused.kamelet.yaml", broken}});
    // The detail and the line of the expected findings are taken from the parser and not written
    // out, so the test holds when the parser words its message in another way. The assert on Found
    // makes sure there is a problem to compare with.
    const Yaml::Problem problem = Yaml::SyntaxProblem(broken);
    ASSERT_TRUE(problem.Found);
    // The same mistake has two weights: a refusal in the route, but only a warning in a kamelet
    // that the integration doesn't use. The kamelet comes first in the list, in the order of the
    // paths.
    EXPECT_EQ(Checked(directory),
              (std::vector<Finding>{
                  Finding{directory.Local("kamelets/unused.kamelet.yaml"),
                          "Camel can't read this kamelet file as YAML: " + problem.Detail +
                              " The integration doesn't use the kamelet. Fix the file or remove it.",
                          std::nullopt, FindingSeverity::Warning, problem.Line},
                  Finding{directory.Local("route.yaml"),
                          "Camel can't read this file as YAML: " + problem.Detail +
                              " Fix the file and run the command again.",
                          std::nullopt, FindingSeverity::Refusal, problem.Line},
              }));
}

TEST(Checks, NamesAndFieldsOfIntegrationYaml) {
    const Directory named({{"integration.yaml", "version: 1.0.0\nname: Bad_Name\ncolour: red\n"},
                           {"route.yaml", std::string(kRoute)}});
    // The integration lies in the folder app of the test directory, and the findings carry the
    // full path of its manifest.
    const std::string manifest = named.dir / "app/integration.yaml";
    EXPECT_EQ(Checked(named),
              (std::vector<Finding>{
                  Refusal(manifest, 2, contracts::DocumentNames::Refusal("Bad_Name")),
                  Refusal(manifest, 3,
                          "field 'colour' isn't a field of integration.yaml. Remove it or fix its spelling."),
              }));
    const Directory empty({{"integration.yaml", "colour: red\n"}, {"route.yaml", std::string(kRoute)}});
    EXPECT_EQ(
        Checked(empty),
        (std::vector<Finding>{
            Refusal(
                empty.dir / "app/integration.yaml", 1,
                "no integration fields found. Write them at the top level, such as version: 1.0.0, or use a "
                "document of kind integration."),
            Refusal(empty.dir / "app/integration.yaml", 1,
                    "field 'colour' isn't a field of integration.yaml. Remove it or fix its spelling."),
        }));
}

// A telemetry-forwarding document after nine lines of another document.
constexpr std::string_view kBefore =
    "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: shop\nspec:\n  description: x\n  labels:\n"
    "    a: b\n";

TEST(ForwardingChecks, RefusalsLieAtTheirLinesOfTheFile) {
    // The exporter is defined as otlp/duvranx, while both the logs pipeline and audit ask for
    // otlp/duvran. One slip of spelling so gives two refusals at different places.
    const std::string text = std::string(kBefore) +
                             "---\napiVersion: duvran/v1\nkind: telemetry-forwarding\nspec:\n  collector:\n"
                             "    receivers: {otlp: {}}\n    exporters:\n      otlp/duvranx: {}\n"
                             "    service:\n      pipelines:\n"
                             "        logs: {receivers: [otlp], exporters: [otlp/duvran]}\n"
                             "  audit:\n    exporters: [otlp/duvran]\n";
    const std::vector<YamlDocument> documents = Documents(text, kFile);
    ASSERT_EQ(documents.size(), 2u);
    ASSERT_EQ(documents[1].LinesBefore, 8);
    contracts::CollectorReader reader = contracts::CollectorReader::OfDocuments(documents[1].Text);
    const auto& collectors = CollectorYaml::Read(reader);
    ASSERT_EQ(collectors.size(), 1u);
    ASSERT_EQ(collectors[0]->firstLine, 6);
    // Line 3 of the collector, which begins at line 6 of a document with 8 lines before it.
    // A refusal without a line of its own stands at the document's collector line.
    const std::vector<Finding> findings = ForwardingChecks::Of(documents[1]);
    ASSERT_EQ(findings.size(), 2u) << ::testing::PrintToString(findings);
    EXPECT_EQ(findings[0].Line, 8 + 6 + 3 - 1);
    EXPECT_NE(findings[0].Message.find("'otlp/duvranx'"), std::string::npos) << findings[0].Message;
    EXPECT_EQ(findings[1], At(8 + 5,
                              "spec.audit.exporters: 'otlp/duvran' isn't defined under exporters in "
                              "spec.collector."));
    // The full run must give exactly the findings of the direct call. The project document before
    // it adds none, and the forwarding refusals aren't reported twice.
    EXPECT_EQ(CheckAll(text), findings);
}

TEST(ForwardingChecks, WithoutAuditTheRefusalStandsAtTheCollectorOrSpec) {
    const std::string withCollector = std::string(kBefore) +
                                      "---\napiVersion: duvran/v1\nkind: telemetry-forwarding\nspec:\n"
                                      "  audit:\n    exporters: {a: b}\n  collector:\n"
                                      "    service:\n      pipelines:\n"
                                      "        logs: {receivers: [otlp], exporters: [otlp/duvran]}\n";
    const std::vector<Finding> findings = ForwardingChecks::Of(Documents(withCollector)[1]);
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].Line, 8 + 7);
    const std::string bare =
        std::string(kBefore) + "---\napiVersion: duvran/v1\nkind: telemetry-forwarding\nspec:\n  audit: {}\n";
    const std::vector<Finding> none = ForwardingChecks::Of(Documents(bare)[1]);
    // The loop below would pass on an empty list, so the list must be shown to hold something
    // first.
    ASSERT_FALSE(none.empty());
    for (const Finding& finding : none) EXPECT_EQ(finding.Line, 8 + 4) << finding.ToString();
}

TEST(ForwardingChecks, ListsAndBareCollectors) {
    const json::Value list = *Yaml::ParseOne("[a, 5, null, {x: 1}]");
    // Each entry of the list keeps its place and becomes text: the number 5 gives "5", null gives
    // an empty string and a mapping gives its compact JSON. Nothing is dropped, so four entries
    // stay four.
    EXPECT_EQ(ForwardingChecks::ListOf(&list), (std::vector<std::string>{"a", "5", "", R"({"x":1})"}));
    const json::Value mapping = *Yaml::ParseOne("{a: b}");
    // A mapping and a null pointer both give no list at all, which callers can tell apart from a
    // list without entries.
    EXPECT_FALSE(ForwardingChecks::ListOf(&mapping));
    EXPECT_FALSE(ForwardingChecks::ListOf(nullptr));

    // A collector text given on its own has no document around it, so its first line is 1. A
    // marker inside the text doesn't stop it from being read.
    const auto collector = CollectorYaml::OfCollector("receivers: {otlp: {}}\n---\nexporters: {x: {}}\n");
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->firstLine, 1);
    // Broken YAML is thrown as a YamlError and not returned as a null pointer, so a caller has to
    // catch it.
    EXPECT_THROW(CollectorYaml::OfCollector("a: [\n"), YamlError);
}

}  // namespace
}  // namespace duvran::cli

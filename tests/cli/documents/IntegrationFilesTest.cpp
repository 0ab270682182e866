/*
 * Checks how an integration's directory is read into files with roles, and which findings,
 * declared versions and property keys follow from it. Most tests write a small directory through
 * the Directory helper, read it with Files() and compare Findings(), whose entries carry a file, a
 * message, a severity and an optional line. LauncherKeys and SourceTexts are also called directly,
 * on literal values and on temporary files. Messages are compared in full or by their opening
 * words, so a change of wording in the code has to be made here too.
 */
#include "cli/documents/IntegrationFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli/documents/DirectorySupport.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/documents/SourceTexts.h"

namespace duvran::cli {
namespace {

using contracts::CamelFileRole;

// A list whose item starts with from is what lets a plain .yaml name count as a route, so tests
// that rely on the text rather than the name use this.
constexpr std::string_view kRoute = "- from:\n    uri: timer:x\n";

using testing_support::Directory;

std::string KameletDefining(std::string_view property, std::string_view body = "") {
    return "apiVersion: camel.apache.org/v1\nkind: Kamelet\nspec:\n  definition:\n    properties:\n      " +
           std::string(property) +
           ":\n        type: string\n  template:\n    from:\n      uri: \"kamelet:source\"\n" +
           std::string(body);
}

TEST(KameletPrecedence, TheKameletsFolderThenTheShallowestThenTheFirstByPathHolds) {
    struct Case {
        const char* first;
        const char* second;
        const char* held;
    } cases[] = {
        {"kamelets/a.kamelet.yaml", "a.kamelet.yaml", "kamelets/a.kamelet.yaml"},
        {"a.kamelet.yaml", "kamelets/a.kamelet.yaml", "kamelets/a.kamelet.yaml"},
        {"x/a.kamelet.yaml", "a.kamelet.yaml", "a.kamelet.yaml"},
        {"c/a.kamelet.yaml", "b/a.kamelet.yaml", "b/a.kamelet.yaml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const IntegrationFile first{SourceFile{c.first}, std::nullopt, CamelFileRole::Kamelet};
        const IntegrationFile second{SourceFile{c.second}, std::nullopt, CamelFileRole::Kamelet};
        const IntegrationFile other{SourceFile{"z.kamelet.yaml"}, std::nullopt, CamelFileRole::Kamelet};
        // The result has one entry per name, and z stays ahead of a, so it isn't sorted by name.
        // For c/a.kamelet.yaml and b/a.kamelet.yaml the folder rule and the depth don't decide, so
        // the path does, and b holds although it was passed second.
        const auto held = KameletPrecedence::Held({{&other, "z"}, {&first, "a"}, {&second, "a"}});
        ASSERT_EQ(held.size(), 2u);
        EXPECT_EQ(held[0].Name, "z");
        EXPECT_EQ(held[1].Entry->File.Path, c.held);
    }
}

TEST(IntegrationFiles, RolesAndTextsFollowTheLaunchersReading) {
    const Directory directory({{"integration.yaml", "name: app\n"},
                               {"routes/r.yaml", std::string(kRoute)},
                               {"Orders.YAML", std::string(kRoute)},
                               {"app.properties", "a=1\n"},
                               {".github/r.camel.yaml", std::string(kRoute)},
                               {"lib/x.jar", "PK\x03\x04"},
                               {"notes.txt", "x\n"}});
    const IntegrationFiles files = directory.Files();
    std::vector<std::tuple<std::string, CamelFileRole, bool>> read;
    for (const IntegrationFile& file : files.Files)
        read.emplace_back(file.File.Path, file.Role, file.Text.has_value());
    // Files come in byte order of their paths, which puts the dot first and upper case before
    // lower case. Text is kept here for the route and the properties file alone; the manifest has
    // a role but no text. A file in a dot folder is Other even when its name is that of a route.
    EXPECT_EQ(read, (std::vector<std::tuple<std::string, CamelFileRole, bool>>{
                        {".github/r.camel.yaml", CamelFileRole::Other, false},
                        {"Orders.YAML", CamelFileRole::Unloadable, false},
                        {"app.properties", CamelFileRole::Properties, true},
                        {"integration.yaml", CamelFileRole::Manifest, false},
                        {"lib/x.jar", CamelFileRole::Jar, false},
                        {"notes.txt", CamelFileRole::Other, false},
                        {"routes/r.yaml", CamelFileRole::Route, true}}));
    // A dot folder counts at any depth, but a leading dot on the file's own name doesn't make one.
    EXPECT_TRUE(IntegrationFiles::InDotFolder("tests/.hidden/r.camel.yaml"));
    EXPECT_FALSE(IntegrationFiles::InDotFolder(".r.camel.yaml"));
    // The upper-case extension is the sole finding: the jar starts with the zip signature PK 03
    // 04, and the files with the role Other are passed over without a word.
    EXPECT_EQ(directory.Findings(),
              (std::vector<Finding>{
                  {directory.Local("Orders.YAML"),
                   "'Orders.YAML' has an extension Camel has no loader for: camel run fails on it "
                   "with 'Cannot find RoutesBuilderLoader in classpath supporting file extension: "
                   "YAML'. Rename it to 'Orders.yaml'.",
                   std::nullopt, FindingSeverity::Refusal, 1}}));
}

TEST(IntegrationFiles, AKameletThatReplacesThePlatformsIsWarnedAbout) {
    const Directory directory(
        {{"r.camel.yaml", "- from:\n    uri: timer:x\n    steps:\n      - to: kamelet:duvran-log\n"},
         {"duvran-log.kamelet.yaml", KameletDefining("level")}});
    EXPECT_EQ(directory.Findings(),
              (std::vector<Finding>{
                  {directory.Local("duvran-log.kamelet.yaml"),
                   "duvran-log.kamelet.yaml replaces the platform's duvran-log for this integration.",
                   std::nullopt, FindingSeverity::Warning, 1}}));
}

TEST(IntegrationFiles, OnlyReachedKameletsHaveTheirPlaceholdersChecked) {
    // The spaces inside the braces are what makes this placeholder a finding. The same text goes
    // into a reached and an unreached kamelet, so the difference in outcome comes from reach
    // alone.
    const std::string bad = "      y: \"{{ wrong }}\"\n";
    const Directory directory(
        {{"integration.yaml", "kamelets: [declared, null]\n"},
         {"r.camel.yaml", "- from:\n    uri: kamelet:first\n"},
         {"kamelets/first.kamelet.yaml", KameletDefining("a", "      to: kamelet:second\n")},
         {"x/second.kamelet.yaml", KameletDefining("b", bad)},
         {"declared.kamelet.yaml", KameletDefining("c")},
         {"unreached.kamelet.yaml", KameletDefining("d", bad)}});
    const IntegrationFiles files = directory.Files();
    // The null in the manifest's list is dropped instead of becoming an empty name.
    EXPECT_EQ(files.DeclaredKamelets, (std::vector<std::string>{"declared"}));
    // Reach starts from the declared names and the kamelet: addresses in routes, then follows the
    // kamelets themselves: the route names first, and first names second. Dropping that last step
    // would lose the finding below.
    EXPECT_EQ(files.Reached(), (std::set<std::string, std::less<>>{"declared", "first", "second"}));
    const std::vector<Finding> findings = directory.Findings();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].File, directory.Local("x/second.kamelet.yaml"));
    EXPECT_EQ(findings[0].Line, 11);
    EXPECT_EQ(findings[0].Severity, FindingSeverity::Refusal);
    EXPECT_TRUE(
        findings[0].Message.starts_with("'{{ wrong }}' in 'x/second.kamelet.yaml' line 11 has spaces"))
        << findings[0].Message;
}

TEST(IntegrationFiles, JarsThatArentArchivesAndRoutesOfSeveralDocumentsAreFound) {
    const Directory directory({{"lib/lfs.jar", "version https://git-lfs.github.com/spec/v1\noid sha256:ab\n"},
                               {"lib/empty.jar", ""},
                               {"lib/real.jar", std::string("PK\x03\x04rest", 8)},
                               {"two.camel.yaml", std::string(kRoute) + "---\n" + std::string(kRoute)}});
    const std::string jar =
        "not a jar archive, such as a Git LFS pointer. If a route needs a class from it, replace it with the "
        "library.";
    // An empty jar gets the same warning as a pointer file, and neither has a line, since the
    // finding is about the whole file. Two documents in one route file are a refusal, because
    // Camel can't load it.
    EXPECT_EQ(
        directory.Findings(),
        (std::vector<Finding>{
            {directory.Local("lib/empty.jar"), jar, std::nullopt, FindingSeverity::Warning, std::nullopt},
            {directory.Local("lib/lfs.jar"), jar, std::nullopt, FindingSeverity::Warning, std::nullopt},
            {directory.Local("two.camel.yaml"),
             "two.camel.yaml has 2 YAML documents, and Camel reads one YAML document per route "
             "file (expected a single document in the stream). Split it into one file per "
             "document.",
             std::nullopt, FindingSeverity::Refusal, 1}}));
}

TEST(IntegrationFiles, DepsLinesAreReadWithTheDirectorysCamelVersion) {
    const Directory directory(
        {{"application.properties", "camel.jbang.camel-version = 4.8.0 \n"},
         {"Route.java", "package x;\r\n//DEPS camel:kafka:4.8.0\r\nclass Route {}\r\n"}});
    const IntegrationFiles files = directory.Files();
    EXPECT_EQ(files.CamelVersion, "4.8.0");
    const std::vector<Finding> findings = directory.Findings();
    ASSERT_EQ(findings.size(), 1u);
    // The carriage returns must not disturb the line count or end up in the quoted dependency. The
    // short form camel:kafka:4.8.0 already carries a version, and Camel's own is appended to it,
    // which gives the doubled 4.8.0:4.8.0 in the message.
    EXPECT_EQ(findings[0].Location(), directory.Local("Route.java") + ":2");
    EXPECT_EQ(findings[0].Severity, FindingSeverity::Warning);
    EXPECT_TRUE(findings[0].Message.starts_with(
        "On a //DEPS line Camel looks for org.apache.camel:camel-kafka:4.8.0:4.8.0 for 'camel:kafka:4.8.0'"))
        << findings[0].Message;
}

TEST(IntegrationFiles, TheDirectoryDefinesTheKeysOfItsTopLevelPropertiesFiles) {
    const Directory directory({{"application.properties", "a=1\nb=2\n"},
                               {"application-dev.properties", "c=3\n"},
                               {"application-prod.properties", "d=4\n"},
                               {"extra.properties", "a=5\ne=6\n"},
                               {"sub/deep.properties", "f=7\n"}});
    // The key a is in two files but is listed once. Keys of the dev profile count, those of the
    // prod profile don't, and files in subfolders are not looked at.
    EXPECT_EQ(directory.Files().DefinedLocally(), (std::vector<std::string>{"a", "b", "c", "e"}));
}

TEST(LauncherKeys, TheLauncherKeyWinsOverCamelVersion) {
    struct Case {
        const char* name;
        std::string properties;
        std::optional<CamelVersionDeclaration> declared;
        std::optional<std::string> exact;
    } cases[] = {
        {"the launcher key", "# x\ncamel.jbang.camel-version=4.8.0\n",
         CamelVersionDeclaration{"4.8.0", "application.properties", 2}, "4.8.0"},
        {"the last of two", "camel.jbang.camel-version=4.7.0\ncamel.jbang.camel-version=4.8.1\n",
         CamelVersionDeclaration{"4.8.1", "application.properties", 2}, "4.8.1"},
        {"a range", "camel.jbang.camel-version=4.10.x\n",
         CamelVersionDeclaration{"4.10.x", "application.properties", 1}, std::nullopt},
        {"an empty key", "camel.jbang.camel-version=\n",
         CamelVersionDeclaration{"4.10.x", "integration.yaml", 2}, std::nullopt},
        {"no key", "other=1\n", CamelVersionDeclaration{"4.10.x", "integration.yaml", 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Directory directory({{"integration.yaml", "name: app\ncamelVersion: 4.10.x\n"},
                                   {"application.properties", c.properties}});
        EXPECT_EQ(LauncherKeys::DeclaredCamelVersion(*directory.source), c.declared);
        EXPECT_EQ(LauncherKeys::ExactCamelVersion(*directory.source), c.exact);
    }

    // The leading space is deliberate: the message must quote the value trimmed.
    const contracts::PropertyEntry range{"camel.jbang.camel-version", " 4.10.x", 1};
    EXPECT_EQ(LauncherKeys::RangeRefusal(range),
              "camel.jbang.camel-version=4.10.x is a range, and camel run fails at start with 'Could not "
              "read artifact "
              "descriptor for org.apache.camel:camel-jbang-core:jar:4.10.x'. Write an exact version, or "
              "remove the key "
              "and write camelVersion: \"4.10.x\" in integration.yaml.");
    // An exact version is never refused, and a range under another key isn't this check's concern.
    EXPECT_EQ(LauncherKeys::RangeRefusal({"camel.jbang.camel-version", "4.10.1", 1}), std::nullopt);
    EXPECT_EQ(LauncherKeys::RangeRefusal({"camel.version", "4.10.x", 1}), std::nullopt);
}

TEST(LauncherKeys, TheHubOffersWhatTheDeclarationNames) {
    contracts::CamelLines lines;
    lines.lines = contracts::Elements(std::vector<contracts::CamelLine>{
        {"4.10.2", {}, {}, 17}, {std::nullopt, {}, {}, 17}, {"4.10.5", {}, {}, 17}, {"4.8.0", {}, {}, 17}});
    // The line without a version is skipped and the others keep the hub's order.
    EXPECT_EQ(LauncherKeys::VersionsOf(lines), (std::vector<std::string>{"4.10.2", "4.10.5", "4.8.0"}));
    // The range matches 4.10.2 and 4.10.5, and the later patch is offered.
    EXPECT_EQ(LauncherKeys::Offered(lines, {"4.10.x", "integration.yaml", 1}), "4.10.5");
    EXPECT_EQ(LauncherKeys::Offered(lines, {"4.8.0", "integration.yaml", 1}), "4.8.0");
    EXPECT_EQ(LauncherKeys::Offered(lines, {"4.8.0", "application.properties", 1}), "4.8.0");
    // The same range from application.properties gets no offer, because the launcher key takes
    // exact versions only. Where the declaration stands therefore matters, not just its value.
    EXPECT_EQ(LauncherKeys::Offered(lines, {"4.10.x", "application.properties", 1}), std::nullopt);
    EXPECT_EQ(LauncherKeys::Offered(lines, {"4.9.0", "integration.yaml", 1}), std::nullopt);
    EXPECT_EQ(LauncherKeys::LineOf("a\nb: camelVersion: x\ncamelVersion:\n", "camelVersion:"), 2);
    EXPECT_EQ(LauncherKeys::LineOf(std::nullopt, "x"), 1);
    EXPECT_EQ(LauncherKeys::LineOf("a\n", "x"), 1);
}

TEST(SourceTexts, RouteFilesAreJudgedByNameAndWhereItMattersByText) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        bool route;
    } cases[] = {
        {"r.camel.yaml", "a: 1\n", true},
        {"r.yaml", std::string(kRoute), true},
        {"r.yaml", "kind: project\n", false},
        {"r.yaml", "apiVersion: \"duvran/v1\"\n" + std::string(kRoute), false},
        {"r.yml", std::string(kRoute), true},
        {"Orders.YAML", std::string(kRoute), true},
        {"Orders.YAML", "a: 1\n", false},
        {"R.java", "class R {}", true},
        {"r.xml", "<routes/>", true},
        {"r.xml", "<project/>", false},
        {"a.kamelet.yaml", std::string(kRoute), false},
        {"notes.md", std::string(kRoute), false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        // The cases reuse names such as r.yaml, so the index gives each its own folder.
        const std::string path = dir.Write(std::to_string(index++) + "/" + c.name, c.text);
        EXPECT_EQ(SourceTexts::IsRouteFile(path), c.route);
    }
    // Both parts of the double extension are lowered, while the stem keeps its capital.
    EXPECT_EQ(SourceTexts::LowerCaseExtension("Orders.CAMEL.YAML"), "Orders.camel.yaml");
    // One byte over the bound gives nullopt, the same answer as for a missing file, so a caller
    // can't tell the two apart from this result.
    EXPECT_EQ(SourceTexts::ReadText(dir.Write("big.yaml", std::string(SourceTexts::kMostTextBytes + 1, 'a'))),
              std::nullopt);
    EXPECT_EQ(SourceTexts::ReadText(dir / "missing.yaml"), std::nullopt);
    // The byte order mark is stripped, otherwise it would become part of the first key.
    EXPECT_EQ(SourceTexts::ReadText(dir.Write("bom.yaml", "\xEF\xBB\xBFx: 1\n")), "x: 1\n");

    // Past the bound the name judges alone, and an XML name that can't tell says so.
    const std::string large = "<routes/>\n" + std::string(SourceTexts::kMostTextBytes, ' ');
    using Judged = SourceTexts::Judged;
    const struct {
        const char* name;
        Judged judged;
    } past[] = {
        {"r.camel.xml", Judged::Yes}, {"R.CAMEL.XML", Judged::Yes},     {"r.camel.yaml", Judged::Yes},
        {"r.xml", Judged::TooLarge},  {"Orders.XML", Judged::TooLarge}, {"r.yaml", Judged::No},
    };
    // The text starts with a routes element and is ten bytes over the bound. Even so r.xml is
    // TooLarge and not Yes, since the content isn't used. A plain r.yaml is No, so callers must
    // handle three answers and not two.
    for (const auto& c : past) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceTexts::JudgeRouteFile(dir.Write(std::string("big/") + c.name, large)), c.judged);
    }
    // A file that is there but can't be read is refused by name, never read as one without text.
    const std::string fifo = dir / "pipe.xml";
    // Opening a named pipe for reading normally blocks until a writer appears, so the file type
    // has to be found out without waiting on it, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The unary plus turns both lambdas into plain function pointers. Without it they would have
    // two different types, and the braced list could not be deduced.
    for (const auto& read : {+[](const std::string& path) { SourceTexts::IsRouteFile(path, "shown.xml"); },
                             +[](const std::string& path) { SourceTexts::ReadText(path, "shown.xml"); }}) {
        try {
            read(fifo);
            ADD_FAILURE() << "read";
        } catch (const CliException& failure) {
            // The message shows the second argument and not the real path.
            EXPECT_EQ(failure.Error(),
                      CliError(ExitCodes::kBadInput, "Can't read 'shown.xml': not a regular file."));
        }
    }
}

TEST(Finding, IsLocatedAtItsFileAndLine) {
    const Finding whole{"app/integration.yaml", "Says something.", std::nullopt, FindingSeverity::Note,
                        std::nullopt};
    Finding atLine = whole;
    atLine.Line = 3;
    EXPECT_EQ(whole.Location(), "app/integration.yaml");
    EXPECT_EQ(atLine.Location(), "app/integration.yaml:3");
    EXPECT_EQ(atLine.ToString(), "app/integration.yaml:3: Says something.");
    // The line takes part in equality, so two findings that differ in nothing else are distinct.
    EXPECT_NE(whole, atLine);

    using contracts::DependencyOutcome;
    // An accepted dependency yields no finding at all, a refused one a refusal and an ignored one
    // a warning. The reason becomes the message, and the last argument the line.
    EXPECT_EQ(Finding::Of({"x", "o", DependencyOutcome::Accepted, "camel:x", std::nullopt}, "f", 1),
              std::nullopt);
    EXPECT_EQ(Finding::Of({"x", "o", DependencyOutcome::Refused, std::nullopt, "No."}, "f", 2),
              (Finding{"f", "No.", std::nullopt, FindingSeverity::Refusal, 2}));
    EXPECT_EQ(
        Finding::Of({"x", "o", DependencyOutcome::Ignored, std::nullopt, "Left out."}, "f", 2)->Severity,
        FindingSeverity::Warning);

    const CheckReport report{{atLine, whole, Finding{"f", "w", std::nullopt, FindingSeverity::Warning, 1}}};
    // Filtering by severity keeps the report's order: the finding with a line was put in first and
    // stays first. A severity with no findings gives an empty list.
    EXPECT_EQ(report.Of(FindingSeverity::Note), (std::vector<Finding>{atLine, whole}));
    EXPECT_TRUE(report.Of(FindingSeverity::Refusal).empty());
}

}  // namespace
}  // namespace duvran::cli

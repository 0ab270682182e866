/*
 * Checks how CamelSourceFiles sorts an integration's files into roles and what it tells the user
 * about files Camel will not load. A role comes from the path first and, for YAML and XML names
 * that could hold routes, from the text as well. The later tests pin the parts this rests on, such
 * as skipped names, the XML root and the top-level YAML node, and then the messages and suggested
 * names built from them. Nearly all tests are tables of literals run through static calls, so they
 * share no changing state and need no order.
 */
#include "contracts/sources/CamelSourceFiles.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

// A valid route list. Rows that use it and still expect Other, such as 'routes.yml', show that the
// name alone ruled the file out.
constexpr std::string_view kRoute = "- from:\n    uri: timer:tick\n    steps:\n      - log: hi\n";

// Several names match more than one rule, so the rows fix which rule wins. 'integration.yaml' is a
// manifest although its text is a route, and 'pom.xml' stays Other although its root is a route
// root. 'POM.XML' is Other and not Unloadable, because a skipped name is decided before the case
// of its extension.
TEST(CamelSourceFiles, RoleOfFollowsTheLaunchersOrderOfRules) {
    struct Case {
        std::string_view path;
        // Empty where the name settles the role by itself, as for Java, kamelet, properties and
        // jar files.
        std::string_view text;
        CamelFileRole role;
    };
    // An extension in the wrong case counts as Unloadable only at the top: 'Hello.JAVA' is
    // Unloadable, while 'lib/Hello.JAVA' is Other. Both '/' and '\\' separate directories, which
    // the 'lib\\Hello.JAVA' row depends on.
    const Case cases[] = {
        {"integration.yaml", kRoute, CamelFileRole::Manifest},
        {"sub/integration.yaml", kRoute, CamelFileRole::Route},  // a YAML file like any other
        {"sub/integration.yaml", "name: x\n", CamelFileRole::Other},
        {"Integration.yaml", kRoute, CamelFileRole::Route},
        {"Integration.yaml", "name: x\n", CamelFileRole::Other},
        {"routes.yaml", kRoute, CamelFileRole::Route},
        {"routes.camel.yaml", kRoute, CamelFileRole::Route},
        {"sub\\routes.camel.yaml", kRoute, CamelFileRole::Route},
        {"routes.yml", kRoute, CamelFileRole::Other},
        {"routes.camel.yml", kRoute, CamelFileRole::Other},
        {"my.routes.yaml", kRoute, CamelFileRole::Other},
        {"notes.yaml", "title: Pipe dreams\n", CamelFileRole::Route},  // the bare word counts as a marker
        {"Hello.java", "", CamelFileRole::Java},
        {"lib/Hello.java", "", CamelFileRole::Java},
        {"Hello.JAVA", "", CamelFileRole::Unloadable},
        {"lib/Hello.JAVA", "", CamelFileRole::Other},
        {"lib\\Hello.JAVA", "", CamelFileRole::Other},
        {"routes.Yaml", kRoute, CamelFileRole::Unloadable},
        {"routes.XML", "<routes/>", CamelFileRole::Unloadable},
        {"foo.kamelet.yaml", "", CamelFileRole::Kamelet},
        {"kamelets/foo.kamelet.yaml", "", CamelFileRole::Kamelet},
        {"foo.Kamelet.yaml", "", CamelFileRole::Other},
        {"application.properties", "", CamelFileRole::Properties},
        {"conf/x.properties", "", CamelFileRole::Properties},
        {"x.PROPERTIES", "", CamelFileRole::Other},
        {"lib/driver.jar", "", CamelFileRole::Jar},
        {"camel-runner.jar", "", CamelFileRole::Other},
        {"routes.xml", "<routes><route>", CamelFileRole::Route},
        {"pom.xml", "<routes/>", CamelFileRole::Other},
        {"README.md", "", CamelFileRole::Other},
        {"POM.XML", "<routes/>", CamelFileRole::Other},
        {"Build.Gradle", "", CamelFileRole::Other},
        {"tls.key", "", CamelFileRole::Other},
        {"app.jkube.yml", "", CamelFileRole::Other},
        {"license.txt", "", CamelFileRole::Other},
        {"data.json", "", CamelFileRole::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CamelSourceFiles::RoleOf(c.path, c.text), c.role);
    }
}

// A false here means only that the name is not on the skip list, not that the file is a source:
// 'license.txt' is not skipped, yet RoleOf gives it Other.
TEST(CamelSourceFiles, SkippedNames) {
    struct Case {
        std::string_view name;
        bool skipped;
    };
    // The rules differ in how they treat case. README, the Maven and the Gradle names match in any
    // case, but 'LICENSE.txt', 'NOTICE.txt', 'compose.yaml' and the '.sh' ending match only as
    // spelled. 'READ.md' guards against matching a mere part of README.
    const Case cases[] = {
        {"README.md", true},     {"readme.txt", true},    {"ReadMe", true},
        {"Makefile", true},      {".env", true},          {"run.sh", true},
        {"tls.key", true},       {"ca.pem", true},        {"ca.crt", true},
        {"x.groovy", true},      {"app.jkube.yml", true}, {"app.jkube.yaml", true},
        {"POM.XML", true},       {"Build.Gradle", true},  {"NOTICE.txt", true},
        {"LICENSE.txt", true},   {"compose.yaml", true},  {"docker-compose.yml", true},
        {"license.txt", false},  {"notice.TXT", false},   {"run.SH", false},
        {"Compose.yaml", false}, {"routes.yaml", false},  {"READ.md", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CamelSourceFiles::IsSkipped(c.name), c.skipped);
    }
}

// The root's start tag must be complete and well formed, but what follows it is not examined:
// '<routes><route>' passes without end tags, while '<routes' followed by attributes and no '>'
// fails. Anything malformed before or inside that tag makes the answer false.
TEST(CamelSourceFiles, XmlRootsAreReadFromThePrologAndRootTagOnly) {
    struct Case {
        std::string_view name;
        std::string_view text;
        bool route;
    };
    // In the internal subset row a ']' stands inside a quoted entity value and another inside a
    // comment; neither may end the subset, or the scan would miss '<routes>'. The same row uses
    // '&ext;' in the body, which is past the root tag and so harmless, whereas an undeclared
    // '&ext;' in a root attribute gives false. Prefixes must be declared, except 'xml', which is
    // bound by the XML standard.
    const Case cases[] = {
        {"declaration, licence comment, prefixed root",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Licensed to the ASF -->\n"
         "<c:routes xmlns:c=\"http://camel.apache.org/schema/xml-io\"><c:route/></c:routes>",
         true},
        {"byte order marks before the declaration", "\xEF\xBB\xBF\xEF\xBB\xBF<?xml version='1.0'?><route/>",
         true},
        {"project root", "<?xml version=\"1.0\"?><project><modelVersion/></project>", false},
        {"cut before the root tag ends", "<rou", false},
        {"cut inside the attributes", "<routes xmlns=\"http://camel.apache.org/schema/spring\"", false},
        {"open tags without their ends", "<routes><route>", true},
        {"document type with an internal subset",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE routes [\n  <!ENTITY ext SYSTEM \"http://example.invalid/x\">\n"
         "  <!ENTITY x \"a]b\"> <!-- ] -->\n]>\n<routes>&ext;</routes>",
         true},
        {"document type with a system id",
         "<!DOCTYPE beans SYSTEM \"http://example.invalid/beans.dtd\"><beans/>", true},
        {"two document types", "<!DOCTYPE a><!DOCTYPE a><routes/>", false},
        {"declaration after white space", " <?xml version=\"1.0\"?><routes/>", false},
        {"declaration after a comment", "<!-- c --><?xml version=\"1.0\"?><routes/>", false},
        {"processing instruction before the root", "<?xml-stylesheet href=\"a.xsl\"?>\n<routes/>", true},
        {"undeclared prefix", "<c:routes><c:route/></c:routes>", false},
        {"undeclared attribute prefix", "<routes x:id=\"a\"/>", false},
        {"prefix declared empty", "<c:routes xmlns:c=\"\"/>", false},
        {"xml prefix needs no declaration", "<routes xml:lang=\"en\"/>", true},
        {"duplicate attribute", "<routes id=\"a\" id=\"b\"/>", false},
        {"undeclared entity in an attribute", "<routes id=\"&ext;\"/>", false},
        {"predefined and character references", "<routes id=\"&amp;&#65;&#x42;\"/>", true},
        {"text before the root", "hello <routes/>", false},
        {"no root at all", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", false},
        {"comment with a double hyphen", "<!-- a -- b --><routes/>", false},
        {"comment cut short", "<!-- a <routes/>", false},
        {"version other than 1.0", "<?xml version=\"2.0\"?><routes/>", false},
        {"standalone before encoding",
         "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><routes/>", false},
        {"control character before the root", "<!-- \x01 --><routes/>", false},
        {"local name compared exactly", "<Routes/>", false},
        {"every route root", "<routeConfiguration id=\"x\">", true},
        {"blueprint", "<blueprint xmlns=\"http://www.osgi.org/xmlns/blueprint/v1.0.0\">", true},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CamelSourceFiles::HasRouteRoot(c.text), c.route);
    }
}

// Two different messages can come out: one suggests a new name when the name keeps Camel from
// loading the file, the other explains the structure when the name is right but the top-level node
// is a mapping. Otherwise the result is nullopt.
TEST(CamelSourceFiles, AdvisoriesForYamlFilesTheLauncherLoadsNoRouteFrom) {
    struct Case {
        std::string_view path;
        std::string_view text;
        std::optional<std::string> advisory;
    };
    // The items sit at column zero, as YAML allows under a key, so '- from:' looks like the start
    // of a route list although the top-level node is the mapping that 'apiVersion' opens.
    const std::string mapping =
        "# a list resource\napiVersion: v1\nkind: List\nitems:\n- from:\n    uri: timer:x\n";
    // The quotes around the kind and the comment after the version must be stripped before
    // comparing; otherwise this pipe would be reported as an unsupported mapping.
    const std::string pipe =
        "apiVersion: camel.apache.org/v1 # the Camel API\nkind: \"Pipe\"\nspec:\n  source: {}\n";
    // An empty '.camel.yml' file still gets advice, since that ending already marks it as meant
    // for routes, but a plain '.yml' gets it only when its text looks like a route: 'notes.yml'
    // stays silent. Paths are printed with '/' even when given with '\\'. A skipped name such as
    // 'README.yml' gets no advice whatever its text.
    const Case cases[] = {
        {"routes.yml", kRoute,
         "Camel loads no route from 'routes.yml', so the build keeps it as a resource. If it has a route, "
         "rename it "
         "to 'routes.yaml'."},
        {"my.routes.yaml", kRoute,
         "Camel loads no route from 'my.routes.yaml', so the build keeps it as a resource. If it has a "
         "route, rename "
         "it to 'my-routes.yaml'."},
        {"sub\\my.route.camel.yml", "",
         "Camel loads no route from 'sub/my.route.camel.yml', so the build keeps it as a resource. If it has "
         "a "
         "route, rename it to 'sub/my-route.camel.yaml'."},
        {"routes.yaml", mapping,
         "Camel loads no route from 'routes.yaml': its top-level node is a mapping, which camel run skips "
         "with "
         "'Unsupported top-level YAML node'. A route file is a list of route definitions, each starting with "
         "'- '."},
        {"pipe.yaml", pipe, std::nullopt},
        {"integration.camel.yaml",
         "apiVersion: camel.apache.org/v1\nkind: Integration\nspec:\n  flows:\n  - from:\n      uri: "
         "timer:x\n",
         std::nullopt},
        {"routes.yaml", "---\n- route:\n    from: {}\n", std::nullopt},
        {"routes.yaml", kRoute, std::nullopt},
        {"notes.yml", "title: none\n", std::nullopt},
        {"foo.Kamelet.yaml", kRoute, std::nullopt},
        {"README.yml", kRoute, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CamelSourceFiles::Advisory(c.path, c.text), c.advisory);
    }
}

// The answer is true for a top-level mapping unless it is a Pipe, KameletBinding or Integration of
// the Camel API group. Kind and group must both fit: a Pipe of another group is true, and so is a
// Kamelet of the Camel group.
TEST(CamelSourceFiles, TopLevelMappingTellsSequencesScalarsAndPipesApart) {
    struct Case {
        std::string_view name;
        std::string_view text;
        bool mappingButAPipe;
    };
    // The first row puts two things before the mapping's first key that are not content, a byte
    // order mark and a '%YAML' directive, and adds a document marker, an indented comment and a
    // blank line. All of them must be stepped over to reach 'apiVersion'.
    const Case cases[] = {
        {"mapping", "\xEF\xBB\xBF%YAML 1.2\n---\n  # c\n\napiVersion: v1\r\n", true},
        {"sequence", "# c\n- from: x\n", false},
        {"flow sequence", "  [a, b]\n", false},
        {"scalar", "just text\n", false},
        {"empty", "", false},
        {"pipe", "kind: Pipe\napiVersion: 'camel.apache.org/v1alpha1'\n", false},
        {"pipe of another api", "kind: Pipe\napiVersion: example.com/v1\n", true},
        {"kamelet binding, the pipe's older name",
         "apiVersion: camel.apache.org/v1alpha1\nkind: KameletBinding\n", false},
        {"integration with its flows",
         "apiVersion: camel.apache.org/v1\nkind: Integration\nspec:\n  flows:\n    - from: {uri: timer:x}\n",
         false},
        {"integration of another api", "apiVersion: example.com/v1\nkind: Integration\n", true},
        {"another camel kind", "apiVersion: camel.apache.org/v1\nkind: Kamelet\n", true},
        {"indented keys are not top-level", "spec:\n  kind: Pipe\n  apiVersion: camel.apache.org/v1\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CamelSourceFiles::IsTopLevelMappingButAPipe(c.text), c.mappingButAPipe);
    }
    // The value comes back without its quotes and its trailing comment.
    EXPECT_EQ(CamelSourceFiles::TopLevelValue("kind:  \"Pipe\"  # a pipe", "kind"), "Pipe");
    // A leading space makes the key a nested one, so it does not count.
    EXPECT_EQ(CamelSourceFiles::TopLevelValue(" kind: Pipe", "kind"), std::nullopt);
    // The colon must follow the key directly, or 'kinds' would pass for 'kind'.
    EXPECT_EQ(CamelSourceFiles::TopLevelValue("kinds: Pipe", "kind"), std::nullopt);
    // In YAML a '#' opens a comment only after white space, so here it belongs to the value.
    EXPECT_EQ(CamelSourceFiles::TopLevelValue("kind:#x", "kind"), "#x");
}

TEST(CamelSourceFiles, RefusalsNameTheLaunchersExtensionAndTheNewName) {
    EXPECT_EQ(
        CamelSourceFiles::UnloadableRefusal("Hello.JAVA"),
        "'Hello.JAVA' has an extension Camel has no loader for: camel run fails on it with 'Cannot find "
        "RoutesBuilderLoader in classpath supporting file extension: JAVA'. Rename it to 'Hello.java'.");
    // The reported extension runs from the first dot, 'routes.Yaml', as in the launcher's own
    // error. The new name must therefore lose its inner dot too; lower case alone would give
    // 'my.routes.yaml', which Camel loads no route from.
    EXPECT_EQ(
        CamelSourceFiles::UnloadableRefusal("my.routes.Yaml"),
        "'my.routes.Yaml' has an extension Camel has no loader for: camel run fails on it with 'Cannot find "
        "RoutesBuilderLoader in classpath supporting file extension: routes.Yaml'. Rename it to "
        "'my-routes.yaml'.");
    EXPECT_EQ(CamelSourceFiles::MultipleDocumentsRefusal("sub\\a.yaml", 3),
              "sub/a.yaml has 3 YAML documents, and Camel reads one YAML document per route file (expected a "
              "single "
              "document in the stream). Split it into one file per document.");
    // Directories do not matter to this check: 'lib/Hello.Xml' fails when named, although RoleOf
    // treats a wrong-case source below the top as Other. A skipped name such as 'POM.XML' is
    // exempt.
    EXPECT_TRUE(CamelSourceFiles::FailsWhenNamed("Hello.JAVA"));
    EXPECT_TRUE(CamelSourceFiles::FailsWhenNamed("lib/Hello.Xml"));
    EXPECT_FALSE(CamelSourceFiles::FailsWhenNamed("Hello.java"));
    EXPECT_FALSE(CamelSourceFiles::FailsWhenNamed("POM.XML"));
}

TEST(CamelSourceFiles, NamesAndEndings) {
    // Only the file name changes; dots in it become hyphens, and the directory stays.
    EXPECT_EQ(CamelSourceFiles::YamlNameCamelLoads("routes/my.route.yml"), "routes/my-route.yaml");
    EXPECT_EQ(CamelSourceFiles::YamlNameCamelLoads("Foo.CAMEL.YML"), "Foo.camel.yaml");
    // A final '.camel' is part of the ending and keeps its dot, so only the dot between 'a' and
    // 'b' is replaced.
    EXPECT_EQ(CamelSourceFiles::YamlNameCamelLoads("a.b.camel.Yaml"), "a-b.camel.yaml");
    // The ending is found in any case but returned as spelled, with its leading dot.
    EXPECT_EQ(CamelSourceFiles::RouteEnding("Hello.Camel.YAML"), ".Camel.YAML");
    EXPECT_EQ(CamelSourceFiles::RouteEnding("x.yml"), ".yml");
    EXPECT_EQ(CamelSourceFiles::RouteEnding("X.JAVA"), ".JAVA");
    EXPECT_EQ(CamelSourceFiles::RouteEnding("x.json"), std::nullopt);
    EXPECT_EQ(CamelSourceFiles::KameletName("kamelets/foo.kamelet.yaml"), "foo");
    // Unlike RouteEnding, this matches the ending only in lower case, and the next line shows that
    // a further dot in the name also gives no result.
    EXPECT_EQ(CamelSourceFiles::KameletName("foo.Kamelet.yaml"), std::nullopt);
    EXPECT_EQ(CamelSourceFiles::KameletName("a.b.kamelet.yaml"), std::nullopt);
    // The two differ once a name has more than one dot: the first counts from the first dot, the
    // last from the last.
    EXPECT_EQ(CamelSourceFiles::FirstExtension("a.b.yaml"), "b.yaml");
    EXPECT_EQ(CamelSourceFiles::LastExtension("a.b.yaml"), "yaml");
    EXPECT_EQ(CamelSourceFiles::LastExtension("Makefile"), std::nullopt);
    EXPECT_TRUE(CamelSourceFiles::IsYaml("a/b.yml"));
    EXPECT_FALSE(CamelSourceFiles::IsYaml("b.YAML"));
    EXPECT_TRUE(CamelSourceFiles::HasYamlRouteName("a\\b.camel.yaml"));
    EXPECT_FALSE(CamelSourceFiles::HasYamlRouteName("b.Camel.yaml"));
    // True only when lower case would turn the extension into one Camel loads. 'YML' is false
    // because 'yml' is not loaded either, and an absent extension is false.
    EXPECT_TRUE(CamelSourceFiles::IsOtherCaseSource("Yaml"));
    EXPECT_FALSE(CamelSourceFiles::IsOtherCaseSource("yaml"));
    EXPECT_FALSE(CamelSourceFiles::IsOtherCaseSource("YML"));
    EXPECT_FALSE(CamelSourceFiles::IsOtherCaseSource(std::nullopt));
}

TEST(CamelSourceFiles, PropertyFilesAreTheTopLevelOnesOfTheRunProfile) {
    // Repeats collapse and the result is sorted whatever the input order. 'application.properties'
    // itself is left out, as are the prod profile's file and the one in a directory.
    EXPECT_EQ(
        CamelSourceFiles::PropertyFiles({"application.properties", "b.properties", "a.properties",
                                         "a.properties", "application-prod.properties", "conf/x.properties"}),
        (std::vector<std::string>{"a.properties", "b.properties"}));
    // Sorting goes by character code, so 'Z' comes before 'a'. The dev file stays while the test
    // profile's file, the hidden file and the one below 'conf\\' go.
    EXPECT_EQ(
        CamelSourceFiles::PropertyFiles({"application-dev.properties", "Z.properties", "conf\\y.properties",
                                         ".hidden.properties", "application-test.properties"}),
        (std::vector<std::string>{"Z.properties", "application-dev.properties"}));
    // A name with no profile in it is read in the run profile too.
    EXPECT_TRUE(CamelSourceFiles::IsReadInTheRunProfile("extra.properties"));
    EXPECT_TRUE(CamelSourceFiles::IsReadInTheRunProfile("application-dev.properties"));
    EXPECT_FALSE(CamelSourceFiles::IsReadInTheRunProfile("application-prod.properties"));
}

TEST(CamelFileRole, CamelCaseNamesReadBack) {
    // The cast relies on the roles having the values 0 to 7 without gaps; a role added after them
    // is covered only once this bound is raised.
    for (int i = 0; i <= 7; ++i) {
        auto role = static_cast<CamelFileRole>(i);
        EXPECT_EQ(ParseCamelFileRole(CamelFileRoleName(role)), role);
    }
    EXPECT_EQ(CamelFileRoleName(CamelFileRole::Unloadable), "unloadable");
    // Names are read back case-sensitively, so only 'route' would be accepted.
    EXPECT_EQ(ParseCamelFileRole("Route"), std::nullopt);
}

}  // namespace
}  // namespace duvran::contracts

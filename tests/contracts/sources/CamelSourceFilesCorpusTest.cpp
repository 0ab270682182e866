// Real route, kamelet and properties files, each read as if it sat at the top of its integration
// directory.
#include <gtest/gtest.h>

#include "contracts/sources/CamelSourceFiles.h"
#include "contracts/sources/DependencyGrammar.h"
#include "contracts/sources/KameletDocuments.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

using testing::CorpusFile;
using testing::CorpusFiles;
using testing::ReadFile;

// Every finding the rules give for one file; what matters is that each is a sentence.
std::vector<std::string> FindingsOf(const std::string& name, const std::string& text, CamelFileRole role) {
    std::vector<std::string> findings;
    // Advisory is asked for each file whatever its role, while the two refusals below are built
    // only for the role they describe.
    if (auto advisory = CamelSourceFiles::Advisory(name, text)) findings.push_back(*advisory);
    if (role == CamelFileRole::Unloadable) findings.push_back(CamelSourceFiles::UnloadableRefusal(name));
    if (role == CamelFileRole::Kamelet && KameletDocuments::IsEmptyToCamel(text)) {
        findings.push_back(KameletDocuments::EmptyRefusal(name));
    }
    std::size_t number = 0;
    // The bound is '<=' so that the text after the last line feed is visited even when it is
    // empty: "a\n" gives the lines "a" and "", and an empty text gives one empty line. After the
    // last line 'at' becomes size + 1, which ends the loop.
    for (std::size_t at = 0; at <= text.size();) {
        // find gives npos on a last line without a line feed; the min clamps it to the text's end.
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        ++number;
        // Lines count from 1, so the third line of 'a.yaml' has the origin 'a.yaml:3'.
        std::string origin = name + ":" + std::to_string(number);
        // One line can give several readings, and only those that carry a message are findings.
        // The role is not looked at here, unlike for the properties key below.
        for (const auto& reading : DependencyGrammar::ReadDepsLine(line, origin, "4.8.0")) {
            if (reading.Message) findings.push_back(*reading.Message);
        }
        constexpr std::string_view kKey = "camel.jbang.dependencies=";
        // The key must start the line and be followed directly by '='; an indented key or one with
        // a space before '=' is passed over.
        if (role == CamelFileRole::Properties && line.starts_with(kKey)) {
            std::string_view value = line.substr(kKey.size());
            // Splits the value at its commas. For "a,b" the first pass reads "a" and moves 'from'
            // to 2, the second reads "b" and moves it to 4, past the size of 3. An empty value or
            // a trailing comma yields an empty item, which is read as well.
            for (std::size_t from = 0; from <= value.size();) {
                std::size_t comma = std::min(value.find(',', from), value.size());
                auto reading = DependencyGrammar::Read(value.substr(from, comma - from), origin, "4.8.0");
                if (reading.Message) findings.push_back(*reading.Message);
                from = comma + 1;
            }
        }
    }
    return findings;
}

// Expects no particular role here, only what must hold for any input: the role has a name and each
// finding ends with a full stop.
TEST(CamelSourceFilesCorpus, EveryFileGetsARoleAndItsFindings) {
    for (const char* folder : {"camel-routes", "kamelets"}) {
        for (const auto& path : CorpusFiles(folder)) {
            // The bare file name goes in because RoleOf also looks at directories:
            // 'integration.yaml' is a manifest at the top but can be a route under 'sub/'.
            std::string name = path.filename().string();
            std::string text = ReadFile(path);
            SCOPED_TRACE(path.string());
            CamelFileRole role = CamelSourceFiles::RoleOf(name, text);
            EXPECT_FALSE(CamelFileRoleName(role).empty());
            for (const auto& finding : FindingsOf(name, text, role)) {
                EXPECT_TRUE(finding.ends_with('.')) << finding;
            }
        }
    }
}

TEST(CamelSourceFilesCorpus, KnownFilesGetTheirRoles) {
    struct Case {
        std::string_view file;
        CamelFileRole role;
        // Whether Advisory must return a text. It is false in each row, so a file that gets its
        // proper role must not draw a warning as well.
        bool advisory;
    };
    const Case cases[] = {
        {"camel-routes/camel-examples/main/src/main/java/org/apache/camel/example/MyRouteBuilder.java",
         CamelFileRole::Java, false},
        {"camel-routes/camel-examples/main-xml/src/main/resources/routes/my-route.xml", CamelFileRole::Route,
         false},
        {"camel-routes/camel-examples/routes-configuration/src/main/resources/myroutes/my-xml-route.xml",
         CamelFileRole::Route, false},
        {"camel-routes/camel-examples/routetemplate-xml/src/main/resources/templates/my-route-templates.xml",
         CamelFileRole::Route, false},
        {"camel-routes/camel-examples/spring/src/main/resources/META-INF/spring/camel-context.xml",
         CamelFileRole::Route, false},
        {"camel-routes/camel-kamelets-examples/jbang/blueprint-to-yaml/order-blueprint.xml",
         CamelFileRole::Route, false},
        {"camel-routes/camel-kamelets-examples/jbang/app-routes/app.xml", CamelFileRole::Route, false},
        {"camel-routes/camel-jbang-examples/sql/sql.camel.yaml", CamelFileRole::Route, false},
        {"camel-routes/camel-jbang-examples/routes/beans.yaml", CamelFileRole::Route, false},
        {"camel-routes/camel-kamelets-examples/jbang/knative/pipes/timer-source-pipe.yaml",
         CamelFileRole::Route, false},
        {"camel-routes/camel-kamelets-examples/jbang/camelk-bean/echo.yaml", CamelFileRole::Route, false},
        {"camel-routes/camel-examples/kamelet-chucknorris/src/main/resources/kamelets/"
         "chuck-norris-source.kamelet.yaml",
         CamelFileRole::Kamelet, false},
        {"kamelets/cron-source.kamelet.yaml", CamelFileRole::Kamelet, false},
        {"camel-routes/camel-jbang-examples/ftp/application.properties", CamelFileRole::Properties, false},
        {"camel-routes/camel-jbang-examples/openapi/server/petstore-api.json", CamelFileRole::Other, false},
        {"camel-routes/camel-examples/NOTICE.txt", CamelFileRole::Other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = CorpusFile(std::string(c.file));
        // A file the corpus does not hold is passed over, so a smaller corpus checks fewer rows
        // instead of failing.
        if (!path) continue;
        std::string name = path->filename().string();
        std::string text = ReadFile(*path);
        EXPECT_EQ(CamelSourceFiles::RoleOf(name, text), c.role);
        EXPECT_EQ(CamelSourceFiles::Advisory(name, text).has_value(), c.advisory);
    }
    // Needs no corpus file, so it runs even when each row above was passed over.
    EXPECT_EQ(CamelSourceFiles::KameletName("chuck-norris-source.kamelet.yaml"), "chuck-norris-source");
}

}  // namespace
}  // namespace duvran::contracts

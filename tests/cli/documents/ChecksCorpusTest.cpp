// The client-side checks over the shared corpus: real kamelets and real collector configurations
// wrapped in the documents that carry them.
#include <gtest/gtest.h>

#include "cli/base/Yaml.h"
#include "cli/documents/Checks.h"
#include "cli/documents/FindingsSupport.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;

// Every line of the text indented by `indent` spaces (empty lines kept empty).
std::string Indented(std::string_view text, std::size_t indent) {
    // For example, the text "a\n\nb" with an indent of 2 gives "  a\n\n  b\n".
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    const std::string pad(indent, ' ');
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A line of "\r" alone is the empty line of a CRLF file, so it gets no spaces either.
        if (!line.empty() && line != "\r") out += pad;
        out.append(line);
        // The last line gets a newline even if the text has none, so the result is always whole
        // lines and a count of '\n' is a count of lines.
        out.push_back('\n');
        // Without this break the loop would never end: npos + 1 wraps to 0 and nothing would be
        // removed from the text.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// Only documents are put in the set, with no integration directories and no environment. The file
// name labels the findings, while the text itself comes from the caller.
std::vector<Finding> Checked(const std::string& text, std::string_view file) {
    ApplySet set;
    set.Documents = YamlDocument::Split(file, text);
    return Checks::Run(set, std::nullopt, DocumentSchemas::BuiltIn(), {}).Findings;
}

// The key yaml stands at indent 2, so "|2" puts the block's content at column 4, which is the
// indent given to Indented. The indicator is explicit so that YAML doesn't take the indent from
// the first line of the kamelet, and the two numbers must change together.
TEST(CorpusChecks, EachKameletAsTheYamlOfAKameletDocumentPasses) {
    std::size_t kamelets = 0;
    for (const fs::path& path : testing::CorpusFiles("kamelets", ".yaml")) {
        std::string name = path.filename().string();
        if (!name.ends_with(".kamelet.yaml")) continue;
        SCOPED_TRACE(path.string());
        ++kamelets;
        // The file name without its suffix becomes metadata.name: timer-source.kamelet.yaml gives
        // timer-source. So the names of the corpus have to pass the name checks too.
        name.resize(name.size() - std::string_view(".kamelet.yaml").size());
        const std::string text = "apiVersion: duvran/v1\nkind: kamelet\nmetadata:\n  name: " + name +
                                 "\n  project: shop\nspec:\n  yaml: |2\n" +
                                 Indented(testing::ReadFile(path), 4);
        EXPECT_EQ(Checked(text, "kamelets.yaml"), std::vector<Finding>{});
    }
    // Without a lower bound the test would pass on an empty corpus, as the loop would check
    // nothing.
    EXPECT_GE(kamelets, 100u);
}

TEST(CorpusChecks, AKameletFileGivenAsADocumentIsOneRefusal) {
    const std::optional<fs::path> path = testing::CorpusFile("kamelets/timer-source.kamelet.yaml");
    ASSERT_TRUE(path);
    const std::vector<Finding> findings = Checked(testing::ReadFile(*path), path->string());
    ASSERT_EQ(findings.size(), 1u) << ::testing::PrintToString(findings);
    EXPECT_EQ(findings[0].Message,
              "'timer-source.kamelet.yaml' is a Camel kamelet file. Put its text in spec.yaml of a document "
              "of kind "
              "kamelet and run the command again.");
}

// A collector configuration that is one YAML mapping, as spec.collector can hold it: no document
// markers, which can't stand inside another document.
bool IsOneMapping(const std::string& text) {
    // The first two tests cover a marker on the first line, the searches for "\n---" and "\n..."
    // one on a later line.
    if (text.starts_with("---") || text.starts_with("...") || text.find("\n---") != std::string::npos ||
        text.find("\n...") != std::string::npos || Yaml::SyntaxProblem(text).Found) {
        return false;
    }
    try {
        const std::optional<json::Value> node = Yaml::ParseOne(text);
        // An empty text may give no node, and a list or a scalar gives a node that isn't an
        // object.
        return node && node->IsObject();
    } catch (const YamlError&) {
        return false;
    }
}

TEST(CorpusChecks, CollectorConfigurationsAreCheckedInsideTheirDocument) {
    std::vector<fs::path> files = testing::CorpusFiles("collector-configs", ".yaml");
    for (const fs::path& path : testing::CorpusFiles("collector-configs", ".yml")) files.push_back(path);
    ASSERT_GE(files.size(), 20u);
    const std::string before = "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: shop\n";
    std::size_t checked = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::string collector = testing::ReadFile(path);
        if (!IsOneMapping(collector)) continue;
        const std::string forwarding =
            "apiVersion: duvran/v1\nkind: telemetry-forwarding\nspec:\n  audit:\n"
            "    exporters: [otlp/duvran]\n  collector:\n" +
            Indented(collector, 4);
        const std::string text = before + "---\n" + forwarding;
        // The document begins at its marker line.
        const std::int64_t first = 5;
        const std::int64_t last = first + std::count(forwarding.begin(), forwarding.end(), '\n');
        std::vector<Finding> findings;
        ASSERT_NO_THROW(findings = Checked(text, "forwarding.yaml"));
        // Findings are allowed here. What must hold is that each has a line, and that the line
        // lies inside the second document.
        for (const Finding& finding : findings) {
            SCOPED_TRACE(finding.ToString());
            ASSERT_TRUE(finding.Line);
            EXPECT_GE(*finding.Line, first);
            EXPECT_LE(*finding.Line, last);
        }
        ++checked;
    }
    // Only a multi-document manifest and a templated file stand apart.
    EXPECT_GE(checked * 10, files.size() * 9);
}

}  // namespace
}  // namespace duvran::cli

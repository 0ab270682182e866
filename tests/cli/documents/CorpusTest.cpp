// The apply set, the integration directories and their file checks over the shared corpus of real
// Camel examples and kamelets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/documents/ApplySet.h"
#include "cli/documents/IntegrationFiles.h"
#include "support/Corpus.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;

std::int64_t LinesOf(const std::string& path) {
    const std::string text = testing::ReadFile(path);
    return std::count(text.begin(), text.end(), '\n') + (text.empty() || text.back() != '\n' ? 1 : 0);
}

// Examples lie two levels down, as repository/example. Plain files at either level are skipped.
std::vector<fs::path> ExampleFolders() {
    std::vector<fs::path> folders;
    for (const auto& repository : fs::directory_iterator(testing::CorpusDir() / "camel-routes")) {
        if (!repository.is_directory()) continue;
        for (const auto& example : fs::directory_iterator(repository.path())) {
            if (example.is_directory()) folders.push_back(example.path());
        }
    }
    // The order of a directory_iterator is unspecified. Sorting makes the runs alike and keeps the
    // list of refused folders in a fixed order.
    std::sort(folders.begin(), folders.end());
    return folders;
}

TEST(CorpusApplySets, EveryExampleReadsAndChecksWithFindingsInsideTheirFiles) {
    const std::vector<fs::path> folders = ExampleFolders();
    ASSERT_GE(folders.size(), 40u);
    std::vector<std::string> refused;
    std::size_t integrations = 0;
    std::size_t findings = 0;
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        testing::TestShell shell;
        std::optional<CliError> error;
        std::vector<std::string> notes;
        // A folder that can't be read as a set is reported through error and not thrown, so the
        // loop can go on to the next folder.
        const ApplySet set = ApplySet::Read(shell.Shell(), {folder.string()}, error, &notes);
        if (error) {
            refused.push_back(folder.parent_path().filename().string() + "/" + folder.filename().string());
            EXPECT_EQ(error->ExitCode, 2);
            // A refused folder must leave nothing behind: the set is empty, with no integrations
            // from the part that was read.
            EXPECT_TRUE(set.IsEmpty());
            continue;
        }
        for (const auto& source : set.Integrations) {
            ++integrations;
            std::vector<Finding> found;
            IntegrationFiles::Read(source).Check(found);
            for (const Finding& finding : found) {
                SCOPED_TRACE(finding.ToString());
                ++findings;
                // This has to come before the line checks, because LinesOf opens the file that the
                // finding names.
                ASSERT_TRUE(fs::exists(finding.File));
                // A finding may concern a file as a whole and have no line. Only lines that are
                // given are held to the bounds.
                if (!finding.Line) continue;
                EXPECT_GE(*finding.Line, 1);
                EXPECT_LE(*finding.Line, LinesOf(finding.File));
            }
        }
    }
    // The list is exact, so a folder that is newly refused fails the test, and so does the spring
    // example if it starts to pass.
    EXPECT_EQ(refused, (std::vector<std::string>{"camel-examples/spring"}));
    EXPECT_GT(integrations, 30u);
    // At least one finding is needed, or the checks of file and line above would never have run.
    EXPECT_GT(findings, 0u);
}

TEST(CorpusApplySets, TheSpringExampleHasTwoFoldersPublishingAsSpring) {
    testing::TestShell shell;
    std::optional<CliError> error;
    const std::string folder = (testing::CorpusDir() / "camel-routes/camel-examples/spring").string();
    // The returned set isn't needed, as this test is about the error alone.
    ApplySet::Read(shell.Shell(), {folder}, error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ExitCode, 2);
    // Only the end of the message is compared, so the test doesn't depend on what stands before
    // it.
    EXPECT_TRUE(error->Message.ends_with("' both publish as integration 'spring'.")) << error->Message;
}

TEST(CorpusApplySets, TheKameletsAreDocumentsAndNoIntegration) {
    testing::TestShell shell;
    std::optional<CliError> error;
    std::vector<std::string> notes;
    const ApplySet set =
        ApplySet::Read(shell.Shell(), {(testing::CorpusDir() / "kamelets").string()}, error, &notes);
    ASSERT_FALSE(error);
    // The count is exact and must change together with the corpus. It also keeps the all_of below
    // from passing on an empty set.
    EXPECT_EQ(set.Documents.size(), 250u);
    EXPECT_TRUE(set.Integrations.empty());
    // The kind is Camel's own "Kamelet" with a capital letter. Reading accepts such documents
    // without an error, and it is Checks::Run that refuses them.
    EXPECT_TRUE(std::all_of(set.Documents.begin(), set.Documents.end(),
                            [](const YamlDocument& document) { return document.Kind() == "Kamelet"; }));
}

}  // namespace
}  // namespace duvran::cli

// export runs whole against the test hub: the query it sends, the export printed as it came, the
// files per kind and the kinds that can't name a file; and the file names and texts of kinds.
#include "cli/develop/DocumentCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Read in binary so that line breaks are compared exactly as written. A file that can't be opened
// gives an empty text, which then fails the comparison in the test.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The two integrations are apart, with a role between them, and the kinds aren't in alphabetical
// order, so grouping and sorting both show. Extra blank lines follow orders, and the last document
// has no kind.
constexpr std::string_view kExport =
    "# Secrets are left out.\n"
    "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n\n\n"
    "---\n"
    "apiVersion: duvran/v1\nkind: role\nmetadata:\n  name: reader\n"
    "---\n"
    "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: billing\n"
    "---\n"
    "apiVersion: duvran/v1\nkind: environment\nmetadata:\n  name: dev\n"
    "---\n"
    "apiVersion: duvran/v1\nmetadata:\n  name: kindless\n";

TEST(Export, WithNothingSetTheWholeExportIsPrintedAsItCame) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // Two spaces are added after the last line break so that any trimming or tidying of the text
    // would show in the output.
    hub.On("GET", "/api/v1/configuration/export",
           HubReply::Text(200, std::string(kExport) + "  ", "application/yaml"));

    const auto run = shell.Run({"export"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, std::string(kExport) + "  ");
    // The leading comment stays in the printed export and is also repeated on standard error
    // without its "# ", so redirected output keeps the export alone.
    EXPECT_EQ(run.Error, "warning: Secrets are left out.\n");
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/configuration/export"});
}

TEST(Export, FilesPerKindInOrderWithTheProjectWarningFirst) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/configuration/export?project=shop",
           HubReply::Text(200, std::string(kExport), "application/yaml"));

    const auto run = shell.Run({"export", "-d", "out", "--project", "shop"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const std::string out = shell.WorkingDirectory() + "/out/";
    // One line for each file, sorted by kind: environment comes first although the export starts
    // with an integration.
    EXPECT_EQ(run.Out, "environment written to " + out + "environments.yaml\n" + "integration written to " +
                           out + "integrations.yaml\n" + "role written to " + out + "roles.yaml\n");
    EXPECT_EQ(
        run.Error,
        "warning: The export covers project 'shop' only. Export with no project set to include installation "
        "settings, environments and roles.\n"
        "warning: Secrets are left out.\n");
    // Both integrations land in one file, joined by "---", although a role stood between them. The
    // blank lines after orders shrink to one line break, and the comment stays with the document
    // it preceded.
    EXPECT_EQ(Read(out + "integrations.yaml"),
              "# Secrets are left out.\napiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n"
              "---\napiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: billing\n");
    EXPECT_EQ(Read(out + "environments.yaml"),
              "apiVersion: duvran/v1\nkind: environment\nmetadata:\n  name: dev\n");
    // Three files for three kinds: the document without a kind gets none.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

TEST(Export, AKindThatCantNameAFileRefusesTheWholeExport) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The valid role comes first on purpose: writing documents as they are read would leave its
    // file behind before the bad kind was met.
    hub.On("GET", "/api/v1/configuration/export",
           HubReply::Text(200,
                          "apiVersion: duvran/v1\nkind: role\nmetadata:\n  name: reader\n---\n"
                          "apiVersion: duvran/v1\nkind: ../../x\nmetadata:\n  name: y\n",
                          "application/yaml"));

    const auto run = shell.Run({"export", "-d", "out"});

    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: Kind '../../x' can't be written to a file: its name isn't valid.\n"
              "       Report this to the platform's operators.\n");
    EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/out"));
    EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/x.yaml"));
}

// The folder and its parents are made only once every document was read and judged: an export
// that fails leaves none of them behind.
TEST(Export, AFailedExportLeavesNoFolder) {
    struct Case {
        const char* name;
        std::string text;
    };
    // A bare CR is a line break in YAML, so the second text holds two documents for a parser
    // although it has no LF to split at. It is refused with 8, like the other two.
    const Case cases[] = {
        {"a kind that can't name a file", "kind: role\n---\nkind: ../x\n"},
        {"two documents split by a line break that is neither LF nor CR LF", "kind: role\r---\rkind: user\n"},
        {"a document that isn't YAML", "kind: role\n---\nkind: [\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, c.text, "application/yaml"));

        // A nested folder, so the check below on its parent shows that no level of the path was
        // made.
        const auto run = shell.Run({"export", "-d", "out/nested"});

        EXPECT_EQ(run.ExitCode, 8) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/out"));
    }
}

TEST(Export, NoKindsNoFiles) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, "# nothing\n", "application/yaml"));

    const auto run = shell.Run({"export", "--out", "out"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "No documents to export.\n");
    // An export with no documents still succeeds and makes the folder, unlike a failed one, which
    // leaves none. This run also covers --out, where the others use -d.
    EXPECT_TRUE(fs::is_directory(shell.WorkingDirectory() + "/out"));
}

TEST(Export, AFailedReadWritesNothing) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/configuration/export",
           HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));

    const auto run = shell.Run({"export", "-d", "out"});

    // The hub's 403 gives 3 here, apart from the 8 for an export that was read but can't be
    // written.
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_FALSE(fs::exists(shell.WorkingDirectory() + "/out"));
}

TEST(DocumentCommandsText, FileNamesOfKinds) {
    // A y after a consonant becomes "ies", as in policy, while gateway has a vowel before it and
    // takes a plain s. A name already ending in s stays as it is, and a lone y has no letter
    // before it to judge, so it gives "ys".
    const std::pair<const char*, const char*> cases[] = {
        {"integration", "integrations.yaml"}, {"policy", "policies.yaml"},   {"proxy", "proxies.yaml"},
        {"gateway", "gateways.yaml"},         {"settings", "settings.yaml"}, {"y", "ys.yaml"},
    };
    for (const auto& [kind, file] : cases) EXPECT_EQ(DocumentCommands::FileName(kind), file) << kind;

    for (const char* kind : {"role", "event-channel", "v2"})
        EXPECT_TRUE(DocumentCommands::IsFileKind(kind)) << kind;
    // Upper case, dots, slashes, spaces and an empty name are all refused, which keeps a kind from
    // leading out of the folder once it becomes a file name.
    for (const char* kind : {"", "../x", "Role", "a/b", "a.b", "a b"})
        EXPECT_FALSE(DocumentCommands::IsFileKind(kind)) << kind;
}

TEST(DocumentCommandsText, WrittenDocumentsAndNotes) {
    // Blank lines are dropped at both ends and exactly one line break closes the text. The space
    // before "# kept" below stays, because that line has content.
    EXPECT_EQ(DocumentCommands::Written("   \nkind: a\n\n\n"), "kind: a\n");
    EXPECT_EQ(DocumentCommands::Written("kind: a"), "kind: a\n");
    EXPECT_EQ(DocumentCommands::Written(" # kept\nkind: a\n"), " # kept\nkind: a\n");
    // A note starts at the first column with "# ". So "#two" and the indented "# three" are passed
    // over, "# " alone gives an empty note, the CR is dropped from "one", and the last line counts
    // without a line break.
    EXPECT_EQ(DocumentCommands::Notes("# one\r\n#two\n# \nkind: x\n  # three\n# four"),
              (std::vector<std::string>{"one", "", "four"}));
}

}  // namespace
}  // namespace duvran::cli

/*
 * Runs ApplySet::Read on real files, folders, links and pipes and checks what comes back: YAML
 * documents in reading order, integrations and notes. The fixture writes the files below its
 * shell's working directory, then passes relative paths to Read as a user would type them.
 * Refusals arrive in two ways, and a test has to expect the right one: some fill the optional
 * error, others are thrown as CliException. The last test takes a finished set further, into one
 * YAML stream and a list of projects.
 */
#include "cli/documents/ApplySet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/documents/SourceTexts.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;

// A shell whose current directory is a fresh folder, and what reading paths there gives.
class ApplySetRead : public ::testing::Test {
  protected:
    std::string Write(std::string_view relative, std::string_view content = "") {
        return shell_.WriteFile(relative, content);
    }
    // Documents and integrations carry this longer form of a path, while most notes and messages
    // quote the path as the caller gave it, so expectations use one or the other.
    std::string Path(std::string_view relative) const {
        return shell_.WorkingDirectory() + "/" + std::string(relative);
    }

    ApplySet Read(const std::vector<std::string>& paths) {
        // Clearing first lets a test read twice and check the notes of the second call alone.
        // Passing the list collects the notes here; tests that leave that argument out look for
        // them on standard error.
        notes_.clear();
        return ApplySet::Read(shell_.Shell(), paths, error_, &notes_);
    }

    static std::vector<std::string> Kinds(const ApplySet& set) {
        std::vector<std::string> kinds;
        // A document without a kind becomes "-" rather than being dropped, so positions still
        // match set.Documents.
        for (const YamlDocument& document : set.Documents) kinds.push_back(document.Kind().value_or("-"));
        return kinds;
    }
    static std::vector<std::string> Names(const ApplySet& set) {
        std::vector<std::string> names;
        for (const auto& integration : set.Integrations) names.push_back(integration->Name);
        return names;
    }

    testing::TestShell shell_;
    std::optional<CliError> error_;
    std::vector<std::string> notes_;
};

TEST_F(ApplySetRead, SubFoldersComeBeforeFilesAndAnIntegrationDirectoryIsReadWhole) {
    Write("set/c.yaml", "kind: c\n---\nkind: d\n");
    Write("set/a/x.yaml", "kind: x\n");
    Write("set/b/integration.yaml", "version: 1.0.0\n");
    // integration.yaml makes set/b an integration, so this file belongs to it and its kind must
    // not turn up among the documents.
    Write("set/b/resources.yaml", "kind: not-read\n");
    Write("set/B.yml", "kind: upper\n");
    // A walk matches extensions by exact case, so .YAML is passed over while .yml is read.
    Write("set/A.YAML", "kind: passed-over\n");
    Write("set/readme.md", "# nothing\n");

    const ApplySet set = Read({"set"});
    ASSERT_FALSE(error_);
    // "x" comes from the subfolder; then B.yml precedes c.yaml because capitals sort first, and
    // c.yaml gives two documents.
    EXPECT_EQ(Kinds(set), (std::vector<std::string>{"x", "upper", "c", "d"}));
    EXPECT_EQ(set.Documents[0].File, Path("set/a/x.yaml"));
    // Counts the lines ahead of the document's "---": only "kind: c" stands there, so 1.
    EXPECT_EQ(set.Documents[3].LinesBefore, 1);
    // Its integration.yaml gives no name, so the folder's name is used.
    EXPECT_EQ(Names(set), (std::vector<std::string>{"b"}));
    EXPECT_EQ(set.Integrations[0]->Path, Path("set/b"));
    EXPECT_TRUE(notes_.empty());

    // Given directly, a file is read whatever its extension.
    EXPECT_EQ(Kinds(Read({"set/A.YAML"})), (std::vector<std::string>{"passed-over"}));
}

TEST_F(ApplySetRead, RouteFilesMakeTheirFolderOrThemselvesAnIntegration) {
    Write("app/routes/orders.camel.yaml", "- from:\n    uri: timer:x\n");
    Write("single/Orders.CAMEL.YAML", "- from:\n    uri: timer:x\n");
    Write("docs/route.yaml", "apiVersion: duvran/v1\nkind: integration\n- from: x\n");

    // "app" is given twice but yields one integration, named after routes, the folder that
    // directly holds the route file. The single file matches .camel.yaml in any case and gives the
    // name "orders".
    const ApplySet set = Read({"app", "single/Orders.CAMEL.YAML", "app"});
    ASSERT_FALSE(error_);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"routes", "orders"}));
    // Naming a route file directly takes that file alone.
    ASSERT_EQ(set.Integrations[1]->Files.size(), 1u);
    EXPECT_EQ(set.Integrations[1]->Files[0].Path, "Orders.CAMEL.YAML");
    EXPECT_EQ(set.Integrations[1]->NameNote,
              "published as 'orders' from 'Orders'. Write name: in integration.yaml to choose another.");

    // A document of ours is never a route file, whatever it holds.
    auto refusal = [&] {
        try {
            Read({"docs"});
        } catch (const CliException& failure) {
            return failure.Error().Message;
        }
        return std::string();
    }();
    EXPECT_TRUE(refusal.starts_with("'route.yaml' can't be read as YAML at line 3")) << refusal;
}

// Past the text bound an XML file is judged by its name; one whose name can't tell is refused
// where it alone would decide, and is one of the integration's files beside a route file.
TEST_F(ApplySetRead, AnXmlFilePastTheTextBoundIsJudgedByItsName) {
    // The spaces alone fill the bound, so the tags around them push the file past it. The opening
    // <routes/> would identify it, but the refusal of alone/a.xml shows that the content isn't
    // consulted.
    const std::string large = "<routes/>\n<!--" + std::string(SourceTexts::kMostTextBytes, ' ') + "-->\n";
    Write("named/r.camel.xml", large);
    Write("beside/a.xml", large);
    Write("beside/b.camel.yaml", "- from:\n    uri: timer:x\n");
    Write("alone/a.xml", large);
    Write("alone/vars.yaml", "kind: variable\n");

    const ApplySet set = Read({"named", "beside"});
    ASSERT_FALSE(error_);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"named", "beside"}));
    EXPECT_TRUE(set.Documents.empty());
    // The folder and the file itself must fail with the same message, which names the file.
    // vars.yaml is an ordinary document and doesn't settle the question.
    for (const char* path : {"alone", "alone/a.xml"}) {
        SCOPED_TRACE(path);
        try {
            Read({path});
            // Reached only when nothing was thrown; without it a read that succeeds would pass the
            // test.
            ADD_FAILURE() << "read";
        } catch (const CliException& failure) {
            EXPECT_EQ(failure.Error().ExitCode, ExitCodes::kBadInput);
            EXPECT_EQ(failure.Error().Message,
                      "Can't tell whether 'alone/a.xml' is a Camel route file: it's larger than 4 MiB.");
        }
    }
}

TEST_F(ApplySetRead, TheSameFolderTwiceGivesItsDocumentsTwiceAndItsIntegrationsOnce) {
    Write("set/a.yaml", "kind: a\n");
    Write("set/app/integration.yaml", "name: app\n");
    // Two spellings of one folder. Each argument is walked anew, so documents repeat, while
    // integrations are matched by the folder they stand for.
    const ApplySet set = Read({"set", "./set/"});
    ASSERT_FALSE(error_);
    EXPECT_EQ(Kinds(set), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"app"}));
}

TEST_F(ApplySetRead, StandardInputIsReadOnce) {
    testing::TestShell shell;
    shell.Input("kind: project\nmetadata:\n  name: p\n---\nkind: environment\n");
    std::optional<CliError> error;
    // The second "-" adds nothing and raises neither an error nor a note.
    const ApplySet set = ApplySet::Read(shell.Shell(), {"-", "-"}, error);
    ASSERT_FALSE(error);
    EXPECT_EQ(Kinds(set), (std::vector<std::string>{"project", "environment"}));
    EXPECT_EQ(set.Documents[0].File, "<stdin>");
    // Three lines stand before the separator; the "---" line itself isn't counted.
    EXPECT_EQ(set.Documents[1].LinesBefore, 3);
    EXPECT_EQ(shell.Error(), "");
}

TEST_F(ApplySetRead, TwoDirectoriesThatPublishOneIntegrationAreRefused) {
    Write("orders/integration.yaml", "name: orders\nproject: finance\n");
    Write("orders-copy/integration.yaml", "name: orders\nproject: finance\n");
    // Same name but another project, so it doesn't clash: project and name together identify an
    // integration. Only the two finance folders are reported.
    Write("other/integration.yaml", "name: orders\nproject: sales\n");

    const ApplySet set = Read({"other", "orders", "orders-copy"});
    EXPECT_TRUE(set.IsEmpty());
    ASSERT_TRUE(error_);
    EXPECT_EQ(*error_,
              CliError(2, "'orders' and 'orders-copy' both publish as integration 'orders'.",
                       std::vector<std::string>{"Rename one of them with name: in its integration.yaml."}));
}

TEST_F(ApplySetRead, FileNamesTheHubCantStoreAndBadProjectsAreRefusedTogether) {
    Write("app/integration.yaml", "project: finance\n");
    // The doubled backslash is C++ escaping; the file name on disk holds a single one, which POSIX
    // allows.
    Write("app/a\\b.yaml", "x: 1\n");
    Write("app/sub/ /c.yaml", "x: 1\n");
    Write("app/d:e.txt", "x\n");
    Write("bad/integration.yaml", "name: bad\nproject: 12\n");

    Read({"app", "bad"});
    ASSERT_TRUE(error_);
    // The first problem becomes the message and the rest go into Extra. The bad project of the
    // second folder is absent, because projects are reported only once the file names are in
    // order.
    EXPECT_EQ(*error_,
              CliError(8, "The file name 'a\\b.yaml' contains an invalid character '\\'. Rename the file.",
                       std::vector<std::string>{
                           "The file name 'd:e.txt' contains an invalid character ':'. Rename the file.",
                           "Part of the file name 'sub/ /c.yaml' is only spaces. Rename the file."}));

    // Removing the three bad names lets the next read get as far as the projects.
    fs::remove(Path("app/a\\b.yaml"));
    fs::remove(Path("app/d:e.txt"));
    fs::remove_all(Path("app/sub"));
    Write("app/integration.yaml", "# the project\nname: app\nproject: Finance\n");
    Read({"app", "bad"});
    ASSERT_TRUE(error_);
    EXPECT_EQ(error_->ExitCode, 8);
    EXPECT_TRUE(error_->Message.starts_with(Path("app/integration.yaml") + ":3: ")) << error_->Message;
    EXPECT_EQ(error_->Extra,
              (std::vector<std::string>{Path("bad/integration.yaml") +
                                        ":2: project must be a project name, such as project: finance."}));
}

TEST_F(ApplySetRead, NotesComeFromTheWalksThenFromEachIntegration) {
    Write("set/a/.git/config", "x\n");
    Write("set/a/r.camel.yaml", "- from:\n    uri: timer:x\n");
    Write("set/Orders_Service/r.camel.yaml", "- from:\n    uri: timer:x\n");
    // The target doesn't exist; the note quotes it as the link stores it.
    fs::create_symlink("nowhere.yaml", Path("set/z.yaml"));
    // Points back to the folder being walked, so following it would lead round in a circle.
    fs::create_symlink(Path("set"), Path("set/y"));

    const ApplySet set = Read({"set"});
    ASSERT_FALSE(error_);
    // "Orders_Service" sorts before "a" because of its capital, and its published name is
    // lowercased with the underscore turned into a hyphen. The integrations' own notes follow this
    // order, after those of the walk.
    EXPECT_EQ(Names(set), (std::vector<std::string>{"orders-service", "a"}));
    EXPECT_EQ(notes_, (std::vector<std::string>{
                          "note: 'set/y' isn't read: it links to a folder already read.",
                          "note: 'set/z.yaml' isn't read: it's a broken link to 'nowhere.yaml'.",
                          "note: published as 'orders-service' from 'Orders_Service'. Write name: in "
                          "integration.yaml to choose another.",
                          "note: '.git/' isn't uploaded."}));
    // Drops the six characters of "note: ", since NameNote holds the bare text.
    EXPECT_EQ(set.Integrations[0]->NameNote, notes_[2].substr(6));
}

TEST_F(ApplySetRead, ALinkBackToTheFolderIsReadOnce) {
    Write("x/a.yaml", "kind: a\n");
    fs::create_symlink(Path("x"), Path("x/y"));
    testing::TestShell& shell = shell_;
    std::optional<CliError> error;
    // No list for notes is passed, so the note about the link is written to the shell's standard
    // error.
    const ApplySet set = ApplySet::Read(shell.Shell(), {"x"}, error);
    ASSERT_FALSE(error);
    EXPECT_EQ(Kinds(set), (std::vector<std::string>{"a"}));
    EXPECT_EQ(shell.Error(), "note: 'x/y' isn't read: it links to a folder already read.\n");
}

TEST_F(ApplySetRead, FoldersWithNothingToApplyAreNoted) {
    Write("docs/a.md", "# a\n");
    Write("more/b.txt", "b\n");
    Write("comments.yaml", "# nothing here\n");

    const ApplySet set = Read({"docs", "comments.yaml", "./more"});
    ASSERT_FALSE(error_);
    EXPECT_TRUE(set.IsEmpty());
    // Both folders share one note and keep the spelling they were given, "./more" included.
    // comments.yaml is a file, so it isn't named, and read alone it causes no note.
    EXPECT_EQ(notes_,
              (std::vector<std::string>{
                  "note: no integration found in 'docs', './more'. To apply routes in subfolders, add "
                  "integration.yaml at the top of their directory."}));

    Read({"comments.yaml"});
    EXPECT_TRUE(notes_.empty());
}

TEST_F(ApplySetRead, AMissingPathStopsTheReadingAndWritesNoNote) {
    Write("set/a.yaml", "kind: a\n");
    // This broken link would normally earn a note. The missing second path ends the read with an
    // empty set, and that note is dropped along with the document of set/a.yaml.
    fs::create_symlink("gone.yaml", Path("set/b.yaml"));
    std::optional<CliError> error;
    const ApplySet set = ApplySet::Read(shell_.Shell(), {"set", "nope"}, error);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(error, CliError(2, "Path 'nope' doesn't exist."));
    EXPECT_EQ(shell_.Error(), "");
}

// A folder walk reads regular files only; a pipe or device named on its own is still read (as
// /dev/stdin is), but never more than a whole read may hold.
TEST_F(ApplySetRead, AWalkedDocumentThatIsNoRegularFileIsRefusedByName) {
    Write("docs/a.yaml", "kind: a\n");
    // /dev/zero has no end, so the file type has to be checked before the content is read.
    fs::create_symlink("/dev/zero", Path("docs/x.yaml"));
    fs::create_directories(Path("pipes"));
    // A pipe without a writer would block a plain open for reading, and the test would hang rather
    // than fail. The assertion stops here if the pipe can't be made.
    ASSERT_EQ(::mkfifo(Path("pipes/p.yaml").c_str(), 0600), 0);
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"docs", "Can't read 'docs/x.yaml': not a regular file."},
        {"pipes", "Can't read 'pipes/p.yaml': not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            Read({c.path});
            ADD_FAILURE() << "read";
        } catch (const CliException& failure) {
            EXPECT_EQ(failure.Error().ExitCode, ExitCodes::kBadInput);
            EXPECT_EQ(failure.Error().Message, c.message);
        }
    }
}

TEST_F(ApplySetRead, DocumentsJoinIntoOneStreamAndNameTheirProjects) {
    Write("a.yaml", "kind: a\nmetadata:\n  project: p1\n\n\n---\n%YAML 1.2\n---\nkind: b\n");
    Write("b.yaml", "kind: c\nmetadata:\n  project: p2\n---\nkind: d\nmetadata:\n  project: p1\n");
    Write("app/integration.yaml", "name: app\n");
    Write("named/integration.yaml", "name: named\nproject: p3\n");

    const ApplySet set = Read({"a.yaml", "b.yaml", "app", "named"});
    ASSERT_FALSE(error_);
    // Blank lines at a document's end are dropped. A document starting with a % directive needs
    // "..." before it, since YAML accepts directives only after a document end; others get "---".
    // The line of three spaces takes the place of the "---" the document had in its own file.
    EXPECT_EQ(set.AsFile(),
              "kind: a\nmetadata:\n  project: p1\n"
              "...\n   \n%YAML 1.2\n---\nkind: b\n"
              "---\nkind: c\nmetadata:\n  project: p2\n"
              "---\n   \nkind: d\nmetadata:\n  project: p1\n");
    // Projects of documents come first, with the repeated p1 listed once, then those of
    // integrations. "home" stands in for app, which names no project; the document of kind b adds
    // none, or "home" would precede p2. Without a default, app adds nothing.
    EXPECT_EQ(set.Projects("home"), (std::vector<std::string>{"p1", "p2", "home", "p3"}));
    EXPECT_EQ(set.Projects(std::nullopt), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(ApplySet{}.AsFile(), "");
}

}  // namespace
}  // namespace duvran::cli

/*
 * Checks how a folder or a single route file becomes an IntegrationSource, and how its manifest is
 * turned into a document or has its version rewritten. Read takes a folder and accepts a flat
 * manifest or one in document shape, while ReadFile takes one file and looks at no manifest.
 * Declarations then works on what was read: Document writes the upload text, and WithVersion edits
 * the manifest text in place. A successful version write updates the file, the source's text and
 * its listing together, which the tests compare before and after.
 */
#include "cli/documents/IntegrationSource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/base/CliError.h"
#include "cli/documents/Declarations.h"
#include "cli/documents/IntegrationWalk.h"
#include "contracts/grammars/Digests.h"
#include "platform/files/Files.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;

// Lets expected documents be written with plain newlines. The input must not hold carriage returns
// already, or they would be doubled.
std::string CrLf(std::string_view lines) {
    std::string text;
    for (char c : lines) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

TEST(IntegrationSource, ReadsEitherShapeOfTheManifest) {
    struct Case {
        const char* name;
        std::optional<std::string> manifest;
        const char* folder;
        std::string expectedName;
        std::optional<std::string> project;
        std::optional<std::string> version;
        bool notMapping;
        bool readsNothing;
    } cases[] = {
        {"flat fields", "name: a\nproject: p\nversion: 1.2.3\n", "x", "a", "p", "1.2.3", false, false},
        {"a document",
         "kind: integration\nmetadata: {name: a, project: p}\nspec: {name: b, version: 1.2.3}\n", "x", "a",
         "p", "1.2.3", false, false},
        {"a document without metadata names", "kind: integration\nspec: {name: b, project: q}\n", "x", "b",
         "q", std::nullopt, false, false},
        {"another kind is flat", "kind: Integration\nmetadata: {name: a}\nspec: {version: 1.0.0}\n", "orders",
         "orders", std::nullopt, std::nullopt, false, true},
        {"a list", "- a\n- b\n", "orders", "orders", std::nullopt, std::nullopt, true, true},
        {"empty", "", "orders", "orders", std::nullopt, std::nullopt, false, false},
        {"only other keys", "owner: me\n", "orders", "orders", std::nullopt, std::nullopt, false, true},
        {"none", std::nullopt, "orders", "orders", std::nullopt, std::nullopt, false, false},
        {"a version that is a number", "version: 1.2\n", "orders", "orders", std::nullopt, std::nullopt,
         false, false},
    };
    // A name comes from metadata first, then from spec, then from the folder: with a in metadata
    // and b in spec the result is a. The kind is compared by case, so Integration with a capital
    // is read as flat and its metadata and spec go unused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        // A case without a manifest writes no file, which differs from the empty one: ManifestText
        // is then nullopt and not an empty text.
        if (c.manifest) dir.Write(std::string(c.folder) + "/integration.yaml", *c.manifest);
        dir.Write(std::string(c.folder) + "/r.camel.yaml", "- from:\n    uri: timer:x\n");
        auto source = IntegrationSource::Read(dir / c.folder);
        EXPECT_EQ(source->Path, dir / c.folder);
        EXPECT_EQ(source->Name, c.expectedName);
        EXPECT_EQ(source->NameNote, std::nullopt);
        EXPECT_EQ(source->Project(), c.project);
        EXPECT_EQ(source->DeclaredVersion(), c.version);
        EXPECT_EQ(source->ManifestIsNotMapping, c.notMapping);
        // ReadsNothing is for a manifest that has content but no field that is used. An empty or
        // absent manifest isn't one, nor is version: 1.2, where the key is known although the
        // number gives no declared version.
        EXPECT_EQ(source->ReadsNothing(), c.readsNothing);
        EXPECT_EQ(source->ManifestText, c.manifest);
    }
}

TEST(IntegrationSource, ANameDerivedFromTheFolderIsNoted) {
    testing::TempDir dir;
    dir.Write("Orders_Service/r.camel.yaml", "- from:\n    uri: timer:x\n");
    // The trailing slash is dropped from Path and must not leave the folder name empty.
    auto source = IntegrationSource::Read(dir / "Orders_Service/");
    EXPECT_EQ(source->Name, "orders-service");
    EXPECT_EQ(source->Path, dir / "Orders_Service");
    // The note appears because the name had to be changed: the capitals are lowered and the
    // underscore becomes a hyphen. A folder name that is valid as it stands, such as orders, gives
    // no note.
    EXPECT_EQ(source->UploadNotes(),
              (std::vector<std::string>{"published as 'orders-service' from 'Orders_Service'. "
                                        "Write name: in integration.yaml to choose another."}));
}

TEST(IntegrationSource, ASingleRouteFileIsNamedAfterItsStem) {
    testing::TempDir dir;
    const std::string file = dir.Write("r/orders.camel.yaml", "- from:\n    uri: timer:x\n");
    auto source = IntegrationSource::ReadFile(file);
    // The whole .camel.yaml goes, not just the last extension.
    EXPECT_EQ(source->Name, "orders");
    EXPECT_EQ(source->Directory, dir / "r");
    EXPECT_EQ(source->Path, file);
    EXPECT_EQ(source->Manifest, std::nullopt);
    EXPECT_EQ(source->ManifestText, std::nullopt);
    ASSERT_EQ(source->Files.size(), 1u);
    // Paths in Files are relative to Directory, the file's parent folder, whereas Path keeps the
    // full one.
    EXPECT_EQ(source->Files[0].Path, "orders.camel.yaml");
    const contracts::SourceListing listing = source->Listing();
    ASSERT_TRUE(listing.files);
    EXPECT_EQ(*listing.files,
              contracts::Elements(std::vector<contracts::FileRef>{
                  {"orders.camel.yaml", source->Files[0].Sha256, source->Files[0].Size, {}}}));
    EXPECT_EQ(listing.texts, std::nullopt);

    EXPECT_EQ(IntegrationSource::ReadFile(dir.Write("Hello.Java", "class Hello {}"))->Name, "hello");
    // Here .groovy alone is removed, so the dot left in x.route becomes a hyphen.
    EXPECT_EQ(IntegrationSource::ReadFile(dir.Write("x.route.groovy", ""))->Name, "x-route");
}

TEST(IntegrationSource, AProjectThatIsNoProjectNameIsRefusedAtItsLine) {
    const std::string notAName = "project must be a project name, such as project: finance.";
    struct Case {
        std::string manifest;
        std::optional<std::string> refusal;  // after "<folder>/integration.yaml:"
    } cases[] = {
        {"name: a\nproject: 12\n", "2: " + notAName},
        {"name: a\n\nproject: [a]\n", "3: " + notAName},
        {"kind: integration\nmetadata:\n  project: 7\n", "3: " + notAName},
        // The first line that holds "project:", a comment included.
        {"# project: ours\nproject: Finance\n",
         "1: 'Finance' isn't a valid name. A name can use only lower-case "
         "letters, digits and hyphens, such as 'finance'."},
        {"project: finance\n", std::nullopt},
        {"project: null\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        testing::TempDir dir;
        dir.Write("app/integration.yaml", c.manifest);
        // Reading succeeds even with a bad project; the refusal is asked for separately. An
        // unquoted 12 or 7 is a number and not a name, while null counts as no project and isn't
        // refused.
        auto refusal = IntegrationSource::Read(dir / "app")->ProjectRefusal();
        if (!c.refusal) {
            EXPECT_EQ(refusal, std::nullopt);
        } else {
            EXPECT_EQ(refusal, dir / "app/integration.yaml" + ":" + *c.refusal);
        }
    }
}

TEST(IntegrationSource, BumpRaisesOnePartOfASemanticVersion) {
    struct Case {
        const char* version;
        const char* part;
        std::optional<std::string> bumped;
    } cases[] = {
        {"2.9.9", "minor", "2.10.0"},
        {"1.2.3-rc.1", "patch", "1.2.4"},
        {"1.2.3+b.4", "major", "2.0.0"},
        {"v1.0.0", "patch", std::nullopt},
        {"1.0", "patch", std::nullopt},
        {"1.0.0", "Patch", std::nullopt},
        {"2147483647.0.0", "major", "2147483648.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.part);
        // The parts below the raised one go back to zero, and a pre-release or build suffix is
        // dropped: 1.2.3-rc.1 with patch gives 1.2.4, not 1.2.3. A leading v, a missing part or a
        // capital in the part's name gives nullopt. The largest signed 32-bit number must go up by
        // one without wrapping.
        EXPECT_EQ(IntegrationSource::Bump(c.version, c.part), c.bumped);
    }
}

TEST(IntegrationSource, WritingTheDeclaredVersionRewritesTheFileAndItsListing) {
    testing::TempDir dir;
    const std::string manifest =
        dir.Write("app/integration.yaml", "name: app\r\nversion: '1.2.0' # pinned\r\n");
    ::chmod(manifest.c_str(), 0640);
    dir.Write("app/r.camel.yaml", "- from:\n    uri: timer:x\n");
    auto source = IntegrationSource::Read(dir / "app");
    // Taken before the write, because the listing afterwards describes the new manifest.
    const contracts::SourceListing before = source->Listing();

    std::string refusal;
    ASSERT_TRUE(source->TryWriteDeclaredVersion("1.3.0", refusal));
    EXPECT_EQ(refusal, "");
    // Just the digits change: the single quotes, the comment and the carriage returns stay.
    const std::string written = "name: app\r\nversion: '1.3.0' # pinned\r\n";
    EXPECT_EQ(files::ReadAllBytes(manifest), written);
    EXPECT_EQ(source->ManifestText, written);
    EXPECT_EQ(source->DeclaredVersion(), "1.3.0");
    struct stat st {};
    ASSERT_EQ(::stat(manifest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const contracts::SourceListing after = source->Listing();
    ASSERT_EQ(after.files->size(), 2u);
    EXPECT_EQ((*after.files)[0]->path, "integration.yaml");
    EXPECT_EQ((*after.files)[0]->sha256,
              contracts::Sha256Digest::DigestOf("name: app\nversion: '1.3.0' # pinned\n"));
    // The listing describes the text with plain newlines: 10 bytes for the first line and 26 for
    // the second, although the file on disk has 38. The digest above is over the same normalised
    // text, so line endings don't change it.
    EXPECT_EQ((*after.files)[0]->size, 36);
    EXPECT_NE((*after.files)[0]->sha256, (*before.files)[0]->sha256);
    // The route file was not touched, so its entry must stay equal.
    EXPECT_EQ((*after.files)[1], (*before.files)[1]);
}

TEST(IntegrationSource, AVersionNotWrittenOnOneLineIsLeftAsItIs) {
    // A block scalar, an anchored value and a missing key: in none of them can one plain value on
    // the line be swapped.
    for (const std::string text : {"version: >\n  1.2.0\n", "version: &v 1.2.0\n", "name: a\n"}) {
        SCOPED_TRACE(text);
        testing::TempDir dir;
        const std::string manifest = dir.Write("app/integration.yaml", text);
        auto source = IntegrationSource::Read(dir / "app");
        std::string refusal;
        EXPECT_FALSE(source->TryWriteDeclaredVersion("1.3.0", refusal));
        // The message ends with the version that was read, or with nothing before the full stop
        // when none was.
        EXPECT_EQ(refusal,
                  "--bump can't rewrite the version in integration.yaml: it isn't plain text on one line. "
                  "Write it as version: " +
                      source->DeclaredVersion().value_or("") + ".");
        // A refused write must leave the bytes on disk as they were.
        EXPECT_EQ(files::ReadAllBytes(manifest), text);
    }
}

TEST(Declarations, TheDocumentListsTheDeclarationKeysInTheirOrder) {
    testing::TempDir dir;
    dir.Write("orders/integration.yaml",
              "name: orders\ndescription: Order intake\nowner: me\nversion: 1.2.0\n");
    auto source = IntegrationSource::Read(dir / "orders");
    // The project comes from the argument. The version stands before the description although the
    // manifest has them the other way round, and owner is dropped because it isn't a declaration
    // key.
    EXPECT_EQ(Declarations::Document(*source, "finance", std::nullopt),
              CrLf("apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: \"orders\"\n  project: "
                   "\"finance\"\n"
                   "spec:\n  version: 1.2.0\n  description: Order intake\n...\n"));
    // A passed version takes the place of the manifest's and is written in double quotes, while
    // the copied one above stays plain.
    EXPECT_EQ(Declarations::Document(*source, "finance", "1.3.0"),
              CrLf("apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: \"orders\"\n  project: "
                   "\"finance\"\n"
                   "spec:\n  version: \"1.3.0\"\n  description: Order intake\n...\n"));

    const std::string file = dir.Write("single/r.camel.yaml", "- from:\n    uri: timer:x\n");
    auto single = IntegrationSource::ReadFile(file);
    // With no manifest there is nothing to copy, so spec is written as an empty mapping to keep
    // the document complete. A passed version alone is enough to fill it.
    EXPECT_EQ(
        Declarations::Document(*single, "finance", std::nullopt),
        CrLf("apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: \"r\"\n  project: \"finance\"\n"
             "spec: {}\n...\n"));
    EXPECT_EQ(
        Declarations::Document(*single, "finance", "1.3.0"),
        CrLf("apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: \"r\"\n  project: \"finance\"\n"
             "spec:\n  version: \"1.3.0\"\n...\n"));
}

TEST(Declarations, ValuesAreCopiedAsWritten) {
    testing::TempDir dir;
    dir.Write(
        "app/integration.yaml",
        "kind: integration\nmetadata: {name: app}\nspec:\n  labels: {team: 'a b'}\n  dependencies:\n"
        "    - &d camel:kafka\n    - *d\n  camelVersion: \"4.8.0\"\n  singleton: true\n  name: ignored\n");
    auto source = IntegrationSource::Read(dir / "app");
    // Flow style and quotes survive, but the alias is resolved: the anchor is gone and camel:kafka
    // is written twice, so the document needs no anchors. The name under spec is left out, and
    // camelVersion comes before dependencies although it is written after them.
    EXPECT_EQ(
        Declarations::Document(*source, "p", "2.0.0"),
        CrLf("apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: \"app\"\n  project: \"p\"\n"
             "spec:\n  labels: {team: 'a b'}\n  camelVersion: \"4.8.0\"\n  dependencies:\n  - camel:kafka\n"
             "  - camel:kafka\n  singleton: true\n  version: \"2.0.0\"\n...\n"));
}

TEST(Declarations, WithVersionReplacesOnlyTheScalar) {
    struct Case {
        const char* text;
        std::optional<std::string> result;
    } cases[] = {
        {"version: '1.2.0' # pinned\n", "version: '1.3.0' # pinned\n"},
        {"version: 1.2.0\n", "version: 1.3.0\n"},
        {"name: a\nversion:    \"1.2.0\"\r\nb: 1\n", "name: a\nversion:    \"1.3.0\"\r\nb: 1\n"},
        {"kind: integration\nspec:\n  version: 1.2.0 # x\n",
         "kind: integration\nspec:\n  version: 1.3.0 # x\n"},
        {"version: &v 1.2.0\n", std::nullopt},
        {"version: >\n  1.2.0\n", std::nullopt},
        {"version: |\n  1.2.0\n", std::nullopt},
        {"version: [1]\n", std::nullopt},
        {"name: a\n", std::nullopt},
        {"- version: 1.2.0\n", std::nullopt},
        {"", std::nullopt},
        {"kind: integration\nversion: 1.2.0\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The quote style, spacing, comment and line ending around the value are kept. The version
        // is looked for where the manifest's shape puts it, so with kind: integration one at the
        // top level is not rewritten and the result is nullopt.
        EXPECT_EQ(Declarations::WithVersion(c.text, "1.3.0"), c.result);
    }
    // An absent value doesn't count as written.
    EXPECT_FALSE(Declarations::Written(std::nullopt));
}

}  // namespace
}  // namespace duvran::cli

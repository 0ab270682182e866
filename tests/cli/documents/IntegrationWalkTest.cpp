/*
 * Checks how a local integration directory becomes the files to upload, on real files and links in
 * temporary folders. One file at a time is sized, hashed and opened for sending, and those three
 * have to agree on the same bytes, after CR LF ends became LF in a text format. The walk then
 * applies this to a whole folder, giving a sorted file list and notes on links and on what was
 * left out. What can't be read ends in a CliException, and a requested stop in OperationCancelled.
 */
#include "cli/documents/IntegrationWalk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stop_token>

#include "cli/base/Cancellation.h"
#include "cli/base/CliError.h"
#include "cli/documents/LineEndings.h"
#include "contracts/grammars/Digests.h"
#include "platform/http/Message.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;
using contracts::Sha256Digest;

std::vector<std::string> PathsOf(const IntegrationWalk::Walked& walked) {
    std::vector<std::string> paths;
    for (const SourceFile& file : walked.Files) paths.push_back(file.Path);
    return paths;
}

// Everything OpenSent gives for the whole file.
std::string SentBytes(const SourceFile& file) {
    // The length asked for is Size, which counts the bytes sent; for a converted file that is less
    // than the file on disk holds.
    http::Body body = file.OpenSent(0, static_cast<std::uint64_t>(file.Size));
    std::string bytes(static_cast<std::size_t>(file.Size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        // A read may give fewer bytes than asked for, so the loop goes on at the offset reached
        // until the buffer is full or a read gives 0.
        const std::size_t count = body.Source()->Read(bytes.data() + have, bytes.size() - have);
        if (count == 0) break;
        have += count;
    }
    // A body that ends early gives a shorter string here; without the cut, the NULs the buffer was
    // filled with would pass for sent bytes.
    bytes.resize(have);
    return bytes;
}

TEST(IntegrationWalkSource, TextFormatsGoWithLfEndsAndOtherFilesAsTheyAre) {
    testing::TempDir dir;
    const std::string crlf = "- from:\r\n    uri: timer:x\r\n";
    const std::string lf = "- from:\n    uri: timer:x\n";
    // The length is given because the text holds a NUL, at which a plain C string would end. That
    // NUL keeps the file as it is, in spite of its .json name and its CR LF ends.
    const std::string withNul = std::string("{\"a\":\r\n\"b\0\"}\r\n", 14);
    // The format goes by the extension in either case, so CONFIG.JSON shrinks from 4 bytes to 3,
    // while .txt and .md keep their CR LF. In lone.xml just the CR right before the LF goes; the
    // CR before that pair and the one at the end stay.
    struct Case {
        const char* path;
        std::string content;
        std::optional<std::string> sent;  // none: the file as it is
    } cases[] = {
        {"routes/orders.camel.yaml", crlf, lf},     {"routes/lf.camel.yaml", lf, std::nullopt},
        {"data/x.json", withNul, std::nullopt},     {"CONFIG.JSON", "{}\r\n", "{}\n"},
        {"notes.txt", "a\r\nb\r\n", std::nullopt},  {"README.md", "a\r\n", std::nullopt},
        {"lone.xml", "<a/>\r\r\n\r", "<a/>\r\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string local = dir.Write(c.path, c.content);
        const SourceFile file = IntegrationWalk::Source(c.path, local);
        const std::string& bytes = c.sent ? *c.sent : c.content;
        EXPECT_EQ(file.Path, c.path);
        EXPECT_EQ(file.LocalPath, local);
        // Size and digest describe the bytes sent, not those on disk: orders.camel.yaml has 27
        // bytes there and goes out with 25.
        EXPECT_EQ(file.Size, static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(file.Sha256, Sha256Digest::DigestOf(bytes));
        // Sent is set just when conversion changed something; lf.camel.yaml is a text format too,
        // but has nothing to change and leaves it null.
        EXPECT_EQ(file.Sent != nullptr, c.sent.has_value());
        EXPECT_EQ(SentBytes(file), bytes);
    }
    EXPECT_EQ(crlf.size() - 2, lf.size());
}

TEST(IntegrationWalk, LeavesOutStateFoldersAndLinksWithANoteAndSortsOrdinally) {
    testing::TempDir dir;
    testing::TempDir elsewhere;
    const std::string root = dir / "app";
    dir.Write("app/a.yaml", "a: 1\n");
    dir.Write("app/a/b.yaml", "b: 1\n");
    dir.Write("app/B.yaml", "B: 1\n");
    dir.Write("app/.gitignore", "x\n");
    dir.Write("app/.git/config", "x\n");
    dir.Write("app/sub/.git/HEAD", "x\n");
    dir.Write("app/.camel-jbang/state", "x\n");
    // A regular file of this name is uploaded; it's the folder of the same name that is left out.
    dir.Write("app/lib/.camel-jbang", "a file of that name\n");
    dir.Write("app/inside/c.yaml", "c: 1\n");
    // Five bytes on disk, four once the line end is converted, which the end of this test relies
    // on.
    const std::string outsideFile = elsewhere.Write("app.properties", "k=v\r\n");
    elsewhere.Write("shared/x.yaml", "x: 1\n");
    fs::create_symlink(elsewhere / "shared", root + "/shared");
    fs::create_symlink("inside", root + "/again");
    fs::create_symlink("gone.yaml", root + "/broken.yaml");
    fs::create_symlink(outsideFile, root + "/app.properties");

    const IntegrationWalk::Walked walked = IntegrationWalk::Walk(root);
    // Order is by byte value: 'B' comes before 'a', and "a.yaml" before "a/b.yaml" because '.'
    // (0x2E) is less than '/' (0x2F). A walk that finished folder by folder would not give this
    // order by itself.
    EXPECT_EQ(PathsOf(walked),
              (std::vector<std::string>{".gitignore", "B.yaml", "a.yaml", "a/b.yaml", "app.properties",
                                        "inside/c.yaml", "lib/.camel-jbang"}));
    // Notes are sorted by path like the files. A folder left out gives one note and no word on its
    // contents, and a link to a folder is never followed, whether it points inside or outside the
    // root.
    EXPECT_EQ(
        walked.Notes,
        (std::vector<std::string>{
            "'.camel-jbang/' isn't uploaded: it's Camel JBang's run state.", "'.git/' isn't uploaded.",
            "'again/' isn't uploaded: it links to folder 'inside'.",
            "'app.properties' is uploaded from '" + outsideFile + "', outside the integration's directory.",
            "'broken.yaml' isn't uploaded: it's a broken link to 'gone.yaml'.",
            "'shared/' isn't uploaded: it links to folder '" + elsewhere / "shared" +
                "'. Copy the files into the integration's directory to upload them.",
            "'sub/.git/' isn't uploaded."}));
    // Index 4 is app.properties, the link to a file outside: it goes up under the link's path with
    // the target's content, converted like a local file.
    const SourceFile& linked = walked.Files[4];
    EXPECT_EQ(linked.Size, 4);
    EXPECT_EQ(SentBytes(linked), "k=v\n");
}

TEST(IntegrationWalk, AFolderThatCantBeListedIsTheUsersRefusal) {
    testing::TempDir dir;
    try {
        IntegrationWalk::Walk(dir / "missing");
        FAIL() << "walked a folder that isn't there";
    } catch (const CliException& failure) {
        EXPECT_EQ(failure.Error().ExitCode, 8);
        EXPECT_EQ(failure.Error().Message, "Can't read '" + dir / "missing" + "': not found.");
    }
}

// What is no regular file can't be uploaded: a FIFO would hold the walk for ever, a device would
// never end. Each is refused by name before anything is read from it, in text and other formats.
TEST(IntegrationWalk, RefusesWhatIsNoRegularFileByName) {
    struct Case {
        const char* name;
        const char* file;
        // The lambdas capture nothing, so they convert to this plain function pointer. An ASSERT
        // in one of them returns from the lambda alone, and the case then still runs its walk.
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"a FIFO", "data.bin", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a FIFO in a text format", "data.json",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", "data.json", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"a link to /dev/urandom", "blob.bin",
         [](const std::string& path) { fs::create_symlink("/dev/urandom", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        // Written first because it creates the folder d, which mkfifo and the symlink need.
        dir.Write("d/routes.camel.yaml", "- from:\n    uri: timer:x\n");
        c.make(dir / ("d/" + std::string(c.file)));
        try {
            IntegrationWalk::Walk(dir / "d");
            // Unlike FAIL, this doesn't return from the test, so the remaining cases still run.
            ADD_FAILURE() << "walked";
        } catch (const CliException& failure) {
            EXPECT_EQ(failure.Error().ExitCode, ExitCodes::kBadInput);
            // For a link, the path named is the link's own, not the device it points to.
            EXPECT_EQ(failure.Error().Message, "Can't read '" + dir / ("d/" + std::string(c.file)) + "': not a regular file.");
        }
    }
}

// The run's stop is looked at while a file is read for its digest, streamed or whole for its line
// ends, not only between folders.
TEST(IntegrationWalkSource, TheRunsStopEndsTheReadOfAFile) {
    testing::TempDir dir;
    std::stop_source stop;
    // Requested before the read starts, so the outcome doesn't depend on timing.
    stop.request_stop();
    for (const char* file : {"data.bin", "data.json"}) {
        SCOPED_TRACE(file);
        const std::string path = dir.Write(file, std::string(200'000, 'x'));
        EXPECT_THROW(IntegrationWalk::Source(file, path, stop.get_token()), OperationCancelled);
        // The same file without a token is read to its end, so it was the stop that threw above.
        // It holds no CR LF, so data.json keeps its 200,000 bytes as well.
        EXPECT_EQ(IntegrationWalk::Source(file, path).Size, 200'000);
    }
}

TEST(LineEndings, OnlyCrLfPairsChangeAndOnlyInText) {
    // Each of the three pairs loses its CR, while the lone CR before "c" stays. The other inputs
    // give nullopt, which means that nothing is to change and the original can be used; a NUL has
    // that effect even next to a pair.
    EXPECT_EQ(LineEndings::WithLineFeeds("a\r\nb\rc\r\n\r\n"), "a\nb\rc\n\n");
    EXPECT_EQ(LineEndings::WithLineFeeds("a\nb\r"), std::nullopt);
    EXPECT_EQ(LineEndings::WithLineFeeds(std::string("a\r\n\0", 4)), std::nullopt);
    EXPECT_EQ(LineEndings::WithLineFeeds(""), std::nullopt);
    EXPECT_TRUE(LineEndings::IsLineFeedFormat("x/Route.XSLT"));
    EXPECT_TRUE(LineEndings::IsLineFeedFormat("app.Properties"));
    EXPECT_FALSE(LineEndings::IsLineFeedFormat("lib/x.jar"));
    // A name without a dot has no extension, even if it spells one.
    EXPECT_FALSE(LineEndings::IsLineFeedFormat("yaml"));
}

}  // namespace
}  // namespace duvran::cli

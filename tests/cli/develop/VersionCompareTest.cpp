// version compare run whole against the test hub: both versions read, only the differing files
// fetched, the unified diff and its one-line stand-ins, the JSON document, the exit codes; the
// compared files of two listings and the shared order of version texts.
#include <gtest/gtest.h>

#include "cli/develop/SemVerOrder.h"
#include "cli/develop/VersionComparison.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kIntegration = "/api/v1/projects/shop/integrations/orders";

// One entry of a version's manifest. The default size of 10 bytes stays far below the 1 MiB
// display limit, so a test sets a size only when the limit is its subject.
struct Listed {
    std::string path;
    std::string sha;
    std::int64_t size = 10;
};

// Puts the texts into the JSON as they are, without escaping, so a path, hash or version passed
// here must hold no quote or backslash. No files give an empty array.
std::string VersionBody(std::string_view version, std::string_view camel, const std::vector<Listed>& files) {
    std::string list;
    for (const auto& file : files) {
        if (!list.empty()) list += ",";
        list += R"({"path":")" + file.path + R"(","sha256":")" + file.sha + R"(","size":)" +
                std::to_string(file.size) + "}";
    }
    return R"({"kind":"integration-version","spec":{"version":")" + std::string(version) +
           R"(","camelVersion":")" + std::string(camel) + R"(","manifest":{"files":[)" + list + "]}}}";
}

// One hub with one shell signed on to it. Register the replies before Run. A test that runs the
// command twice makes a second instance, which keeps the replies and the recorded requests of the
// two runs apart.
struct OnCompareHub {
    OnCompareHub() { OnHub(shell, hub, "shop"); }
    // The version numbers are fixed here and again in Run, so the two must change together: 1.2.0
    // is the "from" side and 1.3.0 the "to" side.
    void Versions(std::string_view fromCamel, const std::vector<Listed>& from, std::string_view toCamel,
                  const std::vector<Listed>& to) {
        hub.On("GET", std::string(kIntegration) + "/versions/1.2.0",
               HubReply::Json(200, VersionBody("1.2.0", fromCamel, from)));
        hub.On("GET", std::string(kIntegration) + "/versions/1.3.0",
               HubReply::Json(200, VersionBody("1.3.0", toCamel, to)));
    }
    // The path goes into the URL unchanged, so the caller writes it already escaped: "b c.yaml" is
    // passed as "b%20c.yaml", while the slash in "routes/a.yaml" stays.
    void File(std::string_view escapedPath, std::string_view version, HubReply reply) {
        hub.On("GET",
               std::string(kIntegration) + "/source/files/" + std::string(escapedPath) +
                   "?version=" + std::string(version),
               std::move(reply));
    }
    testing::RunResult Run(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments{"version", "compare", "shop/orders", "1.2.0", "1.3.0"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return shell.Run(arguments);
    }

    TestHub hub;
    TestShell shell;
};

// One file of each kind: routes/a.yaml changed, gone.txt removed, "b c.yaml" added. The hashes of
// same.yaml differ only in letter case (ABC, abc), which counts as equal, so no content is
// registered for it.
void ServeThreeChanges(OnCompareHub& on) {
    on.Versions(
        "4.8.0", {{"routes/a.yaml", "sha256:aa"}, {"same.yaml", "sha256:ABC"}, {"gone.txt", "sha256:g"}},
        "4.10.1", {{"routes/a.yaml", "sha256:bb"}, {"same.yaml", "sha256:abc"}, {"b c.yaml", "sha256:n"}});
    on.File("routes/a.yaml", "1.2.0", HubReply::Text(200, "one\ntwo\nthree\n"));
    on.File("routes/a.yaml", "1.3.0", HubReply::Text(200, "one\nTWO\nthree\n"));
    on.File("b%20c.yaml", "1.3.0", HubReply::Text(200, "new\n"));
    on.File("gone.txt", "1.2.0", HubReply::Text(200, "old\n"));
}

TEST(VersionCompare, PrintsTheCamelLinesThenEachDifferingFileAsAUnifiedDiff) {
    OnCompareHub on;
    ServeThreeChanges(on);
    auto run = on.Run();
    // Exit code 2 reports a difference here, not a failure: standard error stays empty.
    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    // Files come in path order, not in listing order: "b c.yaml", gone.txt, routes/a.yaml. In the
    // hunk headers a count of one is left out, so a one-line new file reads "-0,0 +1", and the
    // absent side is /dev/null.
    EXPECT_EQ(run.Out,
              "Camel 4.8.0 in 1.2.0, 4.10.1 in 1.3.0\n"
              "--- /dev/null\n"
              "+++ 1.3.0/b c.yaml\n"
              "@@ -0,0 +1 @@\n"
              "+new\n"
              "--- 1.2.0/gone.txt\n"
              "+++ /dev/null\n"
              "@@ -1 +0,0 @@\n"
              "-old\n"
              "--- 1.2.0/routes/a.yaml\n"
              "+++ 1.3.0/routes/a.yaml\n"
              "@@ -1,3 +1,3 @@\n"
              " one\n"
              "-two\n"
              "+TWO\n"
              " three\n");
    EXPECT_EQ(run.Error, "");
    const std::string files = "GET " + std::string(kIntegration) + "/source/files/";
    // The exact order matters: both versions first, then an added file from 1.3.0 only, a removed
    // one from 1.2.0 only, and a changed one from both, older side first. A request for same.yaml
    // would break this list.
    EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{
                                "GET " + std::string(kIntegration) + "/versions/1.2.0",
                                "GET " + std::string(kIntegration) + "/versions/1.3.0",
                                files + "b%20c.yaml?version=1.3.0",
                                files + "gone.txt?version=1.2.0",
                                files + "routes/a.yaml?version=1.2.0",
                                files + "routes/a.yaml?version=1.3.0",
                            }));

    OnCompareHub asJson;
    ServeThreeChanges(asJson);
    auto json = asJson.Run({"-o", "json"});
    EXPECT_EQ(json.ExitCode, 2);
    // The searched text includes line breaks and indentation, so a change of JSON layout fails
    // here as well as a change of values.
    EXPECT_NE(json.Out.find("\"camel\": {\n    \"from\": \"4.8.0\",\n    \"to\": \"4.10.1\"\n  }"),
              std::string::npos)
        << json.Out;
    EXPECT_NE(json.Out.find("\"path\": \"b c.yaml\",\n      \"change\": \"added\""), std::string::npos)
        << json.Out;
    EXPECT_NE(json.Out.find("\"change\": \"removed\""), std::string::npos) << json.Out;
}

TEST(VersionCompare, EqualVersionsSayItOnStandardErrorAndExitZero) {
    OnCompareHub on;
    // The hashes again differ only in case, so the two listings are equal.
    on.Versions("4.8.0", {{"a.yaml", "sha256:ABCDEF"}}, "4.8.0", {{"a.yaml", "sha256:abcdef"}});
    auto run = on.Run();
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    // The message goes to standard error, so a script that reads the diff from standard output
    // gets nothing when there's none.
    EXPECT_EQ(run.Error, "1.2.0 and 1.3.0 have the same files\n");
    EXPECT_EQ(on.hub.Requests().size(), 2u);

    OnCompareHub asJson;
    asJson.Versions("4.8.0", {{"a.yaml", "sha256:ABCDEF"}}, "4.8.0", {{"a.yaml", "sha256:abcdef"}});
    auto json = asJson.Run({"-o", "json"});
    EXPECT_EQ(json.ExitCode, 0);
    // With JSON output the document is written even when nothing differs: camel is null because
    // both versions have 4.8.0, and files is an empty array.
    EXPECT_EQ(json.Out,
              "{\n  \"integration\": \"shop/orders\",\n  \"from\": \"1.2.0\",\n  \"to\": \"1.3.0\",\n"
              "  \"camel\": null,\n  \"files\": []\n}\n");
}

// The Camel version counts as a difference by itself: the message about equal files still appears,
// but the exit code is 2 rather than 0.
TEST(VersionCompare, OnlyTheCamelLineDifferingStillExitsTwo) {
    OnCompareHub on;
    on.Versions("4.8.0", {{"a.yaml", "sha256:a"}}, "4.10.1", {{"a.yaml", "sha256:a"}});
    auto run = on.Run();
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "Camel 4.8.0 in 1.2.0, 4.10.1 in 1.3.0\n");
    EXPECT_EQ(run.Error, "1.2.0 and 1.3.0 have the same files\n");
}

TEST(VersionCompare, FilesThatCantBeShownBecomeOneLine) {
    struct Case {
        const char* name;
        // The size listed for 1.2.0; the 1.3.0 side is listed at 10 in every row. One side above
        // the limit is enough to skip both downloads.
        std::int64_t size;
        HubReply from;
        HubReply to;
        std::string line;
        // File requests expected after the two version reads. A listed size of 1'048'577, one byte
        // above 1 MiB, gives 0. An oversized body listed as 10 bytes gives 2, because its real
        // size shows only once it's served. A 404 for the older file still leaves the newer one to
        // be fetched.
        std::size_t fetched;
    } cases[] = {
        {"only line ends differ", 10, HubReply::Text(200, "a\r\nb\r\n"), HubReply::Text(200, "a\nb\n"),
         "Files 1.2.0/a.yaml and 1.3.0/a.yaml differ only in line endings", 2},
        {"listed above 1 MiB", 1'048'577, HubReply::Text(200, "x"), HubReply::Text(200, "y"),
         "Files 1.2.0/a.yaml and 1.3.0/a.yaml differ (one of them is larger than 1 MiB)", 0},
        {"served above 1 MiB though listed under it", 10, HubReply::Text(200, std::string(1'048'577, 'x')),
         HubReply::Text(200, "y"),
         "Files 1.2.0/a.yaml and 1.3.0/a.yaml differ (one of them is larger than 1 MiB)", 2},
        {"binary", 10, HubReply::Text(200, "x", "application/Octet-Stream"), HubReply::Text(200, "y"),
         "Binary files 1.2.0/a.yaml and 1.3.0/a.yaml differ", 2},
        {"no longer stored", 10, HubReply::Json(404, R"({"code":"not_found"})"), HubReply::Text(200, "y"),
         "Files 1.2.0/a.yaml and 1.3.0/a.yaml differ (the file of version 1.2.0 is no longer stored)", 2},
        {"refused as too large", 10, HubReply::Text(200, "x"),
         HubReply::Json(422, R"({"code":"file_too_large","detail":"Too large."})"),
         "Files 1.2.0/a.yaml and 1.3.0/a.yaml differ (one of them is larger than 1 MiB)", 2},
    };
    // The reference can't be const: the replies are moved out of the row below, so a row serves
    // for one run only.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnCompareHub on;
        on.Versions("4.8.0", {{"a.yaml", "sha256:a", c.size}}, "4.8.0", {{"a.yaml", "sha256:b", 10}});
        on.File("a.yaml", "1.2.0", std::move(c.from));
        on.File("a.yaml", "1.3.0", std::move(c.to));
        auto run = on.Run();
        EXPECT_EQ(run.ExitCode, 2) << run.Error;
        EXPECT_EQ(run.Out, c.line + "\n");
        EXPECT_EQ(on.hub.Requests().size(), 2 + c.fetched);
    }
}

// The limit is inclusive: 1'048'576 bytes is 1024 * 1024 and still gets a real diff, while the
// table above shows one byte more being skipped.
TEST(VersionCompare, AFileListedAtExactlyOneMebibyteIsFetched) {
    OnCompareHub on;
    on.Versions("4.8.0", {{"a.yaml", "sha256:a", 1'048'576}}, "4.8.0", {{"a.yaml", "sha256:b", 1'048'576}});
    on.File("a.yaml", "1.2.0", HubReply::Text(200, "x\n"));
    on.File("a.yaml", "1.3.0", HubReply::Text(200, "y\n"));
    auto run = on.Run();
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "--- 1.2.0/a.yaml\n+++ 1.3.0/a.yaml\n@@ -1 +1 @@\n-x\n+y\n");
}

TEST(VersionCompare, AFailedReadPrintsNothingOnStandardOutput) {
    OnCompareHub on;
    on.hub.On(
        "GET", std::string(kIntegration) + "/versions/1.2.0",
        HubReply::Json(200, VersionBody("1.2.0", "4.8.0", {{"a.yaml", "sha256:a"}, {"b.yaml", "sha256:a"}})));
    on.hub.On(
        "GET", std::string(kIntegration) + "/versions/1.3.0",
        HubReply::Json(200, VersionBody("1.3.0", "4.9.0", {{"a.yaml", "sha256:b"}, {"b.yaml", "sha256:b"}})));
    // a.yaml comes before b.yaml in path order and both its sides can be read, so its diff could
    // be printed before the 403 on b.yaml. The empty output shows that nothing is printed until
    // the reads have succeeded.
    on.File("a.yaml", "1.2.0", HubReply::Text(200, "x\n"));
    on.File("a.yaml", "1.3.0", HubReply::Text(200, "y\n"));
    on.File("b.yaml", "1.2.0", HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
    auto run = on.Run();
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Out, "");

    OnCompareHub missing;
    missing.hub.On("GET", std::string(kIntegration) + "/versions/1.2.0",
                   HubReply::Json(404, R"({"code":"not_found","detail":"No such version."})"));
    auto notFound = missing.Run();
    EXPECT_EQ(notFound.ExitCode, 4);
    EXPECT_EQ(notFound.Out, "");
    // One request: when the first version isn't found, the second isn't asked for.
    EXPECT_EQ(missing.hub.Requests().size(), 1u);

    OnCompareHub bare;
    // A 200 reply whose body has no spec is an unexpected reply with its own exit code, 6, not a
    // version without files.
    bare.hub.On("GET", std::string(kIntegration) + "/versions/1.2.0", HubReply::Json(200, R"({"kind":"x"})"));
    auto unread = bare.Run();
    EXPECT_EQ(unread.ExitCode, 6);
    // rfind with position 0 tests for a prefix, so further lines may follow the first one.
    EXPECT_EQ(unread.Error.rfind("error: Unexpected reply from the server.\n", 0), 0u) << unread.Error;
}

TEST(VersionCompare, ABadIntegrationArgumentSendsNothing) {
    OnCompareHub on;
    auto run = on.shell.Run({"version", "compare", "Shop/orders", "1.2.0", "1.3.0"});
    // Bad arguments exit with 2, the same code as a found difference, so the empty request list is
    // what tells the two apart here. The capital S makes the project name invalid.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(on.hub.Requests().empty());
    auto missing = on.shell.Run({"version", "compare", "shop/orders", "1.2.0"});
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_TRUE(on.hub.Requests().empty());
}

TEST(VersionComparison, ChangesTakeTheFirstEntryOfAPathAndOrderByPath) {
    using contracts::FileRef;
    // "a" is listed twice. Its first hash, X, equals x in the other list apart from case, so "a"
    // is unchanged; if the second entry won, there would be three changes.
    const std::vector<FileRef> from{
        {"b", "sha256:1", 1, {}}, {"a", "sha256:X", 1, {}}, {"a", "sha256:y", 1, {}}};
    const std::vector<FileRef> to{
        {"a", "sha256:x", 1, {}}, {"C", "sha256:2", 1, {}}, {"b", "sha256:3", 1, {}}};
    const auto changes = VersionComparison::Changes(from, to);
    ASSERT_EQ(changes.size(), 2u);
    // Paths are ordered by character code, so capital "C" comes before "b".
    EXPECT_EQ(changes[0].Path, "C");
    EXPECT_EQ(changes[0].Change, ComparedChange::Added);
    // An added file has no From side; a changed one has its To side filled, which the last check
    // relies on when it dereferences it.
    EXPECT_FALSE(changes[0].From);
    EXPECT_EQ(changes[1].Path, "b");
    EXPECT_EQ(changes[1].Change, ComparedChange::Changed);
    EXPECT_EQ(changes[1].To->sha256, "sha256:3");
}

TEST(SemVerOrder, VersionsByPrecedenceOtherTextsOrdinally) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.9.0", "1.10.0", -1}, {"1.0.0-rc.1", "1.0.0", -1}, {"2.0.0", "2.0.0", 0}, {"1.10.0", "1.9", -1},
        {"b", "a", 1},           {"1.0.0", "latest", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        const int compared = SemVerOrder::Compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign matters: -5 would become 0 - 1 =
        // -1.
        EXPECT_EQ((compared > 0) - (compared < 0), c.sign);
    }
}

}  // namespace
}  // namespace duvran::cli

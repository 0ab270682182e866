/*
 * Drives the upload of source files against a test hub and checks the requests it receives, in
 * order, with their ranges and body lengths. A file up to 32 MiB goes in one PUT; a larger one
 * asks the hub for its offset, sends parts from there and ends with a completion. The hub may move
 * the offset on the way, and its refusals come back as values, while bytes that can't be read
 * locally are thrown as file errors. The last tests cover the two calls around the uploads: asking
 * which digests the hub lacks and sending the manifest.
 */
#include "cli/client/SourceUpload.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "cli/client/ApiFailure.h"
#include "cli/client/HubClientFixture.h"
#include "platform/files/Files.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TempDir;
using testing::TestHub;
using testing::TestHubOptions;

// 32 * 1024 * 1024, which is both the largest body sent whole and the size of a full part. One
// byte more switches to parts.
constexpr std::int64_t kLimit = 33'554'432;
// Has the form of a digest but is not computed from the contents. The tests send different bytes
// under it, so the upload must take the digest as given.
const std::string kDigest = "sha256:" + std::string(64, 'a');
// Starts with a slash, as the hub records targets. Calls that take a route without one get
// kBlob.substr(1).
const std::string kSource = "/api/v1/projects/shop/integrations/orders/source";
const std::string kBlob = kSource + "/blobs/" + kDigest;

// A file of that many zero bytes that takes no room on the disk.
std::string Sparse(const TempDir& folder, std::int64_t size) {
    // The name is fixed, so a second call in the same folder replaces the first file.
    std::string path = folder / "big.jar";
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    // Growing an empty file this way leaves a hole that reads as zeros, so even a gibibyte is
    // quick to make.
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it is not there.
long StatusKiB(std::string_view name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon must follow directly, so a longer name that only begins with this one is not
        // taken. From "VmRSS:   1234 kB" stol skips the blanks, reads 1234 and stops before the
        // unit.
        if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
            return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

// The null last member means there is no copy in memory, so the bytes come from localPath.
SourceFile FileOf(std::string localPath, std::int64_t size) {
    return SourceFile{"lib/big.jar", kDigest, size, std::move(localPath), nullptr};
}

// Method, target, Content-Range (or "-") and body length of each request.
std::vector<std::string> Exchange(const TestHub& hub) {
    std::vector<std::string> lines;
    for (const RecordedRequest& request : hub.Requests()) {
        lines.push_back(request.method + " " + request.target + " " +
                        request.Header("Content-Range").value_or("-") + " " +
                        std::to_string(request.bodyLength));
    }
    return lines;
}

std::string RangeMismatch(std::string detail) {
    // The detail is put in as a JSON text, so RangeMismatch("1000") ends in "details":["1000"].
    // The tests use that element to name the offset at which the hub stands.
    return R"({"code":"range_mismatch","detail":"The upload stands elsewhere.","details":[")" + detail +
           R"("]})";
}

TEST(SourceUploadPut, AFileUpToTheLimitGoesWholeInOnePutWithoutAMediaType) {
    // Both ends of the range for a single PUT: exactly the limit, and an empty file, which still
    // needs its request.
    for (std::int64_t size : {kLimit, std::int64_t{0}}) {
        SCOPED_TRACE(size);
        TempDir folder;
        TestHub hub;
        hub.On("PUT", kBlob, HubReply::Status(201));
        DuvranClient client = ClientFor(hub);

        auto error = SourceUpload::Put(client, "shop", "orders", FileOf(Sparse(folder, size), size));

        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(Exchange(hub), std::vector<std::string>{"PUT " + kBlob + " - " + std::to_string(size)});
        EXPECT_EQ(hub.Requests()[0].Header("Content-Type"), std::nullopt);
    }
}

TEST(SourceUploadPut, AFileOverTheLimitGoesInPartsFromWhereTheHubStandsThenCompletes) {
    struct Case {
        const char* name;
        HubReply offset;
        std::vector<std::string> parts;
    };
    // The size is 33554433 and both ends of a range are inclusive, so the first part is 0-33554431
    // and the last is the single byte 33554432-33554432. A 404 for the offset means starting at 0;
    // an offset of 33554432 skips the first part.
    const Case cases[] = {
        {"a blob the hub doesn't know",
         HubReply::Status(404),
         {"bytes 0-33554431/33554433 33554432", "bytes 33554432-33554432/33554433 1"}},
        {"a blob the hub holds in part",
         HubReply::Json(200, R"({"offset":33554432,"total":33554433})"),
         {"bytes 33554432-33554432/33554433 1"}},
    };
    TempDir folder;
    const std::string path = Sparse(folder, kLimit + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", kBlob + "/offset", c.offset);
        // Answers any number of parts, since the first case sends two and the second only one.
        hub.Always("PUT", kBlob, [](const RecordedRequest&) { return HubReply::Status(204); });
        hub.On("POST", kBlob + "/complete", HubReply::Json(200, "{}"));
        DuvranClient client = ClientFor(hub);

        auto error = SourceUpload::Put(client, "shop", "orders", FileOf(path, kLimit + 1));

        EXPECT_EQ(error, std::nullopt);
        std::vector<std::string> exchange{"GET " + kBlob + "/offset - 0"};
        for (const auto& part : c.parts) exchange.push_back("PUT " + kBlob + " " + part);
        exchange.push_back("POST " + kBlob + "/complete - 0");
        EXPECT_EQ(Exchange(hub), exchange);
        // Request 0 is the question for the offset, so 1 is the first part.
        EXPECT_EQ(hub.Requests()[1].Header("Content-Type"), std::nullopt);
    }
}

TEST(SourceUploadPut, ARangeMismatchNamingAnOffsetMovesThereAndAnyOtherRefusalEndsTheUpload) {
    TempDir folder;
    const std::string path = Sparse(folder, kLimit + 1);
    {
        TestHub hub;
        hub.On("GET", kBlob + "/offset", HubReply::Json(200, R"({"offset":0})"));
        // The two replies to PUT are used in this order. After the mismatch the next part starts
        // at 1000, and the 33554433 - 1000 = 33553433 bytes left fit in one part, so it runs to
        // the end of the file.
        hub.On("PUT", kBlob, HubReply::Json(416, RangeMismatch("1000")));
        hub.On("PUT", kBlob, HubReply::Status(204));
        hub.On("POST", kBlob + "/complete", HubReply::Json(200, "{}"));
        DuvranClient client = ClientFor(hub);

        EXPECT_EQ(SourceUpload::Put(client, "shop", "orders", FileOf(path, kLimit + 1)), std::nullopt);
        EXPECT_EQ(Exchange(hub), (std::vector<std::string>{
                                     "GET " + kBlob + "/offset - 0",
                                     "PUT " + kBlob + " bytes 0-33554431/33554433 33554432",
                                     "PUT " + kBlob + " bytes 1000-33554432/33554433 33553433",
                                     "POST " + kBlob + "/complete - 0",
                                 }));
    }
    // Only the code range_mismatch with plain digits as its detail moves the upload. In the last
    // row the detail would be usable, but the code is another one.
    const std::pair<const char*, std::string> refusals[] = {
        {"a detail that is not a number", RangeMismatch("abc")},
        {"a signed detail", RangeMismatch("+1000")},
        {"no details", R"({"code":"range_mismatch"})"},
        {"another code", R"({"code":"content_range_malformed","details":["1000"]})"},
    };
    for (const auto& [name, body] : refusals) {
        SCOPED_TRACE(name);
        TestHub hub;
        hub.On("GET", kBlob + "/offset", HubReply::Json(200, R"({"offset":0})"));
        hub.On("PUT", kBlob, HubReply::Json(416, body));
        DuvranClient client = ClientFor(hub);

        auto error = SourceUpload::Put(client, "shop", "orders", FileOf(path, kLimit + 1));

        // The refusal reaches the caller as the failure built from its own status and body, not as
        // an unreadable reply.
        EXPECT_EQ(error, ApiFailure::From("duvran login", 416, body, std::nullopt, std::nullopt));
        // The offset question and the one refused part: no further try and no completion.
        EXPECT_EQ(hub.Requests().size(), 2u);
    }
}

TEST(SourceUploadPut, AnOffsetThatBreaksTheProtocolEndsTheUploadAsAnUnreadableReply) {
    TempDir folder;
    const std::string path = Sparse(folder, kLimit + 1);
    struct Case {
        const char* name;
        std::string offsetReply;
        std::string partReply;  // to every part; empty when none is expected
        std::size_t requests;
    };
    // The first five rows fail on the offset itself, after one request. In the last the hub keeps
    // sending the upload back to 0, so it ends after one GET and four PUTs, 5 requests; without a
    // bound on tries that gain nothing it would never end.
    const Case cases[] = {
        {"a negative offset", R"({"offset":-1})", "", 1},
        {"an offset that is not a whole number", R"({"offset":1.5})", "", 1},
        {"an offset that is a text of no number", R"({"offset":"zero"})", "", 1},
        {"a null offset", R"({"offset":null})", "", 1},
        {"an offset reply that is not JSON", "offset=0", "", 1},
        {"sent back four times without getting further", R"({"offset":0})", RangeMismatch("0"), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // The last row goes on to send parts although this media type is not JSON, so the offset
        // is read from the body all the same.
        hub.On("GET", kBlob + "/offset", HubReply::Text(200, c.offsetReply, "application/octet-stream"));
        if (!c.partReply.empty()) {
            std::string body = c.partReply;
            hub.Always("PUT", kBlob, [body](const RecordedRequest&) { return HubReply::Json(416, body); });
        }
        DuvranClient client = ClientFor(hub);

        auto error = SourceUpload::Put(client, "shop", "orders", FileOf(path, kLimit + 1));

        EXPECT_EQ(error, ApiFailure::UnreadableReply());
        EXPECT_EQ(hub.Requests().size(), c.requests);
    }
}

TEST(SourceUploadPut, AnUploadTheHubAlreadyHoldsWholeOnlyCompletes) {
    TempDir folder;
    TestHub hub;
    // The offset equals the file's size, so no byte is left to send, but the completion is still
    // needed.
    hub.On("GET", kBlob + "/offset", HubReply::Json(200, R"({"offset":33554433})"));
    hub.On("POST", kBlob + "/complete",
           HubReply::Json(409, R"({"code":"blob_exists","detail":"Stored already."})"));
    DuvranClient client = ClientFor(hub);

    auto error = SourceUpload::Put(client, "shop", "orders", FileOf(Sparse(folder, kLimit + 1), kLimit + 1));

    ASSERT_TRUE(error);
    // A refused completion is returned with the hub's detail as its message. Here blob_exists is
    // not turned into success; that is left to the caller.
    EXPECT_EQ(error->Message, "Stored already.");
    EXPECT_EQ(Exchange(hub),
              (std::vector<std::string>{"GET " + kBlob + "/offset - 0", "POST " + kBlob + "/complete - 0"}));
}

// The hub placing the upload at or beyond the file's end ends the parts: the completion is sent at
// once, and the hub judges the blob.
TEST(SourceUploadPut, AnOffsetAtOrBeyondTheEndSendsTheCompletionAtOnce) {
    TempDir folder;
    const std::string path = Sparse(folder, kLimit + 1);
    struct Case {
        const char* name;
        std::string offsetReply;
        std::string partReply;  // to the first part; none when no part is sent
        std::vector<std::string> exchange;
    };
    const std::string offset = "GET " + kBlob + "/offset - 0";
    const std::string complete = "POST " + kBlob + "/complete - 0";
    // 33554434 is one past the size. An offset written as a JSON text is accepted when it is all
    // digits, unlike "zero" in the test above. In the last row one byte of the file is still
    // unsent after the first part, yet the mismatch moves the upload past the end and so the
    // completion follows.
    const Case cases[] = {
        {"an offset past the size", R"({"offset":33554434})", "", {offset, complete}},
        {"an offset written as its digits", R"({"offset":"33554433"})", "", {offset, complete}},
        {"a mismatch past the size",
         R"({"offset":0})",
         RangeMismatch("33554434"),
         {offset, "PUT " + kBlob + " bytes 0-33554431/33554433 33554432", complete}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", kBlob + "/offset", HubReply::Json(200, c.offsetReply));
        // Only the last row expects a part, so only there is a reply to PUT set up.
        if (!c.partReply.empty()) hub.On("PUT", kBlob, HubReply::Json(416, c.partReply));
        hub.On("POST", kBlob + "/complete", HubReply::Json(200, "{}"));
        DuvranClient client = ClientFor(hub);

        EXPECT_EQ(SourceUpload::Put(client, "shop", "orders", FileOf(path, kLimit + 1)), std::nullopt);
        EXPECT_EQ(Exchange(hub), c.exchange);
    }
}

TEST(SourceUploadPut, AGibibyteGoesThroughInBoundedMemory) {
    // Only this upload's peak counts, not that of tests run before it in the same process: the
    // high-water mark is brought down to what is resident now, and the growth above that is what
    // is measured. getrusage can't tell it, as it also keeps the peak of each thread that ended.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Taken after the mark is brought down and before the hub and client exist, so their memory
    // counts towards the growth as well.
    const long resident = StatusKiB("VmRSS");
    ASSERT_GT(resident, 0);
    constexpr std::int64_t kSize = std::int64_t{1} << 30;
    TempDir folder;
    TestHubOptions options;
    // Bodies kept for the checks would add the whole gibibyte to the memory of this process. Their
    // lengths are still recorded, which the sum at the end needs.
    options.bodyKeepLimit = 0;
    TestHub hub(options);
    hub.On("GET", kBlob + "/offset", HubReply::Json(200, R"({"offset":0})"));
    hub.Always("PUT", kBlob, [](const RecordedRequest&) { return HubReply::Status(204); });
    hub.On("POST", kBlob + "/complete", HubReply::Json(200, "{}"));
    DuvranClient client = ClientFor(hub);

    // The growth allowed below is 64 * 1024 KiB, or 64 MiB: room for two full parts, but far less
    // than the file, so reading it whole would fail the check.
    auto error = SourceUpload::Put(client, "shop", "orders", FileOf(Sparse(folder, kSize), kSize));

#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer keeps freed memory in quarantine, so the peak says nothing there.
    EXPECT_LT(StatusKiB("VmHWM") - resident, 64 * 1024) << "peak resident memory above the start, in KiB";
#endif
    EXPECT_EQ(error, std::nullopt);
    std::uint64_t sent = 0;
    std::size_t parts = 0;
    for (const auto& request : hub.Requests()) {
        // Leaves out the offset question and the completion, which carry no file bytes.
        if (request.method != "PUT") continue;
        ++parts;
        sent += request.bodyLength;
    }
    // 2^30 bytes in parts of 2^25 make exactly 32, with no shorter part at the end.
    EXPECT_EQ(parts, 32u);
    EXPECT_EQ(sent, static_cast<std::uint64_t>(kSize));
}

TEST(SourceUploadPut, ACopyWithOtherLineEndsIsSentInPlaceOfTheFile) {
    TestHub hub;
    hub.On("PUT", kBlob, HubReply::Status(201));
    hub.On("PUT", kBlob, HubReply::Status(204));
    DuvranClient client = ClientFor(hub);
    // The local path does not exist, so both uploads can succeed only by taking the bytes from the
    // copy. The size 11 is the copy's length.
    SourceFile file{"routes/a.yaml", kDigest, 11, "/nowhere/a.yaml",
                    std::make_shared<const std::string>("hello\nworld")};

    EXPECT_EQ(SourceUpload::Put(client, "shop", "orders", file), std::nullopt);
    // Offset 6, length 5 and total 11 pick "world" out of the copy. The last byte is 6 + 5 - 1 =
    // 10, hence the range 6-10/11.
    EXPECT_TRUE(SourceUpload::PutPart(client, kBlob.substr(1), file, 6, 5, 11).Ok());

    auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "hello\nworld");
    EXPECT_EQ(requests[1].body, "world");
    EXPECT_EQ(requests[1].Header("Content-Range"), "bytes 6-10/11");
}

TEST(SourceUploadPut, BytesMissingFromWhatIsSentAreAFileFailure) {
    TempDir folder;
    TestHub hub;
    // The hub would accept any part, so a failure can come only from the local bytes.
    hub.Always("PUT", kBlob, [](const RecordedRequest&) { return HubReply::Status(204); });
    DuvranClient client = ClientFor(hub);
    // Ten bytes are declared but three are there, once on the disk and once in the copy, as when a
    // file shrinks after it was measured. The third file does not exist at all.
    SourceFile shortFile{"a.txt", kDigest, 10, folder.Write("a.txt", "abc"), nullptr};
    SourceFile shortCopy{"a.txt", kDigest, 10, folder / "b.txt", std::make_shared<const std::string>("abc")};
    SourceFile gone{"a.txt", kDigest, 10, folder / "gone.txt", nullptr};

    // These are thrown, not returned like the hub's refusals, so a caller has to handle both ways
    // of failing.
    EXPECT_THROW(SourceUpload::PutPart(client, kBlob.substr(1), shortFile, 0, 10, 10), files::FileError);
    EXPECT_THROW(SourceUpload::PutPart(client, kBlob.substr(1), shortCopy, 0, 10, 10), files::FileError);
    EXPECT_THROW(SourceUpload::Put(client, "shop", "orders", gone), files::FileError);
}

TEST(SourceUploadMissing, AsksForTheDigestsAndReadsTheOnesTheHubLacks) {
    const std::vector<contracts::FileRef> files{{"a.yaml", "sha256:1", 1, std::nullopt},
                                                {"b.yaml", "sha256:2", 2, std::nullopt}};
    struct Case {
        const char* name;
        HubReply reply;
        std::vector<std::string> digests;
        std::optional<int> exitCode;
        // The default lets the rows without an unreadable reply leave it out.
        bool unreadable = false;
    };
    // No exit code means that no error is expected. A null among the digests is tolerated, but a
    // number makes the whole reply unreadable, and then no digests are returned. A 403 leads to
    // exit code 3, an unreadable reply to 6 even though its status is 200.
    const Case cases[] = {
        {"none", HubReply::Json(200, "[]"), {}, {}},
        {"some", HubReply::Json(200, R"(["sha256:2",null])"), {"sha256:2", ""}, {}},
        {"a refusal", HubReply::Json(403, R"({"detail":"No."})"), {}, 3},
        {"an object", HubReply::Json(200, "{}"), {}, 6, true},
        {"a number among them", HubReply::Json(200, "[1]"), {}, 6, true},
        {"no JSON", HubReply::Text(200, "nope"), {}, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("POST", kSource + "/missing", c.reply);
        DuvranClient client = ClientFor(hub);

        MissingBlobs missing = SourceUpload::Missing(client, "shop", "orders", files);

        EXPECT_EQ(missing.Digests, c.digests);
        // Must hold before the codes are compared, as the expected one is read only when there is
        // an error.
        EXPECT_EQ(missing.Error.has_value(), c.exitCode.has_value());
        if (missing.Error) {
            EXPECT_EQ(missing.Error->ExitCode, *c.exitCode);
        }
        if (c.unreadable) {
            EXPECT_EQ(missing.Error, ApiFailure::UnreadableReply());
        }
        auto requests = hub.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // Only the digests are sent, in the order of the files, without paths or sizes.
        EXPECT_EQ(requests[0].body, R"(["sha256:1","sha256:2"])");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
    }
}

TEST(SourceUploadManifest, ListsTheFilesAndOnlyGivenTextsUnderTheChosenRoute) {
    const std::vector<contracts::FileRef> files{{"routes/a.yaml", "sha256:1", 5, std::nullopt},
                                                {"lib/b.jar", "sha256:2", 33554433, std::nullopt}};
    // Left without its closing brace so that each case can either end the object or add the texts
    // first.
    const std::string listing =
        R"({"files":[{"path":"routes/a.yaml","sha256":"sha256:1","size":5},{"path":"lib/b.jar","sha256":"sha256:2","size":33554433}])";
    struct Case {
        const char* name;
        bool dryRun;
        std::optional<std::string> version;
        std::optional<std::vector<contracts::RouteFileText>> texts;
        std::string target;
        std::string body;
    };
    const Case cases[] = {
        {"a publish", false, {}, {}, kSource, listing + "}"},
        {"a dry run", true, {}, {}, kSource + "?dryRun=true", listing + "}"},
        {"a dry run of a version with texts", true, "1.2.0",
         std::vector<contracts::RouteFileText>{{"routes/a.yaml", "- from: \"timer:x\"\n"}},
         kSource + "?dryRun=true&version=1.2.0",
         listing + R"(,"texts":[{"path":"routes/a.yaml","text":"- from: \u0022timer:x\u0022\n"}]})"},
        {"a version", false, "1.2.0", std::vector<contracts::RouteFileText>{}, kSource + "?version=1.2.0",
         listing + R"(,"texts":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // Without the query in the route, one reply serves all the targets; the exact one is
        // checked further down.
        hub.Always("PUT", kSource,
                   [](const RecordedRequest&) { return HubReply::Json(200, R"({"outcome":"ok"})"); });
        DuvranClient client = ClientFor(hub);
        RequestHeaders headers;
        // Passed in by the caller and expected on the request as Duvran-Reason, next to the
        // content type that the call sets itself.
        headers.Reason = "release";

        ApiResponse reply =
            SourceUpload::PutManifest(client, "shop", "orders", files, c.dryRun, c.version, c.texts, headers);

        EXPECT_TRUE(reply.Ok());
        // The reply comes back with its body untouched, so reading the outcome is up to the
        // caller.
        EXPECT_EQ(reply.Body, R"({"outcome":"ok"})");
        auto requests = hub.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].body, c.body);
        // The bytes of the manifest record without the members this program never sends.
        EXPECT_EQ(requests[0].body, DuvranClient::Write(contracts::SourceListing{
                                 contracts::Elements(files), {}, {},
                                 c.texts ? std::optional(contracts::Elements(*c.texts)) : std::nullopt}));
        EXPECT_EQ(requests[0].Header("Duvran-Reason"), "release");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
    }
}

}  // namespace
}  // namespace duvran::cli

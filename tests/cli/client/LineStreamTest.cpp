/*
 * Runs line streams against a local test hub and checks what the reader receives from replies that
 * arrive in pieces, break off, run too long or never open. A stream is opened on a client first;
 * its failure has to be looked at before reading, because reading an unopened reply throws.
 * Reading then hands each line to a callback and returns whether the reply came to its end.
 * ReadAll bundles those steps for the tests that need nothing special from the client or the
 * stream.
 */
#include "cli/client/LineStream.h"

#include <gtest/gtest.h>

#include <thread>

#include "cli/base/Cancellation.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/HubClientFixture.h"
#include "support/SystemWaits.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::HubChunk;
using testing::HubReply;
using testing::TestHub;
using Lines = std::vector<std::string>;

constexpr const char* kLogs = "api/v1/logs";

struct ReadLines {
    Lines lines;
    bool ended = false;
    std::int32_t count = 0;
};

ReadLines ReadAll(TestHub& hub, std::stop_token cancel = {}) {
    DuvranClient client = ClientFor(hub);
    LineStream stream = LineStream::Open(client, kLogs, "log line", cancel);
    // An ASSERT can't stand here, since it returns without a value and this function returns one.
    EXPECT_FALSE(stream.Failure()) << stream.Failure()->Error->ToString();
    ReadLines read;
    read.ended = stream.Read([&](const std::string& line) { read.lines.push_back(line); }, cancel);
    // Taken before the stream is disposed of, so the result doesn't rest on what a disposed stream
    // still answers.
    read.count = stream.Count();
    stream.Dispose();
    return read;
}

TEST(LineStream, HandsOnEveryLineThatIsNotEmpty) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        Lines lines;
    };
    // In the CRLF row the \r that ends one arrival and the \n that starts the next are one line
    // end, and the final c counts though nothing ends it. In the last row \xFF and the \xC3 before
    // a quote each become one U+FFFD, while the \xC3 that ends an arrival waits for the \xA9 of
    // the next and reads as é.
    const Case cases[] = {
        {"an empty line between", {"a\n\nb"}, {"a", "b"}},
        {"CRLF split across arrivals", {"a\r", "\nb\r", "\n\r\nc"}, {"a", "b", "c"}},
        {"CR alone", {"a\rb\r\r"}, {"a", "b"}},
        {"a byte-order mark at the start",
         {"\xEF\xBB\xBF"
          "a\n",
          "b\n"},
         {"a", "b"}},
        {"nothing", {"\n\r\n"}, {}},
        {"malformed UTF-8 read as U+FFFD",
         {"{\"_msg\":\"a\xFF\xC3\"}\n", "\xC3", "\xA9\n"},
         {"{\"_msg\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\"}", "\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/logs", Arriving("text/plain", c.chunks));

        ReadLines read = ReadAll(hub);

        EXPECT_EQ(read.lines, c.lines);
        EXPECT_EQ(read.count, static_cast<std::int32_t>(c.lines.size()));
        EXPECT_TRUE(read.ended);
    }
}

TEST(LineStream, AReplyCutAfterTwoLinesKeepsThemAndReportsTheCut) {
    TestHub hub;
    // The first two lines take 14 bytes, so a cut after 16 leaves the first two letters of the
    // third, which must not be handed on as a line.
    hub.On("GET", "/api/v1/logs",
           HubReply::Chunked("text/plain", {{0ms, "line 1\nline 2\n"}, {0ms, "line 3\n"}}).CutAfter(16));

    ReadLines read = ReadAll(hub);

    EXPECT_EQ(read.lines, (Lines{"line 1", "line 2"}));
    EXPECT_EQ(read.count, 2);
    EXPECT_FALSE(read.ended);
}

// A line is kept whole until it ends; one past the line limit is refused as the record it is, and
// the lines before it stay handed on.
TEST(LineStream, ALinePastTheLineLimitIsRefusedAsTheRecordItIs) {
    TestHub hub;
    // The long line has no end, so the limit must act on what has been gathered so far and not on
    // a finished line.
    hub.On("GET", "/api/v1/logs", Arriving("text/plain", {"short\n", std::string(2000, 'x')}));
    DuvranClientOptions options;
    options.server = hub.Url();
    options.replyLimits.line = 1024;
    DuvranClient client(options);
    LineStream stream = LineStream::Open(client, kLogs, "log line");
    Lines lines;
    try {
        stream.Read([&](const std::string& line) { lines.push_back(line); });
        ADD_FAILURE() << "the stream was read to its end";
    } catch (const CliException& refusal) {
        // The words log line come from the name given to Open, and 1 KiB from the limit of 1024.
        EXPECT_EQ(refusal.Error(), CliError(6, "The server sent a log line larger than 1 KiB."));
        EXPECT_FALSE(refusal.Error().Fixes);
    }
    EXPECT_EQ(lines, Lines{"short"});
}

TEST(LineStream, KeepsTheNextPageLink) {
    TestHub hub;
    hub.On("GET", "/api/v1/logs",
           HubReply::Text(200, "a\n").With("Link", "<api/v1/logs?before=9>; rel=next"));
    DuvranClient client = ClientFor(hub);

    LineStream stream = LineStream::Open(client, kLogs, "log line");

    EXPECT_EQ(stream.Next(), "api/v1/logs?before=9");
}

TEST(LineStream, AReplyThatDidNotOpenCarriesItsFailure) {
    TestHub hub;
    // Both replies stand under one target and are given in turn: the 404 to the first Open, the
    // web page to the second.
    hub.On("GET", "/api/v1/logs", HubReply::Status(404));
    hub.On("GET", "/api/v1/logs", HubReply::Text(200, "<html></html>", "text/html"));
    DuvranClient client = ClientFor(hub);

    LineStream missing = LineStream::Open(client, kLogs, "log line");
    ASSERT_TRUE(missing.Failure());
    EXPECT_EQ(missing.Failure()->Error->ExitCode, 4);
    EXPECT_EQ(missing.Response(), nullptr);
    EXPECT_EQ(missing.Next(), std::nullopt);
    try {
        missing.Read([](const std::string&) {});
        FAIL() << "a reply that did not open was read";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "A reply that did not open has no lines to read.");
    }

    LineStream page = LineStream::Open(client, kLogs, "log line");
    ASSERT_TRUE(page.Failure());
    // A status of 200 doesn't make the reply a stream: the HTML content is a failure too, and its
    // text isn't kept in the body.
    EXPECT_EQ(page.Failure()->Status, 200);
    EXPECT_EQ(page.Failure()->Body, "");
    EXPECT_EQ(*page.Failure()->Error, ApiFailure::Page(hub.Url()));
    EXPECT_EQ(page.Failure()->Error->Message,
              "The server at " + hub.Url() + " replied with a web page, not the platform's API.");
    EXPECT_EQ(page.Response(), nullptr);
}

TEST(LineStream, CancellingWhileItWaitsEndsTheRun) {
    TestHub hub;
    // The second line is ten seconds away, so the read is still waiting when the stop is
    // requested.
    hub.On("GET", "/api/v1/logs", HubReply::Chunked("text/plain", {{0ms, "a\n"}, {10s, "b\n"}}));
    std::stop_source run;
    // Once the stream is open and its next line waited for.
    std::jthread interrupt = testing::OnceItPolls([&run] { run.request_stop(); },
                                                  [&hub](const auto&) { return !hub.Requests().empty(); });
    EXPECT_THROW(ReadAll(hub, run.get_token()), OperationCancelled);
}

}  // namespace
}  // namespace duvran::cli

/*
 * Drives the HTTP client's streams against a test hub whose replies arrive in timed chunks. Each
 * test registers replies, opens a request and then reads by line, by block or to the end, and the
 * status of the last read tells a clean end from a failure or a cancellation. The delays are
 * chosen so that a wrong time-out or bound shows in the result, so they must change together with
 * the limits they are set against.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/http/Client.h"
#include "support/SystemWaits.h"
#include "support/TestHub.h"

namespace duvran::http {
namespace {

using namespace std::chrono_literals;
using testing::HubChunk;
using testing::HubReply;
using testing::TestHub;

// Without a timeout the request leaves the choice to the client's own options, which
// OpenFailsLikeSend relies on.
Request Get(std::string url, std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    Request request;
    request.url = std::move(url);
    request.timeout = timeout;
    return request;
}

// Reads until a status other than Data and hands that status back through last, so lines received
// before a failure are still returned. The bound is passed to each ReadLine afresh and does not
// limit the whole loop.
std::vector<std::string> Lines(Stream& stream, ReadStatus& last,
                               std::optional<std::chrono::milliseconds> bound = {}) {
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        ReadResult result = stream.ReadLine(line, bound);
        if (result.status != ReadStatus::Data) {
            last = result.status;
            return lines;
        }
        lines.push_back(line);
    }
}

TEST(HttpStream, TheTimeOutCoversOnlyTheHeaders) {
    TestHub hub;
    // Both the 250 ms gaps and the 500 ms total exceed the 200 ms time-out, so all three lines
    // arrive only if it stops counting once the headers are in. One reply is registered for each
    // of the two requests below.
    std::vector<HubChunk> slow = {{0ms, "first\n"}, {250ms, "second\n"}, {250ms, "third\n"}};
    hub.On("GET", "/follow", HubReply::Chunked("text/event-stream", slow));
    hub.On("GET", "/follow", HubReply::Chunked("text/event-stream", slow));
    Client client;

    auto opened = client.Open(Get(hub.Url() + "follow", 200ms));
    ASSERT_TRUE(opened.Ok());
    Stream stream = std::move(opened).Value();
    EXPECT_EQ(stream.Status(), 200);
    EXPECT_EQ(FirstValue(stream.ReplyHeaders(), "content-type"), "text/event-stream");
    ReadStatus last{};
    EXPECT_EQ(Lines(stream, last), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(last, ReadStatus::End);

    // The same reply read whole must arrive whole within the time-out.
    auto whole = client.Send(Get(hub.Url() + "follow", 200ms));
    ASSERT_TRUE(whole.Failed());
    EXPECT_EQ(whole.Error().kind, FailureKind::NoAnswer);
}

TEST(HttpStream, LinesEndAtCrLfOrCrLfEvenWhenSplit) {
    TestHub hub;
    // Tracing the chunks: "a" ends at its CR, and the LF opening the next chunk belongs to that
    // same line end, so it adds no empty line. "b" follows, then the lone LF gives an empty line.
    // The CR after "c" ends it, the next CR ends "d", and the CR LF after that makes another empty
    // line. "e" has no line end and is still handed out because the reply finishes cleanly.
    hub.On("GET", "/lines",
           HubReply::Chunked(
               "text/plain",
               {{0ms, "a\r"}, {20ms, "\nb\n"}, {20ms, "\n"}, {0ms, "c\rd"}, {20ms, "\r"}, {20ms, "\r\ne"}}));
    Client client;
    auto opened = client.Open(Get(hub.Url() + "lines"));
    ASSERT_TRUE(opened.Ok());
    ReadStatus last{};
    EXPECT_EQ(Lines(opened.Value(), last), (std::vector<std::string>{"a", "b", "", "c", "d", "", "e"}));
    EXPECT_EQ(last, ReadStatus::End);
}

TEST(HttpStream, TheQuietBoundLimitsSilenceBetweenBytes) {
    TestHub hub;
    // A byte every 60 ms keeps a 300 ms bound happy, also within one line.
    std::vector<HubChunk> trickle;
    // The ten bytes need about 600 ms, and "alive" with its line end about 360 ms, so a bound
    // measured over the reply or over one line would fail here.
    for (char c : std::string("keep\nalive\n")) trickle.push_back({60ms, std::string(1, c)});
    hub.On("GET", "/trickle", HubReply::Chunked("text/event-stream", trickle));
    hub.On("GET", "/silent", HubReply::Chunked("text/event-stream", {{0ms, "hello\n"}, {5000ms, "late\n"}}));
    Client client;

    auto trickling = client.Open(Get(hub.Url() + "trickle"));
    ASSERT_TRUE(trickling.Ok());
    ReadStatus last{};
    EXPECT_EQ(Lines(trickling.Value(), last, 300ms), (std::vector<std::string>{"keep", "alive"}));
    EXPECT_EQ(last, ReadStatus::End);

    auto silent = client.Open(Get(hub.Url() + "silent"));
    ASSERT_TRUE(silent.Ok());
    std::string line;
    ASSERT_EQ(silent.Value().ReadLine(line, 300ms).status, ReadStatus::Data);
    EXPECT_EQ(line, "hello");
    ReadResult quiet = silent.Value().ReadLine(line, 300ms);
    ASSERT_EQ(quiet.status, ReadStatus::Failed);
    EXPECT_EQ(quiet.failure->kind, FailureKind::NoAnswer);
}

TEST(HttpStream, ACutReplyHandsOutWhatArrivedThenFails) {
    TestHub hub;
    // The cut falls inside the third line. Unlike a last line before a clean end, such a fragment
    // is not handed out: the caller could not tell it from a whole line.
    hub.On("GET", "/cut",
           HubReply::Chunked("text/plain", {{0ms, "one\ntwo\n"}, {20ms, "three\nfour\n"}}).CutAfter(12));
    Client client;
    auto opened = client.Open(Get(hub.Url() + "cut"));
    ASSERT_TRUE(opened.Ok());
    std::vector<std::string> lines;
    std::string line;
    ReadResult result;
    while ((result = opened.Value().ReadLine(line, std::nullopt)).status == ReadStatus::Data)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));  // "th" is not a line
    ASSERT_EQ(result.status, ReadStatus::Failed);
    EXPECT_EQ(result.failure->kind, FailureKind::ReplyEnded);
}

TEST(HttpStream, OpenFailsLikeSend) {
    TestHub hub;
    hub.On("GET", "/slow", HubReply::Hang());
    hub.On("GET", "/missing", HubReply::Json(404, R"({"code":"not_found"})"));
    Client client(ClientOptions{.timeout = 200ms});
    auto slow = client.Open(Get(hub.Url() + "slow"));
    ASSERT_TRUE(slow.Failed());
    EXPECT_EQ(slow.Error().kind, FailureKind::NoAnswer);

    // A refusal opens like any reply; its body is read whole.
    auto missing = client.Open(Get(hub.Url() + "missing"));
    ASSERT_TRUE(missing.Ok());
    EXPECT_EQ(missing.Value().Status(), 404);
    std::string body;
    EXPECT_EQ(missing.Value().ReadToEnd(body).status, ReadStatus::End);
    EXPECT_EQ(body, R"({"code":"not_found"})");
}

TEST(HttpStream, CancellationEndsAWaitingRead) {
    TestHub hub;
    hub.On("GET", "/follow",
           HubReply::Chunked("text/event-stream", {{0ms, "data: 1\n\n"}, {10000ms, "data: 2\n\n"}}));
    Client client;
    auto opened = client.Open(Get(hub.Url() + "follow"));
    ASSERT_TRUE(opened.Ok());
    std::stop_source stop;
    std::string line;
    ASSERT_EQ(opened.Value().ReadLine(line, std::nullopt, stop.get_token()).status, ReadStatus::Data);
    // The event is two lines, its data and the empty line that closes it. Both are taken first so
    // that the next read finds nothing and has to wait.
    ASSERT_EQ(opened.Value().ReadLine(line, std::nullopt, stop.get_token()).status, ReadStatus::Data);
    std::jthread watcher = testing::OnceItPolls([&] { stop.request_stop(); });
    // The next event is due after 10 s and the quiet bound is 20 s, so neither can end this read
    // soon; a prompt return comes from the cancellation.
    ReadResult waited = opened.Value().ReadLine(line, 20000ms, stop.get_token());
    watcher.join();
    EXPECT_EQ(waited.status, ReadStatus::Cancelled);
    EXPECT_FALSE(waited.failure.has_value());
    // Cancelling is final for the stream: a read without a stop token reports it too.
    EXPECT_EQ(opened.Value().ReadLine(line, std::nullopt).status, ReadStatus::Cancelled);
}

// A reader that falls behind holds back the transfer rather than buffering the whole reply.
TEST(HttpStream, UnreadBytesStayBounded) {
    TestHub hub;
    const std::string piece(64 * 1024, 'x');
    std::vector<HubChunk> chunks(64, HubChunk{0ms, piece});  // 4 MiB
    hub.On("GET", "/big", HubReply::Chunked("application/octet-stream", chunks));
    hub.On("GET", "/other", HubReply::Status(204).After(300ms));
    const std::size_t limit = 256 * 1024;
    Client client(ClientOptions{.streamBufferLimit = limit});
    auto opened = client.Open(Get(hub.Url() + "big"));
    ASSERT_TRUE(opened.Ok());
    // A slow request on the same client drives its transfers, the unread stream among them, long
    // enough for the whole reply to arrive if nothing held it back.
    ASSERT_TRUE(client.Send(Get(hub.Url() + "other")).Ok());

    std::string first;
    ASSERT_EQ(opened.Value().Read(first, std::nullopt).status, ReadStatus::Data);
    // The buffer may overshoot the limit by up to one 64 KiB piece, giving a range of 262144 to
    // 327680 bytes out of 4194304.
    EXPECT_GE(first.size(), limit);
    EXPECT_LE(first.size(), limit + 64 * 1024);
    std::string rest;
    EXPECT_EQ(opened.Value().ReadToEnd(rest).status, ReadStatus::End);
    EXPECT_EQ(first.size() + rest.size(), 64 * piece.size());
}

// A line is kept whole until it ends, so it may grow only to the line limit; a reply read to its end
// only to the whole-reply limit. Past either the transfer ends, and so does every later read.
TEST(HttpStream, ALineOrAWholeReplyPastItsLimitEndsTheStream) {
    TestHub hub;
    // The first line holds exactly 16 bytes and passes, since the limit does not count the line
    // end. The unfinished one grows from 10 to 17 bytes and fails with its second chunk.
    hub.On("GET", "/lines",
           HubReply::Chunked("text/event-stream", {{0ms, std::string(16, 'a') + "\n" + std::string(10, 'b')},
                                                   {20ms, std::string(7, 'b')}}));
    // Seventeen bytes are refused even though the line end is already there.
    hub.On("GET", "/ended", HubReply::Chunked("text/event-stream", {{0ms, std::string(17, 'c') + "\n"}}));
    hub.On("GET", "/endless", HubReply::Endless("text/event-stream", std::string(1000, 'd')));
    hub.On("GET", "/whole", HubReply::Endless("text/plain", "line\n"));
    Client client(ClientOptions{.limits = {.wholeReply = 4096, .line = 16}});

    for (const char* route : {"lines", "ended", "endless"}) {
        SCOPED_TRACE(route);
        auto opened = client.Open(Get(hub.Url() + route));
        ASSERT_TRUE(opened.Ok());
        ReadStatus last{};
        EXPECT_EQ(Lines(opened.Value(), last), std::string(route) == "lines"
                                                   ? std::vector<std::string>{std::string(16, 'a')}
                                                   : std::vector<std::string>{});
        EXPECT_EQ(last, ReadStatus::Failed);
        std::string line;
        ReadResult again = opened.Value().ReadLine(line, std::nullopt);
        EXPECT_EQ(again.status, ReadStatus::Failed);
        ASSERT_TRUE(again.failure.has_value());
        EXPECT_EQ(again.failure->kind, FailureKind::TooLarge);
    }

    auto opened = client.Open(Get(hub.Url() + "whole"));
    ASSERT_TRUE(opened.Ok());
    std::string body;
    ReadResult whole = opened.Value().ReadToEnd(body);
    EXPECT_EQ(whole.status, ReadStatus::Failed);
    EXPECT_EQ(whole.failure->kind, FailureKind::TooLarge);
    // A failed ReadToEnd hands out nothing of what had arrived.
    EXPECT_EQ(body, "");
}

}  // namespace
}  // namespace duvran::http

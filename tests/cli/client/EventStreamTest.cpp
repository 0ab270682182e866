/*
 * Runs the event stream reader against an in-process test hub that replies with scripted chunks,
 * and checks which events come out and how the stream ends. Most cases go through Follow, which
 * opens the stream, reads it to its end and returns the events together with the error, if there
 * was one. The size limit is also tested directly on the line parser, without a connection. A
 * stream has to be opened successfully before it is read: a failed open is reported by the stream
 * object, and reading it then throws.
 */
#include "cli/client/EventStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
using Events = std::vector<ServerSentEvent>;

// Has no leading slash, while the routes registered on the hub have one.
constexpr const char* kFollow = "api/v1/logs/follow";

HubReply Stream(std::vector<HubChunk> chunks) {
    return HubReply::Chunked("text/event-stream", std::move(chunks));
}

// The error stays empty when the stream ends normally, so a test can tell a finished stream from a
// lost or refused one and still see the events delivered before it.
struct Followed {
    Events events;
    std::optional<CliError> error;
};

// One token serves both opening and reading, so a cancellation takes effect in either phase, and
// it leaves here as an exception rather than in the returned error. Without a quiet bound, silence
// from the hub is not limited.
Followed Follow(TestHub& hub, std::optional<std::chrono::milliseconds> quietBound = std::nullopt,
                std::stop_token cancel = {}) {
    DuvranClient client = ClientFor(hub);
    EventStream stream = EventStream::Open(client, kFollow, "log line", cancel);
    // The failure is dereferenced only when the expectation fails, because gtest evaluates the
    // streamed message only then.
    EXPECT_FALSE(stream.Failure()) << stream.Failure()->Error->ToString();
    Followed followed;
    followed.error = stream.Read([&](const ServerSentEvent& event) { followed.events.push_back(event); },
                                 quietBound, cancel);
    stream.Dispose();
    return followed;
}

TEST(EventStream, HandsOnEventsAsTheHubSplitsAndEndsThem) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        Events events;
    };
    // Each case pins one parsing rule. In the first, the CR and LF of a blank line arrive in
    // different chunks and must count as one line end, and "data:  two" loses just one of its two
    // spaces, giving "second\n two". In the NUL case the explicit length of 32 keeps the bytes
    // after the NUL, which a plain C string would drop; that id is ignored, so the second event
    // still carries id 1.
    const Case cases[] = {
        {"split across chunks with CRLF and comments",
         {": hello\r\n", "event: log\r\ndata: fir", "st\r\n\r",
          "\n: keep\r\ndata: second\r\ndata:  two\r\nid: 7\r\n\r\n"},
         {{"log", "first", ""}, {"message", "second\n two", "7"}}},
        {"CR alone ends lines",
         {"data: a\rdata: b\r\r", "data: c\r", "\r"},
         {{"message", "a\nb", ""}, {"message", "c", ""}}},
        {"a byte-order mark at the start",
         {"\xEF\xBB",
          "\xBF"
          "data: a\n\n"},
         {{"message", "a", ""}}},
        {"an event without data", {"event: ping\n\ndata: a\n\n"}, {{"message", "a", ""}}},
        {"an event cut by the end of the stream", {"data: a\n\ndata: b\n"}, {{"message", "a", ""}}},
        {"retry and unknown fields", {"retry: 10\nfoo: bar\ndata:a\n\n"}, {{"message", "a", ""}}},
        {"an id holding NUL",
         {std::string("id: 1\ndata: a\n\nid: 2\0x\ndata: b\n\n", 32)},
         {{"message", "a", "1"}, {"message", "b", "1"}}},
        {"a data field without a value", {"data\n\n"}, {{"message", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/logs/follow", Arriving("text/event-stream", c.chunks));

        Followed followed = Follow(hub, 5s);

        EXPECT_EQ(followed.events, c.events);
        EXPECT_EQ(followed.error, std::nullopt);
    }
}

TEST(EventStream, AHubSilentLongerThanTheQuietBoundLosesTheConnection) {
    TestHub hub;
    // The second chunk comes 10 s after the first, far beyond the 300 ms bound, so only the first
    // event is delivered before the reader gives up.
    hub.On("GET", "/api/v1/logs/follow", Stream({{0ms, "data: a\n\n"}, {10s, "data: b\n\n"}}));

    Followed followed = Follow(hub, 300ms);

    EXPECT_EQ(followed.events, (Events{{"message", "a", ""}}));
    EXPECT_EQ(followed.error, CliError(6, "Lost connection to the server at " + hub.Url() + ".",
                                       std::vector<std::string>{"Run the command again to keep following."}));
}

TEST(EventStream, AByteWithinTheQuietBoundKeepsTheStreamAlive) {
    TestHub hub;
    std::vector<HubChunk> chunks{{0ms, "data: a\n"}};
    // Comment lines yield no event but count as activity. The event takes 900 ms to complete,
    // three times the bound, yet no gap exceeds 100 ms, so the bound must apply to each silence
    // and not to the whole event.
    for (int i = 0; i < 8; ++i) chunks.push_back({100ms, ":\n"});
    chunks.push_back({100ms, "\n"});
    hub.On("GET", "/api/v1/logs/follow", Stream(std::move(chunks)));

    Followed followed = Follow(hub, 300ms);

    EXPECT_EQ(followed.events, (Events{{"message", "a", ""}}));
    EXPECT_EQ(followed.error, std::nullopt);
}

TEST(EventStream, ABrokenConnectionIsALostConnection) {
    TestHub hub;
    // The first event takes 9 bytes and both take 18, so a cut after 14 falls inside the second,
    // which must not be delivered.
    hub.On("GET", "/api/v1/logs/follow", Stream({{0ms, "data: a\n\n"}, {0ms, "data: b\n\n"}}).CutAfter(14));

    Followed followed = Follow(hub);

    EXPECT_EQ(followed.events, (Events{{"message", "a", ""}}));
    ASSERT_TRUE(followed.error);
    EXPECT_EQ(followed.error->ExitCode, 6);
}

// One event is bounded as one line is (4 MiB), however the server draws it out: the reader never
// keeps more of it than the bound, and an event or a line past it is refused as the record it is.
TEST(EventStream, AnEventIsKeptOnlyUpToTheBound) {
    constexpr std::size_t kBound = std::size_t{4} << 20;
    struct Case {
        const char* name;
        std::function<std::string(int)> line;  // the n-th line the server sends
        int lines;
        int refusedAt;  // the line that takes the event past the bound, 0 for none
    };
    const std::string large(std::size_t{3} << 20, 'x');
    const std::string small(std::size_t{64} << 10, 'y');
    // The joining newlines count too. After 63 lines of 64 KiB the event is still under 4 MiB,
    // while the 64th brings the text alone to exactly 4 MiB and the newlines push it over. The
    // last case is one byte short of the bound to leave room for its newline.
    const Case cases[] = {
        {"many data lines of one event", [&](int) { return "data: " + large; }, 40, 2},
        {"an event that never ends", [&](int) { return "data: " + small; }, 200, 64},
        {"events that each end", [&](int n) { return n % 2 == 1 ? "data: " + large : std::string(); }, 40, 0},
        {"an event of the bound exactly",
         [&](int n) { return n == 1 ? "data: " + std::string(kBound - 1, 'z') : std::string(); }, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t events = 0;
        ServerSentEvents parser([&events](const ServerSentEvent&) { ++events; }, kBound);
        std::size_t most = 0;
        int refused = 0;
        for (int n = 1; n <= c.lines && refused == 0; ++n) {
            if (!parser.Line(c.line(n))) refused = n;
            // Sampled after every line, so a brief excess in the middle of an event is caught as
            // well.
            most = std::max(most, parser.Held());
        }
        EXPECT_LE(most, kBound);
        EXPECT_EQ(refused, c.refusedAt);
        if (refused != 0) {
            // A refused event must not leave its partial text in memory.
            EXPECT_EQ(parser.Held(), 0u);
        } else {
            // In the cases without a refusal every second line is blank and ends an event, so 40
            // lines give 20 events and 2 lines give one.
            EXPECT_EQ(events, static_cast<std::size_t>(c.lines / 2));
        }
    }
}

TEST(EventStream, AnEventOrALinePastTheBoundIsRefusedAsTheRecordItIs) {
    // The words "log line" come from the record name that Follow passes when it opens the stream.
    const std::string refusal = "The server sent a log line larger than 4 MiB.";
    const std::string large = "data: " + std::string(std::size_t{3} << 20, 'x') + "\n";
    struct Case {
        const char* name;
        std::vector<HubChunk> chunks;
    };
    // The 5 MiB line has no line end, so the limit must hold for an unfinished line too. In the
    // other case each 3 MiB line fits by itself and only their sum is too large.
    const Case cases[] = {
        {"one long line", {{0ms, "data: a\n\n"}, {0ms, "data: " + std::string(std::size_t{5} << 20, 'x')}}},
        {"an event of many lines", {{0ms, "data: a\n\n"}, {0ms, large}, {0ms, large}, {0ms, large + "\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/logs/follow", Stream(c.chunks));

        Followed followed = Follow(hub);

        EXPECT_EQ(followed.events, (Events{{"message", "a", ""}}));
        EXPECT_EQ(followed.error, CliError(6, refusal));
    }
}

TEST(EventStream, MalformedUtf8IsReadAsReplacementCharacters) {
    TestHub hub;
    // The byte 0xFF never occurs in valid UTF-8; it becomes U+FFFD, encoded as EF BF BD, and the
    // event is still delivered.
    hub.On("GET", "/api/v1/logs/follow", Stream({{0ms, "data: a\xFF\n\n"}}));

    Followed followed = Follow(hub);

    EXPECT_EQ(followed.events, (Events{{"message", "a\xEF\xBF\xBD", ""}}));
}

TEST(EventStream, CancellingWhileItWaitsEndsTheRunNotTheConnection) {
    using Bound = std::optional<std::chrono::milliseconds>;
    // Waiting with and without a quiet bound must both react to cancellation.
    for (Bound bound : {Bound(10s), Bound()}) {
        TestHub hub;
        hub.On("GET", "/api/v1/logs/follow", Stream({{0ms, "data: a\n\n"}, {10s, "data: b\n\n"}}));
        std::stop_source run;
        // Once the stream is open and its next event waited for.
        std::jthread interrupt = testing::OnceItPolls([&run] { run.request_stop(); },
                                                      [&hub](const auto&) { return !hub.Requests().empty(); });
        // Cancellation has to surface as OperationCancelled, not as a returned lost-connection
        // error. The interrupting thread is declared last, so it is joined before the hub and stop
        // source it refers to are destroyed.
        try {
            Follow(hub, bound, run.get_token());
            ADD_FAILURE() << "the stream was read on after the run was cancelled";
        } catch (const OperationCancelled&) {
        }
    }
}

TEST(EventStream, AStreamThatDidNotOpenCarriesItsFailure) {
    TestHub hub;
    hub.On("GET", "/api/v1/logs/follow", HubReply::Status(404));
    DuvranClient client = ClientFor(hub);

    EventStream stream = EventStream::Open(client, kFollow, "log line");

    // Opening does not throw on a 404: the failure keeps the HTTP status beside the exit code, and
    // there is no response to read.
    ASSERT_TRUE(stream.Failure());
    EXPECT_EQ(stream.Failure()->Status, 404);
    EXPECT_EQ(stream.Failure()->Error->ExitCode, 4);
    EXPECT_EQ(stream.Response(), nullptr);
    try {
        stream.Read([](const ServerSentEvent&) {}, std::nullopt);
        FAIL() << "a stream without a reply was read";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "A stream that did not open has no events to read.");
    }
}

TEST(EventStream, ReadingNeedsAHandler) {
    TestHub hub;
    hub.On("GET", "/api/v1/logs/follow", Stream({{0ms, "data: a\n\n"}}));
    DuvranClient client = ClientFor(hub);
    EventStream stream = EventStream::Open(client, kFollow, "log line");
    // Confirms the stream did open, so the exception below can only be about the missing handler.
    ASSERT_NE(stream.Response(), nullptr);
    EXPECT_THROW(stream.Read(nullptr, std::nullopt), std::invalid_argument);
}

}  // namespace
}  // namespace duvran::cli

/*
 * Checks how paged listings are read: from the Link header that names the next page, through the
 * trail that decides whether the link may be followed, to the rows or the joined body a caller
 * receives. A test hub plays the server and records its requests, so the tests can tell what was
 * asked for and when. Waits go through a clock passed in, and RecordedWaits collects them for
 * comparison. The later tests take the parts one by one: typed rows, position options, the Link
 * header and the hint for the next page.
 */
#include "cli/client/Pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "cli/base/Cancellation.h"
#include "cli/client/HubClientFixture.h"
#include "cli/client/LinkHeader.h"
#include "cli/output/Records.h"
#include "contracts/api/FileRef.h"
#include "platform/cmdline/Parser.h"
#include "support/SystemWaits.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::HubReply;
using testing::TestHub;

// Relative to the server, as callers pass it; the hub sees it with a leading slash.
constexpr const char* kEvents = "api/v1/events";

// The total of 99 never matches the rows, so a joined body that carried it along would fail the
// comparisons. Without next the reply has no Link and is the last page.
HubReply Page(std::string items, std::optional<std::string> next = std::nullopt) {
    HubReply reply = HubReply::Json(200, "{\"items\":[" + items + "],\"total\":99}");
    if (next) reply.With("Link", "<" + *next + ">; rel=next");
    return reply;
}

// Targets include the query, so the list tells one page from another and shows the order they were
// read in.
std::vector<std::string> TargetsOf(const TestHub& hub) {
    std::vector<std::string> targets;
    for (const auto& request : hub.Requests()) targets.push_back(request.method + " " + request.target);
    return targets;
}

TEST(PagesReadAll, JoinsThreePagesInOrderWithTheLastPagesHeadersAndRevision) {
    TestHub hub;
    hub.On("GET", "/api/v1/events", Page(R"({"id":1},{"id":2},{"id":3})", "api/v1/events?after=3"));
    hub.On("GET", "/api/v1/events?after=3",
           Page(R"({"id":4},{"id":5},{"id":6})").With("Link", R"(<api/v1/events?after=6>; rel="next")"));
    hub.On("GET", "/api/v1/events?after=6",
           Page(R"({"id":7},{"id":8},{"n":1.10,"e":1E2,"s":"é\u00e9"})")
               .With("ETag", "\"rev-3\"")
               .With("X-Page", "3"));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;

    ApiResponse joined = Pages::ReadAll(client, kEvents, waits);

    ASSERT_TRUE(joined.Ok()) << joined.Error->ToString();
    EXPECT_EQ(joined.Body,
              R"({"items":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5},{"id":6},{"id":7},{"id":8},)"
              R"({"n":1.10,"e":1E2,"s":"éé"}]})");
    // Only the third page has an ETag and X-Page, so both values show which reply the joined one
    // is built on.
    EXPECT_EQ(joined.Revision, "\"rev-3\"");
    EXPECT_EQ(joined.Headers["X-Page"], "3");
    EXPECT_EQ(joined.Status, 200);
    // Nothing is left to read after a joined reply, so it names no next page.
    EXPECT_EQ(joined.Next, std::nullopt);
    EXPECT_EQ(TargetsOf(hub), (std::vector<std::string>{"GET /api/v1/events", "GET /api/v1/events?after=3",
                                                        "GET /api/v1/events?after=6"}));
    EXPECT_TRUE(waits.waits.empty());
}

TEST(PagesReadAll, PagesWithoutRowsAddNoRowsAndABodyThatIsNoPageFailsTheRead) {
    TestHub hub;
    // Neither a missing items nor a null one ends the read: the Link is still followed. The link
    // p2 is resolved against the server's root and becomes /p2.
    hub.On("GET", "/api/v1/events", HubReply::Json(200, R"({"total":0})").With("Link", "<p2>; rel=next"));
    hub.On("GET", "/p2", HubReply::Json(200, R"({"items":null})").With("Link", "<p3>; rel=next"));
    hub.On("GET", "/p3", Page(R"({"id":1})"));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;

    ApiResponse joined = Pages::ReadAll(client, kEvents, waits);

    ASSERT_TRUE(joined.Ok());
    EXPECT_EQ(joined.Body, R"({"items":[{"id":1}]})");

    // Text that is no page is never an empty list, on the first page or a later one.
    TestHub broken;
    broken.On("GET", "/api/v1/events", Page(R"({"id":1})", "p2"));
    broken.On("GET", "/p2", HubReply::Text(200, "not json"));
    DuvranClient brokenClient = ClientFor(broken);
    // The first page read well, yet its row doesn't turn this into a partial success.
    ApiResponse failed = Pages::ReadAll(brokenClient, kEvents, waits);
    ASSERT_FALSE(failed.Ok());
    EXPECT_EQ(failed.Error->ExitCode, 6);
    EXPECT_EQ(failed.Error->Message, "Unexpected reply from the server.");
}

TEST(PagesReadAll, AFailedLaterPageFailsTheWholeRead) {
    TestHub hub;
    hub.On("GET", "/api/v1/events", Page(R"({"id":1})", "api/v1/events?after=1"));
    hub.On("GET", "/api/v1/events?after=1", HubReply::Status(404));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;

    ApiResponse reply = Pages::ReadAll(client, kEvents, waits);

    // The caller gets the failure of the second page, with its own status and exit code, not a
    // joined body of what came before.
    ASSERT_FALSE(reply.Ok());
    EXPECT_EQ(reply.Status, 404);
    EXPECT_EQ(reply.Error->ExitCode, 4);
    EXPECT_EQ(reply.Error->Message, "Not found. Check the name and the environment.");
}

TEST(PagesReadAll, ALaterPageThrottledForAtMostAMinuteIsReadOnceMoreAfterTheWait) {
    struct Case {
        const char* name;
        const char* retryAfter;
        bool retried;
        // In milliseconds, one entry for each wait; a page that isn't retried must leave it empty.
        std::vector<std::int64_t> waits;
    };
    // Sixty seconds is the last wait accepted and 61 the first refused. A date in the past still
    // counts as a wait, of length zero, and the page is read again. 99999999999999999 seconds
    // would be about 10^20 milliseconds, more than the 9.2 * 10^18 a signed 64-bit number holds;
    // wrapped, it could pass for a short wait.
    const Case cases[] = {
        {"one second", "1", true, {1000}},
        {"a minute", "60", true, {60000}},
        {"five seconds", "5", true, {5000}},
        {"a date gone by", "Wed, 21 Oct 2015 07:28:00 GMT", true, {0}},
        {"over a minute", "61", false, {}},
        // Numbers too large for a wait are the longest wait there is, never one that wraps around.
        {"too long for a wait", "99999999999999999", false, {}},
        {"too long for any number", "184467440737095516160", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/events", Page(R"({"id":1})", "api/v1/events?after=1"));
        // The two replies of this target are given in turn, so the page appears only to a reader
        // that asks a second time.
        hub.On("GET", "/api/v1/events?after=1", HubReply::Json(429, "").With("Retry-After", c.retryAfter));
        hub.On("GET", "/api/v1/events?after=1", Page(R"({"id":2})"));
        DuvranClient client = ClientFor(hub);
        RecordedWaits waits;

        ApiResponse reply = Pages::ReadAll(client, kEvents, waits);

        EXPECT_EQ(waits.waits, c.waits);
        if (c.retried) {
            ASSERT_TRUE(reply.Ok());
            EXPECT_EQ(reply.Body, R"({"items":[{"id":1},{"id":2}]})");
            // The first page, the throttled one and its repeat: the read resumes where it stopped
            // and doesn't start over.
            EXPECT_EQ(hub.Requests().size(), 3u);
        } else {
            // Without a retry the 429 itself is returned, and its hint quotes the header's number
            // as it was sent, even one too large to convert.
            EXPECT_EQ(reply.Status, 429);
            EXPECT_EQ(reply.Error->ExitCode, 6);
            EXPECT_EQ(reply.Error->Extra,
                      std::vector<std::string>{"Retry after " + std::string(c.retryAfter) +
                                               " seconds. Nothing was written."});
            EXPECT_EQ(hub.Requests().size(), 2u);
        }
    }
}

TEST(PagesReadAll, AThrottledFirstPageIsNotReadAgain) {
    TestHub hub;
    hub.On("GET", "/api/v1/events", HubReply::Json(429, "").With("Retry-After", "1"));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;

    // The same one-second Retry-After is waited out on a later page; on the first page the 429
    // goes straight back to the caller.
    ApiResponse reply = Pages::ReadAll(client, kEvents, waits);

    EXPECT_EQ(reply.Status, 429);
    EXPECT_EQ(reply.Error->Message, "Too many requests to the server.");
    EXPECT_TRUE(waits.waits.empty());
    EXPECT_EQ(hub.Requests().size(), 1u);
}

TEST(PagesReadAll, CancellingDuringTheThrottlingWaitEndsTheRead) {
    TestHub hub;
    hub.On("GET", "/api/v1/events", Page(R"({"id":1})", "api/v1/events?after=1"));
    // Sixty seconds is still within the accepted wait, so the read really starts waiting and would
    // hold the test for a minute if cancelling didn't end it.
    hub.On("GET", "/api/v1/events?after=1", HubReply::Json(429, "").With("Retry-After", "60"));
    DuvranClient client = ClientFor(hub);
    std::stop_source run;
    // Cancelled once the throttled page has been asked for and its wait begun, however long a
    // loaded machine takes to get there.
    const pid_t reading = testing::ThisThread();
    // Two requests alone don't prove that the wait has begun, since the reply to the second may
    // still be on its way. The thread must also be blocked on a lock, as it is while the clock
    // waits.
    std::jthread interrupt([&run, &hub, reading] {
        testing::Eventually(
            [&] { return hub.Requests().size() >= 2 && testing::WaitsOnALock(::getpid(), reading); });
        run.request_stop();
    });

    try {
        // This test needs a wait that can be interrupted, so it passes the steady clock where the
        // others pass RecordedWaits.
        Pages::ReadAll(client, kEvents, animation::SteadyWaitClock::Instance(), run.get_token());
        FAIL() << "the read went on after the run was cancelled";
    } catch (const OperationCancelled&) {
    }
    // A third request would mean that the throttled page was asked for again after the cancel.
    EXPECT_EQ(hub.Requests().size(), 2u);
}

TEST(PagesReadAll, ALinkThatBreaksThePagingEndsTheReadAsAnUnreadableReply) {
    // A second live server: a link to it would work if it were followed, so its empty request list
    // at the end shows that the link was refused and not merely broken.
    TestHub other;
    struct Case {
        const char* name;
        std::vector<std::string> links;  // of the pages in order
        std::size_t requests;
    };
    // The count is of requests sent before the bad link is refused. Going back to an earlier page
    // takes two: the first page leads to after=1, whose link names the first page again.
    const Case cases[] = {
        {"the same page again", {"api/v1/events"}, 1},
        {"back to an earlier page", {"api/v1/events?after=1", "api/v1/events"}, 2},
        {"another server", {other.Url() + "api/v1/events?after=1"}, 1},
        {"another server without a scheme", {"//example.com/api/v1/events"}, 1},
        {"another scheme", {"ftp://127.0.0.1/api/v1/events"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/events", Page(R"({"id":1})", c.links[0]));
        // The links carry no leading slash, but the hub matches targets with one. The second page
        // exists only in the row that has two links; in the others the first link is already
        // refused.
        if (c.links.size() > 1) hub.On("GET", "/" + c.links[0], Page(R"({"id":2})", c.links[1]));
        DuvranClient client = ClientFor(hub);
        RecordedWaits waits;

        ApiResponse reply = Pages::ReadAll(client, kEvents, waits);

        ASSERT_FALSE(reply.Ok());
        EXPECT_EQ(*reply.Error, ApiFailure::UnreadableReply());
        EXPECT_EQ(hub.Requests().size(), c.requests);
    }
    EXPECT_TRUE(other.Requests().empty());
}

TEST(PagesReadAll, ALinkToTheSameServerWrittenInFullIsFollowed) {
    TestHub hub;
    std::string port = std::to_string(hub.Port());
    // Three spellings of the same server follow one another: a full address, one without a scheme,
    // and a path from the root. The address from Url ends in a slash, so the path is added without
    // one.
    hub.On("GET", "/api/v1/events", Page(R"({"id":1})", hub.Url() + "api/v1/events?after=1"));
    hub.On("GET", "/api/v1/events?after=1",
           Page(R"({"id":2})", "//127.0.0.1:" + port + "/api/v1/events?after=2"));
    hub.On("GET", "/api/v1/events?after=2", Page(R"({"id":3})", "/api/v1/events?after=3"));
    hub.On("GET", "/api/v1/events?after=3", Page(R"({"id":4})"));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;

    ApiResponse reply = Pages::ReadAll(client, kEvents, waits);

    ASSERT_TRUE(reply.Ok());
    EXPECT_EQ(reply.Body, R"({"items":[{"id":1},{"id":2},{"id":3},{"id":4}]})");
    // The key goes with every page, also with those reached through a full address.
    for (const auto& request : hub.Requests()) EXPECT_EQ(request.Header("Authorization"), "Bearer key-1");
}

TEST(PagesEachRow, HandsOnEachPagesRowsBeforeTheNextPageIsAskedFor) {
    TestHub hub;
    hub.On("GET", "/api/v1/events", Page(R"({"id":1},{"id":2})", "api/v1/events?after=2"));
    hub.On("GET", "/api/v1/events?after=2", HubReply::Json(200, R"({"total":2})").With("Link", "<p3>; rel=next"));
    hub.On("GET", "/p3", Page(R"({"id":3})", "p4"));
    hub.On("GET", "/p4", HubReply::Status(404));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;
    std::vector<std::string> seen;

    // Each row is noted with the number of requests the hub has had by then. Rows 1 and 2 show 1,
    // so the second page wasn't fetched ahead; row 3 shows 3, because the page between had no rows
    // but was still a request.
    ApiResponse reply = Pages::EachRow(client, kEvents, waits, {}, [&](json::Value& row) {
        seen.push_back(Records::Compact(row) + " after " + std::to_string(hub.Requests().size()));
    });

    // The fourth page fails after three rows were handed on. They can't be taken back, so a caller
    // has to look at the reply before treating the rows as complete.
    EXPECT_EQ(reply.Status, 404);
    EXPECT_FALSE(reply.Ok());
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"id":1} after 1)", R"({"id":2} after 1)",
                                              R"({"id":3} after 3)"}));
}

TEST(PagesEachRow, APageThatDoesNotReadHandsOnNoRowAndFails) {
    // JSON nested past the reader's depth: 70 levels inside one row.
    const std::string deep = R"({"items":[{"id":"a","spec":)" + std::string(70, '[') + std::string(70, ']') + "}]}";
    struct Case {
        const char* name;
        HubReply reply;
        bool reads;
        std::size_t rows;
    };
    // In the rows with 7 or null after a good object the count is still 0: a page is checked as a
    // whole before its first row is handed on. An object without items is a page with no rows,
    // while a body that is no object at all is a failure.
    const Case cases[] = {
        {"an empty body", HubReply::Json(200, ""), false, 0},
        {"null", HubReply::Json(200, "null"), false, 0},
        {"an array", HubReply::Json(200, "[]"), false, 0},
        {"a string", HubReply::Json(200, R"("x")"), false, 0},
        {"a number", HubReply::Json(200, "7"), false, 0},
        {"a page of text", HubReply::Text(200, "<html><body>Sign in</body></html>"), false, 0},
        {"too deep", HubReply::Json(200, deep), false, 0},
        {"a row that is a number", HubReply::Json(200, R"({"items":[{"id":"a"},7]})"), false, 0},
        {"a null row", HubReply::Json(200, R"({"items":[{"id":"a"},null]})"), false, 0},
        {"items missing", HubReply::Json(200, R"({"total":0})"), true, 0},
        {"items null", HubReply::Json(200, R"({"items":null})"), true, 0},
        {"two rows", HubReply::Json(200, R"({"items":[{"id":"a"},{"id":"b"}]})"), true, 2},
    };
    // One hub answers the cases in turn.
    TestHub hub;
    // Queued in the order in which the loop below reads them. Each case must take exactly one
    // request, or the later replies would be matched with the wrong cases.
    for (const Case& c : cases) hub.On("GET", "/api/v1/events", c.reply);
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t rows = 0;

        const ApiResponse reply = Pages::EachRow(client, kEvents, waits, {}, [&rows](json::Value&) { ++rows; });

        EXPECT_EQ(reply.Ok(), c.reads);
        if (!c.reads) {
            ASSERT_TRUE(reply.Error);
            EXPECT_EQ(reply.Error->Message, "Unexpected reply from the server.");
            EXPECT_EQ(reply.Error->ExitCode, 6);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(PagesReadAll, AReaderThatGoesOnPastRowsThatAreNoObjectsCountsThemOnEveryPage) {
    TestHub hub;
    hub.On("GET", "/api/v1/events", Page(R"({"id":1},7)", "p2"));
    hub.On("GET", "/p2", Page(R"({"id":2},"x",[])"));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;
    std::size_t leftOut = 0;

    // Passing the counter is what makes the reader go on past such rows; without it a row that is
    // a number fails the page. The 7 on the first page and the text and the array on the second
    // add up to 3.
    const ApiResponse joined = Pages::ReadAll(client, kEvents, waits, {}, &leftOut);

    ASSERT_TRUE(joined.Ok());
    EXPECT_EQ(joined.Body, R"({"items":[{"id":1},{"id":2}]})");
    EXPECT_EQ(leftOut, 3U);
}

// A null row is no row of any listing: such a reader takes the page for one that doesn't read too.
TEST(PagesReadAll, ANullRowIsAPageThatDoesNotReadForEveryReader) {
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past ? "a reader going on past rows that are no objects" : "a reader of objects");
        TestHub hub;
        hub.On("GET", "/api/v1/events", Page(R"({"id":1},null)"));
        DuvranClient client = ClientFor(hub);
        RecordedWaits waits;
        std::size_t leftOut = 0;

        // The same page is read with the counter and without it. The null row fails both reads,
        // and the counter stays at 0, so it isn't counted as a row left out.
        const ApiResponse joined = Pages::ReadAll(client, kEvents, waits, {}, past ? &leftOut : nullptr);

        ASSERT_FALSE(joined.Ok());
        EXPECT_EQ(joined.Error->ExitCode, 6);
        EXPECT_EQ(leftOut, 0U);
    }
}

TEST(PageTrail, FollowsAtMostAHundredThousandPages) {
    DuvranClientOptions options;
    options.server = "https://hub.example.com";
    DuvranClient client(options);
    PageTrail trail(client, "api/v1/audit");
    // Starts at 2 because the target given to the trail is the first page. Each link differs from
    // the ones before, so a refusal can only come from the limit and not from a page seen twice.
    // The ASSERT stops at the first refusal, where an EXPECT would go on to report every later
    // page.
    for (std::size_t page = 2; page <= Pages::kMostPages; ++page) {
        ASSERT_TRUE(trail.MayFollow("api/v1/audit?before=" + std::to_string(page))) << page;
    }
    EXPECT_FALSE(trail.MayFollow("api/v1/audit?before=x"));
}

TEST(PageTrail, FollowsOnlyLinksToTheRunsOwnServer) {
    DuvranClientOptions options;
    // Capital letters, the default port of https and a base path are all written out here, and
    // links to hub.example.com without them must still count as the same server.
    options.server = "https://Hub.example.com:443/base/";
    DuvranClient client(options);
    // Scheme, host and port must all match: http or port 8443 on the same host is refused. The
    // host is compared whole, so a longer name that merely begins with it is another server. A
    // link that starts with // takes the scheme of the run's server.
    const std::pair<const char*, bool> cases[] = {
        {"api/v1/x?after=1", true},
        {"/api/v1/x?after=2", true},
        {"https://hub.example.com/api/v1/x?after=3", true},
        {"//hub.example.com/api/v1/x?after=4", true},
        {"http://hub.example.com/api/v1/x?after=5", false},
        {"https://hub.example.com:8443/api/v1/x", false},
        {"https://other.example.com/api/v1/x", false},
        {"https://hub.example.com.evil.test/api/v1/x", false},
        {"//other.example.com/api/v1/x", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [link, followed] : cases) {
        SCOPED_TRACE(link);
        // A new trail for each link, so no verdict depends on the links before it.
        PageTrail trail(client, "api/v1/x");
        EXPECT_EQ(trail.MayFollow(link), followed);
    }
}

TEST(PagesTyped, ReadsTheNextPageOnlyWhenItsFirstRowIsAskedFor) {
    TestHub hub;
    hub.On("GET", "/api/v1/files", Page(R"({"path":"a"},{"path":"b","size":2})", "api/v1/files?after=b"));
    hub.On("GET", "/api/v1/files?after=b", Page(R"({"path":"c"})"));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;
    int refusals = 0;

    auto rows = Pages::ReadAll<contracts::FileRef>(
        client, "api/v1/files", [&](const ApiResponse&) { ++refusals; }, waits);
    // Making the reader sends nothing; the first request goes out with the first call of Next.
    EXPECT_TRUE(hub.Requests().empty());
    EXPECT_EQ(rows.Next()->path, "a");
    EXPECT_EQ(rows.Next()->size, 2);
    // Both rows of the first page cost one request, and the next page isn't fetched although its
    // link is already known.
    EXPECT_EQ(hub.Requests().size(), 1u);
    EXPECT_EQ(rows.Next()->path, "c");
    EXPECT_EQ(hub.Requests().size(), 2u);
    // The end is lasting: asking again gives nothing once more, and no failure is reported for it.
    EXPECT_EQ(rows.Next(), std::nullopt);
    EXPECT_EQ(rows.Next(), std::nullopt);
    EXPECT_EQ(refusals, 0);
}

TEST(PagesTyped, AFailedPageIsHandedToRefusedOnceAfterTheRowsBeforeIt) {
    TestHub hub;
    hub.On("GET", "/api/v1/files", Page(R"({"path":"a"})", "api/v1/files?after=a"));
    hub.On("GET", "/api/v1/files?after=a", HubReply::Status(403));
    DuvranClient client = ClientFor(hub);
    RecordedWaits waits;
    std::vector<int> refused;

    // Next gives nothing both at the end of the rows and after a failed page. The callback is what
    // tells the two apart, so a caller has to note its call.
    auto rows = Pages::ReadAll<contracts::FileRef>(
        client, "api/v1/files", [&](const ApiResponse& reply) { refused.push_back(reply.Status); }, waits);
    EXPECT_EQ(rows.Next()->path, "a");
    EXPECT_EQ(rows.Next(), std::nullopt);
    // Asking again after the failure must neither repeat the request's refusal nor call the
    // callback a second time.
    EXPECT_EQ(rows.Next(), std::nullopt);
    EXPECT_EQ(refused, std::vector<int>{403});

    // Thrown by the call itself and not by a later Next, so a missing callback shows before any
    // page is read.
    EXPECT_THROW(Pages::ReadAll<contracts::FileRef>(client, "api/v1/files", nullptr, waits),
                 std::invalid_argument);
}

TEST(PagesTyped, RowsOfReadsItemsLenientlyAndRefusesWhatIsNoPage) {
    // PATH fills path, so the names of fields are matched without regard to case.
    EXPECT_EQ(Pages::RowsOf<contracts::FileRef>(R"({"items":[{"PATH":"a","size":3}]})"),
              (std::vector<contracts::FileRef>{{"a", std::nullopt, 3, std::nullopt}}));
    EXPECT_TRUE(Pages::RowsOf<contracts::FileRef>("{}").empty());
    // An items that is no array counts as no rows, while a body that is no object or no JSON
    // throws.
    EXPECT_TRUE(Pages::RowsOf<contracts::FileRef>(R"({"items":{}})").empty());
    EXPECT_THROW(Pages::RowsOf<contracts::FileRef>("[]"), json::JsonError);
    EXPECT_THROW(Pages::RowsOf<contracts::FileRef>("<html>"), json::JsonError);
}

TEST(PagesTyped, BodyWritesTheRowsAsAPage) {
    const std::vector<contracts::FileRef> rows{{"a", "sha256:0", 1, std::nullopt},
                                               {"b", std::nullopt, 0, std::nullopt}};
    // A field without a value is left out and not written as null, but a size of 0 is a value and
    // stays.
    EXPECT_EQ(Pages::Body<contracts::FileRef>(rows),
              R"({"items":[{"path":"a","sha256":"sha256:0","size":1},{"path":"b","size":0}]})");
    // No rows still give an items array, so the text remains a page.
    EXPECT_EQ(Pages::Body<contracts::FileRef>({}), R"({"items":[]})");
}

TEST(PagesPosition, TheOptionsGiveTheQueryOrAUsageRefusal) {
    using Text = std::optional<std::string>;
    struct Case {
        const char* name;
        Text before, after, order;
        std::optional<std::string> refusal;
    };
    // The value of order is matched with its case, so Newest is refused and quoted as typed.
    // Giving none of the options is valid.
    const Case cases[] = {
        {"none", {}, {}, {}, {}},
        {"after and order", {}, "5", "oldest", {}},
        {"before and newest", "10", {}, "newest", {}},
        {"both", "10", "20", {}, "--before and --after can't be used together."},
        {"order in another case", {}, {}, "Newest", "--order accepts newest or oldest, not 'Newest'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QueryPair> query;
        std::optional<CliError> error;
        bool ok = Pages::TryPosition(c.before, c.after, c.order, query, error);
        EXPECT_EQ(ok, !c.refusal);
        if (c.refusal) {
            EXPECT_EQ(error, CliError(2, *c.refusal));
            // A refusal leaves the query as it was, with no half-filled position.
            EXPECT_TRUE(query.empty());
        } else {
            // On success all three keys are added in a fixed order, even those without a value;
            // such a pair stands for a key that was not given.
            EXPECT_EQ(query,
                      (std::vector<QueryPair>{{"before", c.before}, {"after", c.after}, {"order", c.order}}));
        }
    }
}

TEST(PagesPosition, ReadsTheOptionsFromTheCommandLineBeforeAnythingIsSent) {
    using Text = cmdline::Option<std::string>;
    auto before = std::make_shared<Text>("--before", "Older than.");
    // The key in the query doesn't follow the option's name: --since-id still fills after, so a
    // command may name the option as it likes.
    auto after = std::make_shared<Text>("--since-id", "Newer than.");
    auto order = std::make_shared<Text>("--order", "newest or oldest.");
    auto list = std::make_shared<cmdline::Command>("list", "List events.");
    list->Add(before);
    list->Add(after);
    list->Add(order);
    cmdline::Command root("duvran", "The command line.");
    root.Add(list);
    // Both parses share this query. The second comparison expects exactly three pairs, so it also
    // shows that the refused parse before it added nothing.
    std::vector<QueryPair> query;
    std::optional<CliError> error;

    auto both = cmdline::Parser::Parse(root, {"list", "--before", "10", "--since-id", "20"});
    EXPECT_FALSE(Pages::TryPosition(both, *before, *after, *order, query, error));
    EXPECT_EQ(error, CliError(2, "--before and --after can't be used together."));

    auto one = cmdline::Parser::Parse(root, {"list", "--since-id", "20"});
    EXPECT_TRUE(Pages::TryPosition(one, *before, *after, *order, query, error));
    EXPECT_EQ(query,
              (std::vector<QueryPair>{{"before", std::nullopt}, {"after", "20"}, {"order", std::nullopt}}));
}

TEST(PagesPosition, OnlyKeysBeyondSizeAndOrderNarrowTheRead) {
    EXPECT_FALSE(
        Pages::Narrows(std::vector<QueryPair>{{"limit", "5"}, {"order", "newest"}, {"withBody", "true"}}));
    // A key with an empty value or none at all doesn't narrow the read, even one such as level
    // that does with a value.
    EXPECT_FALSE(Pages::Narrows(std::vector<QueryPair>{{"level", ""}, {"before", std::nullopt}}));
    EXPECT_TRUE(Pages::Narrows(std::vector<QueryPair>{{"limit", "5"}, {"level", "error"}}));
}

TEST(LinkHeaderNext, TakesTheLastParameterRelExactlyNext) {
    struct Case {
        std::vector<std::string> values;
        std::optional<std::string> next;
    };
    // rel has to be the last parameter: followed by a title it is not found. The value is compared
    // whole and with its case, so NEXT and nextpage give nothing, while quotes and spaces around
    // it don't matter. Links may share one header, split by a comma, or come in several.
    const Case cases[] = {
        {{"<api/v1/events?after=5>; rel=next"}, "api/v1/events?after=5"},
        {{R"(<api/v1/events?after=5>;rel="next")"}, "api/v1/events?after=5"},
        {{"<a>; rel=prev, <b>; rel=next"}, "b"},
        {{"<a>; rel=prev", "<b> ; rel=next "}, "b"},
        {{"<a>; rel=NEXT"}, std::nullopt},
        {{"<a>; rel=next; title=x"}, std::nullopt},
        {{"<a>; rel=nextpage"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.empty() ? "no Link" : c.values[0]);
        http::Headers headers;
        // Each value is added under the same name, as a reply with several Link headers has them.
        // The name is in lower case here, while the hub's replies write Link.
        for (const auto& value : c.values) headers.emplace("link", value);
        EXPECT_EQ(LinkHeader::NextOf(headers), c.next);
    }
}

TEST(LinkHeaderQuery, ReadsOneParameterPercentDecoded) {
    struct Case {
        const char* link;
        const char* name;
        std::optional<std::string> value;
    };
    // A plus reads as a space, and a parameter given twice is joined with a comma, so a+b and
    // %C3%A9 give a b,é. An escape that isn't hexadecimal stays as written, while %FF decodes to a
    // byte that is no UTF-8 and becomes U+FFFD. A name without a value gives empty text, not
    // nothing, and afterwards doesn't match after.
    const Case cases[] = {
        {"api/v1/events?after=5", "after", "5"},
        {"api/v1/events?limit=5&after=5", "after", "5"},
        {"api/v1/logs?before=2026-01-02T03%3A04%3A05Z", "before", "2026-01-02T03:04:05Z"},
        {"x?before=a+b&before=%C3%A9", "before", "a b,é"},
        {"x?after=", "after", ""},
        {"x?after", "after", ""},
        {"x?after=%zz%", "after", "%zz%"},
        {"x?after=%FF", "after", "\xEF\xBF\xBD"},
        {"x?afterwards=1", "after", std::nullopt},
        {"api/v1/events", "after", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(LinkHeader::QueryValue(c.link, c.name), c.value);
    }
}

TEST(PagesHint, NamesTheOptionThatReadsTheNextPage) {
    // The key found in the link picks both the wording and the option: after means newer rows,
    // before means older ones.
    EXPECT_EQ(Pages::HintOf("api/v1/events?after=5", "events"),
              (NextPageHint{"To read newer events, run:", "--after", "5"}));
    EXPECT_EQ(Pages::HintOf("api/v1/logs?before=9&limit=2", "lines"),
              (NextPageHint{"To read older lines, run:", "--before", "9"}));
    // A link with neither key falls back to older rows and leaves the value empty.
    EXPECT_EQ(Pages::HintOf("api/v1/logs?limit=2", "lines"),
              (NextPageHint{"To read older lines, run:", "--before", ""}));
    // For listings ordered by key the same after parameter is worded as more, not as newer.
    EXPECT_EQ(Pages::HintByKeyOf("api/v1/entities?after=k7", "entities"),
              (NextPageHint{"To read more entities, run:", "--after", "k7"}));
    // Without a next page there is no hint at all, which differs from a hint with an empty value.
    EXPECT_EQ(Pages::HintOf(std::nullopt, "events"), std::nullopt);
    EXPECT_EQ(Pages::HintByKeyOf(std::nullopt, "entities"), std::nullopt);
}

}  // namespace
}  // namespace duvran::cli

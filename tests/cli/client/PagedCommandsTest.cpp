// A paged listing and a followed stream built as command groups build them, run through the real
// runner: what the user sees and the exit code.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cli/client/EventStream.h"
#include "cli/client/HubClientFixture.h"
#include "cli/client/Pages.h"
#include "cli/options/Verb.h"
#include "cli/output/JsonRows.h"
#include "support/SystemWaits.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Without a quietBound the stream is read with no bound given; onEvent defaults to a function that
// does nothing, so it can be called unchecked.
struct Follow {
    std::optional<std::chrono::milliseconds> quietBound;
    std::function<void()> onEvent = [] {};
};

// "events page" with --limit, --before, --after and --order, reading one page; "events follow"
// printing each event's data.
Client::TreeExtension EventCommands(TestHub& hub, Follow follow = {}) {
    // The hub is held by reference and has to outlive the run, while follow is copied, because
    // EventCommands has returned by the time the commands run.
    return [&hub, follow](cmdline::Command& root, TreeOptions&, Shell& shell) {
        for (const auto& group : root.Subcommands()) {
            // The verbs join the events group that the root already has; without such a group
            // nothing would be added.
            if (group->Name() != "events") continue;
            auto list = Verb::Named("page", "List stored events.");
            auto limit = Verb::Text("--limit", "How many.");
            auto before = Verb::Text("--before", "Older than this one.");
            auto after = Verb::Text("--after", "Newer than this one.");
            auto order = Verb::Text("--order", "newest or oldest.");
            for (const auto& option : {limit, before, after, order}) list->Add(option);
            // The action runs after this function has returned, so it holds its own shared
            // pointers to the options it reads.
            list->SetAction(std::make_shared<cmdline::FunctionAction>(
                [&hub, &shell, limit, before, after, order](const cmdline::ParseResult& parse,
                                                            const cmdline::InvocationSettings&) {
                    std::vector<QueryPair> query;
                    std::optional<CliError> refusal;
                    // Positions are checked before the client exists, which is why a refusal
                    // leaves the hub without a request.
                    if (!Pages::TryPosition(parse, *before, *after, *order, query, refusal)) {
                        return shell.Fail(*refusal);
                    }
                    // Put in front of the position keys, so the target reads limit=5&after=0 even
                    // when --after was typed first. Keys without a value don't reach the target: a
                    // first page asks for limit=5 alone.
                    query.insert(query.begin(), {"limit", parse.GetValue(*limit)});
                    DuvranClient client = ClientFor(hub);
                    auto page = Pages::ReadPage<json::Value>(
                        client, Routes::WithQuery("api/v1/events", query), shell.Stop());
                    if (!page.Reply.Ok()) return shell.Fail(*page.Reply.Error);
                    for (const auto& row : page.Rows) shell.Out.WriteLine(JsonRows::Text(row, "id"));
                    // The suggestion comes after the rows and goes to the error output, so Out
                    // holds nothing but rows.
                    Pages::WriteNext(shell, parse, page.Reply.Next, "events");
                    return 0;
                }));
            group->Add(list);

            auto followed = Verb::Named("follow", "Follow new events.");
            followed->SetAction(std::make_shared<cmdline::FunctionAction>(
                [&hub, &shell, follow](const cmdline::ParseResult&, const cmdline::InvocationSettings&) {
                    DuvranClient client = ClientFor(hub);
                    EventStream stream =
                        EventStream::Open(client, "api/v1/events/follow", "event", shell.Stop());
                    // Opening and reading fail separately: this is a reply that never became a
                    // stream, while the value returned by Read is a connection lost later on.
                    if (stream.Failure()) return shell.Fail(*stream.Failure()->Error);
                    auto lost = stream.Read(
                        [&](const ServerSentEvent& event) {
                            shell.Out.WriteLine(event.Data);
                            // Called after the line is written, so a test that interrupts the run
                            // from here can count on finding that event in Out.
                            follow.onEvent();
                        },
                        follow.quietBound, shell.Stop());
                    return lost ? shell.Fail(*lost) : 0;
                }));
            group->Add(followed);
        }
    };
}

TEST(PagedCommands, APageEndsWithTheTypedCommandThatReadsTheNextOne) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string target;
        std::string suggested;
    };
    // The second row types --after before --limit and expects the suggestion in the order of the
    // options, with the typed 0 replaced by the 5 from the link.
    const Case cases[] = {
        {"a first page",
         {"events", "page", "--limit", "5"},
         "/api/v1/events?limit=5",
         "duvran events page --limit 5 --after 5"},
        {"a later page",
         {"events", "page", "--after", "0", "--limit", "5"},
         "/api/v1/events?limit=5&after=0",
         "duvran events page --limit 5 --after 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", c.target,
               HubReply::Json(200, R"({"items":[{"id":4},{"id":5}]})")
                   .With("Link", "<api/v1/events?limit=5&after=5>; rel=next"));
        TestShell shell;

        auto run = shell.Run(c.words, EventCommands(hub));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "4\n5\n");
        EXPECT_EQ(run.Error, "\nTo read newer events, run:\n  " + c.suggested + "\n");
    }
}

TEST(PagedCommands, PositionOptionsThatDontGoTogetherAreRefusedBeforeAnythingIsSent) {
    TestHub hub;
    TestShell shell;

    // Exit code 2 marks a usage error, and the empty request list shows that it was found without
    // the hub.
    auto run = shell.Run({"events", "page", "--before", "10", "--after", "20"}, EventCommands(hub));

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: --before and --after can't be used together.\n");
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(PagedCommands, ASilentHubEndsTheFollowWithALostConnection) {
    TestHub hub;
    // The second event is due after ten seconds, far beyond the quiet bound of 300 ms, so the
    // follow gives up in between and b is never printed.
    hub.On("GET", "/api/v1/events/follow",
           HubReply::Chunked("text/event-stream", {{0ms, "data: a\r\n\r\n"}, {10s, "data: b\r\n\r\n"}}));
    TestShell shell;

    auto run = shell.Run({"events", "follow"}, EventCommands(hub, {300ms}));

    // The event printed before the loss stays in Out; the loss shows in the error output and the
    // exit code.
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_EQ(run.Out, "a\n");
    EXPECT_EQ(run.Error, "error: Lost connection to the server at " + hub.Url() +
                             ".\n       Run the command again to keep following.\n");
}

TEST(PagedCommands, CtrlCWhileTheFollowWaitsEndsWith130) {
    TestHub hub;
    hub.On("GET", "/api/v1/events/follow",
           HubReply::Chunked("text/event-stream", {{0ms, "data: a\n\n"}, {10s, "data: b\n\n"}}));
    TestShell shell;
    // Once the first event is in and the next one waited for.
    std::atomic<bool> firstEvent{false};
    // The flag is set on the thread that runs the command and read on this one, hence the atomic.
    // Waiting for it keeps the interrupt from landing before a is printed.
    std::jthread interrupt =
        testing::OnceItPolls([&] { shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt); },
                             [&](const auto&) { return firstEvent.load(); });

    // The bound of 15 seconds is longer than the ten-second gap between the events, so silence
    // can't end the wait and the exit code must come from the interrupt.
    auto run = shell.Run({"events", "follow"}, EventCommands(hub, {15s, [&] { firstEvent = true; }}));
    interrupt.join();

    EXPECT_EQ(run.ExitCode, 130);
    EXPECT_EQ(run.Out, "a\n");
    EXPECT_EQ(run.Error, "");
}

}  // namespace
}  // namespace duvran::cli

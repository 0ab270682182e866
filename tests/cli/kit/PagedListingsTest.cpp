// Every listing of the program that reads one page and offers the next, run whole against the test
// hub with -q and a page that names a next one: standard output holds the rows alone, so a script
// reading the names never reads the hint's words as names, and the command that reads the next page
// goes to standard error. The rows below are checked against the tree: a listing that pages (one
// that takes --before) belongs here.
#include <gtest/gtest.h>

#include <set>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// Rows are built by position, in the order of these fields, so a new field goes at the end with a
// default, as reads does, or all the rows below have to change with it. The name is compared with
// the names taken from the command tree, while words is what the shell is given, so the name
// leaves out arguments and options.
struct PagedListing {
    const char* name;                // its words in the tree
    std::vector<std::string> words;  // the line run, without -q
    std::string path;                // the page's route
    std::string page;                // its body (JSON, or log lines)
    std::string link;                // the next link's query
    std::string out;                 // standard output with -q
    std::string error;               // standard error: the hint, after any note
    HubReads reads = {};
};

// The log rows serve this record bare, with a line break after it and not inside Items; its
// printed form stands in Listings as line.
const std::string kLogLine =
    R"({"_id":"x1","_time":"2026-01-05T10:00:00Z","severity_text":"info","_msg":"started"})";
const std::string kLetter =
    R"({"seq":7,"owner":{"kind":"integration","uid":"01JB","project":"shop","name":"billing","exists":true},)"
    R"("stream":"events","eventSeq":99,"at":"2024-01-02T03:04:05Z","deliveries":5,"reason":"timeout"})";
// With -q this event prints as 41, while the cursor of its page is events.41: the hint takes the
// link's text and can't be made from the printed name.
const std::string kEvent =
    R"({"stream":"events","seq":41,"time":"2024-01-02T03:04:05Z","family":"ev","size":2})";
const std::string kTrace =
    R"({"traceId":"4bf92f3577b34da6a3ce929d0e0e4736","start":"2024-01-02T03:04:05Z","durationMs":12,)"
    R"("spans":3,"service":"shop/orders","name":"GET /orders"})";
const std::string kActivity =
    R"({"seq":40,"at":"2024-01-02T03:04:05Z","actor":{"kind":"user","id":"u1","email":"a@b.example"},)"
    R"("action":"PUT projects/{project}","target":{"kind":"project","name":"shop"},"outcome":"ok"})";
const std::string kAudit =
    R"({"seq":7,"at":"2024-01-02T03:04:05Z","actor":{"kind":"user","id":"u1","email":"a@b.example"},)"
    R"("action":"PUT projects/{project}","outcome":"ok","correlationId":"c1"})";

// The row goes in as it stands, so it has to be one whole JSON value: Items("{}") gives
// {"items":[{}]}.
std::string Items(const std::string& row) {
    return R"({"items":[)" + row + "]}";
}

// Both tests read this table: one takes its names, the other runs its rows. The link and the hint
// have to carry the same cursor, so before=7 in link comes back as --before 7 at the end of error.
std::vector<PagedListing> Listings() {
    // The logs row answers these two reads beside its page. A read that a row doesn't name gets
    // the test's 404.
    const HubReads integration = {
        {"/api/v1/projects/shop/integrations/orders", R"({"project":"shop","name":"orders","spec":{}})"},
        {"/api/v1/agents", R"({"items":[]})"},
    };
    // The printed form of kLogLine: the time of day with three decimals and its zone, then info in
    // capitals and filled to five characters, then the message. With -q the log rows still print
    // this whole line, as they have no name to print instead.
    const std::string line = "10:00:00.000 UTC INFO  started\n";
    return {
        {"events list",
         {"events", "list", "--env", "dev"},
         "/api/v1/environments/dev/events",
         Items(kEvent),
         "before=events.41",
         "41\n",
         "\nTo read older events, run:\n  duvran events list --env dev -q --before events.41\n"},
        {"deadletters list",
         {"deadletters", "list", "--env", "dev"},
         "/api/v1/environments/dev/dead-letters",
         Items(kLetter),
         "before=7",
         "7\n",
         "\nTo read older dead letters, run:\n  duvran deadletters list --env dev -q --before 7\n"},
        {"entities list",
         {"entities", "list", "shop/orders", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/entities/orders",
         Items(R"({"id":"k1","data":1,"updatedAt":"2024-01-02T03:04:05Z"})"),
         "after=k1",
         "k1\n",
         "\nTo read more entities, run:\n  duvran entities list shop/orders --env dev -q --after k1\n"},
        {"traces",
         {"traces", "--env", "dev"},
         "/api/v1/traces",
         R"({"items":[)" + kTrace +
             R"(],"total":1,"from":"2024-01-02T02:04:05Z","to":"2024-01-02T03:04:05Z"})",
         "before=abc",
         "4bf92f3577b34da6a3ce929d0e0e4736\n",
         "1 trace matched, and none failed.\n\nTo read older traces, run:\n  duvran traces --env dev -q "
         "--before abc\n"},
        {"logs",
         {"logs", "shop/orders", "--env", "dev"},
         "/api/v1/logs",
         kLogLine + "\n",
         "before=x1",
         line,
         "\nTo read older lines, run:\n  duvran logs shop/orders --env dev -q --before x1\n",
         integration},
        {"agent logs",
         {"agent", "logs", "a1"},
         "/api/v1/logs",
         kLogLine + "\n",
         "before=x1",
         line,
         "\nTo read older lines, run:\n  duvran agent logs a1 -q --before x1\n",
         {{"/api/v1/agents", R"({"items":[{"id":"a1","spec":{"name":"edge"}}]})"}}},
        {"platform logs",
         {"platform", "logs", "backend"},
         "/api/v1/logs",
         kLogLine + "\n",
         "before=x1",
         line,
         "\nTo read older lines, run:\n  duvran platform logs backend -q --before x1\n",
         {{"/api/v1/whoami", R"({"platformAdmin":true})"}, {"/api/v1/agents", R"({"items":[]})"}}},
        {"activity",
         {"activity"},
         "/api/v1/activity",
         Items(kActivity),
         "before=40",
         "2024-01-02 03:04 UTC\n",
         "\nTo read older changes, run:\n  duvran activity -q --before 40\n"},
        {"audit query",
         {"audit", "query"},
         "/api/v1/audit",
         Items(kAudit),
         "before=7",
         "2024-01-02 03:04 UTC\n",
         "\nTo read older records, run:\n  duvran audit query -q --before 7\n"},
    };
}

// The two sets have to be equal, so it fails both for a command with --before that has no row and
// for a row whose name no such command bears. The entities row hints at --after, yet its command
// is held to having --before as well.
TEST(PagedListings, EveryListingThatPagesHasARow) {
    const auto paged = CommandsOfTheTree([](const cmdline::Command& command, const TreeOptions&) {
        for (const auto& option : command.Options())
            if (option->HasName("--before")) return true;
        return false;
    });
    std::set<std::string> listed;
    for (const PagedListing& listing : Listings()) listed.insert(listing.name);
    EXPECT_EQ(listed, paged);
}

TEST(PagedListings, TheNextPageIsOfferedOnStandardErrorAndTheNamesStandAlone) {
    for (const PagedListing& c : Listings()) {
        SCOPED_TRACE(c.name);
        // A hub and a shell of its own for each row, so that no reply or setting of one row
        // reaches the next.
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        AnswerReads(hub, c.reads);
        // The handler holds c by reference, which is sound because it is called only while this
        // row's turn of the loop lasts.
        hub.Otherwise("GET", [&c](const RecordedRequest& request) {
            if (request.path != c.path)
                return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
            HubReply page =
                c.page.starts_with('{') ? HubReply::Json(200, c.page) : HubReply::Text(200, c.page);
            // The first slash is cut off, so the activity row sends <api/v1/activity?before=40>;
            // rel="next", a target relative to the hub.
            return page.With("Link", "<" + c.path.substr(1) + "?" + c.link + ">; rel=\"next\"");
        });
        std::vector<std::string> words = c.words;
        // Since -q is added last, the hint shows it after the row's own words and before the
        // cursor, as in duvran activity -q --before 40.
        words.push_back("-q");

        const auto run = shell.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Both outputs are compared whole, so a hint that strayed into standard output would fail
        // here, and so would a missing one on the next line.
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

}  // namespace
}  // namespace duvran::cli

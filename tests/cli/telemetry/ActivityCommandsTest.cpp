// The activity list run whole against the test hub: the query built from the options as typed, the
// refusals made before anything is sent, source uploads collapsed into one row with one e-mail read
// per page, and the empty page with and without a next link.
#include "cli/telemetry/ActivityCommands.h"

#include <gtest/gtest.h>

#include <optional>

#include "cli/kit/CommandsOnHub.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/Parser.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Actions carry the route with its placeholders, not the real names. The names in the printed rows
// therefore have to come from the item's project and target.
constexpr const char* kSource = "/api/v1/projects/{project}/integrations/{name}/source";

// An item without "correlationId" when none is given.
std::string Item(const std::string& action, const std::optional<std::string>& correlationId = "c1",
                 const std::string& actor = R"({"kind":"user","id":"u1"})") {
    // Time, target, outcome and project are fixed, so items differ only in action, correlation id
    // and actor. No id leaves the member out, while an empty string keeps it as "", and the tests
    // use both. The action is put in without escaping, so it must not hold quotes or backslashes.
    return R"({"at":"2026-01-05T10:00:00Z","actor":)" + actor + R"(,"action":")" + action +
           R"(","target":{"kind":"integration","name":"orders"},"outcome":"ok","project":"shop")" +
           (correlationId ? R"(,"correlationId":")" + *correlationId + "\"" : "") + "}";
}

std::string Page(const std::vector<std::string>& items) {
    std::string body = R"({"items":[)";
    // The comma goes before an item and is skipped for the first, so an empty list gives
    // {"items":[]}.
    for (std::size_t i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    return body + "]}";
}

// Gives the typed item that ActivityCommands::Rows takes, so the grouping can be tested without a
// hub.
contracts::ActivityItem Read(const std::string& json) {
    return contracts::DuvranJson::Read<contracts::ActivityItem>(json::Parse(json),
                                                                contracts::DuvranJson::Lenient);
}

struct OnActivityHub {
    OnActivityHub() { OnHub(shell, hub); }
    // Declared before the shell, so the hub is there first and goes last: the shell that points at
    // it is destroyed before it.
    TestHub hub;
    TestShell shell;
};

// A project written in "shop/orders" wins over --project, so "other" is not sent. Options given as
// empty strings count as not given, yet "--after 0" is sent, since zero is a value.
TEST(ActivityCommands, TheQueryHoldsTheOptionsAsTyped) {
    struct Case {
        Words words;
        std::string target;
    } cases[] = {
        {{"--integration", "shop/orders", "--project", "other", "--limit", "5"},
         "/api/v1/activity?project=shop&integration=orders&limit=5"},
        {{"--integration", "orders", "--project", "p"}, "/api/v1/activity?project=p&integration=orders"},
        {{"--api", "shop/billing", "--env", "prod", "--before", "9"},
         "/api/v1/activity?project=shop&environment=prod&api=billing&before=9"},
        {{"--integration", "", "--api", ""}, "/api/v1/activity"},
        {{"--from", "2h", "--to", "2026-01-05T11:00:00Z", "--after", "0"},
         "/api/v1/"
         "activity?from=2026-01-05T10%3A00%3A00.0000000Z&to=2026-01-05T11%3A00%3A00.0000000Z&after=0"},
        {{}, "/api/v1/activity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        OnActivityHub on;
        // The context carries "dev", but none of the expected queries does: the activity list
        // isn't narrowed by it, only by --env.
        StoreContexts(on.shell, {ContextOn("local", on.hub.Url(), "stored", "dev")}, "local");
        // The clock is fixed so that a duration has one answer: "2h" before 12:00 is 10:00.
        // Moments are sent in UTC with seven decimals and their colons encoded as %3A.
        on.shell.Clock().Set(*ParseIsoMoment("2026-01-05T12:00:00Z"));
        on.hub.On("GET", "/api/v1/activity", HubReply::Json(200, Page({})));
        Words words{"activity"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Comparing the whole list also checks that one request was sent and no other.
        EXPECT_EQ(Sent(on.hub), Words{"GET " + c.target});
    }
}

TEST(ActivityCommands, RefusalsSendNothing) {
    struct Case {
        Words words;
        std::string error;
    } cases[] = {
        {{"--integration", "a", "--api", "b"}, "error: --integration and --api can't be used together.\n"},
        {{"--from", "soon"},
         "error: 'soon' isn't a duration or a date: write --from as a duration such as 90d or a date such as "
         "2026-12-15.\n"},
        {{"--limit", "x"}, "error: 'x' isn't a whole number. Give --limit a whole number.\n"},
    };
    for (const Case& c : cases) {
        // The trace reads two words, so a case needs at least an option and its value.
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        OnActivityHub on;
        Words words{"activity"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        // Only the first line is compared, so further advice may follow it. Without a line break
        // the cut gives an empty string, which matches no case and fails the check.
        EXPECT_EQ(run.Error.substr(0, run.Error.find('\n') + 1), c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(ActivityCommands, OneSourceUploadIsOneRowAndEmailsAreReadOncePerPage) {
    OnActivityHub on;
    const std::string source = kSource;
    // The first four items share the id c1 and are steps of one upload: the check for absent
    // blobs, two blobs and the source itself. The fifth has the id c2 and is an upload of its own,
    // so five items make two rows. The rows look the same because the id isn't a column.
    on.hub.On("GET", "/api/v1/activity",
              HubReply::Json(
                  200, Page({Item("POST " + source + "/missing"), Item("PUT " + source + "/blobs/{sha256}"),
                             Item("PUT " + source + "/blobs/{sha256}"), Item("PUT " + source),
                             Item("PUT " + source, "c2")})));
    // The five items name the same user, so one read for u1 must be enough.
    on.hub.On("GET", "/api/v1/users/_emails",
              HubReply::Json(200, R"([{"id":"u1","email":"ana@example.com","displayName":"Ana"}])"));

    const auto run = on.shell.Run({"activity"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        "TIME                   ACTOR             ACTION            TARGET                    OUTCOME   "
        "PROJECT   ENVIRONMENT\n"
        "2026-01-05 10:00 UTC   ana@example.com   Uploaded source   Integration shop/orders   ok        "
        "shop      -\n"
        "2026-01-05 10:00 UTC   ana@example.com   Uploaded source   Integration shop/orders   ok        "
        "shop      -\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/activity", "GET /api/v1/users/_emails?ids=u1"}));
}

// Items join a row only when they stand next to each other, are uploads, and share the actor and a
// correlation id that isn't empty. In the third case all the ids are c1, yet the DELETE in the
// middle splits the uploads and gives three rows.
TEST(ActivityCommands, OnlyOneUploadsRunCollapses) {
    const std::string source = kSource;
    const std::string upload = Item("PUT " + source);
    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::size_t rows;
    } cases[] = {
        {"a run", {Item("POST " + source + "/missing"), upload, upload}, 1},
        {"POST on the source counts", {upload, Item("POST " + source)}, 1},
        {"another request breaks the run", {upload, Item("DELETE /api/v1/projects/{project}"), upload}, 3},
        {"no correlation id", {Item("PUT " + source, std::nullopt), Item("PUT " + source, std::nullopt)}, 2},
        {"empty correlation id", {Item("PUT " + source, ""), Item("PUT " + source, "")}, 2},
        {"another actor", {upload, Item("PUT " + source, "c1", R"({"kind":"user","id":"u2"})")}, 2},
        {"another method", {upload, Item("GET " + source)}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<contracts::ActivityItem> items;
        // Items keep the order given here, which matters because grouping looks at neighbours.
        for (const auto& json : c.items) items.push_back(Read(json));
        EXPECT_EQ(ActivityCommands::Rows(items).size(), c.rows);
    }
}

TEST(ActivityCommands, AnEmptyPageSaysSoOrHintsAtTheNextOne) {
    struct Case {
        const char* name;
        Words more;
        // The address in the Link header is relative, and its before=40 has to end up as "--before
        // 40" in the hint.
        std::optional<std::string> link;
        std::string out;
        // An empty page with a next link is not the end of the list, so the hint replaces "No
        // changes found." The hint repeats the options as typed, such as "-o json", before adding
        // its own, so it can be run as it stands.
        std::string error;
    } cases[] = {
        {"nothing", {}, std::nullopt, "", "No changes found.\n"},
        {"filtered", {"--before", "5"}, std::nullopt, "", "No changes match the filters.\n"},
        {"a next page",
         {},
         "<api/v1/activity?before=40>; rel=\"next\"",
         "",
         "\nTo read older changes, run:\n  duvran activity --before 40\n"},
        {"json keeps the page and the hint",
         {"-o", "json"},
         "<api/v1/activity?before=40>; rel=\"next\"",
         "{\n  \"items\": []\n}\n",
         "\nTo read older changes, run:\n  duvran activity -o json --before 40\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnActivityHub on;
        HubReply reply = HubReply::Json(200, Page({}));
        // The header is left off when a case has no link, which stands for the last page.
        if (c.link) reply.With("Link", *c.link);
        on.hub.On("GET", "/api/v1/activity", reply);
        Words words{"activity"};
        words.insert(words.end(), c.more.begin(), c.more.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

}  // namespace
}  // namespace duvran::cli

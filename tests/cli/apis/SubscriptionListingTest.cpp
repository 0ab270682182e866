// The subscription list against the test hub: its routes with and without an environment, its empty
// texts, names only and JSON without hashes, and the figure cells of each row from a usage map.
#include <gtest/gtest.h>

#include "cli/apis/SubscriptionCommands.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"
#include "contracts/json/DuvranJson.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;
using SubscriptionDocument = contracts::Document<contracts::ApiSubscriptionSpec>;

// The project segment `p` matches the project that OnList gives the shell. With `--env` the
// listing is read from the environment's own route, without it from the project's.
constexpr const char* kInTest = "/api/v1/environments/test/projects/p/api-subscriptions";
constexpr const char* kInProject = "/api/v1/projects/p/api-subscriptions";
// It carries an `apiKeyHash` so that the JSON case has something to leave out, and no `active`
// field, so the "yes" in the table is what an unset value shows.
constexpr const char* kGold =
    R"({"kind":"api-subscription","project":"p","environment":"test","name":"gold","spec":)"
    R"({"owner":"o","apis":["a","b"],"type":"apikey","credential":{"apiKeyHash":"h"},)"
    R"("rateLimit":{"permitLimit":600,"window":"1m"},"expiresAt":"2027-01-01T00:00:00+00:00","gateway":"g"}})";

// Each case builds its own hub and shell, so the requests read back through Sent belong to that
// case alone.
struct OnList {
    TestHub hub;
    TestShell shell;

    OnList() { OnHub(shell, hub, "p"); }
    // `items` is pasted between the brackets as it stands: one JSON object gives a list of one,
    // and an empty string gives the valid empty list `{"items":[]}`.
    void Items(const std::string& route, const std::string& items) {
        hub.On("GET", route, HubReply::Json(200, R"({"items":[)" + items + "]}"));
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
};

TEST(SubscriptionListing, AnEnvironmentGivesElevenColumnsAndNoneTwelve) {
    {
        SCOPED_TRACE("environment");
        OnList on;
        on.Items(kInTest, kGold);
        const auto run = on.Run({"get", "subscriptions", "--env", "test"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // `permitLimit` 600 and `window` 1m join into "600/1m", and the expiry is cut to its date.
        // The test supplies no usage figures, so the last three columns show "-" and the run still
        // exits with 0.
        EXPECT_EQ(
            run.Out,
            "NAME   PROJECT   APIS   GATEWAY   TYPE     ACTIVE   RATE LIMIT   EXPIRES      CALLS 24H   "
            "LIMITED   LAST CALL\n"
            "gold   p         a, b   g         apikey   yes      600/1m       2027-01-01   -           -  "
            "       -\n");
        // Only the first request is compared here, which leaves room for further ones after the
        // listing.
        EXPECT_EQ(Sent(on.hub).front(), std::string("GET ") + kInTest);
    }
    {
        SCOPED_TRACE("every environment");
        OnList on;
        on.Items(kInProject, kGold);
        const auto run = on.Run({"get", "subscriptions"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub).front(), std::string("GET ") + kInProject);
        // The newline in the searched text pins ENVIRONMENT as the last column; the check below
        // does the same for its cell.
        EXPECT_NE(run.Out.find("LAST CALL   ENVIRONMENT\n"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("   test\n"), std::string::npos) << run.Out;
    }
}

TEST(SubscriptionListing, EmptyListsSayWhatWasAskedFor) {
    // The API filter travels to the hub as a query, and the text names only the filters in force.
    // An empty `--api` counts as none: no query is sent and no API is named.
    const struct {
        const char* name;
        Words words;
        std::string route;
        std::string error;
    } cases[] = {
        {"api and environment",
         {"get", "subscriptions", "--api", "a", "--env", "e"},
         "/api/v1/environments/e/projects/p/api-subscriptions?api=a",
         "No subscriptions to API a in project p, environment e.\n"},
        {"api",
         {"get", "subscriptions", "--api", "a"},
         std::string(kInProject) + "?api=a",
         "No subscriptions to API a in project p.\n"},
        {"nothing", {"get", "subscriptions", "--api", ""}, kInProject, "No subscriptions in project p.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnList on;
        on.Items(c.route, "");
        const auto run = on.Run(c.words);
        // An empty list is a success: the text goes to the error stream, so a script reading the
        // output gets nothing.
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(SubscriptionListing, NamesOnlyAndJsonReadNoFigures) {
    {
        SCOPED_TRACE("names");
        OnList on;
        on.Items(kInTest, kGold);
        const auto run = on.Run({"get", "subscriptions", "--env", "test", "-q"});
        EXPECT_EQ(run.Out, "gold\n");
        // The whole list of requests is compared, so any extra request for figures would fail the
        // test.
        EXPECT_EQ(Sent(on.hub), (Words{std::string("GET ") + kInTest}));
    }
    {
        SCOPED_TRACE("json");
        OnList on;
        on.Items(kInTest, kGold);
        const auto run = on.Run({"get", "subscriptions", "--env", "test", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), (Words{std::string("GET ") + kInTest}));
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // output begins.
        EXPECT_EQ(run.Out.rfind("{\n  \"items\": [", 0), 0u) << run.Out;
        EXPECT_EQ(run.Out.find("apiKeyHash"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("\"gold\""), std::string::npos);
    }
}

TEST(SubscriptionListing, FigureCellsComeFromTheUsageMap) {
    // The document names no project, so that cell comes from the argument; gateway, rate limit and
    // expiry are missing and give empty cells.
    auto document = contracts::DuvranJson::Read<SubscriptionDocument>(
        std::string_view(R"({"environment":"test","name":"gold","spec":{"type":"apikey","apis":["a"]}})"),
        contracts::DuvranJson::Lenient);
    SubscriptionUsage::ByKey usage;
    // In order: calls, limited calls and the last call in Unix seconds. 1767225600 is 20454 whole
    // days after 1970-01-01, hence midnight on 2026-01-01.
    usage[SubscriptionUsage::Key("test", "p", "gold")] = {1234567.4, 0, 1767225600};
    const auto cells = SubscriptionCommands::Row(document, "p", false, usage);
    EXPECT_EQ(cells, (Words{"gold", "p", "a", "", "apikey", "yes", "", "", "1,234,567", "0",
                            "2026-01-01 00:00 UTC"}));

    // Project "q" has no entry under its key, so a map that was read gives zeros and no last call.
    // Cell 8 is the first figure, and `true` appends the environment.
    const auto missing = SubscriptionCommands::Row(document, "q", true, usage);
    EXPECT_EQ(Words(missing.begin() + 8, missing.end()), (Words{"0", "0", "", "test"}));
    // With no map at all the counts are unknown, so they stay empty rather than claim zero.
    const auto none = SubscriptionCommands::Row(document, "p", false, std::nullopt);
    EXPECT_EQ(Words(none.begin() + 8, none.end()), (Words{"", "", ""}));

    // Cell 5 is ACTIVE, which was "yes" for this same document while the field was unset.
    document.spec->active = false;
    EXPECT_EQ(SubscriptionCommands::Row(document, "p", false, usage)[5], "no");
}

}  // namespace
}  // namespace duvran::cli

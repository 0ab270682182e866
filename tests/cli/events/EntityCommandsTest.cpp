// The entity-store policy words run whole against the test hub: the listing with its budget line,
// the description with the usage of one type, and the reads each one stops at.
#include "cli/events/EntityCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Both listing paths start with a slash. The tests drop it with substr(1) when they build a Link
// target, so the next page arrives as a relative reference that the command must resolve against
// the hub's address.
constexpr std::string_view kStore = "/api/v1/environments/prod/entity-store";
constexpr std::string_view kShopStore = "/api/v1/environments/prod/projects/shop/entity-store";

// Takes objects that are already JSON text, joined by commas, and puts them in the list envelope
// unescaped. An empty string gives an empty page, {"items":[]}.
HubReply Items(const std::string& items) {
    return HubReply::Json(200, R"({"items":[)" + items + "]}");
}

// The figures are picked to come out round in kTable: 536870912 bytes is 512 MiB and 2097152 is 2
// MiB. A maxValueBytes of 0 prints as "-" in the table. The member newThing has no column, so it
// can show up in JSON output alone.
const std::string kOrders =
    R"({"project":"shop","type":"orders","policy":{"maxBytes":536870912,"maxAge":"30d","history":3,"maxValueBytes":0,"newThing":1},"bytes":2097152,"entities":12})";

// Tests build a new one for each run, so queued replies and recorded requests don't carry over
// from one case to the next. The hub is declared before the shell, which means it is constructed
// first and destroyed last.
struct OnEntityHub {
    explicit OnEntityHub(std::optional<std::string> typed = std::nullopt) {
        if (typed) shell.Terminals(true, true, false).Input(*typed);
        OnHub(shell, hub);
    }
    testing::RunResult Run(std::vector<std::string> words) { return shell.Run(words); }

    // Three entity-store streams of 1 GiB, 1 GiB and 0, an events stream of 5 GiB, a 4 GiB budget.
    void Budget(const std::string& whoAmI) {
        // The caller's grants decide the wording of the budget line and whether it is printed, so
        // they are the one part of these replies that a test passes in.
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, whoAmI));
        hub.On(
            "GET", "/api/v1/environments/prod/streams",
            Items(
                R"({"stream":"entity-store","maxBytes":1073741824},{"stream":"entity-store","maxBytes":1073741824},)"
                R"({"stream":"entity-store","maxBytes":0},{"stream":"events","maxBytes":5368709120})"));
        // 4294967296 bytes is the 4 GiB in the expected lines. The allocated part comes from the
        // streams above: 1 GiB + 1 GiB + 0 = 2 GiB, with the 5 GiB of the events stream left out.
        hub.On("GET", "/api/v1/environments/prod",
               HubReply::Json(200, R"({"id":"prod","spec":{"budgets":{"entityStoreBytes":4294967296}}})"));
    }

    TestHub hub;
    TestShell shell;
};

// Column widths and the three-space gaps are compared exactly, so a change to a heading or to the
// padding breaks each test that uses this text.
const std::string kTable =
    "TYPE          MAX BYTES   MAX AGE   HISTORY   MAX VALUE   ENTITIES   USED\n"
    "shop/orders   512 MiB     30d       3         -           12         2 MiB\n";

TEST(EntityStorePolicyList, ReadsEveryPageAndPrintsTheBudgetLineForEachKindOfCaller) {
    struct Case {
        const char* name;
        std::string whoAmI;
        std::vector<std::string> extra;
        std::string out;
        std::string error;
    };
    // An administrator sees the allocation as a share of the budget. A caller whose grant covers
    // the whole project in prod sees the budget and the part allocated to their projects. Grants
    // limited to another environment or to integrations give the table without a budget line, and
    // naming the project then adds an explanation on standard error. The 2 GiB comes from the
    // streams, not from the table, whose one row has a limit of 512 MiB.
    const Case cases[] = {
        {"administrator",
         R"({"platformAdmin":true})",
         {},
         kTable + "prod entity store budget: 2 GiB of 4 GiB allocated\n",
         ""},
        {"whole project",
         R"({"grants":[{"project":"shop","role":"viewer"}]})",
         {},
         kTable + "prod entity store budget: 4 GiB, 2 GiB allocated to your projects\n",
         ""},
        {"this environment",
         R"({"grants":[{"project":"shop","environments":["prod"]}]})",
         {},
         kTable + "prod entity store budget: 4 GiB, 2 GiB allocated to your projects\n",
         ""},
        {"other environment", R"({"grants":[{"project":"shop","environments":["dev"]}]})", {}, kTable, ""},
        {"integrations only", R"({"grants":[{"project":"shop","integrations":["a"]}]})", {}, kTable, ""},
        {"integrations only, project typed",
         R"({"grants":[{"project":"shop","integrations":["a"]}]})",
         {"--project", "shop"},
         kTable,
         "You can't read the entity store of project 'shop': it needs a grant that covers the whole "
         "project.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEntityHub on;
        on.Budget(c.whoAmI);
        const bool typed = !c.extra.empty();
        // With --project typed, the listing is read from the project's own path instead of the
        // environment's.
        const std::string listing(typed ? kShopStore : kStore);
        // A target without a query also answers one with it: the later page is queued first.
        on.hub.On("GET", listing + "?after=a", Items(kOrders));
        // The first page is empty but links to a second one, so the row in kTable proves that the
        // command follows the link and doesn't stop at a page without items.
        on.hub.On("GET", listing,
                  Items("").With("Link", "<" + listing.substr(1) + "?after=a>; rel=\"next\""));
        // The budget line reads the environment's whole store again.
        on.hub.On("GET", std::string(kStore), Items(kOrders));
        std::vector<std::string> words{"get", "entity-store-policies", "--env", "prod"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const auto run = on.Run(words);
        // The case that explains a missing grant on standard error also ends with 0, because the
        // listing itself succeeded.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(EntityStorePolicyList, JsonKeepsUnknownMembersAndQuietAndRefusedReadsPrintNoBudgetLine) {
    {
        OnEntityHub on;
        on.hub.On("GET", std::string(kStore), Items(kOrders));
        const auto run = on.Run({"get", "entity-store-policies", "--env", "prod", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The space after the colon comes from the re-indented output; the reply has none there.
        // Finding the member shows that JSON output is not limited to the fields the table knows.
        EXPECT_NE(run.Out.find(R"("newThing": 1)"), std::string::npos) << run.Out;
        // One request means that the caller, the streams and the environment were not read: JSON
        // output has no budget line, so their replies aren't needed.
        EXPECT_EQ(Sent(on.hub).size(), 1U);
    }
    {
        OnEntityHub on;
        on.hub.On("GET", std::string(kStore), Items(kOrders));
        const auto run = on.Run({"get", "entity-store-policies", "--env", "prod", "-q"});
        // Quiet output is one project/type name per line, without headings, and also costs a
        // single request.
        EXPECT_EQ(run.Out, "shop/orders\n");
        EXPECT_EQ(Sent(on.hub).size(), 1U);
    }
    // A refused page of the store, or an environment without budgets: no line, and no failure.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused page" : "no budgets");
        OnEntityHub on;
        // An administrator is used so that the caller's grants can't be the reason for the missing
        // budget line.
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
        on.hub.On("GET", "/api/v1/environments/prod/streams", Items(""));
        // Each round leaves one reason for the missing line. In the refused round the environment
        // does have a budget, so the 403 below must be the cause; in the other round the store is
        // readable and the budget is what is absent.
        on.hub.On("GET", "/api/v1/environments/prod",
                  HubReply::Json(
                      200, refused ? R"({"id":"prod","spec":{"budgets":{"entityStoreBytes":1}}})" : R"({"id":"prod","spec":{}})"));
        // The store is read twice, first for the table and then for the budget line. The order of
        // these two replies matters: a 403 in first place would fail the listing itself.
        on.hub.On("GET", std::string(kStore), Items(kOrders));
        on.hub.On("GET", std::string(kStore),
                  refused ? HubReply::Json(403, R"({"code":"forbidden","detail":"No."})") : Items(kOrders));
        const auto run = on.Run({"get", "entity-store-policies", "--env", "prod"});
        EXPECT_EQ(run.Out, kTable);
        EXPECT_EQ(run.ExitCode, 0);
    }
}

TEST(EntityStorePolicyList, SaysWhenThereAreNoTypesAndFailsWithARefusedPage) {
    {
        OnEntityHub on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"grants":[]})"));
        on.hub.On("GET", std::string(kStore), Items(""));
        const auto run = on.Run({"get", "entity-store-policies", "--env", "prod"});
        // The text is compared whole, so neither a table heading nor a budget line may join it. An
        // empty listing is a success with a message on standard error.
        EXPECT_EQ(run.Error, "No entity types found in environment prod.\n");
        EXPECT_EQ(run.ExitCode, 0);
    }
    {
        OnEntityHub on;
        on.hub.On("GET", std::string(kShopStore), Items(""));
        const auto run = on.Run({"get", "entity-store-policies", "--env", "prod", "--project", "shop"});
        // rfind with position 0 tests for a prefix, so further text after the first line is
        // accepted here.
        EXPECT_EQ(run.Error.rfind("No entity types found in environment prod for project shop.\n", 0), 0U)
            << run.Error;
    }
    {
        // The project from the variable doesn't narrow the listing.
        OnEntityHub on;
        on.shell.Variable("DUVRAN_PROJECT", "shop");
        on.hub.On("GET", std::string(kStore), Items(""));
        on.Run({"get", "entity-store-policies", "--env", "prod", "-q"});
        // The path without a project segment is the proof that the variable was ignored, and -q
        // keeps the budget reads out of the list of requests.
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET /api/v1/environments/prod/entity-store"});
    }
    {
        OnEntityHub on;
        // The refusal is on the second page, after a first page that held a good row.
        on.hub.On("GET", std::string(kStore) + "?after=a",
                  HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
        on.hub.On(
            "GET", std::string(kStore),
            Items(kOrders).With("Link", "<" + std::string(kStore.substr(1)) + "?after=a>; rel=\"next\""));
        const auto run = on.Run({"get", "entity-store-policies", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 3) << run.Error;
        // The row of the first page must not appear either: a partial table could be taken for the
        // full listing.
        EXPECT_EQ(run.Out, "");
    }
}

TEST(EntityStorePolicyDescribe, ReadsTheUsageUpToTheRowOfTheType) {
    // Leaves out maxAge, which prints as "none", and sets maxValueBytes to 0, which the
    // description words as "server limit" where the table has "-". The printed ID is the uid, and
    // the revision comes from the ETag header, not from this body.
    const std::string policy =
        R"({"id":"orders","uid":"u9","spec":{"maxBytes":536870912,"history":3,"maxValueBytes":0}})";
    // A row of another type in the same project, which the search has to pass over to reach the
    // second page.
    const std::string other = R"({"project":"shop","type":"carts","bytes":1,"entities":2})";
    const std::string one = R"({"project":"shop","type":"orders","bytes":2097152,"entities":1})";
    const std::string page2 = std::string(kShopStore.substr(1)) + "?after=2";
    const std::string page3 = std::string(kShopStore.substr(1)) + "?after=3";
    for (const bool onSecond : {false, true}) {
        SCOPED_TRACE(onSecond ? "second page" : "first page");
        OnEntityHub on;
        on.hub.On("GET", "/api/v1/environments/prod/projects/shop/entity-store/orders/policy",
                  HubReply::Json(200, policy).With("ETag", "\"5\""));
        // Even the page that holds the wanted row links onward, so stopping there is a choice of
        // the command and not the end of the pages.
        on.hub.On("GET", std::string(kShopStore),
                  Items(onSecond ? other : one).With("Link", "<" + page2 + ">; rel=\"next\""));
        on.hub.On("GET", "/" + page2, Items(one).With("Link", "<" + page3 + ">; rel=\"next\""));
        on.hub.On("GET", "/" + page3, Items(""));

        const auto run = on.Run({"describe", "entity-store-policy", "shop/orders", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  "Entity type:      prod/shop/orders\n"
                  "ID:               u9\n"
                  "Revision:         5\n"
                  "Max bytes:        512 MiB\n"
                  "Max age:          none\n"
                  "History:          3\n"
                  "Max value bytes:  server limit\n"
                  "Usage:            2 MiB in 1 entity\n");
        // The policy takes one request and the usage the rest. With the row on the first page that
        // makes 1 + 1 = 2, with the row on the second 1 + 2 = 3, and the page after the match is
        // not fetched.
        EXPECT_EQ(Sent(on.hub).size(), onSecond ? 3U : 2U);
    }
}

TEST(EntityStorePolicyDescribe, JsonReadsNoUsageAndAMissingPolicyIsNotFound) {
    const std::string route = "/api/v1/environments/prod/projects/shop/entity-store/orders/policy";
    {
        OnEntityHub on;
        on.hub.On("GET", route, HubReply::Json(200, R"({"uid":"u9","name":"orders","spec":{}})"));
        const auto run =
            on.Run({"describe", "entity-store-policy", "shop/orders", "--env", "prod", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The reply is printed re-indented with its members in the order they came, and with no
        // usage added to it.
        EXPECT_EQ(run.Out, "{\n  \"uid\": \"u9\",\n  \"name\": \"orders\",\n  \"spec\": {}\n}\n");
        EXPECT_EQ(Sent(on.hub).size(), 1U);
    }
    {
        OnEntityHub on;
        on.hub.On("GET", route, HubReply::Json(404, R"({"code":"not_found","detail":"No."})"));
        const auto run = on.Run({"describe", "entity-store-policy", "shop/orders", "--env", "prod"});
        // A missing policy ends with its own exit code, 4, where a refused read ends with 3.
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, "");
    }
}

TEST(EntityStorePolicyList, TheBudgetSumSaturatesInsteadOfWrapping) {
    OnEntityHub on;
    on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
    // Two limits of 2^63 - 1 would wrap to -2 in signed 64-bit arithmetic. The sum has to stay at
    // the top of the range instead, and the entry of -5 must not turn it into something else.
    on.hub.On(
        "GET", "/api/v1/environments/prod/streams",
        Items(
            R"({"stream":"entity-store","maxBytes":9223372036854775807},)"
            R"({"stream":"entity-store","maxBytes":9223372036854775807},{"stream":"entity-store","maxBytes":-5})"));
    on.hub.On("GET", "/api/v1/environments/prod",
              HubReply::Json(200, R"({"id":"prod","spec":{"budgets":{"entityStoreBytes":4294967296}}})"));
    // One reply for the table and one for the second read, made for the budget line.
    on.hub.On("GET", std::string(kStore), Items(kOrders));
    on.hub.On("GET", std::string(kStore), Items(kOrders));
    const auto run = on.Run({"get", "entity-store-policies", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // 2^63 bytes divided by 2^40 is 2^23, or 8388608 TiB; the one byte missing from the maximum
    // disappears in rounding.
    EXPECT_EQ(run.Out, kTable + "prod entity store budget: 8388608 TiB of 4 GiB allocated\n");
}

TEST(EntityCommandsWords, StoresReadByKeepsTheGrantsOfWholeProjectsInTheEnvironment) {
    struct Case {
        const char* name;
        std::string whoAmI;
        // Comparing two sets needs the same comparator type on both sides, so this must match what
        // StoresReadBy returns.
        std::set<std::string, std::less<>> projects;
    };
    // An absent or empty list in a grant means no restriction, while a filled integrations or apis
    // list disqualifies it. In the last case shop is granted twice but appears once, bank
    // qualifies through prod, and mill drops out because of its apis.
    const Case cases[] = {
        {"no grants", "{}", {}},
        {"every environment", R"({"grants":[{"project":"shop","role":"viewer"}]})", {"shop"}},
        {"empty lists",
         R"({"grants":[{"project":"shop","environments":[],"integrations":[],"apis":[]}]})",
         {"shop"}},
        {"this environment", R"({"grants":[{"project":"shop","environments":["dev","prod"]}]})", {"shop"}},
        {"other environment", R"({"grants":[{"project":"shop","environments":["dev"]}]})", {}},
        {"letter case counts", R"({"grants":[{"project":"shop","environments":["Prod"]}]})", {}},
        {"integrations only", R"({"grants":[{"project":"shop","integrations":["a"]}]})", {}},
        {"apis only", R"({"grants":[{"project":"shop","apis":["a"]}]})", {}},
        {"no project", R"({"grants":[{"environments":["prod"]}]})", {}},
        {"several",
         R"({"grants":[{"project":"shop"},{"project":"bank","environments":["prod"]},{"project":"shop"},)"
         R"({"project":"mill","apis":["x"]}]})",
         {"bank", "shop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parses the text as the contract type, so the defaults for absent members are tested too:
        // "{}" has to read as a caller without grants.
        const auto whoAmI = DuvranClient::Read<contracts::WhoAmI>(c.whoAmI);
        EXPECT_EQ(EntityCommands::StoresReadBy(whoAmI, "prod"), c.projects);
    }
}

TEST(EntityCommandsWords, CountsEntities) {
    // Zero takes the plural; the singular is for exactly one.
    EXPECT_EQ(EntityCommands::Entities(0), "0 entities");
    EXPECT_EQ(EntityCommands::Entities(1), "1 entity");
    EXPECT_EQ(EntityCommands::Entities(12), "12 entities");
}

}  // namespace
}  // namespace duvran::cli

// The project commands run whole against the test hub: the spec create and set send (the stored one
// sent back whole with its revision), the label filter of the listing, the description with its
// counts and members, the delete that tells what goes before the name is typed, and the helpers that
// word counts and lists.
#include "cli/configuration/ProjectCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/JsonRows.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Both the path the hub's replies are set for and the path the expected requests name. Tests that
// compare Sent write it out again, with the method in front.
constexpr const char* kShop = "/api/v1/projects/shop";

// Wraps item texts in the envelope of a listing. The items are spliced in as they stand, so a
// caller with several writes the commas between them itself.
HubReply Items(const std::string& items) {
    return HubReply::Json(200, R"({"items":[)" + items + "]}");
}

// A hub and a shell whose context is on it; with `typed`, a terminal on which that is typed.
struct OnProjects {
    // The terminal and its input are set up only when something is typed. Runs without it have no
    // terminal, so a delete in such a run needs --yes.
    explicit OnProjects(std::optional<std::string> typed = std::nullopt) {
        if (typed) shell.Terminals(true, true, false).Input(*typed);
        OnHub(shell, hub);
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // The line that create, set and delete print before their result. It is built from the hub at
    // hand; the get and describe tests compare their output without it.
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    // The one request of that method; none when there was none.
    std::optional<testing::RecordedRequest> Only(std::string_view method) const {
        // The first match is returned, and a second request of the same method would go unnoticed.
        // A test that must rule out further requests compares Sent instead. The optional holds its
        // own copy of the request.
        for (const auto& request : hub.Requests())
            if (request.method == method) return request;
        return std::nullopt;
    }

    // Declared before the shell, so it is destroyed after it: the shell's context is on this hub
    // for as long as the shell exists.
    TestHub hub;
    TestShell shell;
};

// Create is one PUT with no read before it. It carries labels even when none are given, and no
// If-Match, because there is no stored revision to name; a name already in use comes back as the
// hub's 409, which the next test covers.
TEST(ProjectCreate, SendsLabelsAlwaysAndNoPrecondition) {
    struct Case {
        Words words;
        std::string body;
    };
    // The bodies are compared as text, so the order of members counts too. A label with no "=" is
    // sent with an empty text. In the third case, a=1, b=2, a=3 leaves "a" in its first place with
    // the last value, "3", and 2GiB becomes 2 × 1024³ = 2147483648.
    const Case cases[] = {
        {{"project", "create", "shop", "--label", "team"}, R"({"labels":{"team":""}})"},
        {{"create", "project", "shop"}, R"({"labels":{}})"},
        {{"project", "create", "shop", "--display-name", "", "--description", "", "--store-bytes", "2GiB",
          "--label", "a=1", "b=2", "--label", "a=3"},
         R"({"description":"","labels":{"a":"3","b":"2"},"budgets":{"storeBytes":2147483648}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        OnProjects on;
        // The ETag is a quoted text on the wire. The command prints what is inside the quotes as
        // the revision.
        on.hub.On("PUT", kShop, HubReply::Json(201, R"({"id":"shop"})").With("ETag", "\"1\""));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "project shop created (revision 1)\n");
        // An ASSERT, because the lines below index the first request and would read past the end
        // if nothing had been sent.
        ASSERT_EQ(Sent(on.hub), Words{"PUT /api/v1/projects/shop"});
        EXPECT_EQ(on.hub.Requests()[0].body, c.body);
        EXPECT_EQ(on.hub.Requests()[0].Header("If-Match"), std::nullopt);
    }
}

// A 409 has its own exit code, 5, and its words come from the command: the hub's body here holds
// only a name. The set command is offered because create never changes a project that exists.
TEST(ProjectCreate, ANameTakenSaysHowToChangeIt) {
    OnProjects on;
    on.hub.On("PUT", kShop, HubReply::Json(409, R"({"name":"shop"})"));
    const auto run = on.Run({"project", "create", "shop"});
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Error,
              "error: Project 'shop' already exists.\n"
              "       Choose another name.\n"
              "       To change it instead, run:\n"
              "         duvran project set shop\n");
}

// Usage errors end with exit code 2. The name is refused for its capital letter, and a size that
// doesn't parse is refused by create and set alike.
TEST(ProjectCreate, RefusesBeforeAnythingIsSent) {
    struct Case {
        Words words;
        std::string error;
    };
    const Case cases[] = {
        {{"project", "create", "Shop"}, "Shop"},
        {{"project", "create", "shop", "--store-bytes", "lots"}, "--store-bytes"},
        {{"project", "set", "shop", "--store-bytes", "lots"}, "--store-bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        OnProjects on;
        // Served so that set finds a stored spec if it reads one before it looks at the size. That
        // is also why the check below is for no PUT rather than for no request at all.
        on.hub.On("GET", kShop, HubReply::Json(200, R"({"id":"shop","spec":{}})"));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        // Only the part that names the culprit is compared, so the rest of the wording can change
        // without touching this test.
        EXPECT_NE(run.Error.find(c.error), std::string::npos) << run.Error;
        EXPECT_FALSE(on.Only("PUT"));
    }
}

// Set is a read, a change and a write: GET the spec, lay the options over it, PUT the whole with
// the revision read. What the command doesn't send back would be lost, so each body is compared in
// full, down to a member it has no option for.
TEST(ProjectSet, SendsTheStoredSpecBackWithItsRevision) {
    struct Case {
        Words more;
        std::string body;
    };
    // A stored label the command doesn't touch goes back as the hub holds it, here a number; one it
    // sets is a text.
    const Case cases[] = {
        {{"--label", "a=1", "--unlabel", "a"},
         R"({"displayName":"S","description":"d","labels":{"b":2},"budgets":{"storeBytes":1073741824},"zz":1.50})"},
        {{"--display-name", "", "--unlabel", "nothing", "--label", "c"},
         R"({"description":"d","labels":{"b":2,"c":""},"budgets":{"storeBytes":1073741824},"zz":1.50})"},
        {{"--description", "", "--store-bytes", "2GiB", "--display-name", "T"},
         R"({"displayName":"T","description":"","labels":{"b":2},"budgets":{"storeBytes":2147483648},"zz":1.50})"},
        {{"--label", "b=3"},
         R"({"displayName":"S","description":"d","labels":{"b":"3"},"budgets":{"storeBytes":1073741824},"zz":1.50})"},
    };
    // In the first case --unlabel wins over --label for the same name, so "a" is never sent. In
    // the second, removing a label that isn't stored is no error. "zz" comes back as 1.50 and not
    // 1.5: the number's own text is kept. A size changes only when --store-bytes is given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        OnProjects on;
        on.hub.On(
            "GET", kShop,
            HubReply::Json(
                200,
                R"({"id":"shop","spec":{"displayName":"S","description":"d","labels":{"b":2},"budgets":{"storeBytes":1073741824},"zz":1.50}})")
                .With("ETag", "\"7\""));
        // The reply to the PUT carries a newer revision than the GET did. The printed line must
        // show 8, from this reply, while If-Match must show 7, from the read.
        on.hub.On("PUT", kShop, HubReply::Json(200, R"({"id":"shop"})").With("ETag", "\"8\""));
        Words words{"project", "set", "shop"};
        words.insert(words.end(), c.more.begin(), c.more.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "project shop updated (revision 8)\n");
        const auto put = on.Only("PUT");
        ASSERT_TRUE(put);
        EXPECT_EQ(put->body, c.body);
        // The quotes belong to the ETag and go back with it unchanged. This header ties the write
        // to the spec that was read.
        EXPECT_EQ(put->Header("If-Match"), "\"7\"");
    }
}

// The stored spec has a budgets object without a size, and the body must not send an empty one
// back. Labels are sent even so, as in a create.
TEST(ProjectSet, SendsNoSizeWhenNoneIsStored) {
    OnProjects on;
    on.hub.On("GET", kShop, HubReply::Json(200, R"({"id":"shop","spec":{"description":"","budgets":{}}})"));
    // The status decides the wording: a 201 to the PUT is reported as "created", though the
    // command was set. With no ETag in the reply, the line has no revision either.
    on.hub.On("PUT", kShop, HubReply::Json(201, R"({"id":"shop"})"));
    const auto run = on.Run({"project", "set", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() + "project shop created\n");
    const auto put = on.Only("PUT");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->body, R"({"labels":{}})");
    // The GET had no ETag, so there is no revision to make the write depend on, and the header is
    // left out rather than sent blank.
    EXPECT_EQ(put->Header("If-Match"), std::nullopt);
}

// The hub returns both projects whatever the filter is, so the command itself picks the rows. Only
// shop has team=x; its other label, tier, doesn't keep it out and is still printed.
TEST(ProjectList, FiltersByLabelsAndSaysWhenNothingMatches) {
    const std::string rows =
        R"({"id":"shop","spec":{"displayName":"Shop","description":"Orders","labels":{"team":"x","tier":"1"}}},)"
        R"({"id":"tools","spec":{"labels":{"team":"y"}}})";
    OnProjects on;
    on.hub.On("GET", "/api/v1/projects", Items(rows));
    const auto run = on.Run({"get", "projects", "-l", "team=x"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME   DISPLAY NAME   DESCRIPTION   LABELS\n"
              "shop   Shop           Orders        team=x, tier=1\n");

    OnProjects none;
    none.hub.On("GET", "/api/v1/projects", Items(rows));
    // No match is no failure: the exit code stays 0 and the note goes to the error stream, so a
    // script that reads the output gets nothing, not even the heading row.
    const auto empty = none.Run({"get", "projects", "-l", "team=z"});
    EXPECT_EQ(empty.ExitCode, 0);
    EXPECT_EQ(empty.Out, "");
    EXPECT_EQ(empty.Error, "No projects found with these labels.\n");
}

// The reads of a describe whose parts are all there, except the members, which each test sets
// itself.
void ServeDescribed(TestHub& hub, const std::string& project) {
    hub.On("GET", kShop, HubReply::Json(200, project));
    hub.On("GET", "/api/v1/projects/shop/integrations", Items(""));
    hub.On("GET", "/api/v1/deployments?project=shop", Items(""));
}

TEST(ProjectDescribe, ShowsNoneForWhatIsMissingAndTheMembers) {
    OnProjects on;
    ServeDescribed(on.hub, R"({"id":"shop","uid":"u-1","spec":{}})");
    // The member's name is a user id, and its spec holds a role and nothing else. The missing
    // scopes are shown as "all" and the missing mapping as "-".
    on.hub.On("GET", "/api/v1/projects/shop/members",
              Items(R"({"kind":"member","project":"shop","name":"u1","spec":{"role":"viewer"}})"));
    // A second lookup turns the ids of the members into the emails that the table shows.
    on.hub.On("GET", "/api/v1/users/_emails?ids=u1",
              HubReply::Json(200, R"([{"id":"u1","email":"u@x.example"}])"));
    const auto run = on.Run({"describe", "project", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "Project:       shop\n"
              "ID:            u-1\n"
              "Description:   none\n"
              "Labels:        none\n"
              "Store size:    none\n"
              "Integrations:  0\n"
              "Deployments:   none\n"
              "\n"
              "MEMBERS\n"
              "USER          ROLE     MAPPED   ENVIRONMENTS   INTEGRATIONS   APIS\n"
              "u@x.example   viewer   -        all            all            all\n");

    // The opposite case: a size is stored and there are no members. 1073741824 is 1024³, hence 1
    // GiB. The heading MEMBERS stays, with "none" below it in place of a table.
    OnProjects alone;
    ServeDescribed(
        alone.hub,
        R"({"id":"shop","spec":{"budgets":{"storeBytes":1073741824}},"status":{"storeUsedBytes":1536}})");
    alone.hub.On("GET", "/api/v1/projects/shop/members", Items(""));
    const auto empty = alone.Run({"describe", "project", "shop"});
    EXPECT_EQ(empty.ExitCode, 0) << empty.Error;
    EXPECT_NE(empty.Out.find("Store size:    1 GiB\n"), std::string::npos) << empty.Out;
    EXPECT_NE(empty.Out.find("\nMEMBERS\nnone\n"), std::string::npos) << empty.Out;
}

// Only the project itself is essential. The integrations line and the members section vanish when
// their reads fail, instead of showing 0 or none, which would be untrue, and the exit code stays
// 0. The values also move left: the longest label is now 12 characters with its colon, not 13, so
// they start after 14 characters instead of 15.
TEST(ProjectDescribe, AFailedReadDropsItsPartAndJsonReadsTheProjectOnly) {
    OnProjects on;
    on.hub.On("GET", kShop, HubReply::Json(200, R"({"id":"shop","spec":{}})"));
    on.hub.On("GET", "/api/v1/projects/shop/integrations", HubReply::Json(500, "{}"));
    // Deployments are counted per environment: two in dev and one in prod, although the dev ones
    // are not next to each other.
    on.hub.On("GET", "/api/v1/deployments?project=shop",
              Items(R"({"environment":"dev"},{"environment":"prod"},{"environment":"dev"})"));
    on.hub.On("GET", "/api/v1/projects/shop/members", HubReply::Json(403, "{}"));
    const auto run = on.Run({"describe", "project", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "Project:      shop\n"
              "Description:  none\n"
              "Labels:       none\n"
              "Store size:   none\n"
              "Deployments:  dev 2, prod 1\n");

    OnProjects json;
    json.hub.On("GET", kShop, HubReply::Json(200, R"({"id":"shop"})"));
    // JSON output prints the project alone, so the reads for counts and members would be wasted.
    // The list of requests proves that they aren't made.
    const auto printed = json.Run({"describe", "project", "shop", "-o", "json"});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Error;
    EXPECT_EQ(Sent(json.hub), Words{"GET /api/v1/projects/shop"});
}

// One integration, two APIs, no subscription; dev/shop/b and prod/shop/a started, dev/shop/c
// stopped; orders 1.0.0 served in prod on its default gateways.
void ServeDeleted(TestHub& hub, bool apisFail = false) {
    hub.On("GET", "/api/v1/projects/shop/integrations", Items(R"({"id":"a"})"));
    // Served out of order, prod before dev, while the expected text has dev first. The stopped one
    // is there to show that only started deployments are told as ones that stop running.
    hub.On(
        "GET", "/api/v1/deployments?project=shop",
        Items(
            R"({"deployment":{"spec":{"state":"started"}},"environment":"prod","project":"shop","name":"a"},)"
            R"({"deployment":{"spec":{"state":"stopped"}},"environment":"dev","project":"shop","name":"c"},)"
            R"({"deployment":{"spec":{"state":"started"}},"environment":"dev","project":"shop","name":"b"})"));
    // Two blank objects are enough, since only the number of APIs is told. With apisFail this one
    // read fails and the others still work.
    hub.On("GET", "/api/v1/projects/shop/apis", apisFail ? HubReply::Json(500, "{}") : Items(R"({},{})"));
    hub.On("GET", "/api/v1/projects/shop/api-subscriptions", Items(""));
    hub.On("GET", "/api/v1/environments",
           Items(R"({"id":"dev","spec":{"order":1}},{"id":"prod","spec":{"order":2}})"));
    // What is served is read environment by environment, so each one in the list above needs a
    // reply here, even one that serves nothing.
    hub.On("GET", "/api/v1/environments/dev/projects/shop/api-deployments", Items(""));
    hub.On("GET", "/api/v1/environments/prod/projects/shop/api-deployments",
           Items(R"({"environment":"prod","api":"orders","version":"1.0.0","spec":{}})"));
}

TEST(ProjectDelete, TellsWhatGoesThenTakesTheTypedName) {
    // Blanks around the typed name don't count; the name itself has to match exactly.
    OnProjects on(" shop \n");
    ServeDeleted(on.hub);
    on.hub.On("DELETE", kShop, HubReply::Status(204));
    const auto run = on.Run({"delete", "project", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The whole text is compared, so its order is fixed too: what is deleted, what stops running,
    // what stops being served, then the question. The API subscriptions, of which there are none,
    // aren't mentioned. The result follows the question on the same line because the typed text is
    // no part of the output.
    EXPECT_EQ(run.Out, on.Target() +
                           "Deleting project 'shop' also deletes:\n"
                           "  - 1 integration and 2 APIs, with every version and deployment\n"
                           "  - its variables, secrets, built versions and entities\n"
                           "  - its stored events and dead letters\n"
                           "Environment 'dev' stops running dev/shop/b.\n"
                           "Environment 'prod' stops running prod/shop/a.\n"
                           "Environment 'prod' stops serving shop/orders@1.0.0 on its default gateways.\n"
                           "You can't undo this.\n"
                           "Type the project's name to delete it: project shop deleted\n");
    const auto deleted = on.Only("DELETE");
    ASSERT_TRUE(deleted);
    // The delete isn't tied to a revision. The typed name is what confirms it.
    EXPECT_EQ(deleted->Header("If-Match"), std::nullopt);
}

// "Shop" differs from "shop" only in its capital, and that is enough to refuse with exit code 2.
// The failed count of APIs only shortens the sentence to the integration, and the question still
// comes.
TEST(ProjectDelete, ANameNotMatchedChangesNothingAndAFailedCountStillAsks) {
    OnProjects on("Shop\n");
    ServeDeleted(on.hub, true);
    const auto run = on.Run({"delete", "project", "shop"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Out.find("  - 1 integration, with every version and deployment\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Type the project's name to delete it: "), std::string::npos);
    EXPECT_EQ(run.Error, "'Shop' doesn't match 'shop'. Nothing was changed.\n");
    EXPECT_FALSE(on.Only("DELETE"));
}

// With --yes there is no question that could stop the run, so the failed read must do it. It is
// the first read, and neither another read nor the DELETE follows.
TEST(ProjectDelete, AFailedReadOfWhatGoesDeletesNothing) {
    OnProjects on;
    on.hub.On("GET", "/api/v1/projects/shop/integrations",
              HubReply::Json(404, R"({"detail":"No project."})"));
    const auto run = on.Run({"delete", "project", "shop", "--yes"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/projects/shop/integrations"});
}

// A count of zero adds no phrase, so callers needn't test for it. The number is written without
// separators, 12345, unlike the counts of a purge.
TEST(ProjectWords, CountsListsAndServedGroups) {
    std::vector<std::string> phrases;
    ProjectCommands::Count(phrases, 0, "API", "APIs");
    ProjectCommands::Count(phrases, 1, "integration", "integrations");
    ProjectCommands::Count(phrases, 12345, "API", "APIs");
    EXPECT_EQ(phrases, (std::vector<std::string>{"1 integration", "12345 APIs"}));
    EXPECT_EQ(ProjectCommands::Joined(std::vector<std::string>{"a"}), "a");
    EXPECT_EQ(ProjectCommands::Joined(std::vector<std::string>{"a", "b", "c"}), "a, b and c");

    // Builds a listing row from the parts that matter for grouping. The gateways are JSON text
    // spliced into the spec, so a whole array has to be passed.
    auto row = [](std::string environment, std::string api, std::string gateways) {
        return ApiDeploymentListing::Row{
            environment, std::nullopt, api, "1",
            std::make_shared<const json::Value>(*JsonRows::One(R"({"spec":{"gateways":)" + gateways + "}}"))};
    };
    const ApiDeploymentListing::Row rows[] = {row("dev", "a", "[]"), row("dev", "b", R"(["g1","g2"])"),
                                              row("dev", "c", "[]"), row("prod", "d", R"(["g1"])")};
    // Rows are grouped by environment and gateways together. "a" and "c" share an entry although
    // "b" stands between them, and the entry keeps the place of its first row. "b" has gateways of
    // its own, so dev has two entries.
    EXPECT_EQ(
        ProjectCommands::Served("p", rows),
        (std::vector<ProjectCommands::ServedEntry>{
            {"dev", {"p/a@1", "p/c@1"}, {}}, {"dev", {"p/b@1"}, {"g1", "g2"}}, {"prod", {"p/d@1"}, {"g1"}}}));
}

}  // namespace
}  // namespace duvran::cli

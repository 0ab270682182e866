// Setting and deleting entity-store policies run whole against the test hub: the flag refusals, the
// policy written back with what the hub stored beside it, the production question, the refusal of a
// write the budget can't hold, and the delete with its question and events hint.
#include <climits>

#include <gtest/gtest.h>

#include "cli/events/EntityCommands.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The routes for environment prod; the one test that runs against dev spells out its own.
constexpr std::string_view kPolicy = "/api/v1/environments/prod/projects/shop/entity-store/orders/policy";
constexpr std::string_view kEnvironment = "/api/v1/environments/prod";

// Takes the entries as JSON text, already joined by commas if there are several; an empty string
// gives an empty list.
HubReply Items(const std::string& items) {
    return HubReply::Json(200, R"({"items":[)" + items + "]}");
}

// A shell tied to its own hub for one run. The tests differ in whether the user sits at a terminal
// and in which routes the hub answers.
struct OnPolicyHub {
    // Passing an answer also attaches terminals, so the command can ask and read it. Without one
    // there is no scripted input, and such runs either need no question or pass -y.
    explicit OnPolicyHub(std::optional<std::string> typed = std::nullopt) {
        if (typed) shell.Terminals(true, true, false).Input(*typed);
        OnHub(shell, hub);
    }
    testing::RunResult Run(std::vector<std::string> words) { return shell.Run(words); }
    // Built on demand, as the line holds the address of this hub.
    std::string Target(std::string_view environment) const {
        return "Target: " + hub.Url() + ", project shop (argument), environment " + std::string(environment) +
               " (--env)\n";
    }
    // The reads of the budget line, for an administrator: 1 GiB of a 4 GiB budget allocated.
    void BudgetOf(const std::string& environment) {
        // The 1 GiB allocated is the maxBytes of the entity-store stream, 1073741824. The 4 GiB
        // isn't here: it comes from the environment's own budgets, so a test that expects the
        // budget line has to serve that document too.
        const std::string base = "/api/v1/environments/" + environment;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
        hub.On("GET", base + "/entity-store", Items(""));
        hub.On("GET", base + "/streams", Items(R"({"stream":"entity-store","maxBytes":1073741824})"));
    }
    // Leaves out the reads around the write, so a test can check the body and headers of the PUT,
    // or that there was none, without counting every request.
    std::vector<testing::RecordedRequest> Puts() const {
        std::vector<testing::RecordedRequest> puts;
        for (const auto& request : hub.Requests())
            if (request.method == "PUT") puts.push_back(request);
        return puts;
    }

    // Declared before the shell so that it is destroyed after it.
    TestHub hub;
    TestShell shell;
};

// 4294967296 bytes is 4 GiB. The document doesn't mark the environment as production, so runs
// against it go ahead without a question even though it is called prod.
const std::string kBudgeted = R"({"id":"prod","spec":{"budgets":{"entityStoreBytes":4294967296}}})";

TEST(EntityStorePolicySet, RefusesBadFlagsBeforeSendingAnything) {
    // The error is put together as the bad value, this piece, the flag's name and the tail, so
    // each case shows that the message names both the value and the flag.
    const std::string size = "' isn't a size: write ";
    const std::string sizeTail = " as bytes with an optional unit, such as 512MiB or 3GiB.\n";
    struct Case {
        std::vector<std::string> flags;
        std::string error;
    };
    // With two bad flags, only the first problem is told: --max-bytes wins over --history. 2GiB is
    // a valid size, yet too large for --max-value-bytes: 2147483648 is one more than a signed
    // 32-bit number holds. A duration needs its unit, so a bare 0 is refused as well.
    const Case cases[] = {
        {{"--max-bytes", "0"}, "error: '0" + size + "--max-bytes" + sizeTail},
        {{"--max-bytes", "-1"}, "error: '-1" + size + "--max-bytes" + sizeTail},
        {{"--max-bytes", "big"}, "error: 'big" + size + "--max-bytes" + sizeTail},
        {{"--max-bytes", "0", "--history", "0"}, "error: '0" + size + "--max-bytes" + sizeTail},
        {{"--max-value-bytes", "2GiB"}, "error: '2GiB" + size + "--max-value-bytes" + sizeTail},
        {{"--max-age", "0"},
         "error: '0' isn't a duration: write --max-age as a number and a unit, such as 30s, 10m, 12h or "
         "7d.\n"},
        {{"--history", "0"}, "error: --history must be 1 or more.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnPolicyHub on;
        std::vector<std::string> words{"entitystore", "policy", "set", "shop/orders", "--env", "prod"};
        words.insert(words.end(), c.flags.begin(), c.flags.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        // The refusal comes before the target line is printed, so the output stays empty.
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

// Limits gives back nothing when the flags are good and has then filled the limits; otherwise it
// gives the result to end the run with. An empty text or an absent history means that the flag
// wasn't given.
TEST(EntityStorePolicySet, LimitsTakeTheLargestValuesTheHubHolds) {
    EntityCommands::PolicyLimits limits;
    EXPECT_EQ(EntityCommands::Limits("", "", 1, "2147483647", limits), std::nullopt);
    // 2147483647 is the largest value size accepted. The flags not given stay unset and don't
    // become 0, so that a stored limit can be told from one being changed.
    EXPECT_EQ(limits, (EntityCommands::PolicyLimits{std::nullopt, std::nullopt, 1, INT32_MAX}));
    // 8EiB is 8 times 2 to the 60th, that is 2 to the 63rd, one more than a signed 64-bit count
    // holds, so it must be refused and not wrap around to a negative size.
    EXPECT_EQ(EntityCommands::Limits("8EiB", "", std::nullopt, "", limits)->ExitCode, 2);
    EXPECT_EQ(EntityCommands::Limits("1TiB", "7d", std::nullopt, "", limits), std::nullopt);
    EXPECT_EQ(limits.MaxBytes, std::int64_t{1} << 40);
}

// The text has to be exact, because it goes into commands to be run: 1536 is one and a half KiB
// and so stays in bytes, while 1099511627776 divides by the TiB and isn't written as 1024GiB.
TEST(EntityStorePolicySet, FlagSizeUsesTheLargestUnitThatDividesTheCount) {
    EXPECT_EQ(EntityCommands::FlagSize(1073741824), "1GiB");
    EXPECT_EQ(EntityCommands::FlagSize(1099511627776), "1TiB");
    EXPECT_EQ(EntityCommands::FlagSize(65536), "64KiB");
    EXPECT_EQ(EntityCommands::FlagSize(3 * (std::int64_t{1} << 20)), "3MiB");
    EXPECT_EQ(EntityCommands::FlagSize(1536), "1536");
}

// With no flags and no stored policy, the command sends an empty specification and lets the hub
// fill in its defaults.
TEST(EntityStorePolicySet, CreatesATypeWithoutAPolicyFromTheBareSpec) {
    OnPolicyHub on;
    const std::string route = "/api/v1/environments/dev/projects/shop/entity-store/orders/policy";
    on.hub.On("GET", "/api/v1/environments/dev",
              HubReply::Json(200, R"({"id":"dev","spec":{"budgets":{"entityStoreBytes":4294967296}}})"));
    // A 404 on the policy isn't an error here; it means that the write creates one.
    on.hub.On("GET", route, HubReply::Json(404, R"({"code":"not_found","detail":"No policy."})"));
    // The reply differs from what was sent: 512 MiB, history 3 and 30d are the hub's choices. The
    // line printed follows the reply, with "created" from the 201 and revision 1 from the ETag.
    on.hub.On("PUT", route,
              HubReply::Json(201, R"({"uid":"u1","name":"orders","spec":{"maxBytes":536870912,"history":3,"maxAge":"30d"}})")
                  .With("ETag", "\"1\""));
    on.BudgetOf("dev");
    const auto run = on.Run({"entitystore", "policy", "set", "shop/orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target("dev") +
                           "entity-store-policy dev/shop/orders created (maxBytes 512 MiB, history 3, maxAge "
                           "30d, revision 1)\n"
                           "dev entity store budget: 1 GiB of 4 GiB allocated\n");
    const auto puts = on.Puts();
    ASSERT_EQ(puts.size(), 1U);
    // Limits that weren't given go out as 0 and the age is left out.
    EXPECT_EQ(puts[0].body, R"({"maxBytes":0,"history":0,"maxValueBytes":0})");
    // There is no stored revision to hold the write against, so it carries no condition.
    EXPECT_EQ(puts[0].Header("If-Match"), std::nullopt);
    // No route may be left over, which proves that the reads behind the budget line were made as
    // well.
    EXPECT_EQ(on.hub.Unused(), 0U);
}

TEST(EntityStorePolicySet, ChangesOneLimitAndSendsBackEverythingElseTheHubStored) {
    OnPolicyHub on;
    on.hub.On("GET", std::string(kEnvironment), HubReply::Json(200, kBudgeted));
    // newThing is a member this client has no field for, and it must survive the round trip.
    // Otherwise an older client that changes one limit would wipe settings made by a newer one.
    on.hub.On(
        "GET", std::string(kPolicy),
        HubReply::Json(
            200,
            R"({"uid":"u9","name":"orders","spec":{"maxBytes":1073741824,"maxAge":"7d","history":2,"maxValueBytes":65536,"newThing":1}})")
            .With("ETag", "\"4\""));
    on.hub.On("PUT", std::string(kPolicy),
              HubReply::Json(
                  200, R"({"name":"orders","spec":{"maxBytes":1073741824,"maxAge":"7d","history":5,"maxValueBytes":65536}})")
                  .With("ETag", "\"5\""));
    on.BudgetOf("prod");
    const auto run =
        on.Run({"entitystore", "policy", "set", "shop/orders", "--env", "prod", "--history", "5"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              on.Target("prod") +
                  "entity-store-policy prod/shop/orders updated (maxBytes 1 GiB, history 5, maxAge 1w, "
                  "maxValueBytes 64 KiB, revision 5)\n"
                  "prod entity store budget: 1 GiB of 4 GiB allocated\n");
    const auto puts = on.Puts();
    ASSERT_EQ(puts.size(), 1U);
    // Only history changes, from 2 to 5. The age is written anew as 1w, the same length as the
    // stored 7d.
    EXPECT_EQ(puts[0].body,
              R"({"maxBytes":1073741824,"maxAge":"1w","history":5,"maxValueBytes":65536,"newThing":1})");
    // The ETag of the read goes back as the condition, so a change made by someone else in between
    // is refused and not overwritten.
    EXPECT_EQ(puts[0].Header("If-Match"), "\"4\"");
}

TEST(EntityStorePolicySet, AStoredPolicyThatDoesntReadIsNotWrittenOver) {
    // An object without a spec, a document of the wrong kind and an empty answer. Treating one of
    // them as an empty policy would reset the limits the hub really holds.
    for (const std::string body : {R"({"uid":"u9"})", "[]", ""}) {
        SCOPED_TRACE(body);
        OnPolicyHub on;
        on.hub.On("GET", std::string(kEnvironment), HubReply::Json(200, kBudgeted));
        on.hub.On("GET", std::string(kPolicy), HubReply::Json(200, body).With("ETag", "\"4\""));
        // The write would succeed if it were sent, so the absence of a PUT below is the command's
        // own decision.
        on.hub.On("PUT", std::string(kPolicy), HubReply::Json(200, R"({"name":"orders","spec":{"history":5}})"));
        const auto run =
            on.Run({"entitystore", "policy", "set", "shop/orders", "--env", "prod", "--history", "5"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_TRUE(on.Puts().empty());
    }
}

TEST(EntityStorePolicySet, APolicyChangedSinceTheReadIsAFailure) {
    OnPolicyHub on;
    on.hub.On("GET", std::string(kEnvironment), HubReply::Json(200, kBudgeted));
    on.hub.On("GET", std::string(kPolicy),
              HubReply::Json(200, R"({"name":"orders","spec":{"history":2}})").With("ETag", "\"4\""));
    // The hub turns down the condition because the policy moved on after the read. The command
    // doesn't read again and retry: the user has to look at the new state first.
    on.hub.On("PUT", std::string(kPolicy),
              HubReply::Json(409, R"({"code":"revision_mismatch","detail":"The policy changed."})"));
    const auto run =
        on.Run({"entitystore", "policy", "set", "shop/orders", "--env", "prod", "--history", "5"});
    EXPECT_EQ(run.ExitCode, 5);
    // The output ends with the target line, so nothing claims that the policy was updated.
    EXPECT_EQ(run.Out, on.Target("prod"));
    // Finding the text at position 0 means that the error starts with it; what follows isn't
    // pinned.
    EXPECT_EQ(run.Error.rfind("error: The policy changed.", 0), 0U) << run.Error;
}

// Whether to ask is decided by the environment's isProduction flag, so that document is read
// before anything else.
TEST(EntityStorePolicySet, AsksInProductionAndStopsWhenItCantTell) {
    const std::string question =
        "This will set the policy of entity type 'shop/orders' in production environment 'prod'.\n"
        "Continue? [y/N] ";
    const std::string production = R"({"id":"prod","spec":{"isProduction":true}})";
    {
        SCOPED_TRACE("declined");
        OnPolicyHub on("n\n");
        on.hub.On("GET", std::string(kEnvironment), HubReply::Json(200, production));
        const auto run =
            on.Run({"entitystore", "policy", "set", "shop/orders", "--env", "prod", "--history", "2"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target("prod") + question);
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        // The question comes before the policy is read, so declining costs one request.
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET /api/v1/environments/prod"});
    }
    {
        SCOPED_TRACE("accepted");
        OnPolicyHub on("y\n");
        on.hub.On("GET", std::string(kEnvironment), HubReply::Json(200, production));
        on.hub.On("GET", std::string(kPolicy), HubReply::Json(404, "{}"));
        // A write answered without a document is told with the policy sent.
        on.hub.On("PUT", std::string(kPolicy), HubReply::Status(204));
        // This user isn't an administrator and has no grants, and no budget line follows the
        // result.
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"grants":[]})"));
        const auto run =
            on.Run({"entitystore", "policy", "set", "shop/orders", "--env", "prod", "--history", "2"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Told from the policy sent, as the 204 has no document: a maxBytes of 0 reads as
        // unlimited. No ETag came back, so no revision is named. The word is "updated", where the
        // 201 in the test above gave "created".
        EXPECT_EQ(run.Out,
                  on.Target("prod") + question +
                      "entity-store-policy prod/shop/orders updated (maxBytes unlimited, history 2)\n");
        EXPECT_EQ(on.Puts().size(), 1U);
    }
    {
        SCOPED_TRACE("unknown");
        // An answer is ready, but the command must not ask: it can't read whether this is
        // production, so it stops and offers the same command with -y as the way to go on
        // knowingly.
        OnPolicyHub on("y\n");
        on.hub.On("GET", std::string(kEnvironment),
                  HubReply::Json(500, R"({"code":"internal","detail":"Down."})"));
        const auto run = on.Run({"entitystore", "policy", "set", "shop/orders", "--env", "prod"});
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_NE(run.Error.find("duvran entitystore policy set shop/orders --env prod -y"),
                  std::string::npos)
            << run.Error;
        EXPECT_EQ(run.Out, on.Target("prod"));
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET /api/v1/environments/prod"});
    }
}

// The hub's details hold the bytes left as a decimal text. When that reads and a size was asked
// for, the command words the refusal itself; otherwise it falls back on the hub's own sentence.
TEST(EntityStorePolicySet, TellsAWriteOverTheBudgetWithTheWaysOut) {
    const std::string hubOwn = "error: Over budget.\n";
    struct Case {
        const char* name;
        std::string details;
        bool environmentRead;
        std::vector<std::string> flags;
        std::string error;
    };
    // The size suggested is exactly what is left: 1073741824 bytes, written as 1GiB in the form
    // the flag accepts.
    const std::string lower =
        "       To lower its max size, run:\n         duvran entitystore policy set shop/orders --env prod "
        "--max-bytes "
        "1GiB\n";
    const std::string raise =
        "       To raise the budget, run:\n         duvran env set prod --entity-store-bytes <size>\n";
    // With nothing left there is no smaller size to suggest, as --max-bytes refuses 0, so only
    // raising the budget remains. If the environment couldn't be read, the total is left out of
    // the sentence. Digits with commas, a negative number and missing details aren't trusted as a
    // count, and without --max-bytes there is no requested size to name.
    const Case cases[] = {
        {"bytes left",
         R"(["1073741824"])",
         true,
         {"--max-bytes", "2GiB"},
         "error: Entity type 'shop/orders' asks for 2 GiB: environment 'prod' has 1 GiB left of its 4 GiB "
         "entity "
         "store budget.\n" +
             lower + raise},
        {"nothing left",
         R"(["0"])",
         true,
         {"--max-bytes", "2GiB"},
         "error: Entity type 'shop/orders' asks for 2 GiB: environment 'prod' has 0 B left of its 4 GiB "
         "entity "
         "store budget.\n" +
             raise},
        {"environment unread",
         R"(["1073741824"])",
         false,
         {"--max-bytes", "2GiB"},
         "error: Entity type 'shop/orders' asks for 2 GiB: environment 'prod' has 1 GiB left of its entity "
         "store "
         "budget.\n" +
             lower + raise},
        {"grouped digits", R"(["1,024"])", true, {"--max-bytes", "2GiB"}, hubOwn},
        {"negative", R"(["-5"])", true, {"--max-bytes", "2GiB"}, hubOwn},
        {"no details", "[]", true, {"--max-bytes", "2GiB"}, hubOwn},
        {"no limit asked", R"(["1073741824"])", true, {}, hubOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnPolicyHub on;
        on.hub.On("GET", std::string(kEnvironment),
                  c.environmentRead ? HubReply::Json(200, kBudgeted)
                                    : HubReply::Json(500, R"({"code":"internal","detail":"Down."})"));
        on.hub.On("GET", std::string(kPolicy), HubReply::Json(404, "{}"));
        on.hub.On("PUT", std::string(kPolicy),
                  HubReply::Json(422, R"({"code":"budget_exceeded","detail":"Over budget.","details":)" +
                                          c.details + "}"));
        // -y is needed for the case in which the environment can't be read: without it the run
        // would stop before the write, as in the test above.
        std::vector<std::string> words{"entitystore", "policy", "set", "shop/orders", "--env", "prod", "-y"};
        words.insert(words.end(), c.flags.begin(), c.flags.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Error, c.error);
        // The environment, the policy and the write. A refused write isn't followed by the reads
        // for the budget line.
        EXPECT_EQ(Sent(on.hub).size(), 3U);
    }
}

// Deleting a policy deletes the entities of its type too, so the question has to say how many
// there are. The count comes from the project's usage listing, not from the policy.
TEST(EntityStorePolicyDelete, AsksWithTheEntityCountAndPointsAtTheEvents) {
    const std::string usage = R"({"project":"shop","type":"orders","bytes":2097152,"entities":12})";
    const std::string read = R"({"id":"orders","uid":"u9","spec":{"maxBytes":536870912}})";
    {
        OnPolicyHub on("y\n");
        // The output is compared exactly, and at a terminal it could hold colour codes; NO_COLOR
        // is the usual way to ask for none.
        on.shell.Variable("NO_COLOR", "1");
        on.hub.On("GET", std::string(kPolicy), HubReply::Json(200, read).With("ETag", "\"5\""));
        on.hub.On("GET", "/api/v1/environments/prod/projects/shop/entity-store", Items(usage));
        on.hub.On("DELETE", std::string(kPolicy), HubReply::Status(204));
        const auto run = on.Run({"entitystore", "policy", "delete", "shop/orders", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // 12 is the entities count of the usage entry, and u9 is the uid from the policy as read,
        // which the hint uses to find the events of this very record.
        EXPECT_EQ(run.Out, on.Target("prod") +
                               "Deleting entity type 'shop/orders' in environment 'prod' also deletes its 12 "
                               "entities. You can't undo this.\n"
                               "Delete it? [y/N] "
                               "entity-store-policy prod/shop/orders deleted\n"
                               "\nTo read its entity store events, run:\n"
                               "  duvran events list --env prod --family es --record-id u9\n");
        const auto requests = on.hub.Requests();
        ASSERT_EQ(requests.size(), 3U);
        EXPECT_EQ(requests[2].method, "DELETE");
        // The delete is bound to the revision that was read, so a policy changed while the
        // question was open isn't deleted unseen.
        EXPECT_EQ(requests[2].Header("If-Match"), "\"5\"");
    }
    {
        OnPolicyHub on;
        on.hub.On("GET", std::string(kPolicy), HubReply::Json(200, read).With("ETag", "\"5\""));
        // No usage entry exists for the type, and the delete still goes through.
        on.hub.On("GET", "/api/v1/environments/prod/projects/shop/entity-store", Items(""));
        on.hub.On("DELETE", std::string(kPolicy), HubReply::Status(204));
        const auto run =
            on.Run({"entitystore", "policy", "delete", "shop/orders", "--env", "prod", "-o", "yaml", "-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // With -o yaml the output holds the document alone, and the target and result lines move
        // to the error stream. The revision is the one read, 5, taken from the ETag.
        EXPECT_EQ(run.Out,
                  "kind: entity-store-policy\nname: orders\nproject: shop\nenvironment: prod\noutcome: "
                  "deleted\nrevision: 5\nid: orders\nuid: u9\n");
        EXPECT_EQ(run.Error, on.Target("prod") + "entity-store-policy prod/shop/orders deleted\n");
    }
    {
        // An answer is waiting, but a missing policy ends the run with exit code 4 before the
        // usage is read or a question is asked.
        OnPolicyHub on("y\n");
        on.hub.On("GET", std::string(kPolicy), HubReply::Json(404, R"({"code":"not_found","detail":"No."})"));
        const auto run = on.Run({"entitystore", "policy", "delete", "shop/orders", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, on.Target("prod"));
        EXPECT_EQ(Sent(on.hub).size(), 1U);
    }
}

}  // namespace
}  // namespace duvran::cli

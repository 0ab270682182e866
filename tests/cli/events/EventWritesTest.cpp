// The stored-event writes and the streams listing run whole against the test hub: resend in and out
// of production (asked, refused, answered ahead, or a mark that can't be read), its dry run and its
// channel check, purge with its filter, its project and its question, and the event words.
#include <gtest/gtest.h>

#include "cli/events/EventCommands.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The environment's own route, which a resend reads to learn whether it is marked as production
// before it sends anything.
const std::string kDev = "/api/v1/environments/dev";
const std::string kProd = "/api/v1/environments/prod";
// Ends in a slash, so a sequence number can be appended for a read, and the number with "/resend"
// for a resend.
const std::string kEvents = "/api/v1/environments/dev/streams/events/events/";

// Serves both as the answer to a resend, where seq is the new event's number, and as the answer to
// a plain read, where it is the number asked for. The subject ends in 01JCH, the record that tests
// with a channel script as shop/orders.
std::string Resent(int seq) {
    return R"({"stream":"events","seq":)" + std::to_string(seq) +
           R"(,"subject":"duvran.data.dev.ev.orders.01JCH","time":"2024-01-02T00:00:00Z","headers":{},"size":1})";
}

// One hub and one shell joined for a single case. The hub is declared first, so it is destroyed
// after the shell that was pointed at it.
struct OnEvents {
    TestHub hub;
    TestShell shell;

    // With `typed`, standard input and output are a terminal and the user types it.
    explicit OnEvents(std::optional<std::string> typed = std::nullopt) {
        // Without a typed answer no terminal is set up, and a command that has to ask ends with
        // exit code 2 instead of waiting for input.
        if (typed) shell.Terminals(true, true, false).Input(std::move(*typed));
        OnHub(shell, hub);
    }
    // The environment of the route, as stored: named by its id, marked or not.
    void Marks(const std::string& route, bool production) {
        // The id is whatever follows the last slash of the route: '/api/v1/environments/prod'
        // gives 'prod'.
        const std::string body = R"({"id":")" + route.substr(route.rfind('/') + 1) +
                                 R"(","spec":{"isProduction":)" + (production ? "true" : "false") + "}}";
        // The handler runs after this method has returned, so it holds its own copy of the body
        // and not a reference to the local.
        hub.Always("GET", route, [body](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // The line a write prints ahead of its results, to show where it acts and which option or
    // argument said so. `extra` goes between the hub's address and the environment, as ', project
    // shop (--project)' does in the purge tests.
    std::string Target(const std::string& env = "dev", const std::string& extra = "") const {
        return "Target: " + hub.Url() + extra + ", environment " + env + " (--env)\n";
    }
    // Counts writes as well as showing them: the reads of marks, records and events are GETs and
    // are left out, so the size of the list is the number of changes attempted.
    std::vector<std::string> Bodies() const {
        std::vector<std::string> bodies;
        for (const auto& request : hub.Requests())
            if (request.method == "POST") bodies.push_back(request.body);
        return bodies;
    }
};

// The pages must be joined before they are sorted. The entities stream of project a arrives on the
// second page and still has to come ahead of that of project b from the first.
TEST(EventStreams, ListsEveryPageRankedByStreamThenOwner) {
    OnEvents on;
    const std::string route = kDev + "/streams";
    on.hub.On(
        "GET", route,
        HubReply::Json(
            200, R"({"items":[)"
                 R"({"stream":"events","owner":{"project":"b","type":"x"},"messages":3,"bytes":1536,)"
                 R"("consumers":2,"replicas":3,"maxBytes":0,"maxAge":"3d"},)"
                 R"({"stream":"audit","owner":{"project":"a"},"messages":1,"bytes":0},)"
                 R"({"stream":"entities","owner":{"project":"b","type":"t"},"bytes":10,"maxBytes":2048}]})")
            .With("Link", "<api/v1/environments/dev/streams?page=2>; rel=\"next\""));
    on.hub.On("GET", route + "?page=2",
              HubReply::Json(200, R"({"items":[)"
                                  R"({"stream":"entities","owner":{"project":"a","type":"t"}},)"
                                  R"({"stream":"runs","owner":{"project":"c","type":"s"}},)"
                                  R"({"stream":"entity-store","bytes":1048575}]})"));

    auto run = on.Run({"get", "streams", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Members the hub leaves out read as 0, except the limits: a missing maxBytes and a maxBytes
    // of 0 both show '-'. An owner without a type shows '-' too. Sizes use steps of 1024, so 1536
    // is 1.5 KiB, and 1048575, one byte short of a mebibyte, is rounded to 1 MiB and not shown as
    // 1024 KiB.
    EXPECT_EQ(run.Out,
              "STREAM         TYPE   MESSAGES   BYTES     CONSUMERS   REPLICAS   MAX BYTES   MAX AGE\n"
              "audit          -      1          0 B       0           0          -           -\n"
              "events         b/x    3          1.5 KiB   2           3          -           3d\n"
              "entities       a/t    0          0 B       0           0          -           -\n"
              "entities       b/t    0          10 B      0           0          2 KiB       -\n"
              "runs           c/s    0          0 B       0           0          -           -\n"
              "entity-store   -      0          1 MiB     0           0          -           -\n");
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(Sent(on.hub), (Words{"GET " + route, "GET " + route + "?page=2"}));
}

TEST(EventStreams, QuietEmptyAndJson) {
    const std::string route = kDev + "/streams";
    const std::string two =
        R"({"items":[{"stream":"runs"},{"stream":"events","owner":{"project":"p","type":"t"}}]})";
    struct Case {
        const char* name;
        std::string reply;
        Words options;
        std::string out;
    };
    // The same reply gives two orders. The names are sorted, so 'events' comes before 'runs',
    // while json keeps the order in which the hub sent them. An empty list prints neither a
    // heading nor a message.
    const Case cases[] = {
        {"names only", two, {"-q"}, "events\nruns\n"},
        {"no streams print nothing", R"({"items":[]})", {}, ""},
        {"json is the joined reply",
         two,
         {"-o", "json"},
         "{\n  \"items\": [\n    {\n      \"stream\": \"runs\"\n    },\n    {\n      \"stream\": "
         "\"events\",\n"
         "      \"owner\": {\n        \"project\": \"p\",\n        \"type\": \"t\"\n      }\n    }\n  "
         "]\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEvents on;
        on.hub.On("GET", route, HubReply::Json(200, c.reply));
        Words words{"get", "streams", "--env", "dev"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
    }
}

// The rank is the first sort key of the streams table. A name that isn't known gets 0 and so
// shares the place of 'events', and names are compared with their letter case, which makes 'Runs'
// an unknown one.
TEST(EventStreams, OrderRanksKnownStreamsAndPutsOthersWithEvents) {
    EXPECT_EQ(EventCommands::Order("events"), 0u);
    EXPECT_EQ(EventCommands::Order("entities"), 1u);
    EXPECT_EQ(EventCommands::Order("runs"), 2u);
    EXPECT_EQ(EventCommands::Order("dead-letters"), 3u);
    EXPECT_EQ(EventCommands::Order("entity-store"), 4u);
    EXPECT_EQ(EventCommands::Order("audit"), 0u);
    EXPECT_EQ(EventCommands::Order("Runs"), 0u);
}

TEST(EventResend, OutsideProductionSendsEachNumberWithTheReason) {
    OnEvents on;
    // Not marked as production, so the resend goes ahead without a question or -y. No answer could
    // be typed here: the shell has no terminal.
    on.Marks(kDev, false);
    on.hub.On("POST", kEvents + "5/resend", HubReply::Json(200, Resent(48300)));
    on.hub.On("POST", kEvents + "9/resend", HubReply::Json(200, Resent(48301)));

    auto run = on.Run({"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "--seq", "9",
                       "--reason", "r"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           "event 5 resent as 48300 (Duvran-Resend-Of: 5)\n"
                           "event 9 resent as 48301 (Duvran-Resend-Of: 9)\n");
    EXPECT_EQ(run.Error, "");
    // The mark is read once for the whole command, ahead of the first resend, and the numbers then
    // go out in the order they were typed.
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET " + kDev, "POST " + kEvents + "5/resend", "POST " + kEvents + "9/resend"}));
    // The reason travels in a header of each resend and the body stays empty. The read of the mark
    // is skipped because nothing is asserted about its headers.
    for (const auto& request : on.hub.Requests()) {
        if (request.method != "POST") continue;
        EXPECT_EQ(request.Header("Duvran-Reason").value_or(""), "r");
        EXPECT_EQ(request.body, "");
    }
}

TEST(EventResend, OneReceiverJsonAndAFailureHalfWay) {
    {
        SCOPED_TRACE("--to");
        OnEvents on;
        on.Marks(kDev, false);
        // The receiver becomes a query of the resend with its slash escaped. The script includes
        // that query, so a resend to every integration by mistake would not find this reply.
        on.hub.On("POST", kEvents + "5/resend?to=shop%2Fsftp-in", HubReply::Json(200, Resent(48300)));
        auto run = on.Run(
            {"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "--to", "shop/sftp-in"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(
            run.Out,
            on.Target() + "event 5 resent as 48300 (Duvran-Resend-Of: 5, delivered to shop/sftp-in only)\n");
    }
    {
        SCOPED_TRACE("-o json");
        OnEvents on;
        on.Marks(kDev, false);
        // The replies hold a sequence only. The output still has 'time' and 'size' at their
        // defaults, which shows that json is written from the event as it was read and not copied
        // from the reply. The target line is left out, so the output is one JSON array.
        on.hub.On("POST", kEvents + "5/resend", HubReply::Json(200, R"({"seq":48300})"));
        on.hub.On("POST", kEvents + "9/resend", HubReply::Json(200, R"({"seq":48301})"));
        auto run = on.Run(
            {"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "9", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Each event is its record, the members it always writes included.
        EXPECT_EQ(run.Out,
                  "[\n  {\n    \"seq\": 48300,\n    \"time\": \"0001-01-01T00:00:00+00:00\",\n    \"size\": "
                  "0\n  },\n"
                  "  {\n    \"seq\": 48301,\n    \"time\": \"0001-01-01T00:00:00+00:00\",\n    \"size\": 0\n "
                  " }\n]\n");
        EXPECT_EQ(run.Error, "");
    }
    {
        SCOPED_TRACE("a refusal on the second");
        OnEvents on;
        on.Marks(kDev, false);
        on.hub.On("POST", kEvents + "5/resend", HubReply::Json(200, Resent(48300)));
        on.hub.On("POST", kEvents + "9/resend",
                  HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
        // Scripted so that it can be seen to stay unused. The resends go one after another and the
        // first refusal ends them, so 11 must never be asked for, and Unused() counts this one
        // reply.
        on.hub.On("POST", kEvents + "11/resend", HubReply::Json(200, Resent(48302)));
        auto run =
            on.Run({"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "9", "11"});
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Out, on.Target() + "event 5 resent as 48300 (Duvran-Resend-Of: 5)\n");
        EXPECT_NE(run.Error.find("No."), std::string::npos) << run.Error;
        EXPECT_EQ(on.hub.Unused(), 1u);
    }
}

// A failed read leaves it unknown whether this is production, and the command then behaves as if a
// confirmation were due but doesn't offer the question. A 404 is different: it is taken as not
// production.
TEST(EventResend, AMarkThatCantBeReadStopsUnlessYesAnswers) {
    const Words words{"events", "resend", "--env", "prod", "--stream", "events", "--seq", "5"};
    {
        // An answer is waiting at the terminal, yet the output must hold the target line alone.
        // This shows that the question wasn't put, and the way on is the same command with -y.
        OnEvents on("y\n");
        on.hub.On("GET", kProd, HubReply::Json(500, R"({"code":"internal","detail":"Down."})"));
        auto run = on.Run(words);
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_EQ(run.Out, on.Target("prod"));
        EXPECT_NE(run.Error.find("To confirm, run:\n"
                                 "         duvran events resend --env prod --stream events --seq 5 -y\n"),
                  std::string::npos)
            << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET " + kProd});
    }
    {
        OnEvents on;
        on.hub.On("GET", kProd, HubReply::Json(500, R"({"code":"internal","detail":"Down."})"));
        on.hub.On("POST", "/api/v1/environments/prod/streams/events/events/5/resend",
                  HubReply::Json(200, Resent(7)));
        Words yes = words;
        yes.push_back("-y");
        auto run = on.Run(yes);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Only the last request is checked, so the test holds whether or not -y still lets the
        // mark be read first. What matters is that the 500 doesn't stop the resend.
        EXPECT_EQ(Sent(on.hub).back(), "POST /api/v1/environments/prod/streams/events/events/5/resend");
    }
    {
        SCOPED_TRACE("not found is not production");
        OnEvents on;
        on.hub.On("GET", kProd, HubReply::Json(404, R"({"code":"not_found"})"));
        // With the 404 on the mark let through, the resend itself meets the missing environment.
        // The user is told the hub's reason and gets exit code 4, with no word about confirming.
        on.hub.On("POST", "/api/v1/environments/prod/streams/events/events/5/resend",
                  HubReply::Json(404, R"({"code":"not_found","detail":"No environment prod."})"));
        auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, on.Target("prod"));
        EXPECT_NE(run.Error.find("No environment prod."), std::string::npos) << run.Error;
        EXPECT_EQ(run.Error.find("confirm"), std::string::npos) << run.Error;
    }
}

// The question comes after the read of the mark and before any resend. Each of the three ways out
// is covered: no terminal to ask on, a no, and a yes.
TEST(EventResend, InProductionAsks) {
    {
        OnEvents on;
        on.Marks(kProd, true);
        auto run = on.Run({"events", "resend", "--env", "prod", "--stream", "events", "--seq", "5", "9"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        // The suggested command repeats the arguments as they were typed, '--seq 5 9' under one
        // option, and adds -y at the end.
        EXPECT_NE(run.Error.find("duvran events resend --env prod --stream events --seq 5 9 -y"),
                  std::string::npos)
            << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET " + kProd});
    }
    {
        OnEvents on("n\n");
        on.Marks(kProd, true);
        auto run =
            on.Run({"events", "resend", "--env", "prod", "--stream", "events", "--seq", "5", "--seq", "9"});
        // Declining is a normal end with exit code 0, unlike the missing terminal above, which is
        // an error with code 2. The note that nothing was changed goes to the error stream.
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out,
                  on.Target("prod") +
                      "Events 5, 9 in production environment 'prod' will be resent to every integration "
                      "that reads them.\nResend them? [y/N] ");
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        EXPECT_EQ(Sent(on.hub), Words{"GET " + kProd});
    }
    {
        OnEvents on("y\n");
        on.Marks(kProd, true);
        on.hub.On("POST", "/api/v1/environments/prod/streams/events/events/5/resend?to=shop%2Fsftp-in",
                  HubReply::Json(200, Resent(48300)));
        auto run = on.Run({"events", "resend", "--env", "prod", "--stream", "events", "--seq", "5", "--to",
                           "shop/sftp-in"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The question follows the receiver and the count: one number gives 'Resend it?', and --to
        // replaces 'every integration' by the one named. The result stands right behind the prompt
        // because the typed answer is not part of the captured output.
        EXPECT_EQ(run.Out,
                  on.Target("prod") +
                      "Event 5 in production environment 'prod' will be resent to shop/sftp-in only.\n"
                      "Resend it? [y/N] "
                      "event 5 resent as 48300 (Duvran-Resend-Of: 5, delivered to shop/sftp-in only)\n");
    }
}

TEST(EventResend, DryRunReadsEachEventAndSendsNothing) {
    {
        OnEvents on;
        // Nothing is scripted for the environment, and the list of requests below has no read of
        // it. A dry run changes nothing, so it needs neither the mark nor a confirmation, even in
        // prod.
        on.hub.On("GET", "/api/v1/environments/prod/streams/events/events/5", HubReply::Json(200, Resent(5)));
        on.hub.On("GET", "/api/v1/environments/prod/streams/events/events/9", HubReply::Json(200, Resent(9)));
        auto run = on.Run(
            {"events", "resend", "--env", "prod", "--stream", "events", "--seq", "5", "9", "--dry-run"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target("prod") +
                               "event 5 would be resent (subject duvran.data.dev.ev.orders.01JCH)\n"
                               "event 9 would be resent (subject duvran.data.dev.ev.orders.01JCH)\n");
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/environments/prod/streams/events/events/5",
                                       "GET /api/v1/environments/prod/streams/events/events/9"}));
    }
    {
        SCOPED_TRACE("a missing number");
        OnEvents on;
        // The dry run is more than an echo of the arguments: a number that doesn't exist is found
        // here with exit code 4 and the same hint to the listing that show gives.
        on.hub.On("GET", kEvents + "5",
                  HubReply::Json(404, R"({"code":"not_found","detail":"No event 5."})"));
        auto run =
            on.Run({"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "--dry-run"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_NE(run.Error.find("To list the events, run:"), std::string::npos) << run.Error;
    }
}

// The channel is checked for one event at a time, directly before its resend, and not for all of
// them up front. Event 5 has therefore gone out by the time event 9 turns out to belong to
// shop/billing, and it stays resent.
TEST(EventResend, AnEventOfAnotherChannelStopsBeforeItsPost) {
    OnEvents on;
    on.Marks(kDev, false);
    const std::string other =
        R"({"stream":"events","seq":9,"subject":"duvran.data.dev.ev.billing.01JOTHER","time":"2024-01-02T00:00:00Z"})";
    on.hub.On("GET", kEvents + "5", HubReply::Json(200, Resent(5)));
    on.hub.On("GET", "/api/v1/records/01JCH",
              HubReply::Json(200, R"({"kind":"integration","project":"shop","name":"orders"})"));
    on.hub.On("POST", kEvents + "5/resend", HubReply::Json(200, Resent(48300)));
    on.hub.On("GET", kEvents + "9", HubReply::Json(200, other));
    on.hub.On("GET", "/api/v1/records/01JOTHER",
              HubReply::Json(200, R"({"kind":"integration","project":"shop","name":"billing"})"));

    auto run = on.Run({"events", "resend", "shop/orders", "--env", "dev", "--seq", "5", "9"});

    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + ", project shop (argument), environment dev (--env)\n" +
                           "event 5 resent as 48300 (Duvran-Resend-Of: 5)\n");
    EXPECT_NE(run.Error.find("isn't in channel 'shop/orders'"), std::string::npos) << run.Error;
    // The read of the second record is the last thing sent. A resend of 9 would stand behind it.
    EXPECT_EQ(Sent(on.hub).back(), "GET /api/v1/records/01JOTHER");
}

TEST(EventResend, AStopPartWayNamesTheEventsLeftAndWhatWasApplied) {
    // Read after the first resend, each event is read as the resends are ended: what was resent stays
    // resent, the failure says the change was applied, and the events left are named with the
    // command that resends them, whether the key came from the credentials file or from
    // DUVRAN_API_KEY (whose rejection adds its own lines, beside these).
    const std::string unsent = "       Events 6, 7 were not resent.\n";
    // This command is built from what is left and not from what was typed: each number has its own
    // --seq, and --stream is written out although the tests' command leaves it to the channel.
    const std::string rest = "       To resend them, run:\n"
                             "         duvran events resend shop/orders --env dev --stream events --seq 6 --seq 7\n";
    struct Case {
        const char* name;
        HubReply answer5;  // to the resend of 5
        // A reply can fail here without an error status. An event numbered 8 in answer to a read
        // of 6 is treated as a reply that doesn't read, with exit code 6.
        HubReply read6;    // to the read of 6
        Words format;
        int code;
        std::string error;  // the failure's first line
    } const cases[] = {
        {"the read of 6 fails", HubReply::Json(200, Resent(48300)),
         HubReply::Json(500, R"({"code":"down","detail":"Down."})"), {}, 1, "error: Down.\n"},
        {"the read of 6 names another event", HubReply::Json(200, Resent(48300)),
         HubReply::Json(200, Resent(8)), {}, 6, "error: Unexpected reply from the server.\n"},
        // 5 is said to be resent where json's lines go, without the event it became.
        {"5 resent with an answer that can't be told, then the read of 6 fails", HubReply::Json(200, "{}"),
         HubReply::Json(500, R"({"code":"down","detail":"Down."})"), {"-o", "json"}, 1,
         "event 5 resent (Duvran-Resend-Of: 5)\nerror: Down.\n"},
        {"the read of 6 refuses the key", HubReply::Json(200, Resent(48300)),
         HubReply::Json(401, R"({"code":"unauthorized","detail":"Revoked."})"), {}, 3,
         "error: API key not accepted.\n"},
        {"the read of 6 is forbidden", HubReply::Json(200, Resent(48300)),
         HubReply::Json(403, R"({"code":"forbidden","detail":"Not yours."})"), {}, 3, "error: Not yours.\n"},
    };
    // Each case runs with both sources of the key, since only the advice for a refused key depends
    // on where it came from. All the other lines must be the same.
    for (const bool fromVariable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromVariable ? " (DUVRAN_API_KEY)" : ""));
            OnEvents on;
            if (fromVariable) on.shell.Variable("DUVRAN_API_KEY", "k");
            on.Marks(kDev, false);
            on.hub.On("GET", kEvents + "5", HubReply::Json(200, Resent(5)));
            on.hub.Always("GET", "/api/v1/records/01JCH", [](const RecordedRequest&) {
                return HubReply::Json(200, R"({"kind":"integration","project":"shop","name":"orders"})");
            });
            on.hub.On("POST", kEvents + "5/resend", c.answer5);
            on.hub.On("GET", kEvents + "6", c.read6);
            Words words{"events", "resend", "shop/orders", "--env", "dev", "--seq", "5", "--seq", "6", "--seq", "7"};
            words.insert(words.end(), c.format.begin(), c.format.end());

            auto run = on.Run(words);

            EXPECT_EQ(run.ExitCode, c.code) << run.Error;
            EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
            // The two sentences are checked as one piece, so nothing may come between what was
            // applied and what was left. What a refused key adds has to stand elsewhere, and the
            // command for the rest has to stay at the very end.
            EXPECT_NE(run.Error.find("       The change was applied.\n" + unsent), std::string::npos) << run.Error;
            EXPECT_TRUE(run.Error.ends_with(rest)) << run.Error;
            // The exit code isn't enough to tell: 401 and 403 both end with 3, but only the 401
            // means that the key itself was refused.
            const bool rejected = c.code == 3 && c.error == "error: API key not accepted.\n";
            // Comparing two booleans checks both directions at once. The advice must be there for
            // a refused key from the variable and must be absent in each other combination.
            EXPECT_EQ(run.Error.find("The key comes from DUVRAN_API_KEY. Set it to a valid key.\n") !=
                          std::string::npos,
                      rejected && fromVariable)
                << run.Error;
            EXPECT_EQ(run.Error.find("To log in again") != std::string::npos, rejected && !fromVariable)
                << run.Error;
            // With json the line about event 5 is on the error stream, where that case's expected
            // start already covers it.
            if (c.format.empty()) {
                EXPECT_NE(run.Out.find("event 5 resent"), std::string::npos) << run.Out;
            }
            // One write in each case: the failure comes at the read of 6, so neither 6 nor 7 was
            // sent.
            EXPECT_EQ(on.Bodies().size(), 1u);
        }
    }
}

TEST(EventResend, AWayOutAfterAResendSaysWhatWasAppliedAndWhatIsLeft) {
    // The run is stopped (as Ctrl+C stops it) once 5 was resent: while the read of 6 waits, and while
    // the resend of 6 waits for its answer. The way out says the change was applied, what the stop
    // left and the command for it; a resend whose answer never came may have been made, and is not
    // among those left. Stopped before anything was resent, the way out says nothing.
    struct Case {
        const char* name;
        std::string stopAt;  // "METHOD path" whose arrival stops the run
        std::string said;
    } const cases[] = {
        {"while 6 is read", "GET " + kEvents + "6",
         "error: The run was stopped before the command finished.\n"
         "       The change was applied.\n"
         "       Events 6, 7 were not resent.\n"
         "       To resend them, run:\n"
         "         duvran events resend shop/orders --env dev --stream events --seq 6 --seq 7\n"},
        {"while 6 is resent", "POST " + kEvents + "6/resend",
         "error: The run was stopped before the command finished.\n"
         "       The change was applied.\n"
         "       Event 6 may have been resent.\n"
         "       Event 7 was not resent.\n"
         "       To resend it, run:\n"
         "         duvran events resend shop/orders --env dev --stream events --seq 7\n"},
        {"while 5 is resent", "POST " + kEvents + "5/resend", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEvents on;
        on.Marks(kDev, false);
        // These reads answer for as long as the run goes on. The handler copies the pointer and
        // not the text, which holds because it points to a literal.
        for (const char* seq : {"5", "6", "7"})
            on.hub.Always("GET", kEvents + seq, [seq](const RecordedRequest&) {
                return HubReply::Json(200, Resent(std::stoi(seq)));
            });
        on.hub.Always("GET", "/api/v1/records/01JCH", [](const RecordedRequest&) {
            return HubReply::Json(200, R"({"kind":"integration","project":"shop","name":"orders"})");
        });
        on.hub.Always("POST", kEvents + "5/resend",
                      [](const RecordedRequest&) { return HubReply::Json(200, Resent(48300)); });
        // The stop comes as the request arrives, and its answer never does.
        cli::Shell& shell = on.shell.Shell();
        const std::size_t space = c.stopAt.find(' ');
        // Splits 'GET /path' at its first space into method and path. The route already has a
        // standing reply from above, and this one has to win over it, or the run would finish
        // without being stopped.
        on.hub.On(c.stopAt.substr(0, space), c.stopAt.substr(space + 1), [&shell](const RecordedRequest&) {
            shell.Cancellation.Request(RunCancellation::Reason::Interrupt);
            // With no answer to come, the run can end only through the stop. A reply here could
            // let the command go on before it noticed.
            return HubReply::Hang();
        });
        auto run = on.Run({"events", "resend", "shop/orders", "--env", "dev", "--seq", "5", "--seq", "6", "--seq", "7"});
        // The customary code for a run ended by Ctrl+C, 128 plus signal number 2. It is the same
        // whether or not something was resent, so only the text tells the difference.
        EXPECT_EQ(run.ExitCode, 130) << run.Error;
        EXPECT_EQ(run.Error, c.said);
        // The handler refers to the shell, which is destroyed before the hub. Stopping the hub
        // here ends its work while the shell still exists.
        on.hub.Stop();
    }
}

TEST(EventResend, AResendTheHubRefusesIsAmongTheEventsLeft) {
    // The hub answered the resend of 6 with a refusal: 6 was not resent, and the command for what is
    // left resends it with 7. Before anything was resent nothing was applied, and the events left
    // are named all the same.
    const std::string conflict = R"({"code":"conflict","detail":"Busy."})";
    const std::string forbidden = R"({"code":"forbidden","detail":"Not yours."})";
    struct Case {
        const char* name;
        bool first;  // the first resend is the one refused
        int status;
        std::string body;
        int code;
        std::string error;
    } const cases[] = {
        {"6 in conflict", false, 409, conflict, 5,
         "error: Busy.\n"
         "       The change was applied.\n"
         "       Events 6, 7 were not resent.\n"
         "       To resend them, run:\n"
         "         duvran events resend --env dev --stream events --seq 6 --seq 7\n"},
        {"6 forbidden", false, 403, forbidden, 3,
         "error: Not yours.\n"
         "       The change was applied.\n"
         "       Events 6, 7 were not resent.\n"
         "       To see your grants, run:\n"
         "         duvran whoami\n"},
        {"5 in conflict, before anything was resent", true, 409, conflict, 5,
         "error: Busy.\n"
         "       Events 5, 6, 7 were not resent.\n"
         "       To resend them, run:\n"
         "         duvran events resend --env dev --stream events --seq 5 --seq 6 --seq 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEvents on;
        on.Marks(kDev, false);
        // When the first resend is the refused one, no good reply may be scripted for 5, as the
        // refusal is scripted for the same route on the next line.
        if (!c.first) on.hub.On("POST", kEvents + "5/resend", HubReply::Json(200, Resent(48300)));
        on.hub.On("POST", kEvents + (c.first ? "5" : "6") + "/resend", HubReply::Json(c.status, c.body));
        auto run = on.Run({"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "6", "7"});
        EXPECT_EQ(run.ExitCode, c.code) << run.Error;
        EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
        EXPECT_TRUE(run.Error.ends_with("       To resend them, run:\n"
                                        "         duvran events resend --env dev --stream events " +
                                        std::string(c.first ? "--seq 5 " : "") + "--seq 6 --seq 7\n"))
            << run.Error;
        // The refused resend was sent and counts, and 7 was not tried after it: one request when 5
        // is refused, two when 6 is.
        EXPECT_EQ(on.Bodies().size(), c.first ? 1u : 2u);
    }
    {
        // A resend whose answer never came may have been made: it is not named again, and the
        // failure says to check it first.
        SCOPED_TRACE("the answer to 6 cut short");
        OnEvents on;
        on.Marks(kDev, false);
        on.hub.On("POST", kEvents + "5/resend", HubReply::Json(200, Resent(48300)));
        // The status says 200, but only 100 characters of a body of 2001 arrive. The hub took the
        // request and its result can't be known, unlike a refusal, which states that nothing was
        // done.
        on.hub.On("POST", kEvents + "6/resend",
                  HubReply::Text(200, "{" + std::string(2000, ' '), "application/json").CutAfter(100));
        auto run = on.Run({"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "6", "7"});
        EXPECT_NE(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Error.find("may have been applied"), std::string::npos) << run.Error;
        EXPECT_NE(run.Error.find("       Event 7 was not resent.\n"), std::string::npos) << run.Error;
        // The command ends with 7 and the text above names 7 alone. Offering 6 again might resend
        // it twice.
        EXPECT_TRUE(run.Error.ends_with("--seq 7\n")) << run.Error;
    }
}

// Numbers are compared by value and not as typed, so '005' is the 5 already given. The first place
// of each is kept, which gives 5, 9 in both the question and the requests.
TEST(EventResend, ANumberGivenAgainIsResentOnce) {
    OnEvents on(std::string("y\n"));
    on.Marks(kProd, true);
    on.hub.On("POST", "/api/v1/environments/prod/streams/events/events/5/resend", HubReply::Json(200, Resent(48300)));
    on.hub.On("POST", "/api/v1/environments/prod/streams/events/events/9/resend", HubReply::Json(200, Resent(48301)));

    auto run = on.Run({"events", "resend", "--env", "prod", "--stream", "events", "--seq", "5", "--seq", "9", "--seq",
                       "005", "--seq", "9"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Events 5, 9 in production environment 'prod' will be resent to every integration that "
                           "reads them.\nResend them? [y/N] "),
              std::string::npos)
        << run.Out;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/environments/prod", "POST /api/v1/environments/prod/streams/events/events/5/resend",
                     "POST /api/v1/environments/prod/streams/events/events/9/resend"}));
}

TEST(EventResend, LinesOfTheQuestionAndTheResult) {
    const std::int64_t one[] = {5};
    const std::int64_t two[] = {5, 9};
    // The project carries the word for where it came from, 'argument'. The sentence uses only the
    // project and the name, as shop/sftp-in.
    const Target to{{"shop", "argument"}, "sftp-in"};
    // One number takes 'Event' and 'reads it', two take 'Events' and 'reads them', so the span is
    // passed in both sizes.
    EXPECT_EQ(EventCommands::ResendConsequence(one, "prod", std::nullopt),
              "Event 5 in production environment 'prod' will be resent to every integration that reads it.");
    EXPECT_EQ(EventCommands::ResendConsequence(two, "prod", to),
              "Events 5, 9 in production environment 'prod' will be resent to shop/sftp-in only.");
    contracts::StoredEvent resent;
    // Only the sequence is filled in, which is all the line takes from the new event. The 5 comes
    // from the caller, as the number that was resent.
    resent.seq = 48300;
    EXPECT_EQ(EventCommands::ResentLine(5, resent, std::nullopt),
              "event 5 resent as 48300 (Duvran-Resend-Of: 5)");
}

// The count may be negative. One test sends -9 to see that it isn't taken off the total.
std::string Purged(int n) {
    return R"({"purged":)" + std::to_string(n) + "}";
}

const std::string kPurge = "/api/v1/environments/dev/streams/";

// A purge without a filter goes through the streams one by one, each with its own request, and
// adds up their counts: 2 + 3 + 0 gives the 5 in the output. Who-am-I is asked first even though
// -y means that no question will be put.
TEST(EventPurge, EveryStreamAfterWhoAmI) {
    OnEvents on;
    on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
    on.hub.On("POST", kPurge + "events/events/_purge", HubReply::Json(200, Purged(2)));
    on.hub.On("POST", kPurge + "entities/events/_purge", HubReply::Json(200, Purged(3)));
    on.hub.On("POST", kPurge + "runs/events/_purge", HubReply::Json(200, Purged(0)));

    auto run = on.Run({"events", "purge", "--env", "dev", "-y", "--reason", "clean"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() + "Purged 5 stored events from environment 'dev'.\n");
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/whoami", "POST " + kPurge + "events/events/_purge",
                     "POST " + kPurge + "entities/events/_purge", "POST " + kPurge + "runs/events/_purge"}));
    // No filter is sent as an empty JSON object, not as an empty body.
    EXPECT_EQ(on.Bodies(), (Words{"{}", "{}", "{}"}));
    for (const auto& request : on.hub.Requests()) {
        if (request.method != "POST") continue;
        EXPECT_EQ(request.Header("Duvran-Reason").value_or(""), "clean");
        // A match at position 0 means the value starts with the type, so a charset behind it is
        // allowed.
        EXPECT_EQ(request.Header("Content-Type").value_or("").rfind("application/json", 0), 0u);
    }
}

TEST(EventPurge, TotalsJsonAndAFailure) {
    {
        // The family is enough to choose the stream, so the other two are left alone. With a
        // filter there is no who-am-I either, and a total of 1 takes the singular 'event'.
        OnEvents on;
        on.hub.On("POST", kPurge + "runs/events/_purge", HubReply::Json(200, Purged(1)));
        auto run = on.Run({"events", "purge", "--env", "dev", "--family", "schedule", "-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "Purged 1 stored event from environment 'dev'.\n");
        EXPECT_EQ(Sent(on.hub), Words{"POST " + kPurge + "runs/events/_purge"});
        EXPECT_EQ(on.Bodies(), Words{R"({"family":"schedule"})"});
    }
    {
        OnEvents on;
        on.hub.On("POST", kPurge + "entities/events/_purge", HubReply::Json(200, Purged(0)));
        auto run = on.Run({"events", "purge", "--env", "dev", "--family", "es", "-y"});
        EXPECT_EQ(run.Out, on.Target() + "Purged 0 stored events from environment 'dev'.\n");
    }
    {
        OnEvents on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, "{}"));
        on.hub.On("POST", kPurge + "events/events/_purge", HubReply::Json(200, Purged(2)));
        on.hub.On("POST", kPurge + "entities/events/_purge", HubReply::Json(200, Purged(3)));
        on.hub.On("POST", kPurge + "runs/events/_purge", HubReply::Json(200, Purged(0)));
        auto run = on.Run({"events", "purge", "--env", "dev", "-y", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // json gives one object with the sum over the streams, not one for each stream, and leaves
        // out the target line.
        EXPECT_EQ(run.Out, "{\n  \"purged\": 5\n}\n");
    }
    {
        SCOPED_TRACE("counts a hostile hub sends neither wrap nor subtract");
        OnEvents on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, "{}"));
        // The first count is already the largest signed 64-bit number. Adding the 3 of the next
        // stream must leave the total there, and the -9 of the last must count as nothing, so the
        // same number is printed.
        on.hub.On("POST", kPurge + "events/events/_purge",
                  HubReply::Json(200, R"({"purged":9223372036854775807})"));
        on.hub.On("POST", kPurge + "entities/events/_purge", HubReply::Json(200, Purged(3)));
        on.hub.On("POST", kPurge + "runs/events/_purge", HubReply::Json(200, Purged(-9)));
        auto run = on.Run({"events", "purge", "--env", "dev", "-y"});
        EXPECT_EQ(run.Out,
                  on.Target() + "Purged 9223372036854775807 stored events from environment 'dev'.\n");
    }
    {
        OnEvents on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, "{}"));
        on.hub.On("POST", kPurge + "events/events/_purge", HubReply::Json(200, Purged(2)));
        on.hub.On("POST", kPurge + "entities/events/_purge",
                  HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
        auto run = on.Run({"events", "purge", "--env", "dev", "-y"});
        EXPECT_EQ(run.ExitCode, 3);
        // The two events already purged are not reported as a total once a later stream fails. The
        // purge also stops there: the last request is the refused one and 'runs' is never asked.
        EXPECT_EQ(run.Out, on.Target());
        EXPECT_NE(run.Error.find("No."), std::string::npos) << run.Error;
        EXPECT_EQ(Sent(on.hub).back(), "POST " + kPurge + "entities/events/_purge");
    }
}

TEST(EventPurge, AStreamThatCountsNothingAddsNothingAndACountThatIsNoNumberDoesNotRead) {
    struct Case {
        const char* name;
        std::string last;  // the runs stream's reply
        int exitCode;
        std::string out;
    };
    // A missing count and a wrong one are told apart. An object without 'purged' adds 0, leaving 2
    // + 3 = 5, while null, a text or a reply that isn't an object gives exit code 6 and no total.
    const Case cases[] = {
        {"no count", "{}", 0, "Purged 5 stored events from environment 'dev'.\n"},
        {"no count, other members", R"({"stream":"runs"})", 0,
         "Purged 5 stored events from environment 'dev'.\n"},
        {"a null count", R"({"purged":null})", 6, ""},
        {"a count that is no number", R"({"purged":"many"})", 6, ""},
        {"null", "null", 6, ""},
        {"a list", "[]", 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEvents on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, "{}"));
        on.hub.On("POST", kPurge + "events/events/_purge", HubReply::Json(200, Purged(2)));
        on.hub.On("POST", kPurge + "entities/events/_purge", HubReply::Json(200, Purged(3)));
        // The doubtful reply comes from the last stream, so the other two have been purged and
        // counted by then.
        on.hub.On("POST", kPurge + "runs/events/_purge", HubReply::Json(200, c.last));
        auto run = on.Run({"events", "purge", "--env", "dev", "-y"});
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + c.out);
        // Every stream is purged either way; a reply that doesn't read says the purge was applied.
        EXPECT_EQ(on.Bodies().size(), 3u);
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
            EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
        } else {
            EXPECT_EQ(run.Error, "");
        }
    }
}

TEST(EventPurge, TheQuestionNamesWhatIsPurged) {
    struct Case {
        const char* name;
        // None when the command must not ask. A filter already says what is purged, so who-am-I is
        // needed only for the words about all events.
        std::optional<HubReply> whoami;
        Words options;
        std::string line;
        std::string target = "";
    };
    // The wider sentence needs a clear yes from who-am-I. A failed answer is no reason to stop:
    // the question falls back to 'you have access to', as for a user who isn't an administrator.
    const Case cases[] = {
        {"an administrator",
         HubReply::Json(200, R"({"platformAdmin":true})"),
         {},
         "All stored events in environment 'dev' will be purged. You can't undo this."},
        {"anyone else",
         HubReply::Json(200, R"({"platformAdmin":false})"),
         {},
         "All stored events you have access to in environment 'dev' will be purged. You can't undo this."},
        {"a failed who-am-I",
         HubReply::Json(500, "{}"),
         {},
         "All stored events you have access to in environment 'dev' will be purged. You can't undo this."},
        {"one project",
         std::nullopt,
         {"--project", "shop"},
         "The stored events of project 'shop' in environment 'dev' will be purged. You can't undo this.",
         ", project shop (--project)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEvents on("n\n");
        if (c.whoami) on.hub.On("GET", "/api/v1/whoami", *c.whoami);
        Words words{"events", "purge", "--env", "dev"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, on.Target("dev", c.target) + c.line + "\nPurge them? [y/N] ");
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        // The question comes before the first purge, so after a no there is no write at all.
        EXPECT_EQ(on.Bodies(), Words{});
    }
}

TEST(EventPurge, ATypedProjectNarrowsThePurge) {
    struct Case {
        const char* name;
        Words options;
        Words streams;
        std::string body;
        std::string target;
        const char* variable = nullptr;
    };
    // A project narrows what is purged in each stream but not which streams are visited, so alone
    // it is sent to all three. A channel names its own project: --project other changes neither
    // the body nor the target line, which says the project came from the argument.
    const Case cases[] = {
        {"a project alone",
         {"--project", "shop"},
         {"events", "entities", "runs"},
         R"({"project":"shop"})",
         ", project shop (--project)"},
        {"with a family",
         {"--family", "ev", "--project", "shop"},
         {"events"},
         R"({"family":"ev","project":"shop"})",
         ", project shop (--project)"},
        {"a channel names its own",
         {"shop/orders", "--project", "other"},
         {"events"},
         R"({"channel":"shop/orders"})",
         ", project shop (argument)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEvents on;
        Words sent;
        // The scripts and the expected requests grow from the same list, so the streams must be
        // purged in the order the case names them.
        for (const auto& stream : c.streams) {
            on.hub.On("POST", kPurge + stream + "/events/_purge", HubReply::Json(200, Purged(1)));
            sent.push_back("POST " + kPurge + stream + "/events/_purge");
        }
        Words words{"events", "purge", "--env", "dev", "-y"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Only the start of the output is compared, as the total differs between the cases: 3 for
        // three streams, 1 for one.
        EXPECT_EQ(run.Out.substr(0, on.Target("dev", c.target).size()), on.Target("dev", c.target));
        EXPECT_EQ(Sent(on.hub), sent);
        // Each stream gets the same filter, so the one body is expected as often as there are
        // streams.
        EXPECT_EQ(on.Bodies(), Words(c.streams.size(), c.body));
    }
    {
        SCOPED_TRACE("the project variable adds nothing");
        OnEvents on;
        // A project from the environment must not limit a purge unseen. The bodies stay empty
        // objects, and who-am-I is asked as for a purge of everything.
        on.shell.Variable("DUVRAN_PROJECT", "shop");
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, "{}"));
        for (const char* stream : {"events", "entities", "runs"})
            on.hub.On("POST", kPurge + stream + "/events/_purge", HubReply::Json(200, Purged(0)));
        auto run = on.Run({"events", "purge", "--env", "dev", "-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Bodies(), (Words{"{}", "{}", "{}"}));
    }
}

TEST(EventWords, DeleteChannelAliasesHelpAndRefusals) {
    // Each word runs against a hub and a shell of its own, so that the first deletion can't affect
    // the second. The result comes back with its requests because the hub ends with the call.
    const auto deleted = [](const std::string& word) {
        OnEvents on;
        on.hub.On("GET", "/api/v1/projects/orders/integrations/billing",
                  HubReply::Json(200, R"({"kind":"event-channel","spec":{"type":"event-channel"}})"));
        auto run = on.Run({"delete", word, "orders/billing", "-y"});
        std::vector<std::string> sent;
        for (const auto& request : on.hub.Requests()) sent.push_back(request.method + " " + request.target);
        return std::make_pair(run, sent);
    };
    const auto [channel, channelSent] = deleted("channel");
    const auto [alias, aliasSent] = deleted("eventchannel");
    // Without this, two words that were both refused before sending anything would pass as equal.
    EXPECT_FALSE(channelSent.empty());
    EXPECT_EQ(aliasSent, channelSent);
    EXPECT_EQ(alias.ExitCode, channel.ExitCode);

    OnEvents on;
    // purge has no dry run, unlike resend. The option is refused as a usage error before anything
    // is sent, and so can't be mistaken for a purge that was only tried.
    auto purge = on.Run({"events", "purge", "--env", "dev", "--dry-run"});
    EXPECT_EQ(purge.ExitCode, 2);
    EXPECT_TRUE(on.hub.Requests().empty());

    auto group = on.Run({"events"});
    EXPECT_NE(group.Error.find("Choose the command to run, such as 'duvran events list'."), std::string::npos)
        << group.Error;

    auto help = on.Run({"events", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // The two spaces in front tie the word to the indented list of commands, so that a mention
    // inside a sentence after a single space doesn't count.
    for (const char* word : {"list", "show", "resend", "purge"})
        EXPECT_NE(help.Out.find(std::string("  ") + word), std::string::npos) << word << "\n" << help.Out;
}

TEST(EventResend, RefusalsSendNothing) {
    struct Case {
        const char* name;
        Words arguments;
        // The beginning of the error only, as the hints behind it are pinned by the tests on show.
        // For the bad --to this comes down to there being an error at all.
        std::string start;
    };
    // The stream can't be worked out without a channel, so it has to be typed. 'a/b/c' has one
    // part too many for a project and a name, and is refused before the mark of the environment is
    // read.
    const Case cases[] = {
        {"no --seq", {"events", "resend", "--env", "dev", "--stream", "events"}, "error: --seq must be"},
        {"a bad --seq",
         {"events", "resend", "--env", "dev", "--stream", "events", "--seq", "0"},
         "error: --seq must be"},
        {"no stream", {"events", "resend", "--env", "dev", "--seq", "5"}, "error: --stream is required"},
        {"a bad --to",
         {"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5", "--to", "a/b/c"},
         "error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEvents on;
        auto run = on.Run(c.arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error.rfind(c.start, 0), 0u) << run.Error;
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

// The new event is the result: a reply that holds none was resent all the same, and ends the run as
// the reply that doesn't read, in every format, with nothing of it printed.
TEST(EventResend, AResendTheHubTookWithoutTheNewEventSaysTheChangeWasApplied) {
    // Four ways to succeed without giving the event: no content, text that isn't JSON, a sequence
    // that is no number, and a good sequence beside a size of null. The last shows that one bad
    // member spoils the whole event, even though the line to print would need only the sequence.
    const HubReply replies[] = {HubReply::Status(204), HubReply::Text(200, "resent"),
                                HubReply::Json(200, R"({"seq":"forty"})"),
                                HubReply::Json(200, R"({"stream":"events","seq":48214,"size":null})")};
    for (const HubReply& reply : replies) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(reply.body + (json ? " with json" : ""));
            OnEvents on;
            on.Marks(kDev, false);
            on.hub.On("POST", kEvents + "5/resend", reply);

            std::vector<std::string> words{"events",   "resend", "--env", "dev",
                                           "--stream", "events", "--seq", "5"};
            if (json) words.insert(words.end(), {"-o", "json"});
            auto run = on.Run(words);

            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            // The target line is printed before the resend and so is already there in the text
            // format. json has no such line, which leaves its output empty.
            EXPECT_EQ(run.Out, json ? "" : on.Target());
            EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
        }
    }
}

}  // namespace
}  // namespace duvran::cli

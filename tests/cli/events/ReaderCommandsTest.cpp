// The reader commands run whole against the test hub: the readers table with its cells and empty
// texts, and the rewind and skip moves with their dry run, question, refusals and result lines.
#include "cli/events/ReaderCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Runs the reader commands through a TestShell joined by OnHub to a TestHub, and compares the exit
// code, the two output texts and the requests the hub received. A move is two POSTs to one path:
// with dryRun=true the hub answers with the plan, and without it the move is made. A run that ends
// at the plan therefore leaves one request behind and a completed move leaves two. Both replies
// are arrays of resets, and the question is worded from the plan while the result lines are worded
// from the second reply.
const std::string kReaders = "/api/v1/environments/dev/readers";
const std::string kRewind = "/api/v1/environments/dev/projects/shop/deployments/sync/readers/rewind";

// Builds one reader as JSON. The read must be a complete object, while counters is pasted straight
// behind the delivery member, so it has to start with a comma or be empty; an empty one stands for
// a reader the hub sent no counts for.
std::string Row(const std::string& read, const std::string& counters) {
    return R"({"project":"shop","integration":"sync","read":)" + read + R"(,"delivery":"active")" + counters +
           "}";
}

TEST(ReaderCommands, WordsAgesEventsAndDelivery) {
    // The pairs sit on both sides of each change of unit. Ages are cut down and not rounded, so
    // 3599 seconds are 59 min and 86399 seconds are 23 h, and a negative age is worded as zero.
    const std::pair<std::int64_t, const char*> ages[] = {{59, "59 s"},  {60, "1 min"},   {3599, "59 min"},
                                                         {3600, "1 h"}, {86399, "23 h"}, {86400, "1 d"},
                                                         {-5, "0 s"}};
    for (const auto& [seconds, text] : ages) EXPECT_EQ(ReaderCommands::Age(seconds), text) << seconds;
    EXPECT_EQ(ReaderCommands::Events(1), "1 event");
    EXPECT_EQ(ReaderCommands::Events(0), "0 events");
    contracts::ReaderRow row;
    row.delivery = "active";
    EXPECT_EQ(ReaderCommands::Delivery(row), "active");
    // A count of zero is not the same as no count: with pending unset the cell is the delivery
    // alone, with 0 it also says how far behind the reader is.
    row.pending = 0;
    EXPECT_EQ(ReaderCommands::Delivery(row), "active, 0 behind");

    contracts::RouteRead es{
        .family = "es", .project = "shop", .environment = "dev", .entityType = "customers"};
    EXPECT_EQ(ReaderCommands::Read(es, "dev"), "entity type shop/customers");
    // A read without an environment is worded like one in the environment asked about. The suffix
    // naming an environment appears for another one, as the prod row of the next test shows.
    es.environment.reset();
    EXPECT_EQ(ReaderCommands::Read(es, "dev"), "entity type shop/customers");
    EXPECT_EQ(ReaderCommands::Read(
                  contracts::ReaderReset{.family = "schedule", .project = "shop", .name = "nightly"}),
              "schedule shop/nightly");
}

// The rows of both pages have to land under one header with shared column widths, so the table
// can't be printed until the last page is read.
TEST(ReaderCommands, GetReadersReadsEveryPageIntoOneTable) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The first row has an oldest age of 30 s but nothing pending, and its OLDEST cell must still
    // be a dash. Counters left out print as dashes too, while asking turns into a word: 0 is no, 2
    // is yes, and a missing one is a dash.
    const std::string first =
        Row(R"({"family":"ev","project":"shop","channel":"orders"})",
            R"(,"pending":0,"oldestPendingSeconds":30,"asking":0)") +
        "," +
        Row(R"({"family":"es","project":"shop","environment":"prod","entityType":"customers"})",
            R"(,"pending":4,"oldestPendingSeconds":30,"working":1,"redelivering":2,"deadLetters":3,"asking":2)");
    // The next link has no leading slash, yet the second request must go to the same path from the
    // hub's root. Resolved against the readers path itself, it would ask for a path that has no
    // reply here.
    hub.On("GET", kReaders + "?project=shop",
           HubReply::Json(200, R"({"items":[)" + first + "]}")
               .With("Link", "<api/v1/environments/dev/readers?project=shop&page=2>; rel=\"next\""));
    hub.On(
        "GET", kReaders + "?project=shop&page=2",
        HubReply::Json(200, R"({"items":[)" +
                                Row(R"({"family":"mft","project":"shop","channel":"sftp-in"})", "") + "]}"));

    auto run = shell.Run({"get", "readers", "--env", "dev", "--project", "shop"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "INTEGRATION   READS                                DELIVERY   BEHIND   OLDEST   WORKING   "
              "RETRYING   DEAD   ASKING\n"
              "shop/sync     channel shop/orders                  active     0        -        -         -  "
              "        -      no\n"
              "shop/sync     entity type shop/customers in prod   active     4        30 s     1         2  "
              "        3      yes\n"
              "shop/sync     transfer shop/sftp-in                active     -        -        -         -  "
              "        -      -\n");
    // The order matters as well: page 2 is known from the first reply's Link header.
    EXPECT_EQ(Sent(hub),
              (Words{"GET " + kReaders + "?project=shop", "GET " + kReaders + "?project=shop&page=2"}));
}

// An empty list is a success: the exit code is 0, standard output stays empty for scripts, and the
// sentence goes to the error text. Its wording depends on whether the user narrowed the list.
TEST(ReaderCommands, GetReadersNarrowsAndWordsAnEmptyList) {
    struct Case {
        const char* name;
        Words arguments;
        std::string query;
        std::string error;
    };
    // The context holds project shop in all three cases. Without a filter it is not sent, so the
    // whole environment is listed; with a channel and an integration the query carries
    // project=shop though no --project was typed.
    const Case cases[] = {
        {"a typed project",
         {"--project", "shop"},
         "?project=shop",
         "No readers in environment dev match the filters.\n"},
        {"no filter", {}, "", "No readers found in environment dev.\n"},
        {"a channel and an integration in the context's project",
         {"shop/orders", "--integration", "sync"},
         "?project=shop&integration=sync&channel=shop%2Forders",
         "No readers in environment dev match the filters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        hub.On("GET", kReaders + c.query, HubReply::Json(200, R"({"items":[]})"));
        Words arguments{"get", "readers", "--env", "dev"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(hub), Words{"GET " + kReaders + c.query});
    }
}

// The sequence 120 differs from the ones typed in the tests, so a line that shows 120 must have
// taken it from the reply. The text has to end in a brace and a bracket, because a later test
// inserts a member at that place.
const std::string kReset =
    R"([{"family":"ev","project":"shop","name":"orders","stream":"events","sequence":120,"events":12}])";

// With -y the question is left out but the dry run is still sent first. The short channel name
// orders is completed with the integration's project, giving shop/orders, and its slash is escaped
// in the query.
TEST(ReaderCommands, RewindPlansThenMoves) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The sequence goes out as it was typed, leading zeros included, so 007 is accepted and not
    // rewritten to 7.
    const std::string query = "?channel=shop%2Forders&toSeq=007";
    hub.On("POST", kRewind + query + "&dryRun=true", HubReply::Json(200, kReset));
    hub.On("POST", kRewind + query, HubReply::Json(200, kReset));

    auto run = shell.Run(
        {"reader", "rewind", "shop/sync", "--env", "dev", "--channel", "orders", "--to-seq", "007", "-y"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Checking just the end leaves the form of the plan printed above the result line open.
    EXPECT_TRUE(run.Out.ends_with(
        "\nreader shop/sync rewound to sequence 120 (channel shop/orders, delivers 12 events from there)\n"))
        << run.Out;
    EXPECT_EQ(Sent(hub), (Words{"POST " + kRewind + query + "&dryRun=true", "POST " + kRewind + query}));
    // The whole move is described by the query, so neither POST may carry a body.
    for (const auto& request : hub.Requests()) EXPECT_EQ(request.body, "");
}

// Answering n is a normal end and not a failure: exit code 0, a note in the error text, and no
// request after the dry run.
TEST(ReaderCommands, RewindAsksOnATerminal) {
    for (const bool recreated : {false, true}) {
        SCOPED_TRACE(recreated);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.Terminals(true, true, false).Input("n\n");
        std::string plan = kReset;
        // Two characters before the end lies the closing brace of the single reset, so the member
        // is added inside the object: 12}] becomes 12,"recreated":true}].
        if (recreated) plan.insert(plan.size() - 2, R"(,"recreated":true)");
        hub.On("POST", kRewind + "?channel=shop%2Forders&toSeq=3&dryRun=true", HubReply::Json(200, plan));

        auto run = shell.Run(
            {"reader", "rewind", "shop/sync", "--env", "dev", "--channel", "shop/orders", "--to-seq", "3"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        std::string asked =
            "Rewinding channel shop/orders of shop/sync in environment 'dev' to sequence 120 of stream "
            "events "
            "delivers its 12 events again.";
        // The extra sentence depends on the recreated member of the plan, not on comparing the
        // typed 3 with the planned 120, since those numbers are the same in both rounds.
        if (recreated) {
            asked +=
                " The sequence lies before the read's start, so the events the read was working on are "
                "delivered again too.";
        }
        EXPECT_TRUE(run.Out.ends_with("\n" + asked + "\nRewind it? [y/N] ")) << run.Out;
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        EXPECT_EQ(hub.Requests().size(), 1u);
    }
}

// A sequence is plain digits with a value above zero. A sign or a leading space is refused
// although a lenient number parser would take it, and a missing option gets the same message as a
// bad one.
TEST(ReaderCommands, RewindRefusesABadSequenceBeforeSending) {
    for (const Words& extra : {Words{}, Words{"--to-seq", "0"}, Words{"--to-seq", "-3"},
                               Words{"--to-seq", "+3"}, Words{"--to-seq", " 3"}}) {
        // back() on an empty vector is undefined, so the round without an option needs its own
        // label.
        SCOPED_TRACE(extra.empty() ? "none" : extra.back());
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        Words arguments{"reader", "rewind", "shop/sync", "--env", "dev"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());

        auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error,
                  "error: --to-seq must be an event's sequence number, from the SEQ column.\n"
                  "       List the events with:\n"
                  "         duvran events list --env <environment>\n");
        // The refusal comes before the dry run, so the hub isn't contacted at all.
        EXPECT_TRUE(hub.Requests().empty());
    }
}

// The two moves treat an empty plan differently. Skip still asks and posts the move, while rewind
// stops at the plan with nothing to do.
TEST(ReaderCommands, SkipAddsUpThePlanAndAnEmptyRewindChangesNothing) {
    const std::string skip = "/api/v1/environments/dev/projects/shop/deployments/x/readers/skip";
    // The event counts 1 and 0 add up to 1, which gives the singular question, and the result
    // lines cover both the singular and the plural of event.
    const std::string two =
        R"([{"family":"es","project":"shop","name":"customers","stream":"entities","sequence":98,"events":1},)"
        R"({"family":"ev","project":"shop","name":"orders","stream":"events","sequence":7,"events":0}])";
    struct Case {
        const char* name;
        std::string plan;
        std::string asked;
    };
    const Case cases[] = {
        {"one event", two,
         "shop/x in environment 'dev' goes on past the 1 event its reads haven't finished.\nSkip it? [y/N] "},
        {"no reads", "[]",
         "shop/x in environment 'dev' goes on past the 0 events its reads haven't finished.\nSkip them? "
         "[y/N] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.Terminals(true, true, false).Input("y\n");
        hub.On("POST", skip + "?dryRun=true", HubReply::Json(200, c.plan));
        // The move answers with two resets even where the plan was empty, which shows that the
        // result lines come from this reply and not from the plan.
        hub.On("POST", skip, HubReply::Json(200, two));

        auto run = shell.Run({"reader", "skip", "shop/x", "--env", "dev"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.ends_with(
            "\n" + c.asked +
            "reader shop/x skipped 1 event (entity type shop/customers, goes on from sequence 98)\n"
            "reader shop/x skipped 0 events (channel shop/orders, goes on from sequence 7)\n"))
            << run.Out;
        EXPECT_EQ(hub.Requests().size(), 2u);
    }

    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    shell.Terminals(true, true, false);
    // No reply is set for the move itself and no input is given, because an empty plan must end
    // the rewind before the question.
    hub.On("POST", kRewind + "?toSeq=5&dryRun=true", HubReply::Json(200, "[]"));
    auto run = shell.Run({"reader", "rewind", "shop/sync", "--env", "dev", "--to-seq", "5"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "Nothing was changed.\n");
    EXPECT_EQ(hub.Requests().size(), 1u);
}

// With json the move prints as it read; a move of another read than the one named is no result of
// this move, in every format.
TEST(ReaderCommands, SkipWithJsonPrintsTheMoveAsItCame) {
    const std::string skip = "/api/v1/environments/dev/projects/shop/deployments/x/readers/skip";
    // The read belongs to project crm while the integration is in shop: a type typed with its
    // project keeps that project.
    const std::string customers =
        R"([{"family":"es","project":"crm","name":"customer","stream":"entities","sequence":120,"events":12}])";
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the read named" : "another read");
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("POST", skip + "?type=crm%2Fcustomer&dryRun=true", HubReply::Json(200, "[]"));
        // kReset names a channel, so it can't be the result of a move of the entity type
        // crm/customer.
        hub.On("POST", skip + "?type=crm%2Fcustomer", HubReply::Json(200, named ? customers : kReset));

        auto run = shell.Run(
            {"reader", "skip", "shop/x", "--env", "dev", "--type", "crm/customer", "-y", "-o", "json"});

        if (!named) {
            // By now the move has been posted, so the error must tell the user that it took
            // effect, and standard output must not hold a result that belongs to another read.
            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            EXPECT_EQ(run.Out, "");
            EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
            continue;
        }
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(
            run.Out,
            "[\n  {\n    \"family\": \"es\",\n    \"project\": \"crm\",\n    \"name\": \"customer\",\n    "
            "\"stream\": \"entities\",\n    \"sequence\": 120,\n    \"events\": 12\n  }\n]\n");
    }
}

TEST(ReaderCommands, APlanOrAMoveOfAnotherReadIsNoneOfThisMove) {
    // The question and the result lines are worded from the resets: a reset of a read that wasn't
    // asked for, or of none, asks nothing and moves nothing; after the move, it words no line.
    const std::string query = "?channel=shop%2Forders&toSeq=3";
    // Each bad plan fails in its own way: another name in the same family, the same name in
    // another family, a reset that names no read, and an object where an array is expected.
    const std::string other =
        R"([{"family":"ev","project":"shop","name":"billing","stream":"events","sequence":120,"events":12}])";
    const std::string transfer =
        R"([{"family":"mft","project":"shop","name":"orders","stream":"runs","sequence":120,"events":12}])";
    const std::string unnamed = R"([{"family":"ev","stream":"events","sequence":120,"events":12}])";
    for (const std::string& plan : {other, transfer, unnamed, std::string("{}")}) {
        SCOPED_TRACE(plan);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // The input would say yes, so a question asked by mistake would lead to a second request
        // and fail the count below.
        shell.Terminals(true, true, false).Input("y\n");
        hub.On("POST", kRewind + query + "&dryRun=true", HubReply::Json(200, plan));

        auto run = shell.Run({"reader", "rewind", "shop/sync", "--env", "dev", "--channel", "orders", "--to-seq", "3"});

        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
        EXPECT_EQ(run.Out.find("Rewind it?"), std::string::npos) << run.Out;
        EXPECT_EQ(hub.Requests().size(), 1u);
    }
    // Here the plan fits and the move's reply does not, so the error comes after the change and
    // the foreign read must not show up in a result line.
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("POST", kRewind + query + "&dryRun=true", HubReply::Json(200, kReset));
    hub.On("POST", kRewind + query, HubReply::Json(200, other));

    auto run = shell.Run({"reader", "rewind", "shop/sync", "--env", "dev", "--channel", "orders", "--to-seq", "3", "-y"});

    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
    EXPECT_EQ(run.Out.find("billing"), std::string::npos) << run.Out;
}

}  // namespace
}  // namespace duvran::cli

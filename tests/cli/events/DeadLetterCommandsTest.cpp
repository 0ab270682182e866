// The dead-letter commands run whole against the test hub: the listing's query, rows and empty
// texts, one letter shown, refusals before anything is sent, and resend and discard one by one or
// in bulk after a dry run.
#include "cli/events/DeadLetterCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The single letter's route, its /resend, the bulk /_resend and /_discard and the listing's query
// are all built on this prefix. It names environment dev, so each run in these tests passes --env
// dev; a run against another environment would ask for routes that were never set up.
const std::string kLetters = "/api/v1/environments/dev/dead-letters";

// A letter of channel shop/orders that failed in shop/billing.
std::string Letter(
    int seq,
    const std::string& eventOwner =
        R"("eventOwner":{"kind":"channel","uid":"01JC","project":"shop","name":"orders","exists":true},)",
    const std::string& subject = "duvran.data.dev.ev.orders.01JC") {
    // The eventOwner argument is spliced in as a whole member with its trailing comma, so an empty
    // string leaves the member out and the object still parses. The subject goes in unescaped.
    // Everything else is the same for every letter, and the expected texts below repeat it: reader
    // shop/billing, event 99 of events, 5 deliveries, reason timeout, size 7.
    return R"({"seq":)" + std::to_string(seq) +
           R"(,"owner":{"kind":"integration","uid":"01JB","project":"shop","name":"billing","exists":true},)" +
           eventOwner + R"("stream":"events","eventSeq":99,"subject":")" + subject +
           R"(","at":"2024-01-02T03:04:05Z","deliveries":5,"reason":"timeout",)"
           R"("headers":{"ce-type":"order.created","Duvran-Agent-Id":"a1"},"size":7,"body":"eyJhIjoxfQ=="})";
}

// Each case builds its own, so the routes and recorded requests of one case can't reach the next.
// The hub is declared before the shell and therefore outlives it, as members are destroyed in
// reverse order.
struct OnDev {
    TestHub hub;
    TestShell shell;
    OnDev() { OnHub(shell, hub, "shop"); }
    testing::RunResult Run(const Words& arguments) { return shell.Run(arguments); }
};

// The route is registered with its full query, which pins the names, the escaping and the order of
// the parameters. That order isn't the typed one: the integration goes out before the channel
// although the channel is typed first.
TEST(DeadLetterCommands, ListSendsTheFilterInOrderAndWordsTheSource) {
    OnDev on;
    // The event's owner is of kind integration and the subject is an mft one; the FROM column
    // words this as a transfer, not as an integration.
    const std::string mft = Letter(
        3,
        R"("eventOwner":{"kind":"integration","uid":"01JM","project":"shop","name":"sftp-in","exists":true},)",
        "duvran.data.dev.mft.sftp-in.01JM");
    // Same channel as the default letter but with exists false, which adds "(deleted)" after its
    // name in the row.
    const std::string gone = Letter(
        2,
        R"("eventOwner":{"kind":"channel","uid":"01JC","project":"shop","name":"orders","exists":false},)");
    // With no eventOwner there is no name to show, so the row falls back to the raw subject.
    const std::string hook = Letter(1, "", "duvran.data.dev.hook.x");
    // The integration is sent as its bare name beside project=shop, while the channel keeps its
    // project and has its slash escaped as %2F. --since 1h is turned into an instant: 02:04:05 is
    // one hour before 03:04:05 on the test's clock. The Link header is what tells the command that
    // older letters exist.
    on.hub.On("GET",
              kLetters +
                  "?project=shop&integration=billing&channel=shop%2Forders&from=2024-01-02T02%3A04%3A05."
                  "0000000Z&limit=50",
              HubReply::Json(200, R"({"items":[)" + mft + "," + gone + "," + hook + "]}")
                  .With("Link", "<api/v1/environments/dev/dead-letters?before=1>; rel=\"next\""));

    auto run = on.Run({"deadletters", "list", "shop/orders", "--env", "dev", "--integration", "shop/billing",
                       "--since", "1h", "--limit", "50"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Rows stay in the order of the reply, 3, 2, 1, and each column is padded to its widest cell,
    // here the deleted channel's.
    EXPECT_EQ(
        run.Out,
        "SEQ   TIME                      READER         FROM                            DELIVERIES   REASON\n"
        "3     2024-01-02 03:04:05 UTC   shop/billing   transfer shop/sftp-in           5            "
        "timeout\n"
        "2     2024-01-02 03:04:05 UTC   shop/billing   channel shop/orders (deleted)   5            "
        "timeout\n"
        "1     2024-01-02 03:04:05 UTC   shop/billing   duvran.data.dev.hook.x          5            "
        "timeout\n");
    // The hint goes to the error stream, so the output holds the table alone. It repeats the
    // options as typed, --since 1h included, and adds --before 1 taken from the Link header's
    // query.
    EXPECT_EQ(
        run.Error,
        "\nTo read older dead letters, run:\n"
        "  duvran deadletters list shop/orders --env dev --integration shop/billing --since 1h --limit 50 "
        "--before 1\n");
}

// An empty page is a success with nothing on the output, not even the column headings; the
// sentence about it goes to the error stream.
TEST(DeadLetterCommands, ListWordsAnEmptyPage) {
    struct Case {
        const char* name;
        Words options;
        std::string query;
        std::string error;
    };
    // The wording depends on whether anything narrowed the listing. A position counts as a filter
    // too: with --before 10 older letters are all that was asked for, so saying that the
    // environment has none would claim too much.
    const Case cases[] = {
        {"no filter", {}, "", "No dead letters found in environment dev.\n"},
        {"a position",
         {"--before", "10"},
         "?before=10",
         "No dead letters in environment dev match the filters.\n"},
        {"a record ID",
         {"--record-id", "01JB"},
         "?recordUid=01JB",
         "No dead letters in environment dev match the filters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDev on;
        // The query is empty in the first case, so a parameter sent without its option would miss
        // this route.
        on.hub.On("GET", kLetters + c.query, HubReply::Json(200, R"({"items":[]})"));
        Words arguments{"deadletters", "list", "--env", "dev"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto run = on.Run(arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        // One request is enough: an empty page isn't followed by a second listing without the
        // filters.
        EXPECT_EQ(Sent(on.hub), Words{"GET " + kLetters + c.query});
    }
}

// These refusals depend on the arguments alone, so they have to come before the first request,
// reads included. No route is set up on the hub for any of them.
TEST(DeadLetterCommands, RefusalsSendNothing) {
    // One text serves both a missing --seq and an unusable one. Its hint keeps the <environment>
    // placeholder even though the cases give --env dev; the hint after a missing letter, further
    // down, has the real name.
    const std::string noSeq =
        "error: --seq must be a dead letter's sequence number, from the SEQ column.\n"
        "       To list the dead letters, run:\n"
        "         duvran deadletters list --env <environment>\n";
    struct Case {
        Words arguments;
        std::string error;
    };
    // A sequence number is plain digits and at least 1. '+7' and ' 7' are here because common
    // number parsers, std::stoi among them, accept a leading plus or space, so a change of parser
    // could let them through. For resend the channel argument counts as a filter, which is why it
    // clashes with --seq. A discard with no --seq, filter or --all is refused and not taken to
    // mean all letters.
    const Case cases[] = {
        {{"deadletters", "list", "--env", "dev", "--record-id", "x", "--integration", "y"},
         "error: --record-id and --integration can't be used together.\n"},
        {{"deadletters", "show", "--env", "dev"}, noSeq},
        {{"deadletters", "show", "--env", "dev", "--seq", "0"}, noSeq},
        {{"deadletters", "show", "--env", "dev", "--seq", "-3"}, noSeq},
        {{"deadletters", "show", "--env", "dev", "--seq", "+7"}, noSeq},
        {{"deadletters", "show", "--env", "dev", "--seq", " 7"}, noSeq},
        {{"deadletters", "discard", "--env", "dev", "--seq", "5", "--all"},
         "error: --seq can't be used with a filter or --all.\n"},
        {{"deadletters", "resend", "shop/orders", "--env", "dev", "--seq", "5"},
         "error: --seq can't be used with a filter or --all.\n"},
        {{"deadletters", "discard", "--env", "dev"},
         "error: --seq, a filter or --all is required.\n"
         "       To list the dead letters, run:\n"
         "         duvran deadletters list --env <environment>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        OnDev on;
        auto run = on.Run(c.arguments);
        // Exit code 2 stands for a command that was typed wrong, apart from 4 for a missing letter
        // and 5 for a conflict in the tests below.
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// The whole output is compared, so it also shows that a read prints no target line, unlike the
// writes below.
TEST(DeadLetterCommands, ShowPrintsTheLetterWithItsEvent) {
    OnDev on;
    on.hub.On("GET", kLetters + "/7", HubReply::Json(200, Letter(7)));

    auto run = on.Run({"deadletters", "show", "--env", "dev", "--seq", "7"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The event line joins eventSeq and stream. The ce-type header moves to the CloudEvents line
    // and loses its prefix, while the other header stays under Headers with its full name. The
    // body is printed as an indented JSON document, not as the string held in the reply.
    EXPECT_EQ(run.Out,
              "Dead letter:  7\n"
              "Reader:       shop/billing\n"
              "Time:         2024-01-02 03:04:05 UTC\n"
              "Event:        99 of events\n"
              "From:         channel shop/orders\n"
              "Deliveries:   5\n"
              "Reason:       timeout\n"
              "CloudEvents:  type: order.created\n"
              "Headers:      Duvran-Agent-Id: a1\n"
              "\n"
              "{\n  \"a\": 1\n}\n");
}

// All the letters named are read before the first write. Letter 5 is found and could be resent,
// but the missing 6 stops the run while nothing has been changed yet.
TEST(DeadLetterCommands, AMissingLetterNamesTheListingAndChangesNothing) {
    OnDev on;
    on.hub.On("GET", kLetters + "/5", HubReply::Json(200, Letter(5)));
    on.hub.On("GET", kLetters + "/6",
              HubReply::Json(404, R"({"title":"Not found","detail":"No dead letter 6."})"));

    // The run has -y, so it is the failed read and not a question that holds back the writes.
    auto run = on.Run({"deadletters", "resend", "--env", "dev", "--seq", "5", "--seq", "6", "-y"});

    EXPECT_EQ(run.ExitCode, 4);
    // Only the closing hint is compared. It carries the environment of this run, so it can be run
    // as it stands.
    EXPECT_TRUE(
        run.Error.ends_with("To list the dead letters, run:\n         duvran deadletters list --env dev\n"))
        << run.Error;
    // Both reads and no POST: had reading and writing alternated, a resend of 5 would stand
    // between them.
    EXPECT_EQ(Sent(on.hub), (Words{"GET " + kLetters + "/5", "GET " + kLetters + "/6"}));
}

TEST(DeadLetterCommands, ResendsOneByOne) {
    OnDev on;
    on.hub.On("GET", kLetters + "/12", HubReply::Json(200, Letter(12)));
    on.hub.On("POST", kLetters + "/12/resend", HubReply::Json(200, R"({"stream":"events","seq":345})"));

    auto run = on.Run({"deadletters", "resend", "--env", "dev", "--seq", "12", "-y", "--reason", "fixed"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The line draws on both replies: 345 and events come from the answer to the POST, while
    // shop/billing and 99 are the owner and eventSeq of the letter read before it.
    EXPECT_TRUE(run.Out.ends_with(
        "\ndead letter 12 resent as event 345 of events (to shop/billing only, Duvran-Resend-Of: 99)\n"))
        << run.Out;
    EXPECT_EQ(Sent(on.hub), (Words{"GET " + kLetters + "/12", "POST " + kLetters + "/12/resend"}));
    // The POST has no body even with --reason given, so the reason is not sent as part of the
    // request's content.
    EXPECT_EQ(on.hub.Requests().back().body, "");
}

// Without -y and with terminals attached, the command asks before it writes. The letters are read
// first, since the question about a single letter names its reader.
TEST(DeadLetterCommands, OneByOneAsksOnATerminal) {
    struct Case {
        Words seqs;
        std::string asked;
    };
    // One letter is worded with its own reader. Several may have failed in different integrations,
    // so the text says so in general and lists the numbers in the order typed.
    const Case cases[] = {
        {{"12"},
         "Dead letter 12 in environment 'dev' will be resent to shop/billing only.\nResend it? [y/N] "},
        {{"5", "6"},
         "Dead letters 5, 6 in environment 'dev' will be resent, each only to the integration it failed in.\n"
         "Resend them? [y/N] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seqs.size());
        OnDev on;
        on.shell.Terminals(true, true, false).Input("n\n");
        Words arguments{"deadletters", "resend", "--env", "dev"};
        for (const std::string& seq : c.seqs) {
            // Only the reads get a route; a write after the declined question would show up in the
            // request count below.
            on.hub.On("GET", kLetters + "/" + seq, HubReply::Json(200, Letter(std::stoi(seq))));
            arguments.insert(arguments.end(), {"--seq", seq});
        }
        auto run = on.Run(arguments);
        // Declining is a choice and not a failure, so the exit code stays 0 and a note on the
        // error stream says that nothing changed.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.ends_with("\n" + c.asked)) << run.Out;
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        // One read for each letter and nothing more.
        EXPECT_EQ(on.hub.Requests().size(), c.seqs.size());
    }
}

TEST(DeadLetterCommands, DiscardsOneByOne) {
    // The output format must not change what is done: both rounds expect the same two requests.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        OnDev on;
        on.hub.On("GET", kLetters + "/7", HubReply::Json(200, Letter(7)));
        // A 204 carries no document, so whatever the JSON output says about the letter must come
        // from the read before the delete.
        on.hub.On("DELETE", kLetters + "/7", HubReply::Status(204));
        Words arguments{"deadletters", "discard", "--env", "dev", "--seq", "7", "-y"};
        if (json) arguments.insert(arguments.end(), {"-o", "json"});

        auto run = on.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), (Words{"GET " + kLetters + "/7", "DELETE " + kLetters + "/7"}));
        // JSON output is an array even for one letter, so a script reads one and many alike. The
        // size is kept but the body is left out, although the reply to the read held it.
        if (json) {
            EXPECT_TRUE(run.Out.starts_with("[\n  {\n    \"seq\": 7,")) << run.Out;
            EXPECT_NE(run.Out.find("\"size\": 7"), std::string::npos) << run.Out;
            EXPECT_EQ(run.Out.find("\"body\""), std::string::npos) << run.Out;
        } else {
            EXPECT_TRUE(run.Out.ends_with("\ndead letter 7 discarded\n")) << run.Out;
        }
    }
}

// The copy printed is the record written again: every member it always writes stands, held by the
// reply or not, and a member the reply left out that is written only when held doesn't.
TEST(DeadLetterCommands, TheCopyPrintedWritesWhatItsRecordAlwaysWrites) {
    struct Case {
        const char* name;
        std::string verb;
        std::string read;   // the letter as read
        std::string reply;  // the write's answer
        std::string out;
    };
    // In the discard case the reply spells Owner and Deliveries with capitals: they are still
    // read, and are written back in lower case. It has no exists, at or size, which come out as
    // false, the year 1 and 0; the absent uid, subject, reason and headers don't appear at all.
    // The resend case prints the answer to the POST and not the letter: size is 0 although the
    // letter read says 7.
    const Case cases[] = {
        {"discard", "discard",
         R"({"seq":7,"Owner":{"kind":"integration","project":"shop","name":"billing"},"stream":"events",)"
         R"("eventSeq":99,"Deliveries":5,"body":"eyJhIjoxfQ=="})",
         "",
         "[\n  {\n    \"seq\": 7,\n    \"owner\": {\n      \"kind\": \"integration\",\n      \"project\": "
         "\"shop\",\n"
         "      \"name\": \"billing\",\n      \"exists\": false\n    },\n    \"stream\": \"events\",\n"
         "    \"eventSeq\": 99,\n    \"at\": \"0001-01-01T00:00:00+00:00\",\n    \"deliveries\": 5,\n"
         "    \"size\": 0\n  }\n]\n"},
        {"resend", "resend", Letter(7), R"({"stream":"events","seq":345})",
         "[\n  {\n    \"stream\": \"events\",\n    \"seq\": 345,\n    \"time\": "
         "\"0001-01-01T00:00:00+00:00\",\n"
         "    \"size\": 0\n  }\n]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDev on;
        on.hub.On("GET", kLetters + "/7", HubReply::Json(200, c.read));
        // The reply field matters for resend alone; a discard is answered with 204, so its case
        // leaves the field empty.
        if (c.verb == "discard") {
            on.hub.On("DELETE", kLetters + "/7", HubReply::Status(204));
        } else {
            on.hub.On("POST", kLetters + "/7/resend", HubReply::Json(200, c.reply));
        }

        auto run = on.Run({"deadletters", c.verb, "--env", "dev", "--seq", "7", "-y", "-o", "json"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The comparison is exact, so with -o json the output holds the document alone, with no
        // target line before it to break a parser.
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(Sent(on.hub),
                  (Words{"GET " + kLetters + "/7", c.verb == "discard" ? "DELETE " + kLetters + "/7"
                                                                       : "POST " + kLetters + "/7/resend"}));
    }
}

TEST(DeadLetterCommands, AWayOutAfterALetterWasActedOnSaysWhatWasAppliedAndWhatIsLeft) {
    // The run is stopped (as Ctrl+C stops it) while the write of 8 waits for its answer, 7 done: the
    // change was applied, 8 may have been acted on, and 9 is left with its command.
    for (const std::string verb : {"resend", "discard"}) {
        SCOPED_TRACE(verb);
        OnDev on;
        Words arguments{"deadletters", verb, "--env", "dev", "-y"};
        for (const char* seq : {"7", "8", "9"}) {
            // All three letters can be read, but only 7 and 8 get a route for the write, as the
            // run must end before it reaches 9.
            on.hub.On("GET", kLetters + "/" + seq, HubReply::Json(200, Letter(std::stoi(seq))));
            arguments.insert(arguments.end(), {"--seq", seq});
        }
        const std::string method = verb == "resend" ? "POST" : "DELETE";
        // A resend is a POST to a route below the letter, a discard a DELETE on the letter itself,
        // so method and route have to change together.
        const auto route = [&](const char* seq) { return kLetters + "/" + seq + (verb == "resend" ? "/resend" : ""); };
        on.hub.On(method, route("7"),
                  verb == "resend" ? HubReply::Json(200, R"({"stream":"events","seq":345})") : HubReply::Status(204));
        cli::Shell& shell = on.shell.Shell();
        // The stop is requested from inside the handler, when the write has already reached the
        // hub, and the reply then never comes. The command therefore can't know what became of 8,
        // which is why its message says "may have been" and leaves 8 out of the command to run.
        on.hub.On(method, route("8"), [&shell](const testing::RecordedRequest&) {
            shell.Cancellation.Request(RunCancellation::Reason::Interrupt);
            return HubReply::Hang();
        });
        auto run = on.Run(arguments);
        const std::string done = verb == "resend" ? "resent" : "discarded";
        // 130 is what shells report for a program ended by Ctrl+C: 128 plus signal number 2.
        EXPECT_EQ(run.ExitCode, 130) << run.Error;
        // Each letter falls into one of three states: 7 is covered by "The change was applied", 8
        // is uncertain, and 9 is surely untouched. Only 9 goes into the suggested command.
        EXPECT_EQ(run.Error, "error: The run was stopped before the command finished.\n"
                             "       The change was applied.\n"
                             "       Dead letter 8 may have been " + done + ".\n"
                             "       Dead letter 9 was not " + done + ".\n"
                             "       To " + verb + " it, run:\n"
                             "         duvran deadletters " + verb + " --env dev --seq 9\n");
        // The handler for 8 refers to the shell, and the shell is destroyed before the hub.
        // Stopping the hub here ends its work while both still exist.
        on.hub.Stop();
    }
}

TEST(DeadLetterCommands, AWriteRefusedPartWaySaysWhichLettersWereLeft) {
    // The letter the hub refused was not acted on: it is named among those left, with the command
    // for them; one letter named and refused is the command as typed, which needs no second line.
    const HubReply busy = HubReply::Json(409, R"({"code":"conflict","detail":"The reader is busy."})");
    // The detail is the same as in the conflict, so one first error line fits every case; the
    // status and code are what differ, and with them the exit code and the hint about grants.
    const HubReply forbidden = HubReply::Json(403, R"({"code":"forbidden","detail":"The reader is busy."})");
    struct Case {
        const char* name;
        std::string verb;
        Words seqs;
        std::string refusedSeq;
        std::string out;    // after the target line
        std::string error;  // after the refusal's own line
        // Points at one of the two replies above, which have to stay alive for as long as the
        // table is used.
        const HubReply* refused;
        int code;
    };
    // Expected only with the 403. It stands between the sentence on what was left and the command
    // that acts on it.
    const std::string grants = "       To see your grants, run:\n         duvran whoami\n";
    // The refused letter is always among those left: with 7, 8, 9 and 8 refused, 7 is done and the
    // command names 8 and 9. "The change was applied" appears only when a letter before the
    // refused one went through. The wording follows the count, "it" for one letter and "them" for
    // more.
    const Case cases[] = {
        {"the first of two resends",
         "resend",
         {"7", "8"},
         "7",
         "",
         "       Dead letters 7, 8 were not resent.\n"
         "       To resend them, run:\n"
         "         duvran deadletters resend --env dev --seq 7 --seq 8\n",
         &busy,
         5},
        {"the first of three resends",
         "resend",
         {"7", "8", "9"},
         "7",
         "",
         "       Dead letters 7, 8, 9 were not resent.\n"
         "       To resend them, run:\n"
         "         duvran deadletters resend --env dev --seq 7 --seq 8 --seq 9\n",
         &busy,
         5},
        {"the second of three discards",
         "discard",
         {"7", "8", "9"},
         "8",
         "dead letter 7 discarded\n",
         "       The change was applied.\n"
         "       Dead letters 8, 9 were not discarded.\n"
         "       To discard them, run:\n"
         "         duvran deadletters discard --env dev --seq 8 --seq 9\n",
         &busy,
         5},
        {"the last",
         "discard",
         {"7", "8"},
         "8",
         "dead letter 7 discarded\n",
         "       The change was applied.\n"
         "       Dead letter 8 was not discarded.\n"
         "       To discard it, run:\n"
         "         duvran deadletters discard --env dev --seq 8\n",
         &busy,
         5},
        {"the last resend forbidden",
         "resend",
         {"7", "8"},
         "8",
         "",
         "       The change was applied.\n"
         "       Dead letter 8 was not resent.\n" +
             grants +
             "       To resend it, run:\n"
             "         duvran deadletters resend --env dev --seq 8\n",
         &forbidden,
         3},
        {"the only one", "discard", {"7"}, "7", "", "", &busy, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDev on;
        Words arguments{"deadletters", c.verb, "--env", "dev", "-y"};
        Words expected;
        // The reads of all letters come first, in the order typed, so they are entered in the
        // expected requests before any write.
        for (const std::string& seq : c.seqs) {
            on.hub.On("GET", kLetters + "/" + seq, HubReply::Json(200, Letter(std::stoi(seq))));
            arguments.insert(arguments.end(), {"--seq", seq});
            expected.push_back("GET " + kLetters + "/" + seq);
        }
        // Builds the writes up to and including the refused one. The break leaves later letters
        // with neither a route nor an expected request: a refusal ends the run, and the rest
        // aren't tried.
        for (const std::string& seq : c.seqs) {
            const std::string route = kLetters + "/" + seq + (c.verb == "resend" ? "/resend" : "");
            const std::string method = c.verb == "resend" ? "POST" : "DELETE";
            // The refused letter gets the case's refusal; the others succeed in the way of their
            // verb, a resend with a document and a discard with a bare 204.
            on.hub.On(method, route,
                      seq == c.refusedSeq ? *c.refused
                      : c.verb == "resend" ? HubReply::Json(200, R"({"stream":"events","seq":345})")
                                           : HubReply::Status(204));
            expected.push_back(method + " " + route);
            if (seq == c.refusedSeq) break;
        }

        auto run = on.Run(arguments);

        EXPECT_EQ(run.ExitCode, c.code) << run.Error;
        // Only the start is compared, so an empty out field makes no claim about the lines after
        // the target. The case "the last resend forbidden" relies on this, as letter 7 was resent
        // there.
        EXPECT_TRUE(run.Out.starts_with("Target: " + on.hub.Url() + ", environment dev (--env)\n" + c.out)) << run.Out;
        EXPECT_EQ(run.Error, "error: The reader is busy.\n" + c.error);
        EXPECT_EQ(Sent(on.hub), expected);
    }
}

TEST(DeadLetterCommands, ALetterGivenAgainIsActedOnOnce) {
    // The question names each letter once, and each is read and resent once, in the order first given.
    OnDev on;
    on.shell.Terminals(true, true, false).Input("y\n");
    // The routes are set up as 7, 8 while the command names 8 first, so the order checked below
    // can come only from the arguments.
    for (const char* seq : {"7", "8"}) {
        on.hub.On("GET", kLetters + "/" + seq, HubReply::Json(200, Letter(std::stoi(seq))));
        on.hub.On("POST", kLetters + "/" + seq + "/resend",
                  HubReply::Json(200, R"({"stream":"events","seq":345})"));
    }

    // Letters are compared as numbers and not as text: 07 is 7 again, so four options leave two
    // letters, 8 and 7.
    auto run = on.Run({"deadletters", "resend", "--env", "dev", "--seq", "8", "--seq", "7", "--seq", "8", "--seq", "07"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Dead letters 8, 7 in environment 'dev' will be resent, each only to the integration it "
                           "failed in."),
              std::string::npos)
        << run.Out;
    // The repeats are dropped before the reads and not just before the writes, so no letter is
    // fetched twice.
    EXPECT_EQ(Sent(on.hub), (Words{"GET " + kLetters + "/8", "GET " + kLetters + "/7", "POST " + kLetters + "/8/resend",
                                   "POST " + kLetters + "/7/resend"}));
}

TEST(DeadLetterCommands, OneByOneActsOnlyOnTheLetterTyped) {
    // The read reply's number is never the address: a reply about another letter, or about none,
    // doesn't read, and nothing is written.
    std::string withoutSeq = Letter(7);
    // Cuts the eight characters of the seq member with its comma, which leaves a valid object. The
    // lower-case search can't hit eventSeq. If Letter stopped writing the member this way, find
    // would give npos and erase would throw.
    withoutSeq.erase(withoutSeq.find(R"("seq":7,)"), 8);
    struct Case {
        std::string Name;
        std::string Verb;
        std::string Read;
    };
    // Letter 8 is a complete and readable reply, so only a comparison with the number asked for
    // can turn it down. The same check guards show, which writes nothing but would otherwise print
    // the wrong letter.
    const Case cases[] = {
        {"discard, no seq", "discard", withoutSeq},  {"discard, another letter", "discard", Letter(8)},
        {"resend, no seq", "resend", withoutSeq},    {"resend, another letter", "resend", Letter(8)},
        {"show, another letter", "show", Letter(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OnDev on;
        on.hub.On("GET", kLetters + "/7", HubReply::Json(200, c.Read));
        Words arguments{"deadletters", c.Verb, "--env", "dev", "--seq", "7"};
        if (c.Verb != "show") arguments.push_back("-y");
        auto run = on.Run(arguments);
        // Exit code 6 marks a reply that can't be used, apart from a letter that doesn't exist,
        // which gives 4.
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_NE(run.Error.find("error: Unexpected reply from the server."), std::string::npos) << run.Error;
        // The read is the last request even with -y, so neither letter 7 nor letter 8 is touched.
        EXPECT_EQ(Sent(on.hub), (Words{"GET " + kLetters + "/7"}));
        EXPECT_EQ(run.Out.find("dead letter 8"), std::string::npos) << run.Out;
    }
}

// Bulk commands post the filter twice, first with dryRun=true to learn what would be hit and then
// for real.
TEST(DeadLetterCommands, BulkCountsFirst) {
    {
        OnDev on;
        // Nothing matches the dry run, so the run ends there with success and the real request is
        // never sent, -y or not.
        on.hub.On("POST", kLetters + "/_discard?dryRun=true", HubReply::Json(200, "[]"));
        auto run = on.Run({"deadletters", "discard", "--env", "dev", "--all", "-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.ends_with("\nNo dead letters match.\n")) << run.Out;
        EXPECT_EQ(Sent(on.hub), Words{"POST " + kLetters + "/_discard?dryRun=true"});
        // --all is sent as an empty object, that is, as no filter at all.
        EXPECT_EQ(on.hub.Requests().front().body, "{}");
    }
    OnDev on;
    on.shell.Terminals(true, true, false).Input("y\n");
    const std::string three = "[" + Letter(1) + "," + Letter(2) + "," + Letter(3) + "]";
    // The dry run returns the three letters themselves, and the question's number is their count.
    on.hub.On("POST", kLetters + "/_resend?dryRun=true", HubReply::Json(200, three));
    on.hub.On("POST", kLetters + "/_resend", HubReply::Json(200, three));

    auto run = on.Run({"deadletters", "resend", "shop/orders", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The typed answer isn't part of the captured output, so the result follows straight after the
    // prompt.
    EXPECT_TRUE(run.Out.ends_with(
        "\n3 dead letters from channel shop/orders in environment 'dev' will be resent, each only to the "
        "integration it failed in.\nResend them? [y/N] Resent 3 dead letters in environment 'dev'.\n"))
        << run.Out;
    EXPECT_EQ(Sent(on.hub),
              (Words{"POST " + kLetters + "/_resend?dryRun=true", "POST " + kLetters + "/_resend"}));
    // The count and the real run must carry the same filter, or the question would be about other
    // letters than those resent. In a body the slash of the channel needs no escaping, unlike in
    // the listing's query.
    for (const auto& request : on.hub.Requests()) EXPECT_EQ(request.body, R"({"channel":"shop/orders"})");
}

}  // namespace
}  // namespace duvran::cli

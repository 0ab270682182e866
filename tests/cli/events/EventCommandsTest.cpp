// The stored-event commands run whole against the test hub: refusals before anything is sent, the
// listing's query and its empty texts, the event table, the next-page hint, and one event shown
// with its CloudEvents attributes, headers and body, in or out of a channel.
#include "cli/events/EventCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

const std::string kEventsRoute = "/api/v1/environments/dev/events";

std::string Page(const std::string& items) {
    return R"({"items":[)" + items + "]}";
}

// A channel event of shop/orders, published through version 1.0 of the API p/n by agent a1, a
// resend of event 41.
const std::string kChannelEvent =
    R"({"stream":"events","seq":48213,"subject":"duvran.data.dev.ev.orders.01JCH","time":"2024-01-02T03:04:05.678+02:00",)"
    R"("family":"ev","owner":{"kind":"integration","uid":"01JCH","project":"shop","name":"orders","exists":true},)"
    R"("source":{"kind":"api","uid":"01JP","project":"p","name":"n","version":"1.0","exists":true},)"
    R"("headers":{"Duvran-Agent-Id":"a1","Duvran-Resend-Of":"41"},"size":12,"body":"eyJhIjoxfQ=="})";
// A webhook receipt whose channel is gone and has no name; its agent header is spelt in lower case.
const std::string kHookEvent =
    R"({"stream":"events","seq":48212,"subject":"duvran.data.dev.hook.x","time":"2024-01-02T00:00:00Z",)"
    R"("family":"hook","owner":{"kind":"integration","uid":"01JGONE","exists":false},)"
    R"("headers":{"duvran-agent-id":"a2"},"size":0})";
// A transfer run: its owner is the transfer, never a channel; the hub names its agent.
const std::string kTransferRun =
    R"({"stream":"events","seq":48211,"subject":"duvran.data.dev.mft.sftp-in.01JM","time":"2024-01-01T23:59:59Z",)"
    R"("family":"mft","owner":{"kind":"integration","uid":"01JM","project":"shop","name":"sftp-in","exists":true},)"
    R"("source":{"kind":"integration","uid":"01JM","project":"shop","name":"sftp-in","exists":true},)"
    R"("headers":{},"size":2048,"agent":"edge-1","body":"bGluZQpuZXh0"})";

// A usage refusal: printed once, exit code 2, nothing sent.
void ExpectRefused(const std::vector<std::string>& arguments, const std::string& error) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run(arguments);

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, error);
    // This tells an early refusal from a late one: a check made only after a first read would
    // leave that read among the requests the hub keeps.
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(EventCommands, ListRefusalsSendNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;
    };
    // A bare name takes its project from --project before projects are compared: 'orders' with
    // --project shop becomes 'shop/orders', which then clashes with 'crm/customer'. The value of
    // --order is matched with its letter case, so 'Newest' is refused and not read as 'newest'.
    const Case cases[] = {
        {"a record ID beside a channel",
         {"events", "list", "shop/orders", "--env", "dev", "--record-id", "01J0000000000000000000000A"},
         "error: --record-id and the channel 'shop/orders' can't be used together.\n"},
        {"a record ID beside an integration",
         {"events", "list", "--env", "dev", "--record-id", "01J", "--integration", "shop/x"},
         "error: --record-id and --integration can't be used together.\n"},
        {"a type in another project than the channel",
         {"events", "list", "orders", "--env", "dev", "--type", "crm/customer", "--project", "shop"},
         "error: The type 'crm/customer' is in project 'crm' and the channel 'shop/orders' is in project "
         "'shop'. "
         "Name one project.\n"},
        {"a channel in another project than the integration",
         {"events", "list", "crm/x", "--env", "dev", "--integration", "shop/sftp-in"},
         "error: The channel 'crm/x' is in project 'crm' and the integration 'shop/sftp-in' is in project "
         "'shop'. Name one project.\n"},
        {"an order in another letter case",
         {"events", "list", "--env", "dev", "--order", "Newest"},
         "error: --order accepts newest or oldest, not 'Newest'.\n"},
        {"two positions",
         {"events", "list", "--env", "dev", "--before", "a", "--after", "b"},
         "error: --before and --after can't be used together.\n"},
        {"a window given twice",
         {"events", "list", "--env", "dev", "--since", "1h", "--to", "2h"},
         "error: --since and --from/--to can't be used together.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.arguments, c.error);
    }
}

// Besides the query, this pins which of the two empty texts is chosen. A typed filter gives the
// one that speaks of filters, while a limit, an order or a project taken from DUVRAN_PROJECT gives
// the plain one.
TEST(EventCommands, ListSendsTheFiltersAsOneQueryAndWordsAnEmptyPage) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // Names are sent in two shapes. A channel, a type and a source travel as one value,
        // 'shop/orders' becoming shop%2Forders, while an integration is split: 'shop/sftp-in' is
        // sent as project=shop&integration=sftp-in. A channel typed with its project displaces
        // --project, so 'other' is not sent.
        std::string query;  // after the route's "?"; none when empty
        std::string error;
        const char* variable = nullptr;  // DUVRAN_PROJECT
    };
    const std::string narrowed = "No stored events in environment dev match the filters.\n";
    const std::string none = "No stored events found in environment dev.\n";
    // With --since 1h the query holds from=02:04:05, so the test shell's clock stands at 03:04:05
    // UTC on 2024-01-02. Times are sent in UTC with seven decimals and their colons escaped as
    // %3A. The order of the query is the command's own: 'family' comes before 'project' although
    // --project was typed first.
    const Case cases[] = {
        {"a project, a family, a window and a limit",
         {"events", "list", "--env", "dev", "--project", "shop", "--family", "ev", "--since", "1h", "--limit",
          "50"},
         "family=ev&project=shop&from=2024-01-02T02%3A04%3A05.0000000Z&limit=50",
         narrowed},
        {"a limit alone doesn't narrow", {"events", "list", "--env", "dev", "--limit", "5"}, "limit=5", none},
        {"nor does an order", {"events", "list", "--env", "dev", "--order", "oldest"}, "order=oldest", none},
        {"a channel names its own project",
         {"events", "list", "shop/orders", "--env", "dev", "--project", "other"},
         "channel=shop%2Forders",
         narrowed},
        {"the project variable doesn't narrow", {"events", "list", "--env", "dev"}, "", none, "shop"},
        {"an integration with bodies, oldest first",
         {"events", "list", "--env", "dev", "--integration", "shop/sftp-in", "--with-body", "--order",
          "oldest"},
         "project=shop&integration=sftp-in&withBody=true&order=oldest",
         narrowed},
        {"a record ID with a family",
         {"events", "list", "--env", "dev", "--record-id", "01JX", "--family", "ev"},
         "recordUid=01JX&family=ev",
         narrowed},
        {"an API, a publisher and a position",
         {"events", "list", "--env", "dev", "--api", "billing", "--source", "shop/in", "--before",
          "events.9"},
         "api=billing&source=shop%2Fin&before=events.9",
         narrowed},
        {"a type resolved in the typed project",
         {"events", "list", "--env", "dev", "--type", "customer", "--project", "crm", "--from", "2024-01-01"},
         "type=crm%2Fcustomer&from=2024-01-01T00%3A00%3A00.0000000Z",
         narrowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        if (c.variable) shell.Variable("DUVRAN_PROJECT", c.variable);
        OnHub(shell, hub);
        // The reply is scripted for the bare path although cases with filters send a query, so
        // what was asked is left to the comparison with Sent below.
        hub.On("GET", kEventsRoute, HubReply::Json(200, Page("")));

        auto run = shell.Run(c.arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        const std::string target = c.query.empty() ? kEventsRoute : kEventsRoute + "?" + c.query;
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET " + target});
    }
}

// An empty page can still carry a link to the next one, so saying that nothing was found would be
// wrong. The hint goes to the error stream, where it can't be taken for a row, and the link's
// events.48213 replaces the typed events.50000 in its command.
TEST(EventCommands, ANextPageIsOfferedInPlaceOfTheEmptyText) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", kEventsRoute,
           HubReply::Json(200, Page(""))
               .With("Link", "<api/v1/environments/dev/events?before=events.48213>; rel=\"next\""));

    auto run = shell.Run({"events", "list", "--env", "dev", "--before", "events.50000"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "\nTo read older events, run:\n  duvran events list --env dev --before events.48213\n");
}

// The same three events answer each case, whatever family or channel was asked for. The columns
// are thus seen to follow from the request and not from the rows: --family mft drops CHANNEL even
// though the reply holds an event of shop/orders.
TEST(EventCommands, ListPrintsOneRowPerEvent) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string query;
        // A line break inside a body is printed as a backslash and an n, so an event can't spread
        // over two lines of the table.
        std::string out;
    };
    // A column is as wide as its widest cell, and three spaces part it from the next: FAMILY takes
    // six characters with its heading and four under --no-headers, where 'hook' is the widest. The
    // time 03:04:05.678+02:00 is shown as 01:04:05 UTC, its fraction dropped. The receipt's
    // lower-case agent header is not picked up, so its AGENT is '-'. CHANNEL is also left out when
    // the command names one channel.
    const Case cases[] = {
        {"every family, with the CHANNEL column",
         {},
         "",
         "SEQ     STREAM   TIME                      FAMILY   CHANNEL             SOURCE         AGENT    "
         "BYTES   "
         "RESEND OF\n"
         "48213   events   2024-01-02 01:04:05 UTC   ev       shop/orders         api:p/n/1.0    a1       12 "
         "     41\n"
         "48212   events   2024-01-02 00:00:00 UTC   hook     01JGONE (deleted)   -              -        0  "
         "     -\n"
         "48211   events   2024-01-01 23:59:59 UTC   mft      -                   shop/sftp-in   edge-1   "
         "2048    -\n"},
        {"transfer runs have no channel",
         {"--family", "mft"},
         "?family=mft",
         "SEQ     STREAM   TIME                      FAMILY   SOURCE         AGENT    BYTES   RESEND OF\n"
         "48213   events   2024-01-02 01:04:05 UTC   ev       api:p/n/1.0    a1       12      41\n"
         "48212   events   2024-01-02 00:00:00 UTC   hook     -              -        0       -\n"
         "48211   events   2024-01-01 23:59:59 UTC   mft      shop/sftp-in   edge-1   2048    -\n"},
        {"webhook receipts keep it",
         {"--family", "hook", "--no-headers"},
         "?family=hook",
         "48213   events   2024-01-02 01:04:05 UTC   ev     shop/orders         api:p/n/1.0    a1       12   "
         "  41\n"
         "48212   events   2024-01-02 00:00:00 UTC   hook   01JGONE (deleted)   -              -        0    "
         "  -\n"
         "48211   events   2024-01-01 23:59:59 UTC   mft    -                   shop/sftp-in   edge-1   2048 "
         "  -\n"},
        {"bodies come last, terminal-safe",
         {"shop/orders", "--with-body"},
         "?channel=shop%2Forders&withBody=true",
         "SEQ     STREAM   TIME                      FAMILY   SOURCE         AGENT    BYTES   RESEND OF   "
         "BODY\n"
         "48213   events   2024-01-02 01:04:05 UTC   ev       api:p/n/1.0    a1       12      41          "
         "{\"a\":1}\n"
         "48212   events   2024-01-02 00:00:00 UTC   hook     -              -        0       -           -\n"
         "48211   events   2024-01-01 23:59:59 UTC   mft      shop/sftp-in   edge-1   2048    -           "
         "line\\nnext\n"},
        {"names only", {"-q"}, "", "48213\n48212\n48211\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // The query is part of the scripted target, so a listing that asks for something else
        // finds no reply and is reported by Unscripted() below.
        hub.On("GET", kEventsRoute + c.query,
               HubReply::Json(200, Page(kChannelEvent + "," + kHookEvent + "," + kTransferRun)));
        std::vector<std::string> arguments{"events", "list", "--env", "dev"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());

        auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(hub.Unscripted().size(), 0u);
    }
}

// With -o json the page is passed on and not rebuilt from the events it was read as: 'seq' stays
// the string "7" and the unknown member 'extra' is kept. Only the layout is new.
TEST(EventCommands, ListPrintsThePageAsItCameWithTheHintBesideIt) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The link's rel is unquoted here and quoted in the test above, and both must be read. A link
    // with 'after' makes the hint speak of newer events, one with 'before' of older ones.
    hub.On("GET", kEventsRoute,
           HubReply::Json(200, R"({"items":[{"seq":"7","extra":true}]})")
               .With("Link", "<api/v1/environments/dev/events?after=events.1>; rel=next"));

    auto run = shell.Run({"events", "list", "--env", "dev", "-o", "json", "--after", "events.0"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "{\n  \"items\": [\n    {\n      \"seq\": \"7\",\n      \"extra\": true\n    }\n  ]\n}\n");
    EXPECT_EQ(run.Error,
              "\nTo read newer events, run:\n  duvran events list --env dev -o json --after events.1\n");
}

// A 403 ends the run with exit code 3 and the hub's own detail. The text for an empty listing must
// not appear beside it, since no page was read.
TEST(EventCommands, ListPrintsTheHubsRefusalAlone) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", kEventsRoute,
           HubReply::Json(403, R"({"code":"forbidden","detail":"Not in your grants."})"));

    auto run = shell.Run({"events", "list", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: Not in your grants.\n       To see your grants, run:\n         duvran whoami\n");
}

// Unlike the listing, show reads from one stream and has to be told which. A typed channel settles
// it as 'events', so --stream may be left out beside a channel but must not contradict it.
TEST(EventCommands, ShowRefusalsSendNothing) {
    // One text serves a missing --seq and a --seq that doesn't read. It keeps the placeholder
    // <environment> even where --env was typed, unlike the text for a missing stream, which fills
    // in 'prod'.
    const std::string noSequence =
        "error: --seq must be an event's sequence number, from the SEQ column.\n"
        "       To list the events, run:\n"
        "         duvran events list --env <environment>\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;
    };
    std::vector<Case> cases = {
        {"no stream and no channel",
         {"events", "show", "--env", "prod", "--seq", "12"},
         "error: --stream is required: 'events' for channel events, webhook receipts and transfer runs, "
         "'entities' for entity store events, or 'runs' for schedule runs.\n"
         "       To list the events, run:\n"
         "         duvran events list --env prod\n"
         "       To show one, run:\n"
         "         duvran events show --env prod --stream events --seq <sequence>\n"},
        {"a channel's events in another stream",
         {"events", "show", "shop/orders", "--env", "prod", "--stream", "runs", "--seq", "3"},
         "error: --stream 'runs' doesn't match channel 'shop/orders': its events are in 'events'. Leave out "
         "--stream.\n"},
        {"no sequence", {"events", "show", "--env", "prod", "--stream", "events"}, noSequence},
    };
    // The bounds are 1 and 9223372036854775807: "0" is one below them and the last string one
    // above. The others fail for their form, since a sign, an exponent, a separator, a space or an
    // empty value isn't accepted. The pointers are to literals, so a case may keep one as its
    // name.
    for (const char* seq : {"0", "-4", "+4", "1e3", "4,000", " 4", "4 ", "", "9223372036854775808"})
        cases.push_back(
            {seq, {"events", "show", "--env", "prod", "--stream", "events", "--seq", seq}, noSequence});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.arguments, c.error);
    }
}

// Called without a run, to check the values that are read and not only that they are accepted.
// They keep the order they were given in, and leading zeros don't count: '007' reads as 7.
TEST(EventCommands, SequencesAreDigitsWithinASigned64BitNumber) {
    std::vector<std::int64_t> read;
    const std::vector<std::string> largest{"9223372036854775807", "007", "3"};
    EXPECT_TRUE(EventCommands::TrySequences(largest, read));
    EXPECT_EQ(read, (std::vector<std::int64_t>{9223372036854775807, 7, 3}));
    const std::vector<std::string> oneBad{"3", "x"};
    EXPECT_FALSE(EventCommands::TrySequences(oneBad, read));
    // An empty list is refused too, in line with a command without --seq being told the same as
    // one with a bad number.
    EXPECT_FALSE(EventCommands::TrySequences({}, read));
}

// An event of channel shop/orders with every kind of header, the body {"a":1}.
const std::string kShownEvent =
    R"({"stream":"events","seq":7,"subject":"duvran.data.dev.ev.orders.01JCH","time":"2024-01-02T03:04:05.678+02:00",)"
    R"("family":"ev","owner":{"kind":"integration","uid":"01JCH","project":"shop","name":"orders","exists":true},)"
    R"("source":{"kind":"api","uid":"01JP","project":"p","name":"n","version":"1.0","exists":true},)"
    R"("headers":{"ce-specversion":"1.0","CE-Type":"order.created","ce-id":"7","ce-source":"%2Fshop",)"
    R"("ce-partitionkey":"12","ce-zeta":"Caf%C3%A9","ce-alpha":"a","content-type":"application/json",)"
    R"("Duvran-Agent-Id":"a1"},"size":7,"body":"eyJhIjoxfQ=="})";
const std::string kEventRoute = "/api/v1/environments/dev/streams/events/events/7";
// The attributes type, source, id and specversion come first in this order, then the rest by name:
// alpha, partitionkey, zeta. The ce- prefix is found in either letter case and removed, and values
// are percent-decoded, '%2Fshop' to '/shop'. Other headers are sorted with capitals before small
// letters, so Duvran-Agent-Id precedes content-type although it was stored after it. The empty
// line parts the head from the body.
const std::string kShownHead =
    "Seq:          7\n"
    "Subject:      duvran.data.dev.ev.orders.01JCH\n"
    "Time:         2024-01-02 01:04:05 UTC\n"
    "Source:       api:p/n/1.0\n"
    "CloudEvents:  type: order.created\n"
    "              source: /shop\n"
    "              id: 7\n"
    "              specversion: 1.0\n"
    "              alpha: a\n"
    "              partitionkey: 12\n"
    "              zeta: Café\n"
    "Headers:      Duvran-Agent-Id: a1\n"
    "              content-type: application/json\n"
    "\n";

TEST(EventCommands, ShowPrintsTheEventOfAChannel) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {"indented", {}, kShownHead + "{\n  \"a\": 1\n}\n"},
        {"as stored", {"--raw"}, kShownHead + "{\"a\":1}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", kEventRoute, HubReply::Json(200, kShownEvent));
        hub.On(
            "GET", "/api/v1/records/01JCH",
            HubReply::Json(200, R"({"uid":"01JCH","kind":"integration","project":"shop","name":"orders"})"));
        std::vector<std::string> arguments{"events", "show", "shop/orders", "--env", "dev", "--seq", "7"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());

        auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
        // The order is forced: the record to read is named by the last part of the event's
        // subject, 01JCH, which is known only once the event is there. The event is looked for in
        // the stream 'events' although no --stream was typed.
        EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET " + kEventRoute, "GET /api/v1/records/01JCH"}));
    }
}

// The largest sequence must come through digit for digit. A reader that held numbers as doubles
// would give 9223372036854775808, since a double can't hold the odd value. A null body stays in
// the output as null.
TEST(EventCommands, ShowWithoutAChannelReadsNoRecordAndPrintsJsonAsItCame) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/environments/dev/streams/runs/events/9223372036854775807",
           HubReply::Json(200, R"({"seq":9223372036854775807,"body":null})"));

    auto run = shell.Run(
        {"events", "show", "--env", "dev", "--stream", "runs", "--seq", "9223372036854775807", "-o", "json"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "{\n  \"seq\": 9223372036854775807,\n  \"body\": null\n}\n");
    EXPECT_EQ(Sent(hub).size(), 1u);
}

// The reply names no owner, so the subject is all the command has to go by. Its family part must
// be 'ev' for the last part to be looked up, which is why a webhook receipt and a subject of
// another shape end after one request.
TEST(EventCommands, AnEventOutsideTheChannelIsNotFound) {
    // One text serves all the cases, so a record the caller may not read is answered like one in
    // another channel. Its command drops the channel and therefore has to name the stream.
    const std::string notInChannel =
        "error: Event 7 in environment 'dev' isn't in channel 'shop/orders'.\n"
        "       To show it without the channel, run:\n"
        "         duvran events show --env dev --stream events --seq 7\n";
    struct Case {
        const char* name;
        std::string subject;
        std::optional<HubReply> record;  // none when no record is read
    };
    // Project and name must both match: crm/orders fails on the first and shop/billing on the
    // second. A subject that says 'orders' proves nothing by itself, so the record is still read.
    const Case cases[] = {
        {"a record in another channel", "duvran.data.dev.ev.billing.01JB",
         HubReply::Json(200, R"({"kind":"integration","project":"shop","name":"billing"})")},
        {"a record of the same name in another project", "duvran.data.dev.ev.orders.01JB",
         HubReply::Json(200, R"({"kind":"integration","project":"crm","name":"orders"})")},
        {"a record the caller can't read", "duvran.data.dev.ev.orders.01JB",
         HubReply::Json(403, R"({"code":"forbidden","detail":"No."})")},
        {"a record the hub answers null for", "duvran.data.dev.ev.orders.01JB", HubReply::Json(200, "null")},
        {"a webhook receipt", "duvran.data.dev.hook.orders.01JB", std::nullopt},
        {"a subject that isn't one", "orders", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", kEventRoute, HubReply::Json(200, R"({"seq":7,"subject":")" + c.subject + R"("})"));
        if (c.record) hub.On("GET", "/api/v1/records/01JB", *c.record);

        auto run = shell.Run({"events", "show", "shop/orders", "--env", "dev", "--seq", "7"});

        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, notInChannel);
        EXPECT_EQ(Sent(hub).size(), c.record ? 2u : 1u);
    }
}

// The project given to OnHub completes the bare name 'orders', and the command in the hint spells
// it out as shop/orders, so that it doesn't depend on that setting. The first line is the hub's
// own detail.
TEST(EventCommands, AnEventTheHubDoesntHaveNamesTheListingToLookIn) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    hub.On("GET", kEventRoute,
           HubReply::Json(404, R"({"code":"not_found","detail":"No event 7 in events."})"));

    auto run = shell.Run({"events", "show", "orders", "--env", "dev", "--seq", "7"});

    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: No event 7 in events.\n"
              "       To list the events, run:\n"
              "         duvran events list shop/orders --env dev\n");
}

}  // namespace
}  // namespace duvran::cli

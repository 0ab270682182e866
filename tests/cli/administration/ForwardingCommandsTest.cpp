// The forwarding commands run whole against the test hub: the document read back as a file to apply
// (and printed without its copy token), the platform's part as comments, the status text and its
// "not configured" answers, the watch loop, the choice of the first audit record, and the delete.
#include "cli/administration/ForwardingCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// This is a JSON string with its quotes and escapes, so it can be pasted into a document as it
// stands. The empty line in the middle and the line feed at the end are there to show that the
// text is kept line by line.
constexpr const char* kCollector = R"("receivers:\n\n  otlp: {}\n")";

// The second argument lands between updatedAt and spec, so it must bring its own leading comma, as
// in ,"status":{}. Both arguments are pasted unchecked and have to be valid JSON.
std::string DocumentWith(const std::string& spec, const std::string& more = "") {
    return R"({"v":1,"kind":"telemetry-forwarding","id":"f-1","uid":"u-1","updatedBy":"alice",)"
           R"("updatedAt":"2026-09-01T10:00:00Z")" +
           more + R"(,"spec":)" + spec + "}";
}

// Without an audit the key is left out entirely rather than set to null. The token tok-1 is the
// text the tests look for in places where it must not appear.
std::string Spec(const std::string& audit = "") {
    return std::string(R"({"collector":)") + kCollector + R"(,"revision":7,"copyToken":"tok-1")" +
           (audit.empty() ? "" : R"(,"audit":)" + audit) + "}";
}

// The hub is declared before the shell and so outlives it. The constructor joins the two once both
// exist.
struct OnForwarding {
    TestHub hub;
    TestShell shell;

    OnForwarding() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    // Stores the reply for the read that most commands start with. The target can be replaced for
    // a read with a query, since the hub is given each target with its query.
    void Stored(const std::string& document, const std::string& target = "/api/v1/forwarding") {
        hub.On("GET", target, HubReply::Json(200, document).With("ETag", "\"7\""));
    }
};

// The text to apply starts with these lines alone. The id, uid, author and time of the stored
// document are left out.
const std::string kApplicableHead = "apiVersion: duvran/v1\nkind: telemetry-forwarding\nspec:\n";
// The collector's lines are indented by four spaces and its empty line stays empty. The text ends
// with a line feed, so the piece after it is an empty last line, which explains the second line
// feed at the end.
const std::string kCollectorLines = "  collector:\n    receivers:\n\n      otlp: {}\n\n";

// Both word orders give the same text. The output is compared whole, which also shows that the
// revision and the copy token are missing from it.
TEST(ForwardingCommands, GetPrintsTheDocumentAsAFileToApplyAgain) {
    struct Case {
        const char* name;
        std::string audit;
        std::string auditLines;
    };
    // A missing audit is written out as null. Nulls are removed only from the audit's own members:
    // processors disappears, while y inside x keeps its null.
    const Case cases[] = {
        {"no audit section", "", "  audit: null\n"},
        {"an audit with its own nulls removed and nested ones kept",
         R"({"exporters":["siem"],"processors":null,"x":{"y":null}})",
         "  audit:\n    exporters:\n      - siem\n    x:\n      y: null\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Words& words : {Words{"forwarding", "get"}, Words{"get", "forwarding"}}) {
            OnForwarding on;
            on.Stored(DocumentWith(Spec(c.audit)));
            const auto run = on.Run(words);
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            EXPECT_EQ(run.Out, kApplicableHead + c.auditLines + kCollectorLines);
            EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/forwarding"});
        }
    }
}

// Unlike the text to apply, these formats keep the revision and the author. The copy token alone
// is checked to be gone, on both output streams.
TEST(ForwardingCommands, GetAsJsonOrYamlLeavesOutTheCopyToken) {
    for (const char* format : {"json", "yaml"}) {
        SCOPED_TRACE(format);
        OnForwarding on;
        on.Stored(DocumentWith(Spec(R"({"exporters":["siem"]})")));
        const auto run = on.Run({"forwarding", "get", "-o", format});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("tok-1"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Error.find("tok-1"), std::string::npos) << run.Error;
        // Guards against passing by printing too little: the rest of the document has to be there.
        for (const char* kept : {"telemetry-forwarding", "siem", "alice", "revision", "otlp"})
            EXPECT_NE(run.Out.find(kept), std::string::npos) << kept << "\n" << run.Out;
    }
}

TEST(ForwardingCommands, GetEffectiveAddsThePlatformsPartAsComments) {
    // Expected from "a\n\nb\n\n": the empty line in the middle becomes a bare "#", and the empty
    // lines at the end are dropped. The part follows "---" as comments, so a YAML reader takes no
    // values from it.
    const std::string comments =
        "---\n# The platform's part of the collector configuration, which the collector "
        "reads beside spec.collector.\n# a\n#\n# b\n";
    struct Case {
        const char* name;
        std::string status;
        Words extra;
        std::optional<std::string> out;  // none: the document as YAML
    };
    // A status without platformYaml adds nothing, not even the separator. With -o yaml the
    // platform's part stays an ordinary field of the document, so no comments are added.
    const Case cases[] = {
        {"with the platform's part",
         R"(,"status":{"platformYaml":"a\n\nb\n\n"})",
         {},
         kApplicableHead + "  audit: null\n" + kCollectorLines + comments},
        {"without it", R"(,"status":{})", {}, kApplicableHead + "  audit: null\n" + kCollectorLines},
        {"as yaml", R"(,"status":{"platformYaml":"a\n"})", {"-o", "yaml"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnForwarding on;
        // The reply is stored under the target with its query, the one --effective has to ask for.
        on.Stored(DocumentWith(Spec(), c.status), "/api/v1/forwarding?effective=true");
        Words words{"forwarding", "get", "--effective"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/forwarding?effective=true"});
        if (c.out) {
            EXPECT_EQ(run.Out, *c.out);
        } else {
            // The full YAML isn't compared, only that the field is there and the separator isn't.
            EXPECT_EQ(run.Out.find("---"), std::string::npos) << run.Out;
            EXPECT_NE(run.Out.find("platformYaml"), std::string::npos) << run.Out;
        }
    }
}

TEST(ForwardingCommands, ApplicableTextKeepsTheCollectorsLinesAsTheyAre) {
    // An empty collector text still gives one empty line under its key.
    EXPECT_EQ(ForwardingCommands::ApplicableText(nullptr, ""),
              kApplicableHead + "  audit: null\n  collector:\n\n");
    // Lines are split at the line feed alone, so the carriage return stays at the end of its line.
    // The last line gets the line feed it lacked.
    EXPECT_EQ(ForwardingCommands::ApplicableText(nullptr, "a: 1\r\nb: 2"),
              kApplicableHead + "  audit: null\n  collector:\n    a: 1\r\n    b: 2\n");
    EXPECT_EQ(ForwardingCommands::Commented("x\n"), "# x\n");
    // Nulls are taken out of an object's members, never out of a list, where removing one would
    // shift the others.
    EXPECT_EQ(ForwardingCommands::WithoutNulls(json::Parse(R"([null])")), json::Parse(R"([null])"));
}

// Revision 7 is one ahead of what the forwarders below report. The collector has no pipelines, so
// logs, metrics and traces go nowhere, while audit has its exporter in the spec.
const std::string kStatusDocument =
    DocumentWith(R"({"revision":7,"audit":{"exporters":["siem"]},"collector":"service: {}\n"})");

// b is listed before a, so an output that starts with a shows that the command sorts by name. Only
// b's state varies and only b has last lines.
std::string Forwarders(const std::string& bState) {
    return R"({"collector":"0.98.0","forwarders":[)"
           R"({"name":"b","status":{"revision":6,"state":")" +
           bState +
           R"(","lastLines":["line of b"]}},)"
           R"({"name":"a","status":{"revision":6,"state":"running"}}]})";
}

TEST(ForwardingCommands, StatusTellsWhatEachForwarderRuns) {
    // Destinations are taken from the stored document, not from a forwarder, so they are printed
    // once, under the first block.
    const std::string destinations =
        "Logs         not forwarded\nMetrics      not forwarded\n"
        "Traces       not forwarded\nAudit        siem\n";
    const std::string note = " (applied by alice at 2026-09-01 10:00 UTC)\n";
    struct Case {
        const char* name;
        std::string reply;
        Words extra;
        std::string out;
    };
    // Both forwarders run revision 6 of 7. "running" reads as behind, while "fellBack" says that 7
    // didn't start or kept stopping. With --lines each forwarder gets a heading, even a, which has
    // no lines. With no forwarders the applied revision is shown and the collector line names no
    // host.
    const Case cases[] = {
        {"behind",
         Forwarders("running"),
         {},
         "Forwarding   running revision 6, behind applied revision 7" + note +
             "Collector    otelcol-contrib 0.98.0 on a\n" + destinations + "\n" +
             "Forwarding   running revision 6, behind applied revision 7" + note +
             "Collector    otelcol-contrib 0.98.0 on b\n"},
        {"fell back, with lines",
         Forwarders("fellBack"),
         {"--lines"},
         "Forwarding   running revision 6, behind applied revision 7" + note +
             "Collector    otelcol-contrib 0.98.0 on a\n" + destinations + "\n" +
             "Forwarding   running revision 6: revision 7 didn't start or kept stopping" + note +
             "Collector    otelcol-contrib 0.98.0 on b\n\nLAST LINES   a\n\nLAST LINES   b\nline of b\n"},
        {"no forwarders",
         R"({"collector":"0.98.0","forwarders":[]})",
         {},
         "Forwarding   revision 7 applied, forwarder hasn't reported\nCollector    otelcol-contrib 0.98.0\n" +
             destinations},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnForwarding on;
        on.Stored(kStatusDocument);
        on.hub.On("GET", "/api/v1/forwarding/status", HubReply::Json(200, c.reply));
        Words words{"forwarding", "status"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        // The document is read before the status, and both are needed: the applied revision comes
        // from one, the running revision from the other.
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/forwarding", "GET /api/v1/forwarding/status"}));
    }
}

// A plain "<<" merges, a quoted one is a name of its own: one mapping may hold both. A collector
// text that doesn't read is the stored document's, never a file's.
TEST(ForwardingCommands, StatusReadsTheStoredCollectorAsYamlReadsIt) {
    // Under pipelines the plain << brings in traces from the base with exporter a. The quoted one
    // is a pipeline of its own, named <<, with exporter b. The expected "Traces a" holds only if
    // the two keys are neither merged alike nor taken for a repeated key.
    const std::string merged =
        R"("x-base: &base\n  traces:\n    receivers: [otlp/duvran]\n    exporters: [a]\n)"
        R"(service:\n  pipelines:\n    <<: *base\n    \"<<\":\n      receivers: [otlp/duvran]\n)"
        R"(      exporters: [b]\n")";
    {
        OnForwarding on;
        on.Stored(DocumentWith(R"({"revision":7,"collector":)" + merged + "}"));
        on.hub.On("GET", "/api/v1/forwarding/status",
                  HubReply::Json(200, R"({"collector":"0.98.0","forwarders":[]})"));
        const auto run = on.Run({"forwarding", "status"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find("Metrics      not forwarded\nTraces       a\n"), std::string::npos) << run.Out;
    }
    {
        OnForwarding on;
        on.Stored(DocumentWith(R"({"revision":7,"collector":"a: 1\nb: 2\na: 3\n"})"));
        on.hub.On("GET", "/api/v1/forwarding/status",
                  HubReply::Json(200, R"({"collector":"0.98.0","forwarders":[]})"));
        const auto run = on.Run({"forwarding", "status"});
        EXPECT_EQ(run.ExitCode, 8);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Error.find("Couldn't read a document as YAML.\n"), std::string::npos) << run.Error;
        EXPECT_NE(
            run.Error.find("At line 3 of the stored document's collector: The key 'a' is written twice"),
            std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("Check the stored document and run the command again."), std::string::npos)
            << run.Error;
        // The wording used for a file would send the user looking for one that doesn't exist.
        EXPECT_EQ(run.Error.find("the file"), std::string::npos) << run.Error;
    }
}

// A 404 from either read is an answer, not a failure: the command says so and exits with 0.
TEST(ForwardingCommands, StatusSaysNotConfiguredWhenEitherReadIsNotFound) {
    const std::string notFound = R"({"code":"not_found","detail":"no forwarding"})";
    {
        OnForwarding on;
        on.hub.On("GET", "/api/v1/forwarding", HubReply::Json(404, notFound));
        const auto run = on.Run({"forwarding", "status"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "Not configured.\n");
        // After a 404 for the document the status isn't asked for any more.
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/forwarding"});
    }
    {
        OnForwarding on;
        // Here the document exists and only the status is missing, which gives the same answer.
        on.Stored(kStatusDocument);
        on.hub.On("GET", "/api/v1/forwarding/status", HubReply::Json(404, notFound));
        const auto run = on.Run({"forwarding", "status"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "Not configured.\n");
    }
    {
        OnForwarding on;
        // A hub that is down must not pass for one without forwarding, so a 503 keeps its own exit
        // code and prints no answer.
        on.hub.On("GET", "/api/v1/forwarding", HubReply::Json(503, R"({"detail":"down"})"));
        const auto run = on.Run({"forwarding", "status"});
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_EQ(run.Out, "");
    }
}

// With JSON the status reply is printed as the hub sent it, so the document isn't read at all and
// --lines changes nothing.
TEST(ForwardingCommands, StatusAsJsonPrintsTheStatusReplyAlone) {
    OnForwarding on;
    on.hub.On("GET", "/api/v1/forwarding/status",
              HubReply::Json(200, R"({"collector":"0.98.0","forwarders":[]})"));
    const auto run = on.Run({"forwarding", "status", "-o", "json", "--lines"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/forwarding/status"});
    EXPECT_EQ(json::Parse(run.Out), json::Parse(R"({"collector":"0.98.0","forwarders":[]})"));
}

// A wait clock that waits for nothing and counts the waits.
class CountingClock final : public animation::IWaitClock {
  public:
    std::vector<std::int64_t> Delays;
    // Runs inside each wait, which lets a test act at the moment the command pauses.
    std::function<void()> OnDelay;
    std::int64_t Milliseconds() const override { return 0; }
    // The wait is noted before the hook runs, so one that the hook interrupts is counted as well.
    // The stop token is ignored because the call returns at once.
    void Delay(std::int64_t milliseconds, std::stop_token) override {
        Delays.push_back(milliseconds);
        if (OnDelay) OnDelay();
    }
};

// Replies stored for the same route are used up in order, one for each pass: two passes say "Not
// configured." and the third meets the 503, which ends the watch with that failure's exit code.
TEST(ForwardingCommands, WatchPrintsAgainAfterEachPauseUntilAPassFails) {
    OnForwarding on;
    CountingClock clock;
    const std::string notFound = R"({"code":"not_found","detail":"no forwarding"})";
    on.hub.On("GET", "/api/v1/forwarding", HubReply::Json(404, notFound));
    on.hub.On("GET", "/api/v1/forwarding", HubReply::Json(404, notFound));
    on.hub.On("GET", "/api/v1/forwarding", HubReply::Json(503, R"({"detail":"down"})"));
    // Without this clock the test would really wait five seconds after each pass.
    on.shell.WaitClock(clock);
    const auto run = on.Run({"forwarding", "status", "--watch"});
    EXPECT_EQ(run.ExitCode, 6);
    // Each of the two passes is followed by a pause of 5000 milliseconds and an empty line that
    // sets off the next pass. The failed third pass adds neither output nor a pause.
    EXPECT_EQ(run.Out, "Not configured.\n\nNot configured.\n\n");
    EXPECT_EQ(clock.Delays, (std::vector<std::int64_t>{5000, 5000}));
}

TEST(ForwardingCommands, WatchEndsWith130OnCtrlC) {
    OnForwarding on;
    CountingClock clock;
    // The interrupt arrives during the first pause, as Ctrl-C would while the command waits.
    clock.OnDelay = [&on] { on.shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt); };
    // This reply never runs out, so the watch can only end through the interrupt and not through a
    // missing answer.
    on.hub.Always("GET", "/api/v1/forwarding", [](const testing::RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found"})");
    });
    on.shell.WaitClock(clock);
    const auto run = on.Run({"forwarding", "status", "--watch"});
    // By the shell's convention 130 is 128 plus 2, the number of the interrupt signal.
    EXPECT_EQ(run.ExitCode, 130);
    // The empty line of the watch test is missing here, so it belongs to the start of the next
    // pass and not to the end of this one.
    EXPECT_EQ(run.Out, "Not configured.\n");
    EXPECT_EQ(clock.Delays.size(), 1u);
}

// The word is matched with its case, so "Now" isn't "now". The time is checked before anything
// else: even with -y no request goes out.
TEST(ForwardingCommands, AuditFromRefusesWhatIsNotATime) {
    OnForwarding on;
    const auto run = on.Run({"forwarding", "audit-from", "Now", "-y"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(
        run.Error,
        "error: 'Now' isn't a time. Give now, a date such as 2026-09-01, a date and time, or a length of "
        "time back such as 24h.\n");
    EXPECT_TRUE(on.hub.Requests().empty());
}

// From now on there is nothing older to count, so no dry run is sent. The document is still read,
// because the explanation names its exporters.
TEST(ForwardingCommands, AuditFromNowSkipsTheWaitingRecords) {
    OnForwarding on;
    on.Stored(DocumentWith(R"({"revision":7,"audit":{"exporters":["siem"]}})"));
    on.hub.On("POST", "/api/v1/forwarding/audit-from", HubReply::Json(200, R"({"count":0})"));
    const auto run = on.Run({"forwarding", "audit-from", "now", "-y"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              on.Target() +
                  "This skips the waiting audit records: only records written from now on are sent to "
                  "siem.\ntelemetry-forwarding forwards audit records from now (0 waiting)\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/forwarding", "POST /api/v1/forwarding/audit-from"}));
    EXPECT_EQ(on.hub.Requests()[1].body, R"({"now":true})");
}

// A start in the past may send many records again, so a dry run counts them for the explanation
// before the real request is made.
TEST(ForwardingCommands, AuditFromATimeCountsWhatItSendsFirst) {
    struct Case {
        const char* name;
        std::string spec;
        std::int64_t count;
        std::string explanation;
    };
    // The count decides the wording: 1204 is written 1,204 and 1 takes the singular. Several
    // exporters are joined with commas. Without one nothing can be sent, so the text says that the
    // records wait.
    const Case cases[] = {
        {"many", R"({"revision":7,"audit":{"exporters":["siem"]}})", 1204,
         "Sends 1,204 audit records written since 2026-09-01 00:00 UTC to siem. Records already sent arrive "
         "again."},
        {"one", R"({"revision":7,"audit":{"exporters":["siem","lake"]}})", 1,
         "Sends 1 audit record written since 2026-09-01 00:00 UTC to siem, lake. Records already sent arrive "
         "again."},
        {"no exporter", R"({"revision":7})", 0,
         "This leaves 0 audit records written since 2026-09-01 00:00 UTC waiting until spec.audit.exporters "
         "lists an exporter."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnForwarding on;
        on.Stored(DocumentWith(c.spec));
        const std::string count = R"({"count":)" + std::to_string(c.count) + "}";
        on.hub.On("POST", "/api/v1/forwarding/audit-from?dryRun=true", HubReply::Json(200, count));
        on.hub.On("POST", "/api/v1/forwarding/audit-from", HubReply::Json(200, count));
        const auto run = on.Run({"forwarding", "audit-from", "2026-09-01", "-y", "--reason", "r"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + c.explanation +
                               "\ntelemetry-forwarding forwards audit records from 2026-09-01 00:00 UTC (" +
                               (c.count == 1204 ? std::string("1,204") : std::to_string(c.count)) +
                               " waiting)\n");
        const auto requests = on.hub.Requests();
        // The list is asserted rather than expected, because the loop below reads the requests by
        // index.
        ASSERT_EQ(Sent(on.hub),
                  (Words{"GET /api/v1/forwarding", "POST /api/v1/forwarding/audit-from?dryRun=true",
                         "POST /api/v1/forwarding/audit-from"}));
        // Request 0 is the read. The dry run and the real request must carry the same start and
        // the same reason, or the count shown would belong to another request. The bare date means
        // midnight UTC.
        for (std::size_t i : {1, 2}) {
            EXPECT_EQ(requests[i].body, R"({"time":"2026-09-01T00:00:00+00:00"})");
            EXPECT_EQ(requests[i].Header("Duvran-Reason"), "r");
        }
    }
}

// Neither a failed count nor a question that can't be asked may lead to the real request.
TEST(ForwardingCommands, AuditFromStopsAtAFailedDryRunOrADeclinedQuestion) {
    {
        OnForwarding on;
        on.Stored(DocumentWith(R"({"revision":7})"));
        on.hub.On("POST", "/api/v1/forwarding/audit-from?dryRun=true",
                  HubReply::Json(503, R"({"detail":"down"})"));
        const auto run = on.Run({"forwarding", "audit-from", "24h"});
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_EQ(run.Out, "");
        // The two requests are the read and the failed dry run.
        EXPECT_EQ(on.hub.Requests().size(), 2u);
    }
    {
        OnForwarding on;
        on.Stored(DocumentWith(R"({"revision":7})"));
        const auto run = on.Run({"forwarding", "audit-from", "now"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Error.starts_with("error: Can't ask for confirmation: no terminal.\n")) << run.Error;
        // The read comes before the question, since the explanation is built from it, but the POST
        // doesn't follow.
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/forwarding"});
    }
}

// Deleting needs a confirmation, and without a terminal or -y it is refused. No request was sent
// by then, unlike audit-from, which reads the document before it asks.
TEST(ForwardingCommands, DeleteAsksFirstAndPrintsWhatItDeleted) {
    {
        OnForwarding on;
        const auto run = on.Run({"forwarding", "delete"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Error.starts_with("error: Can't ask for confirmation: no terminal.\n")) << run.Error;
        EXPECT_TRUE(on.hub.Requests().empty());
    }
    {
        OnForwarding on;
        on.hub.On("DELETE", "/api/v1/forwarding", HubReply::Status(204));
        // The other word order does the same. With text output the result line needs nothing from
        // the document, so the DELETE is the only request.
        const auto run = on.Run({"delete", "forwarding", "-y", "--reason", "r"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "telemetry-forwarding deleted\n");
        ASSERT_EQ(Sent(on.hub), Words{"DELETE /api/v1/forwarding"});
        EXPECT_EQ(on.hub.Requests()[0].Header("Duvran-Reason"), "r");
    }
    {
        OnForwarding on;
        // The JSON result carries the revision, id and uid, and the DELETE's 204 has no body to
        // take them from. The document is therefore read first, while it still exists.
        on.Stored(DocumentWith(Spec()));
        on.hub.On("DELETE", "/api/v1/forwarding", HubReply::Status(204));
        const auto run = on.Run({"forwarding", "delete", "-y", "-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/forwarding", "DELETE /api/v1/forwarding"}));
        EXPECT_EQ(json::Parse(run.Out),
                  json::Parse(R"({"kind":"telemetry-forwarding","name":"installation","outcome":"deleted",)"
                              R"("revision":7,"id":"f-1","uid":"u-1"})"));
    }
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

// Once the hub has answered with success the start is set, so a reply without a readable count
// must not turn into an error. An empty 204 and a plain text "ok" both give exit code 0 and a
// result line without the part in brackets, rather than a made-up "0 waiting".
TEST(ForwardingCommands, AnAuditStartTheHubTookIsTheResultLineWithoutACountItCannotRead) {
    for (const HubReply& reply : {HubReply::Status(204), HubReply::Text(200, "ok")}) {
        SCOPED_TRACE(reply.body);
        OnForwarding on;
        on.Stored(DocumentWith(R"({"revision":7,"audit":{"exporters":["siem"]}})"));
        on.hub.On("POST", "/api/v1/forwarding/audit-from", reply);
        const auto run = on.Run({"forwarding", "audit-from", "now", "-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  on.Target() +
                      "This skips the waiting audit records: only records written from now on are sent to "
                      "siem.\ntelemetry-forwarding forwards audit records from now\n");
    }
}

}  // namespace
}  // namespace duvran::cli

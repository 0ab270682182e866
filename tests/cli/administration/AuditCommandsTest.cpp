// The audit commands run whole against the test hub: query's refusals before anything is sent, its
// query and its table, and show's records merged with the log lines of their correlation id, in the
// three output formats and when the log read fails or breaks.
#include "cli/administration/AuditCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::HubChunk;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Both routes carry their full query, so these constants also fix what show asks for: up to 1000
// records, and up to 5000 log lines with the oldest first. A change to either limit has to be made
// here too.
constexpr const char* kShowAudit = "/api/v1/audit?correlationId=c1&limit=1000";
constexpr const char* kShowLogs = "/api/v1/logs?correlationId=c1&limit=5000&order=oldest&whole=true";

// A refused dry run of a document on secret db.
const std::string kR1 =
    R"({"at":"2026-01-05T10:00:00Z","actor":{"kind":"user","id":"u1"},"action":"DocumentApplied",)"
    R"("target":{"kind":"secret","id":"db"},"outcome":"refused","ip":"10.0.0.1","correlationId":"c1",)"
    R"("reason":"r","dryRun":true})";
// Two seconds after kR1, which leaves room for log lines between them. It has no target, address
// or reason, so its detail in show ends right after the outcome: "SecretRevealed ok".
const std::string kR2 =
    R"({"at":"2026-01-05T10:00:02Z","actor":{"kind":"api-key","id":"k1"},"action":"SecretRevealed",)"
    R"("outcome":"ok","correlationId":"c1"})";

// One log line as a JSON object, without the newline, which the callers add. Time and message are
// put in unescaped, so they mustn't contain quotes or backslashes.
std::string Line(const std::string& time, const std::string& message) {
    return R"({"_time":")" + time + R"(","severity_text":"info","service.name":"backend","_msg":")" +
           message + "\"}";
}

// Wraps ready-made JSON records in the hub's list form; an empty vector gives {"items":[]}.
std::string Page(const std::vector<std::string>& items) {
    std::string body = R"({"items":[)";
    // The comma goes before each item except the first, so none trails at the end.
    for (std::size_t i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    return body + "]}";
}

struct OnAuditHub {
    OnAuditHub() { OnHub(shell, hub); }
    // The command's own words come second so that query can be the default; they are still placed
    // before the options. The show tests pass {"audit", "show"}.
    testing::RunResult Run(Words more, Words words = {"audit", "query"}) {
        words.insert(words.end(), more.begin(), more.end());
        return shell.Run(words);
    }
    TestHub hub;
    TestShell shell;
};

TEST(AuditCommands, QueryRefusesBeforeSendingAnything) {
    // An option counts as given even when its value is empty, so --env-id x with --env "" is a
    // conflict. Outcomes are case-sensitive: "OK" is refused although "ok" is valid. When both the
    // project and the environment pairs clash, only the project pair is reported.
    struct Case {
        Words words;
        std::string error;
    } cases[] = {
        {{"--outcome", "OK"}, "invalid --outcome 'OK': use ok, denied, refused or error."},
        {{"--outcome", ""}, "invalid --outcome '': use ok, denied, refused or error."},
        {{"--target-id", "u", "--target", "t"}, "--target-id and --target can't be used together."},
        {{"--target", "", "--target-id", ""}, "--target-id and --target can't be used together."},
        {{"--env-id", "x", "--env", ""}, "--env-id and --env can't be used together."},
        {{"--project", "p", "--project-id", "x", "--env-id", "x", "--env", "e"},
         "--project-id and --project can't be used together."},
        {{"--since", "1h", "--from", "2h"}, "--since and --from/--to can't be used together."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnAuditHub on;
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: " + c.error + "\n");
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(AuditCommands, QuerySendsTheFiltersAndWordsEachRecord) {
    OnAuditHub on;
    // Registered without a query, so the reply is given whatever the filters are; what was really
    // sent is compared afterwards.
    on.hub.On("GET", "/api/v1/audit", HubReply::Json(200, Page({kR1})));
    on.hub.On("GET", "/api/v1/users/_emails",
              HubReply::Json(200, R"([{"id":"u1","email":"ana@example.com","displayName":"Ana"}])"));

    const auto run =
        on.Run({"--actor", "user:u1", "--outcome", "refused", "--project", "shop", "--limit", "10"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The colon in user:u1 is escaped as %3A. The second request exists because the record's actor
    // is a user: its ID is looked up so that the table can show an address.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/audit?actor=user%3Au1&outcome=refused&project=shop&limit=10",
                                   "GET /api/v1/users/_emails?ids=u1"}));
    // The action is put into words from three fields: DocumentApplied with outcome refused on a
    // secret becomes "Refused to apply secret". The dryRun flag shows up in the outcome cell
    // instead.
    EXPECT_EQ(
        run.Out,
        "TIME                   ACTOR             ACTION                    TARGET      OUTCOME             "
        "IP  "
        "       REASON\n"
        "2026-01-05 10:00 UTC   ana@example.com   Refused to apply secret   secret db   refused (dry run)   "
        "10.0.0.1   r\n");
}

TEST(AuditCommands, QueryTakesTheIdsAndTheWindow) {
    struct Case {
        Words words;
        std::string target;
        // The wording depends on whether anything narrows the query: a filter or a window gives
        // "match this query", while --limit alone doesn't count as one and gives "No audit records
        // found."
        std::string empty;
    } cases[] = {
        {{"--project-id", "p"}, "/api/v1/audit?projectUid=p", "No audit records match this query."},
        {{"--target", "a.b", "--target-kind", "deployment", "--action", "X"},
         "/api/v1/audit?action=X&targetKind=deployment&targetId=a.b",
         "No audit records match this query."},
        {{"--since", "2h", "--env-id", "e"},
         "/api/v1/audit?from=2026-01-05T10%3A00%3A00.0000000Z&environmentUid=e",
         "No audit records match this query."},
        {{"--limit", "5"}, "/api/v1/audit?limit=5", "No audit records found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        OnAuditHub on;
        // The "dev" of the stored context appears in none of the expected requests, so the options
        // alone narrow the query.
        StoreContexts(on.shell, {ContextOn("local", on.hub.Url(), "stored", "dev")}, "local");
        // The clock stands at 12:00 UTC on 5 January 2026, so --since 2h becomes
        // from=2026-01-05T10:00:00, with no end of the window sent.
        on.shell.Clock().Set(std::chrono::sys_days{std::chrono::January / 5 / 2026} + 12h);
        on.hub.On("GET", "/api/v1/audit", HubReply::Json(200, Page({})));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET " + c.target});
        // An empty result is a success: the note goes to standard error and the exit code stays 0.
        EXPECT_EQ(run.Error, c.empty + "\n");
    }
}

TEST(AuditCommands, QueryHintsAtTheNextPage) {
    OnAuditHub on;
    // The page is empty but links to another one. The hint then takes the place of the "No audit
    // records" note, and its --before 7 comes from the link's query.
    on.hub.On("GET", "/api/v1/audit",
              HubReply::Json(200, Page({})).With("Link", "<api/v1/audit?before=7>; rel=\"next\""));
    const auto run = on.Run({});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "\nTo read older records, run:\n  duvran audit query --before 7\n");
}

TEST(AuditCommands, ShowMergesRecordsAndLinesOldestFirst) {
    OnAuditHub on;
    // The hub gives the records newest first while the log lines come oldest first, so show has to
    // turn the records round before merging.
    on.hub.On("GET", kShowAudit, HubReply::Json(200, Page({kR2, kR1})));
    // The first line isn't JSON: it is kept, with its text as the detail and dashes in the other
    // cells. The second has exactly the time of kR1, to settle which goes first when the times are
    // equal.
    on.hub.On("GET", kShowLogs,
              HubReply::Text(200, "no time here\n" + Line("2026-01-05T10:00:00Z", "same time") + "\n" +
                                      Line("2026-01-05T10:00:01Z", "later") + "\n"));

    const auto run = on.Run({"c1"}, {"audit", "show"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // No directory lookup follows here, unlike in query, which is why the source column shows the
    // raw "user:u1".
    EXPECT_EQ(Sent(on.hub), (Words{std::string("GET ") + kShowAudit, std::string("GET ") + kShowLogs}));
    // At 10:00:00 the audit record comes before the log line of the same time; then "later" at
    // 10:00:01 stands between the two records, the last of which is from 10:00:02.
    EXPECT_EQ(
        run.Out,
        "TIME                          ENTRY   SOURCE       DETAIL\n"
        "-                             -       -            no time here\n"
        "2026-01-05 10:00:00.000 UTC   audit   user:u1      DocumentApplied secret db refused (dry run) "
        "from 10.0.0.1: r\n"
        "2026-01-05 10:00:00.000 UTC   INFO    backend      same time\n"
        "2026-01-05 10:00:01.000 UTC   INFO    backend      later\n"
        "2026-01-05 10:00:02.000 UTC   audit   api-key:k1   SecretRevealed ok\n");
}

// These formats don't merge by time: the records come first as one document, then the log lines.
// JSON repeats each line as the hub sent it; YAML puts them in a second document after "---".
TEST(AuditCommands, ShowAsJsonOrYamlWritesTheRecordsThenTheLines) {
    const std::string line = Line("2026-01-05T10:00:01Z", "later");
    struct Case {
        const char* format;
        // The JSON start also shows that times are written anew: the hub's "Z" becomes "+00:00" in
        // the records.
        std::string start;
        std::string end;
    } cases[] = {
        {"json", "{\n  \"items\": [\n    {\n      \"at\": \"2026-01-05T10:00:00+00:00\"",
         "}\n" + line + "\n"},
        {"yaml", "items:\n  - at: ", "\n---\n- _time: 2026-01-05T10:00:01Z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        OnAuditHub on;
        on.hub.On("GET", kShowAudit, HubReply::Json(200, Page({kR2, kR1})));
        on.hub.On("GET", kShowLogs, HubReply::Text(200, line + "\n"));
        const auto run = on.Run({"c1", "-o", c.format}, {"audit", "show"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.starts_with(c.start)) << run.Out;
        // Searched for anywhere rather than at the very end, because in YAML the line's other
        // fields follow its _time.
        EXPECT_NE(run.Out.find(c.end), std::string::npos) << run.Out;
        // The page holds kR2 before kR1, so this order proves the records were turned round here
        // as well.
        EXPECT_LT(run.Out.find("DocumentApplied"), run.Out.find("SecretRevealed"));
    }
}

// The table prints its header even with no rows, and JSON prints an empty list rather than
// nothing, so a script still gets a valid document.
TEST(AuditCommands, ShowWithNothingPrintsTheHeaderOrAnEmptyList) {
    struct Case {
        Words more;
        std::string out;
    } cases[] = {
        {{}, "TIME                          ENTRY   SOURCE   DETAIL\n"},
        {{"--no-headers"}, ""},
        {{"-o", "json"}, "{\n  \"items\": []\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        OnAuditHub on;
        on.hub.On("GET", kShowAudit, HubReply::Json(200, Page({})));
        on.hub.On("GET", kShowLogs, HubReply::Text(200, ""));
        Words more{"c1"};
        more.insert(more.end(), c.more.begin(), c.more.end());
        const auto run = on.Run(more, {"audit", "show"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
    }
}

TEST(AuditCommands, ShowFailures) {
    {
        SCOPED_TRACE("no log store");
        OnAuditHub on;
        on.hub.On("GET", kShowAudit, HubReply::Json(200, Page({kR2})));
        // A failed log read doesn't spoil the audit part: the records are printed, the hub's
        // detail becomes a warning and the exit code is 0.
        on.hub.On("GET", kShowLogs,
                  HubReply::Json(501, R"({"code":"not_implemented","detail":"No log store."})"));
        const auto run = on.Run({"c1"}, {"audit", "show"});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_NE(run.Out.find("SecretRevealed ok"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Error, "warning: No log store.\n");
    }
    {
        SCOPED_TRACE("no audit page");
        OnAuditHub on;
        // Without the audit page there is nothing to merge into, so the command ends with 4 and
        // the log is never asked for.
        on.hub.On("GET", kShowAudit, HubReply::Json(404, R"({"code":"not_found","detail":"Nothing here."})"));
        const auto run = on.Run({"c1"}, {"audit", "show"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Sent(on.hub), Words{std::string("GET ") + kShowAudit});
    }
    {
        SCOPED_TRACE("a log reply cut after one line");
        OnAuditHub on;
        // The newline is part of the string, so cutting after its size ends the reply exactly
        // between two lines: the first arrives whole, the second not at all.
        const std::string first = Line("2026-01-05T10:00:01Z", "first") + "\n";
        on.hub.On("GET", kShowAudit, HubReply::Json(200, Page({kR2})));
        on.hub.On("GET", kShowLogs,
                  HubReply::Chunked("text/plain", {{0ms, first}, {0ms, Line("2026-01-05T10:00:03Z", "x")}})
                      .CutAfter(first.size()));
        const auto run = on.Run({"c1"}, {"audit", "show"});
        EXPECT_EQ(run.ExitCode, 6);
        // The record is from 10:00:02, later than the only line that arrived. It must still be
        // printed after the connection breaks, not lost while waiting for a next line.
        EXPECT_NE(run.Out.find("first"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("SecretRevealed"), std::string::npos) << run.Out;
        // The text begins in mid-sentence so that the check doesn't depend on what the message
        // says before "lost".
        EXPECT_NE(run.Error.find(" lost while reading log lines: the lines above may be incomplete."),
                  std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("To read them again, run:\n         duvran audit show c1"),
                  std::string::npos)
            << run.Error;
    }
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

TEST(AuditCommands, ShowPrintsWhatWasMergedBeforeALineThatDoesNotRead) {
    // A line over the 4 MiB cap, after the time of both records.
    const std::string huge = Line("2026-01-05T10:00:05Z", std::string(5u << 20, 'x')) + "\n";
    for (const char* format : {"table", "json"}) {
        SCOPED_TRACE(format);
        OnAuditHub on;
        on.hub.On("GET", kShowAudit, HubReply::Json(200, Page({kR2, kR1})));
        // One readable line comes before the oversized one, so the failure happens in the middle
        // of the merge rather than at its start.
        on.hub.On("GET", kShowLogs, HubReply::Text(200, Line("2026-01-05T10:00:01Z", "later") + "\n" + huge));
        const auto run = on.Run({"c1", "-o", format}, {"audit", "show"});
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_NE(run.Out.find("DocumentApplied"), std::string::npos) << run.Out;
        // This record is later than the last readable line, so it appears only if the remaining
        // records are written out before the command fails with 6.
        EXPECT_NE(run.Out.find("SecretRevealed"), std::string::npos) << run.Out;
        EXPECT_LT(run.Out.find("DocumentApplied"), run.Out.find("SecretRevealed"));
        EXPECT_EQ(run.Error, "error: The server sent a log line larger than 4 MiB.\n");
    }
}

}  // namespace
}  // namespace duvran::cli

// logs of an integration whole against the test hub: the refusals sent before any read, one page and
// its hints and notes, pages that break or are refused, following, the quiet bound of the tail, and
// the histogram. The agents read that names the agent column is left out of the requests compared.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/views/LogHistogram.h"
#include "cli/views/LogReads.h"
#include "cli/views/LogSearch.h"
#include "platform/cmdline/Parser.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::HubChunk;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Has the form that --before and --after accept, unlike the "abc" used for a refusal.
constexpr std::string_view kId = "AAAAAAAAAAAAAAAAAAAA";
// 10 minutes before the test shell's "now".
constexpr std::string_view kFrom = "from=2024-01-02T02%3A54%3A05.0000000Z";
// Stops before the filters, since level, query, time and limit come between the environment and
// the closing order and whole parameters. kTail takes none of these here and is complete.
constexpr std::string_view kPage = "/api/v1/logs?project=shop&integration=orders&environment=dev";
constexpr std::string_view kTail =
    "/api/v1/logs/tail?project=shop&integration=orders&environment=dev&whole=true";
constexpr std::string_view kIntegration = "/api/v1/projects/shop/integrations/orders";
// Has a severity number but no severity text, so 17 itself must give ERROR. The nine fractional
// digits are cut to .123, and agent a1 is printed by the name the agents route gives it.
constexpr std::string_view kLine =
    R"({"_id":"x1","_time":"2026-01-05T10:00:00.123456789Z","severity_number":17,"camel.routeId":"r1","duvran.agent.id":"a1","_msg":"boom"})";

// Neither argument is escaped, so both must already be valid inside a JSON string. The table
// prints such a line as "09:00:00.000 UTC INFO  " and the message.
std::string Line(std::string_view id, std::string_view message) {
    return R"({"_id":")" + std::string(id) +
           R"(","_time":"2026-01-05T09:00:00Z","severity_text":"info","_msg":")" + std::string(message) +
           "\"}";
}

// One hub and one shell for a logs command. Tests make a new one for each case, since the hub
// keeps the requests it has received and Asked would otherwise mix the cases.
struct OnLogsHub {
    OnLogsHub() {
        OnHub(shell, hub, "shop");
        hub.On("GET", "/api/v1/agents",
               HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge-1"}}]})"));
    }
    // The options follow the fixed words in the order given, and the hints that repeat the command
    // print them in that order too.
    testing::RunResult Logs(std::vector<std::string> extra) {
        std::vector<std::string> line{"logs", "shop/orders", "--env", "dev"};
        line.insert(line.end(), extra.begin(), extra.end());
        return shell.Run(line);
    }
    // The requests after the agents read.
    std::vector<std::string> Asked() const {
        // Works on a copy, so the hub's own record still has the agents read for tests that look
        // at it through Sent.
        std::vector<std::string> asked = Sent(hub);
        std::erase(asked, "GET /api/v1/agents");
        return asked;
    }
    TestHub hub;
    TestShell shell;
};

// Shortens the shared bound for one scope and puts it back in the destructor, which also runs when
// an assertion leaves the test early. The bound is a static of LogReads, so it applies to every
// follow in the process while this object lives.
struct QuietBound {
    explicit QuietBound(std::chrono::milliseconds bound) { LogReads::QuietBound = bound; }
    ~QuietBound() { LogReads::QuietBound = kKept; }
    // Read during static initialization, before a test body can change the bound, so each restore
    // returns to the starting value even after several uses.
    static inline const std::chrono::milliseconds kKept = LogReads::QuietBound;
};

// Replies as a server-sent event stream. Each chunk carries a delay, which lets a test make the
// stream fall silent, and a blank line in the text ends an event.
HubReply Events(std::vector<HubChunk> chunks) {
    return HubReply::Chunked("text/event-stream", std::move(chunks));
}

// Exit code 2 stands for options that are misused or can't be read, 8 for a well-formed option
// whose content the search or id check refuses. The pair --before and --after uses valid ids, so
// the conflict between them is what gets reported.
TEST(LogReads, RefusalsAskForNoLines) {
    const std::string id(kId);
    struct Case {
        std::vector<std::string> options;
        int exit;
        std::string error;
    };
    const Case cases[] = {
        {{"--histogram", "--follow"}, 2, "--histogram and --follow can't be used together."},
        {{"--interval", "5m"}, 2, "--interval applies only with --histogram."},
        {{"--query", "a # b"}, 8, "Log search doesn't accept a '#' outside quotes."},
        {{"--query", "(a"}, 8, "Log search '(a' has an unpaired parenthesis or quote."},
        {{"--before", "abc"}, 8, "'abc' in --before isn't a log line _id."},
        {{"--before", id, "--after", id}, 2, "--before and --after can't be used together."},
        {{"--limit", "ten"},
         2,
         "'ten' isn't a whole number. Give --limit the number of lines to read, at most 5,000."},
        {{"--since", "ten"}, 2, "'ten' isn't a duration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnLogsHub on;
        auto run = on.Logs(c.options);
        EXPECT_EQ(run.ExitCode, c.exit) << run.Error;
        // Looks for the message inside the output, as the text around it is not part of what this
        // test fixes.
        EXPECT_NE(run.Error.find(c.error), std::string::npos) << run.Error;
        // Asked leaves out the agents read, so this shows that no lines were requested. That
        // nothing at all was sent is checked with Sent in
        // EveryLogCommandRefusesASlipBeforeAnyRequest.
        EXPECT_EQ(on.Asked(), std::vector<std::string>{});
        EXPECT_EQ(run.Out, "");
    }
}

TEST(LogReads, AnEmptyPageChecksTheIntegrationAndSaysWhatWasAsked) {
    // The options are typed as since, level, limit but sent in a fixed order: level, from, limit.
    // The relative 10m becomes an absolute start, 02:54:05 for a shell clock at 03:04:05.
    const std::string page =
        std::string(kPage) + "&level=error&" + std::string(kFrom) + "&limit=50&order=oldest&whole=true";
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        OnLogsHub on;
        on.hub.On("GET", page, HubReply::Text(200, ""));
        // An empty page can mean that nothing matched or that the integration doesn't exist. The
        // second request tells them apart, and it comes after the page, so a page with lines
        // doesn't pay for it.
        on.hub.On(
            "GET", std::string(kIntegration),
            HubReply::Json(status,
                           status == 200 ? "{}" : R"({"code":"not_found","detail":"No such integration."})"));
        auto run = on.Logs({"--since", "10m", "--level", "error", "--limit", "50"});
        EXPECT_EQ(on.Asked(), (std::vector<std::string>{"GET " + page, "GET " + std::string(kIntegration)}));
        EXPECT_EQ(run.Out, "");
        if (status == 200) {
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            // The note goes to standard error and repeats the filters that were given, while
            // standard output stays empty and the exit code stays 0.
            EXPECT_EQ(run.Error,
                      "No log lines of integration 'shop/orders' in environment 'dev' in the last 10m match "
                      "--level "
                      "error.\n");
        } else {
            EXPECT_EQ(run.ExitCode, 4) << run.Error;
        }
    }
}

TEST(LogReads, APageWithANextLinkEndsWithTheCommandForOlderLines) {
    OnLogsHub on;
    const std::string page = std::string(kPage) + "&order=oldest&whole=true";
    // The hint needs just the before id out of the link; the command is rebuilt from what the user
    // typed. The second line is no JSON and must be printed as its own text, not dropped.
    on.hub.On("GET", page,
              HubReply::Text(200, std::string(kLine) + "\nnot json\n")
                  .With("Link", "<api/v1/logs?before=" + std::string(kId) + ">; rel=next"));
    auto run = on.Logs({});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "10:00:00.123 UTC ERROR r1  edge-1  boom\n"
              "- -     not json\n");
    // The hint starts with an empty line to set it apart from the log lines in a terminal.
    EXPECT_EQ(run.Error,
              "\nTo read older lines, run:\n"
              "  duvran logs shop/orders --env dev --before AAAAAAAAAAAAAAAAAAAA\n");

    // With json too the hint goes to standard error, so standard output holds only the lines.
    OnLogsHub json;
    json.hub.On("GET", page,
                HubReply::Text(200, std::string(kLine) + "\n")
                    .With("Link", "<api/v1/logs?before=" + std::string(kId) + ">; rel=next"));
    run = json.Logs({"-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The JSON line comes out byte for byte, with its nine fractional digits intact, where the
    // table cut them to three.
    EXPECT_EQ(run.Out, std::string(kLine) + "\n");
    // The options typed stay in the repeated command, here -o json, with --before added after
    // them.
    EXPECT_EQ(run.Error,
              "\nTo read older lines, run:\n"
              "  duvran logs shop/orders --env dev -o json --before AAAAAAAAAAAAAAAAAAAA\n");
}

TEST(LogReads, ACharacterInsideQuotesIsSentAsTyped) {
    OnLogsHub on;
    // The quotes are sent as well, as %22, since they are part of the search language. The same
    // text without them is refused in RefusalsAskForNoLines.
    const std::string page = std::string(kPage) + "&q=%22a%20%23%20b%22&order=oldest&whole=true";
    on.hub.On("GET", page, HubReply::Text(200, Line("1", "a # b") + "\n"));
    auto run = on.Logs({"--query", "\"a # b\""});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // A page with a line in it needs no check of the integration, so this is the one request left
    // after the agents read.
    EXPECT_EQ(on.Asked(), std::vector<std::string>{"GET " + page});
    EXPECT_EQ(run.Out, "09:00:00.000 UTC INFO  a # b\n");
}

TEST(LogReads, OutputFormatsOfAPage) {
    struct Case {
        const char* format;
        std::string body;
        std::string out;
    };
    // An empty page is an empty list in YAML but no output at all in JSON, where each line stands
    // alone. The space in {"_id": 1} shows that JSON lines are passed on and not written anew.
    const Case cases[] = {
        {"yaml", "", "[]\n"},
        {"yaml", "not json\n", "- not json\n"},
        {"json", "", ""},
        {"json", "{\"_id\": 1}\nplain\n", "{\"_id\": 1}\nplain\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.body);
        OnLogsHub on;
        on.hub.On("GET", std::string(kPage) + "&order=oldest&whole=true", HubReply::Text(200, c.body));
        // Needed by the two cases with an empty body, which go on to check the integration.
        on.hub.On("GET", std::string(kIntegration), HubReply::Json(200, "{}"));
        auto run = on.Logs({"-o", c.format});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        // With these formats and no filter given, an empty page leaves standard error empty too.
        EXPECT_EQ(run.Error, "");
    }
}

TEST(LogReads, BrokenAndRefusedPages) {
    const std::string page = std::string(kPage) + "&order=oldest&whole=true";
    const std::string three = Line("1", "a") + "\n" + Line("2", "b") + "\n" + Line("3", "c") + "\n";
    {
        OnLogsHub on;
        // The connection is cut right after the third line's newline, so three whole lines arrive
        // and the fourth doesn't. They must stay printed, with an error saying that they may be
        // incomplete.
        on.hub.On(
            "GET", page,
            HubReply::Chunked("text/plain", {{0ms, three}, {0ms, Line("4", "d")}}).CutAfter(three.size()));
        auto run = on.Logs({});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 3) << run.Out;
        EXPECT_NE(run.Error.find("Connection to " + on.hub.Url()), std::string::npos) << run.Error;
        EXPECT_NE(run.Error.find(" lost while reading log lines: the lines above may be incomplete."),
                  std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("To read them again, run:"), std::string::npos) << run.Error;
        EXPECT_NE(run.Error.find("duvran logs shop/orders --env dev"), std::string::npos) << run.Error;
    }
    {
        OnLogsHub on;
        // Five bytes are less than one line, so nothing can be printed. The error then speaks of a
        // server that could not be reached, not of lines above that may be incomplete.
        on.hub.On("GET", page, HubReply::Chunked("text/plain", {{0ms, three}}).CutAfter(5));
        auto run = on.Logs({});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Error.find("could not be reached"), std::string::npos) << run.Error;
    }
    {
        OnLogsHub on;
        // A read timeout gets advice on narrowing the read, naming the options that this command
        // has. The hub-logs command has fewer, so its advice is shorter.
        on.hub.On("GET", page, HubReply::Json(504, R"({"code":"read_timeout","detail":"Too slow."})"));
        auto run = on.Logs({});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        const auto advice = run.Error.find(
            "\n       Narrow the read with --since, or --from and --to, or a more specific --query.\n");
        EXPECT_NE(advice, std::string::npos) << run.Error;
        // The advice text begins with a newline, so finding the first newline at the same position
        // proves that the error itself takes one line and the advice follows directly.
        EXPECT_EQ(run.Error.find('\n'), advice) << run.Error;
    }
    {
        OnLogsHub on;
        // The local check accepts a:b, so the request is sent and the server's invalid_query code
        // triggers the suggestion. The suggested command wraps the double quotes in single ones so
        // that the shell passes them on.
        on.hub.On("GET", std::string(kPage) + "&q=a%3Ab&order=oldest&whole=true",
                  HubReply::Json(422, R"({"code":"invalid_query","detail":"'a:b' cannot be parsed."})"));
        auto run = on.Logs({"--query", "a:b"});
        EXPECT_NE(run.Error.find(
                      "'a:b' isn't a valid log search. Put the text in double quotes to search for it, for "
                      "example --query '\"a:b\"'."),
                  std::string::npos)
            << run.Error;
    }
}

TEST(LogReads, FollowPrintsThePageThenNewLinesOnce) {
    OnLogsHub on;
    // A follow with --since reads the stored page first and then opens the tail. A line can arrive
    // in both, as p1 does here, and has to be printed once.
    on.hub.On("GET", std::string(kPage) + "&" + std::string(kFrom) + "&order=oldest&whole=true",
              HubReply::Text(200, Line("p1", "from the page") + "\n"));
    // The "late" event type is shown as a word after the level. The data itself is an ordinary log
    // line.
    on.hub.On("GET", std::string(kTail),
              Events({{0ms, "data: " + Line("p1", "from the page") + "\n\n"},
                      {0ms, "event: late\ndata: " + std::string(kLine) + "\n\n"}}));
    // The version decides whether the quiet bound applies. It is asked after the tail has opened,
    // as the order of the requests below shows.
    on.hub.On("GET", "/api/v1/version", HubReply::Status(404));
    auto run = on.Logs({"--follow", "--since", "10m"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "09:00:00.000 UTC INFO  from the page\n"
              "10:00:00.123 UTC ERROR late  r1  edge-1  boom\n");
    // A stream that ends properly is no failure: the exit code stays 0 and the note tells the user
    // how to go on.
    EXPECT_EQ(run.Error, "The server ended the log stream. Run the command again to keep following.\n");
    EXPECT_EQ(on.Asked(), (std::vector<std::string>{"GET " + std::string(kPage) + "&" + std::string(kFrom) +
                                                        "&order=oldest&whole=true",
                                                    "GET " + std::string(kTail), "GET /api/v1/version"}));

    OnLogsHub missing;
    // Without --since there is no page whose content could show that the integration exists, so it
    // is checked first. A 404 ends the command before the tail is opened.
    missing.hub.On("GET", std::string(kIntegration), HubReply::Json(404, R"({"code":"not_found"})"));
    auto gone = missing.Logs({"--follow"});
    EXPECT_EQ(gone.ExitCode, 4) << gone.Error;
    EXPECT_EQ(missing.Asked(), std::vector<std::string>{"GET " + std::string(kIntegration)});
}

// A log line past the bound (4 MiB), whether one long line or one event of many data lines, ends
// the read as what it is: the lines before it stay printed, and nothing points at the address or the
// versions.
TEST(LogReads, ALogLinePastTheBoundIsNamedAndTheLinesBeforeItStay) {
    // 3 MiB is below the bound by itself. Two such data lines in one event add up to 6 MiB, so the
    // bound has to count the whole event and not its separate lines.
    const std::string large(std::size_t{3} << 20, 'x');
    const std::string page = std::string(kPage) + "&order=oldest&whole=true";
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string route;
        HubReply reply;
    };
    // The 5 MiB lines have no newline at their end, so the reader must give up while the line is
    // still growing instead of waiting for it to finish.
    const Case cases[] = {
        {"one long line of a page",
         {},
         page,
         HubReply::Chunked("text/plain",
                           {{0ms, Line("1", "a") + "\n"}, {0ms, std::string(std::size_t{5} << 20, 'x')}})},
        {"one event of many data lines",
         {"--follow"},
         std::string(kTail),
         Events({{0ms, "data: " + Line("1", "a") + "\n\n"},
                 {0ms, "data: " + large + "\n"},
                 {0ms, "data: " + large + "\n\n"},
                 {0ms, "data: " + Line("2", "b") + "\n\n"}})},
        {"one long line of a follow",
         {"--follow"},
         std::string(kTail),
         Events({{0ms, "data: " + Line("1", "a") + "\n\n"},
                 {0ms, "data: " + std::string(std::size_t{5} << 20, 'x')}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnLogsHub on;
        on.hub.On("GET", c.route, c.reply);
        on.hub.On("GET", "/api/v1/version", HubReply::Status(404));
        auto run = on.Logs(c.extra);
        EXPECT_EQ(run.ExitCode, 6);
        // Line b follows the oversized event in the second case and must not appear: the read ends
        // there and doesn't skip ahead.
        EXPECT_EQ(run.Out, "09:00:00.000 UTC INFO  a\n");
        // Compared whole, so a hint about the address or the versions added to the message would
        // fail here.
        EXPECT_EQ(run.Error, "error: The server sent a log line larger than 4 MiB.\n");
    }
}

// The reply is UTF-8 text: a malformed byte is read as U+FFFD, and the line around it still reads.
TEST(LogReads, ALineWithAMalformedByteStillReads) {
    OnLogsHub on;
    // C3 begins a two-byte character, but the next byte is the closing quote of the JSON string.
    // Only C3 may be replaced; if the quote were taken with it, the line would no longer be JSON.
    on.hub.On("GET", std::string(kPage) + "&order=oldest&whole=true",
              HubReply::Text(200, Line("1", "caf\xC3") + "\n" + Line("2", "ok") + "\n"));
    auto run = on.Logs({});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "09:00:00.000 UTC INFO  caf\xEF\xBF\xBD\n"
              "09:00:00.000 UTC INFO  ok\n");
}

TEST(LogReads, TheQuietBoundHoldsOnlyForHubsThatSendKeepAlives) {
    // Short enough to pass within the test. The silent gaps of 1000 and 3000 ms lie well above it
    // and the 100 ms between comments well below.
    QuietBound bound(300ms);
    const std::string lost = "Lost connection to the server at ";
    struct Case {
        const char* name;
        HubReply version;
        std::vector<HubChunk> tail;
        int exit;
        bool ended;
    };
    std::vector<HubChunk> keptAlive;
    // Eight gaps of 100 ms make 800 ms in total, more than the bound, so the stream survives only
    // if each comment starts the wait again.
    for (int i = 0; i < 8; ++i) keptAlive.push_back({100ms, ": alive\n"});
    // The versions in the cases lie on both sides of the limit: the bound holds for 2026.2.2 and
    // not for 2026.2.1.
    const HubReply current = HubReply::Json(200, R"({"productVersion":"2026.2.2"})");
    // When the version is older, missing or can't be read, 1000 ms of silence must be waited out,
    // because such a hub may simply have nothing to send. The stream then ends in the ordinary way
    // with exit code 0.
    const Case cases[] = {
        {"silent past the bound", current, {{0ms, ": open\n"}, {3000ms, ": late\n"}}, 6, false},
        {"comments keep it open", current, keptAlive, 0, true},
        {"an older hub",
         HubReply::Json(200, R"({"productVersion":"2026.2.1"})"),
         {{0ms, ": open\n"}, {1000ms, ": b\n"}},
         0,
         true},
        {"no version route", HubReply::Status(404), {{0ms, ": open\n"}, {1000ms, ": b\n"}}, 0, true},
        {"a failed version read", HubReply::Status(500), {{0ms, ": open\n"}, {1000ms, ": b\n"}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnLogsHub on;
        // A follow without --since checks the integration first, so this route is needed before
        // the tail is reached.
        on.hub.On("GET", std::string(kIntegration), HubReply::Json(200, "{}"));
        on.hub.On("GET", std::string(kTail), Events(c.tail));
        on.hub.On("GET", "/api/v1/version", c.version);
        auto run = on.Logs({"--follow"});
        EXPECT_EQ(run.ExitCode, c.exit) << run.Error;
        // This check and the next make the two endings exclude each other: either the server ended
        // the stream or the connection was lost, and the output names one of them.
        EXPECT_EQ(run.Error.find("The server ended the log stream.") != std::string::npos, c.ended)
            << run.Error;
        EXPECT_EQ(run.Error.find(lost) != std::string::npos, !c.ended) << run.Error;
    }
    {
        OnLogsHub on;
        on.hub.On("GET", std::string(kIntegration), HubReply::Json(200, "{}"));
        // The cut after 60 bytes falls inside the first data line, so no whole event arrives. A
        // stream broken off like this counts as a lost connection and not as an ended one, even
        // though the quiet bound isn't in force.
        on.hub.On("GET", std::string(kTail),
                  Events({{0ms, "data: " + Line("1", "a") + "\n\ndata: xx"}}).CutAfter(60));
        on.hub.On("GET", "/api/v1/version", HubReply::Status(404));
        auto run = on.Logs({"--follow"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_NE(run.Error.find(lost), std::string::npos) << run.Error;
        EXPECT_NE(run.Error.find("Run the command again to keep following."), std::string::npos) << run.Error;
        EXPECT_EQ(run.Error.find("The server ended"), std::string::npos) << run.Error;
    }
    {
        OnLogsHub on;
        on.hub.On("GET", std::string(kIntegration), HubReply::Json(200, "{}"));
        // The timeout comes as the reply to the request itself, before any event, so the message
        // speaks of a stream that didn't open.
        on.hub.On("GET", std::string(kTail), HubReply::Json(504, R"({"code":"read_timeout"})"));
        auto run = on.Logs({"--follow"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_NE(run.Error.find("The log stream didn't open in time."), std::string::npos) << run.Error;
    }
}

TEST(LogReads, HistogramCountsPerIntervalAndLevel) {
    // The error series is sent before info, while the table puts INFO first: the columns follow
    // the level and not the reply. The 0 for 11:00 is printed as a count and not left blank.
    const std::string series =
        R"({"hits":[{"fields":{"severity_text":"error"},"timestamps":["2026-01-05T10:00:00Z","2026-01-05T11:00:00Z"],"values":[1,0]},)"
        R"({"fields":{"severity_text":"info"},"timestamps":["2026-01-05T10:00:00Z","2026-01-05T11:00:00Z"],"values":[5,7]}]})";
    OnLogsHub on;
    // Retention is asked before the counts. Neither an empty object nor the 404 used further down
    // stops the command.
    on.hub.On("GET", "/api/v1/telemetry/retention", HubReply::Json(200, "{}"));
    // --since 2h is sent as an absolute start, 01:04:05 for a shell clock at 03:04:05. No interval
    // was typed, so none is sent.
    on.hub.On("GET",
              std::string("/api/v1/logs/histogram?project=shop&integration=orders&environment=dev&") +
                  "from=2024-01-02T01%3A04%3A05.0000000Z",
              HubReply::Json(200, series));
    auto run = on.Logs({"--histogram", "--since", "2h"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "HOUR        INFO   ERROR\n10:00 UTC   5      1\n11:00 UTC   7      0\n");
    EXPECT_EQ(on.Asked().front(), "GET /api/v1/telemetry/retention");

    OnLogsHub unread;
    unread.hub.On("GET", "/api/v1/telemetry/retention", HubReply::Status(404));
    // "hits" is an object where a list is expected. The reply was a success, so the failure lies
    // in reading it and gives exit code 1.
    unread.hub.On("GET", "/api/v1/logs/histogram?project=shop&integration=orders&environment=dev",
                  HubReply::Json(200, R"({"hits":{}})"));
    auto refused = unread.Logs({"--histogram"});
    EXPECT_EQ(refused.ExitCode, 1) << refused.Error;
    EXPECT_NE(refused.Error.find("Couldn't read the line counts the server returned."), std::string::npos);

    OnLogsHub many;
    many.hub.On("GET", "/api/v1/telemetry/retention", HubReply::Status(404));
    // 30 days of one-minute intervals are 30 x 24 x 60 = 43,200, far above 2000. The span comes
    // into play as no --since was given and the retention is unknown, and the refusal comes before
    // the counts are requested.
    auto tooMany = many.Logs({"--histogram", "--interval", "1m"});
    EXPECT_EQ(tooMany.ExitCode, 8) << tooMany.Error;
    EXPECT_NE(tooMany.Error.find("--interval 1m gives more than 2000 intervals over the last 30 days."),
              std::string::npos)
        << tooMany.Error;
    EXPECT_EQ(many.Asked(), std::vector<std::string>{"GET /api/v1/telemetry/retention"});
}

TEST(LogHistogram, TimeColumnsAndLevels) {
    struct Case {
        const char* name;
        std::string hits;
        std::string interval;
        std::string table;
    };
    // Builds one series of the reply. Times and values are the bare contents of JSON lists, so a
    // case can put in an unreadable time, and an empty level gives a series without a severity.
    const auto at = [](std::string_view level, std::string_view times, std::string_view values) {
        std::string fields = level.empty() ? "{}" : R"({"severity_text":")" + std::string(level) + "\"}";
        return R"({"fields":)" + fields + R"(,"timestamps":[)" + std::string(times) + R"(],"values":[)" +
               std::string(values) + "]}";
    };
    // The time column shows as much as the rows need: the date when they cross midnight, the date
    // alone for 1d, seconds for 30s. A pair with the time "x" or the count 1.5 is skipped, which
    // leaves WARN at 0. The words info and information share a column, so 2 and 3 add up to 5.
    // Escaping before upper-casing would print \X1B in place of \x1b.
    const Case cases[] = {
        {"across midnight", at("warn", R"("2026-01-05T23:00:00Z","2026-01-06T00:00:00Z")", "1,2"), "",
         "HOUR                   WARN\n2026-01-05 23:00 UTC   1\n2026-01-06 00:00 UTC   2\n"},
        {"daily", at("warn", R"("2026-01-05T00:00:00Z","2026-01-06T00:00:00Z")", "1,2"), "1d",
         "TIME         WARN\n2026-01-05   1\n2026-01-06   2\n"},
        {"seconds", at("warn", R"("2026-01-05T10:00:30Z")", "1"), "30s",
         "TIME           WARN\n10:00:30 UTC   1\n"},
        {"no level last, unreadable pairs skipped",
         at("", R"("2026-01-05T10:00:00Z","x")", "3,4") + "," +
             at("Warning", R"("2026-01-05T10:00:00Z")", "1.5"),
         "5m", "TIME        WARN   -\n10:00 UTC   0      3\n"},
        {"counts add up",
         at("info", R"("2026-01-05T10:00:00Z")", "2") + "," +
             at("information", R"("2026-01-05T10:00:00Z")", "3"),
         "", "HOUR        INFO\n10:00 UTC   5\n"},
        {"a control character in a level word, escaped after upper-casing",
         at("a\\u001b[2jb", R"("2026-01-05T10:00:00Z")", "1"), "5m",
         "TIME        A\\x1b[2JB\n10:00 UTC   1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = LogHistogram::Compose(R"({"hits":[)" + c.hits + "]}", c.interval);
        // Asserted, because the next line dereferences the result.
        ASSERT_TRUE(table);
        EXPECT_EQ(table->Compose(false, false), c.table);
    }
    EXPECT_FALSE(LogHistogram::Compose("nope", ""));
    // An empty list of hits gives a table without rows, whereas text that can't be read gives no
    // table. Callers can thus tell nothing counted from a bad reply.
    EXPECT_EQ(LogHistogram::Compose(R"({"hits":[]})", "")->RowCount(), 0u);
}

// "hub-logs" reads the backend's lines as the platform's hub-log command does, with only the seven
// log options that command has.
Client::TreeExtension HubLogs() {
    // The returned function runs while the command tree is being built, before the words typed are
    // parsed.
    return [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto command = Verb::Named("hub-logs", "The backend's lines.");
        options.LogFlags.AddTo(*command);
        root.Add(CommandActions::OnServer(
            command, options, shell, [&options](Session& session, const cmdline::ParseResult&) {
                LogSource source;
                // The condition is joined to the user's own query, and Named is how the notes
                // refer to what was read.
                source.Condition = LogSearch::Is("service.name", "duvran-backend");
                source.Named = "hub process 'backend'";
                return LogReads::RunHub(options, session, source);
            }));
    };
}

TEST(LogReads, HubLinesAreReadOnlyByAdministrators) {
    // Decoded, the query is "service.name":="duvran-backend" AND (timeout). The parentheses keep a
    // user's query together: without them an OR in it could match lines outside the condition.
    const std::string page =
        "/api/v1/"
        "logs?q=%22service.name%22%3A%3D%22duvran-backend%22%20AND%20%28timeout%29&order=oldest&whole=true";
    {
        OnLogsHub on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":false})"));
        auto run = on.shell.Run({"hub-logs", "--query", "timeout"}, HubLogs());
        EXPECT_EQ(run.ExitCode, 3) << run.Error;
        EXPECT_NE(run.Error.find("Only platform administrators can read platform logs."), std::string::npos);
        EXPECT_NE(run.Error.find("duvran whoami"), std::string::npos);
        // The caller's rights are read first, and a user who isn't an administrator is turned away
        // with exit code 3 before any lines are requested.
        EXPECT_EQ(on.Asked(), std::vector<std::string>{"GET /api/v1/whoami"});
    }
    {
        OnLogsHub on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
        on.hub.On("GET", page, HubReply::Text(200, ""));
        auto run = on.shell.Run({"hub-logs", "--query", "timeout"}, HubLogs());
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // An empty page here is followed by no further request, as a hub process has no
        // integration to check.
        EXPECT_EQ(on.Asked(), (std::vector<std::string>{"GET /api/v1/whoami", "GET " + page}));
        EXPECT_EQ(run.Error, "No log lines of hub process 'backend' match --query 'timeout'.\n");
    }
    {
        OnLogsHub on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
        on.hub.On("GET", page, HubReply::Json(504, R"({"code":"read_timeout","detail":"Too slow."})"));
        auto run = on.shell.Run({"hub-logs", "--query", "timeout"}, HubLogs());
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        // Names just --since and --query, because this command has no --from and --to to suggest.
        EXPECT_NE(run.Error.find("\n       Narrow the read with --since or a more specific --query.\n"),
                  std::string::npos)
            << run.Error;
    }
}

// Each command that reads log lines, run whole with a slip in its log options: refused before it
// asks the hub anything, the agents and the caller included. With the same options typed well each
// sends its read.
TEST(LogReads, EveryLogCommandRefusesASlipBeforeAnyRequest) {
    // One command for each kind of log: an integration's, an agent's and the platform's. They
    // don't all have the same options, so the loops below leave out the combinations a command
    // doesn't know.
    const std::vector<std::vector<std::string>> commands = {
        {"logs", "shop/orders", "--env", "dev"}, {"agent", "logs", "edge"}, {"platform", "logs", "backend"}};
    struct Slip {
        std::vector<std::string> options;
        int exit;
        std::string error;
    };
    // The cases also cover slips behind --histogram and --top-errors, as these lead to other reads
    // that have to check the same options before they send anything.
    const Slip slips[] = {
        {{"--since", "5x"}, 2, "'5x' isn't a duration"},
        {{"--histogram", "--follow"}, 2, "--histogram and --follow can't be used together."},
        {{"--interval", "5m"}, 2, "--interval applies only with --histogram."},
        {{"--histogram", "--since", "5x"}, 2, "'5x' isn't a duration"},
        {{"--query", "(a"}, 8, "Log search '(a' has an unpaired parenthesis or quote."},
        {{"--before", "abc"}, 8, "'abc' in --before isn't a log line _id."},
        {{"--top-errors", "--follow"}, 2, "--top-errors can't be used with --follow."},
        {{"--top-errors", "--since", "5x"}, 2, "'5x' isn't a duration"},
        {{"--top-errors", "--query", "a # b"}, 8, "Log search doesn't accept a '#' outside quotes."},
    };
    // Answers the reads that name the agents and the caller, so that a command which asked too
    // early would get a normal reply and show up in the list of requests.
    const auto on = [](TestHub& hub, TestShell& shell) {
        OnHub(shell, hub, "shop");
        hub.On("GET", "/api/v1/agents",
               HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge"}}]})"));
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
    };
    TestShell treeShell;
    // Built once and used just to look up options; the commands themselves run on a shell of their
    // own.
    const auto tree = CommandTree::Build(treeShell.Shell());
    // Whether each word of the line that begins with "--" is an option of the command.
    const auto hasTheOptions = [&tree](const std::vector<std::string>& line) {
        // Parses without running. Words the command doesn't know come back as unmatched, and those
        // starting with "--" are options it lacks.
        const auto unmatched = cmdline::Parser::Parse(*tree.Root, line).UnmatchedTokens();
        return std::none_of(unmatched.begin(), unmatched.end(),
                            [](const std::string& word) { return word.starts_with("--"); });
    };
    for (const auto& command : commands) {
        for (const Slip& slip : slips) {
            std::vector<std::string> line = command;
            line.insert(line.end(), slip.options.begin(), slip.options.end());
            // A command without the option would refuse the line as unknown, which says nothing
            // about the slip being tested.
            if (!hasTheOptions(line)) continue;
            SCOPED_TRACE(::testing::PrintToString(line));
            TestHub hub;
            TestShell shell;
            on(hub, shell);
            const auto run = shell.Run(line);
            EXPECT_EQ(run.ExitCode, slip.exit) << run.Error;
            EXPECT_NE(run.Error.find(slip.error), std::string::npos) << run.Error;
            // Uses Sent and not Asked, so a read of the agents counts as well.
            EXPECT_EQ(Sent(hub), std::vector<std::string>{});
            EXPECT_EQ(run.Out, "");
        }
        // The counterpart to the refusals: well-typed options do lead to a read, so the empty
        // lists above come from the slip and not from a setup in which nothing is ever sent.
        for (const std::vector<std::string>& options : {std::vector<std::string>{"--since", "5m"},
                                                        {"--top-errors", "--since", "5m"},
                                                        {"--query", "(a)"}}) {
            std::vector<std::string> line = command;
            line.insert(line.end(), options.begin(), options.end());
            if (!hasTheOptions(line)) continue;
            SCOPED_TRACE(::testing::PrintToString(line));
            TestHub hub;
            TestShell shell;
            on(hub, shell);
            // The result is ignored because no reply is set for the log routes. What matters is
            // that the request went out.
            shell.Run(line);
            const auto sent = Sent(hub);
            // The question mark ends the path, so a request for the tail or the histogram would
            // not count as a match.
            EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& request) {
                return request.starts_with("GET /api/v1/logs?") ||
                       request.starts_with("GET /api/v1/logs/top-errors?");
            })) << ::testing::PrintToString(sent);
        }
    }
}

}  // namespace
}  // namespace duvran::cli

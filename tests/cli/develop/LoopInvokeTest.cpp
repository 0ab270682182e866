// invoke against the test hub: the endpoint chosen from the running version's entries, the message
// sent with the publish headers, the reply and its trace hint; the refusals before anything is sent
// and the ones that explain why no endpoint can be chosen.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// These tests run invoke through a test shell against a hub whose answers are set by method and
// path, then compare the exit code, the printed text and the requests the hub recorded.
// OnInvokeHub supplies the shell, the hub and a dev environment; each test adds the entries list
// and the invoke reply it needs before it calls Run. Without --endpoint the command picks its
// target from the entries list, so those tests need an entries answer, while tests that name an
// endpoint leave it out.
constexpr std::string_view kDeployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
// Upper case on purpose: the reply headers are printed as received, while the suggested trace
// command is expected in lower case, so the two forms can be told apart.
constexpr std::string_view kTrace = "0AF7651916CD43DD8448EB211C80319C";

// The catalog argument carries its own trailing comma. Passing "" therefore drops the whole member
// and still leaves valid JSON, which is how a list without a catalog is built. Several entries
// must be joined with commas by the caller, and an empty string gives "entries":[].
std::string Entries(std::string_view entries, std::string_view catalog = R"("catalog":"4.10.0",)") {
    return std::string(R"({"version":"1.2.0","camelVersion":"4.10",)") + std::string(catalog) +
           R"("entries":[)" + std::string(entries) + "]}";
}

// The producer value "consumerOnly" is what rules this entry out as a target.
constexpr std::string_view kTimer =
    R"({"uri":"timer:tick","component":"timer","producer":"consumerOnly","route":"r1"})";
constexpr std::string_view kDirect =
    R"({"uri":"direct:in","component":"direct","producer":"supported","route":"r2"})";
// It has the same producer value as the timer, yet the expected refusal differs: the user is told
// to call it over HTTP, not to add a direct: route.
constexpr std::string_view kHttp =
    R"({"uri":"platform-http:/orders","component":"platform-http","producer":"consumerOnly","route":"r3"})";

// The hub is declared before the shell, so it is constructed first and destroyed last. Both exist
// by the time the constructor body connects them.
struct OnInvokeHub {
    OnInvokeHub() {
        OnHub(shell, hub, "shop");
        // The spec has no isProduction, so runs against dev go ahead without a question. A test
        // for another environment has to register that environment itself.
        hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, R"({"id":"dev","spec":{}})"));
    }
    TestHub hub;
    TestShell shell;
};

TEST(LoopInvoke, SendsToTheOnlyAcceptingEntryAndPrintsTheReply) {
    OnInvokeHub on;
    // The timer comes first in the list, so a command that simply took the first entry would fail
    // here.
    on.hub.On("GET", std::string(kDeployment) + "/entries",
              HubReply::Json(200, Entries(std::string(kTimer) + "," + std::string(kDirect))));
    // "hi" and the "pong" body, as the binding writes bytes.
    on.hub.On("POST", std::string(kDeployment) + "/invoke",
              HubReply::Json(200, R"({"status":200,"body":"cG9uZw==","headers":{"traceparent":"00-)" +
                                      std::string(kTrace) + R"(-00f067aa0ba902b7-01","X-Id":"7"}})")
                  .With("Duvran-Invoke-Note", "sent%20through%20edge-1"));
    // The four kinds of input end up in different places: the body is encoded, "X-A: 1" is split
    // into a name and a value without the space, the reason travels as a request header, and --env
    // becomes part of the path.
    auto run = on.shell.Run(
        {"invoke", "shop/orders", "--env", "dev", "--body", "hi", "-H", "X-A: 1", "--reason", "why"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto sent = Sent(on.hub);
    // An assertion that stops the test, because front() and back() on an empty vector are
    // undefined. Only the first and last requests are pinned; others may come between them.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front(), "GET " + std::string(kDeployment) + "/entries");
    EXPECT_EQ(sent.back(), "POST " + std::string(kDeployment) + "/invoke");
    EXPECT_NE(run.Error.find(
                  "Sending to 'direct:in', the only endpoint of version '1.2.0' that accepts a message."),
              std::string::npos)
        << run.Error;
    // The hub sends the note percent-encoded, and each %20 has to be decoded to a space before it
    // is shown on standard error.
    EXPECT_NE(run.Error.find("sent through edge-1"), std::string::npos) << run.Error;
    const auto post = on.hub.Requests().back();
    // "aGk=" is the base64 form of the two bytes "hi". The whole body is compared, so an
    // additional member, such as a timeout nobody asked for, would fail the test.
    EXPECT_EQ(post.body, R"({"endpoint":"direct:in","body":"aGk=","headers":{"X-A":"1"}})");
    EXPECT_EQ(post.Header("Duvran-Reason"), "why");
    // The status line comes first, then the reply's headers, then the decoded body: "cG9uZw==" is
    // "pong". The body has no line break of its own, so the final one is added on output.
    EXPECT_NE(run.Out.find("200 replied in 0.0 s\ntraceparent: 00-" + std::string(kTrace) +
                           "-00f067aa0ba902b7-01\nX-Id: 7\npong\n"),
              std::string::npos)
        << run.Out;
    // Only the second of the four dash-separated parts of traceparent is the trace ID. The
    // version, the span ID and the flags are left out of the suggested command.
    EXPECT_NE(
        run.Error.find("To see this message's trace, run:\n  duvran trace 0af7651916cd43dd8448eb211c80319c"),
        std::string::npos)
        << run.Error;
}

TEST(LoopInvoke, NoReplyAgentAndTraceFallback) {
    OnInvokeHub on;
    on.hub.On("GET", std::string(kDeployment) + "/entries?agent=a1", HubReply::Json(200, Entries(kDirect)));
    on.hub.On("POST", std::string(kDeployment) + "/invoke?agent=a1",
              HubReply::Json(200, R"({"status":504,"headers":{"traceparent":"bad"}})"));
    // --agent goes into the query of both the entries read and the send, which is why both answers
    // are registered with "?agent=a1". It doesn't appear in the request body.
    auto run = on.shell.Run({"invoke", "shop/orders", "--env", "dev", "--agent", "a1", "--timeout", "5s"});
    EXPECT_EQ(run.ExitCode, 1) << run.Error;
    // With no --body and no -H, the members are still sent, as an empty string and an empty
    // object. The timeout is passed on as typed, not converted to a number.
    EXPECT_EQ(on.hub.Requests().back().body,
              R"({"endpoint":"direct:in","body":"","headers":{},"timeout":"5s"})");
    // The hub answered with HTTP 200, but the status inside the reply is 504. That inner status
    // decides the wording and the exit code of 1.
    EXPECT_NE(run.Out.find("504 no reply in 0.0 s (agent a1)\n"), std::string::npos) << run.Out;
    // "bad" can't be split into the parts of a traceparent, so there is no ID to suggest and the
    // command falls back to listing traces. The line repeats the integration and the environment
    // of this run so it can be used as it stands.
    EXPECT_NE(run.Error.find("The reply has no trace ID. To list the integration's newest traces, run:\n"
                             "  duvran traces shop/orders --env dev"),
              std::string::npos)
        << run.Error;
}

// The hub's own HTTP status is 200 in every case, so any difference in the result comes from the
// reply body alone.
TEST(LoopInvoke, TheRoutesAnswerIsWordedByItsStatus) {
    // A reply that doesn't read as the route's answer (no status, or none a route answers with,
    // among them) failed, exit 1, with no status to show: nothing of it is printed.
    struct Case {
        const char* name;
        // 4294967496 is 2^32 + 200, so a reader that cut the number to 32 bits would see a
        // successful 200. Likewise 200.5 must not be shortened to 200.
        std::string reply;
        int code;
        std::string out;  // what standard output holds after the target line
    } const cases[] = {
        {"200", R"({"status":200})", 0, "200 replied in 0.0 s\n"},
        {"504", R"({"status":504})", 1, "504 no reply in 0.0 s\n"},
        {"500", R"({"status":500,"body":"Ym9vbQ=="})", 1, "500 failed in 0.0 s\nboom\n"},
        {"without a status", R"({"headers":{"X-Id":"7"}})", 1, "failed in 0.0 s\n"},
        {"an empty object", "{}", 1, "failed in 0.0 s\n"},
        {"a status below a route's", R"({"status":-1})", 1, "failed in 0.0 s\n"},
        {"a status of 0", R"({"status":0})", 1, "failed in 0.0 s\n"},
        {"a status above a route's", R"({"status":600})", 1, "failed in 0.0 s\n"},
        {"an array", "[]", 1, "failed in 0.0 s\n"},
        {"a status that is null", R"({"status":null,"headers":{"X-Id":"7"}})", 1, "failed in 0.0 s\n"},
        {"a status of a fraction", R"({"status":200.5})", 1, "failed in 0.0 s\n"},
        {"a status past its range", R"({"status":4294967496})", 1, "failed in 0.0 s\n"},
        {"nothing", "", 1, "failed in 0.0 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnInvokeHub on;
        on.hub.On("POST", std::string(kDeployment) + "/invoke", HubReply::Json(200, c.reply));
        // The endpoint is named, so no entries answer is registered.
        auto run = on.shell.Run({"invoke", "shop/orders", "--env", "dev", "--endpoint", "direct:in"});
        EXPECT_EQ(run.ExitCode, c.code) << run.Error;
        const std::size_t line = run.Out.find('\n');
        // Without this stop, npos + 1 would wrap to 0 and the comparison below would run on the
        // whole output.
        ASSERT_NE(line, std::string::npos) << run.Out;
        // The rest of the output is compared exactly. A reply with headers but no usable status
        // would fail here if its X-Id line were printed.
        EXPECT_EQ(run.Out.substr(line + 1), c.out);
        // None of the cases expects exit code 6, so this requires the sentence to be absent in
        // each of them.
        EXPECT_EQ(run.Error.find("The change was applied.") != std::string::npos, c.code == 6) << run.Error;
    }
}

// Only 32 hexadecimal digits are a trace id; any other text of that length gets the traces line.
TEST(LoopInvoke, OnlyAHexadecimalTraceIdIsSuggested) {
    struct Case {
        const char* name;
        std::string id;
        std::optional<std::string> suggested;  // none: the fallback
    };
    const Case cases[] = {
        {"upper-case hex", "0AF7651916CD43DD8448EB211C80319C", "0af7651916cd43dd8448eb211c80319c"},
        {"a command substitution", "$(id)aaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt},
        {"a space and a semicolon", "0af7651916cd43dd 448eb211c80319;", std::nullopt},
        {"hex but one letter", "0af7651916cd43dd8448eb211c80319g", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each ID has the full length, so a rejected case is rejected for its characters and not
        // for its size.
        ASSERT_EQ(c.id.size(), 32u);
        OnInvokeHub on;
        on.hub.On("GET", std::string(kDeployment) + "/entries", HubReply::Json(200, Entries(kDirect)));
        // The header is spelled "Traceparent" here and "traceparent" in the first test. Both must
        // be found, so the lookup can't depend on case.
        on.hub.On("POST", std::string(kDeployment) + "/invoke",
                  HubReply::Json(200, R"({"status":200,"headers":{"Traceparent":"00-)" + c.id + R"(-00f067aa0ba902b7-01"}})"));
        auto run = on.shell.Run({"invoke", "shop/orders", "--env", "dev"});
        // An unusable trace ID changes only the hint. The message was answered with 200, so the
        // run still succeeds.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        if (c.suggested) {
            EXPECT_NE(run.Error.find("To see this message's trace, run:\n  duvran trace " + *c.suggested + "\n"),
                      std::string::npos)
                << run.Error;
        } else {
            EXPECT_NE(run.Error.find("The reply has no trace ID. To list the integration's newest traces, run:\n"
                                     "  duvran traces shop/orders --env dev\n"),
                      std::string::npos)
                << run.Error;
            // The space after "trace" matters: the fallback's "duvran traces" doesn't contain this
            // text, so only a real trace suggestion would match.
            EXPECT_EQ(run.Error.find("duvran trace "), std::string::npos) << run.Error;
        }
    }
}

TEST(LoopInvoke, AsksInProductionEvenWhenNamed) {
    OnInvokeHub on;
    // The "n" declines the question. Declining counts as a normal end, hence exit code 0 below.
    on.shell.Terminals(true, true, false).Input("n\n");
    on.hub.On("GET", "/api/v1/environments/prod", HubReply::Json(200, R"({"id":"prod","spec":{"isProduction":true}})"));
    auto run = on.shell.Run({"invoke", "shop/orders", "--env", "prod", "--endpoint", "direct:in"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(
        run.Out.find("This will send the message to 'direct:in' of 'shop/orders' in production environment "
                     "'prod'.\nSend it? [y/N] "),
        std::string::npos)
        << run.Out;
    // Searching backwards from position 0 can match only at the start of the line, so this asks
    // whether the line begins with POST.
    for (const auto& line : Sent(on.hub)) EXPECT_EQ(line.rfind("POST", 0), std::string::npos) << line;
}

TEST(LoopInvoke, RefusesBeforeSending) {
    struct Case {
        // These words are added to a command line that is complete without them, so each case has
        // exactly one thing wrong.
        std::vector<std::string> words;
        std::string error;
    };
    const Case cases[] = {
        {{"-H", "bad"}, "error: 'bad' isn't a header: write it as \"Name: value\" or name=value.\n"},
        {{"--body", "@missing.json"}, "error: Body file 'missing.json' doesn't exist.\n"},
        {{"--timeout", "5x"},
         "error: '5x' isn't a duration: write --timeout as a number and a unit, such as 30s, 10m, 12h or "
         "7d.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnInvokeHub on;
        std::vector<std::string> words{"invoke", "shop/orders", "--env", "dev", "--endpoint", "direct:in"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        // Standard error is compared as a whole, so no progress line or second error may accompany
        // the refusal.
        EXPECT_EQ(run.Error, c.error);
        // Headers, the body file and the duration are all checked before the first request, reads
        // included.
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

TEST(LoopInvoke, ExplainsWhyNoEndpointIsChosen) {
    struct Case {
        std::string entries;
        // In the case with two endpoints the columns are padded to their widest value: "direct:in"
        // has 9 characters and is filled to the 16 of "seda:longer-name", plus two spaces. The row
        // without a file keeps its padding, so the trailing spaces are part of the expected text.
        std::string error;
    };
    // The seda entry has no producer member and is still listed, with a closing note that the
    // catalog is absent. The suggested name "direct:run-orders" is built from the integration's
    // name, and "4.10" comes from camelVersion.
    const Case cases[] = {
        {Entries(kTimer),
         "error: No endpoint of version '1.2.0' of 'shop/orders' accepts a message.\n"
         "       'timer:tick' doesn't accept a message.\n"
         "       Add a direct: route that this route calls:\n"
         "         - from: uri: timer:tick    steps: [{ to: \"direct:run-orders\" }]\n"
         "         - from: uri: direct:run-orders  steps: [ ... ]\n"
         "       Then invoke that route with:\n"
         "         duvran invoke shop/orders --env dev --endpoint direct:run-orders\n"},
        {Entries(kHttp),
         "error: No endpoint of version '1.2.0' of 'shop/orders' accepts a message.\n"
         "       'platform-http:/orders' is an HTTP endpoint, which invoke can't send to. Call it on its "
         "agent's "
         "host (port 8080 by default), or through an API routed to it.\n"},
        {Entries(std::string(kDirect) +
                     R"(,{"uri":"seda:longer-name","component":"seda","runNow":true,"file":"a.yaml"})",
                 ""),
         "error: Version '1.2.0' of 'shop/orders' has 2 endpoints that accept a message. Choose one with "
         "--endpoint:\n"
         "         direct:in         route r2           \n"
         "         seda:longer-name  Run now endpoint   a.yaml\n"
         "       All endpoints are listed: without a Camel catalog for 4.10, some may not accept a "
         "message.\n"},
        {Entries(""),
         "error: No endpoint found in version '1.2.0' of 'shop/orders'. Set one with --endpoint <uri>.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnInvokeHub on;
        on.hub.On("GET", std::string(kDeployment) + "/entries", HubReply::Json(200, c.entries));
        auto run = on.shell.Run({"invoke", "shop/orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find(c.error), std::string::npos) << run.Error;
    }
}

}  // namespace
}  // namespace duvran::cli

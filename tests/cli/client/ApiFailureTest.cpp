#include "cli/client/ApiFailure.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Fixes = std::vector<Fix>;

constexpr const char* kLogin = "duvran login https://hub.example.com";

const Fix kLoginFix{"To log in again, run:", kLogin};
const Fix kGrants{"To see your grants, run:", "duvran whoami"};
const Fix kAdminSettings{"Ask a platform admin to run:", "duvran settings get"};
const Fix kBackendLogs{"Run the command again. To check the backend's logs, run:",
                       "duvran platform logs backend"};
const Fix kVersions{"To compare the CLI and server versions, run:", "duvran version"};
const Fix kAddress{"To check the address, run:", "duvran context show"};
const Fix kDoctor{"If it keeps failing, ask an operator to run:", "duvran-backend doctor"};

void ExpectError(const CliError& actual, int exitCode, const std::string& message, const Lines& extra = {},
                 const Fixes& fixes = {}, const Lines& commands = {}) {
    EXPECT_EQ(actual.ExitCode, exitCode);
    EXPECT_EQ(actual.Message, message);
    EXPECT_EQ(actual.Extra.value_or(Lines{}), extra);
    EXPECT_EQ(actual.Fixes.value_or(Fixes{}), fixes);
    EXPECT_EQ(actual.Commands.value_or(Lines{}), commands);
}

TEST(ApiFailure, RefusedReplies) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> revision;
        std::optional<RetryWait> retryAfter;
        int exitCode;
        std::string message;
        Lines extra;
        Fixes fixes;
        Lines commands;
    };
    // clang-format off
    const Case cases[] = {
        {"404 without a body", 404, "", {}, {}, 4, "Not found. Check the name and the environment."},
        {"404 with a detail", 404, R"({"detail":"Integration 'x' doesn't exist."})", {}, {}, 4,
         "Integration 'x' doesn't exist."},
        {"401 hides the hub's detail", 401, R"({"code":"unauthorized","detail":"bad token"})", {}, {}, 3,
         "API key not accepted.", {}, {kLoginFix}},
        {"403 without a body", 403, "", {}, {}, 3,
         "Request refused (403) with no reason: the hub's allowed networks may not include this computer's address.",
         {}, {kAdminSettings}},
        {"403 with a body but no detail", 403, R"({"code":"forbidden"})", {}, {}, 3,
         "You don't have permission to do this.", {}, {kGrants}},
        {"403 with a detail and no code", 403, R"({"detail":"Only owners may do this."})", {}, {}, 3,
         "Only owners may do this.", {}, {kGrants}},
        {"403 with a detail and another code", 403, R"({"code":"networks","detail":"Not from here."})", {}, {}, 3,
         "Not from here."},
        {"403 break glass", 403, R"({"code":"break_glass_closed","details":["x"]})", {}, {}, 3,
         "This emergency account's API key can't be used: no break-glass window is open, or this address isn't "
         "allowed.",
         {}, {{"To open one, run on a hub host:", "duvran-backend breakglass enable --hours <n>"}}},
        {"403 reveal in one environment", 403, R"({"code":"reveal_not_allowed","details":["prod"]})", {}, {}, 3,
         "Secret reveals aren't allowed in prod.", {},
         {{"Ask a platform admin to run:", "duvran env set prod --allow-secret-reveal=true"}}},
        {"403 reveal in several", 403, R"({"code":"reveal_not_allowed","details":["prod","stage"]})", {}, {}, 3,
         "Secret reveals aren't allowed in prod, stage.", {},
         {{"Ask a platform admin to run it for each:", "duvran env set <environment> --allow-secret-reveal=true"}}},
        {"409 with a code that is no conflict", 409, R"({"code":"prefix_taken"})", {}, {}, 1,
         "The document changed since it was read. Read it again and repeat the change."},
        {"409 with the current document", 409,
         R"({"name":"orders","updatedBy":"ana@example.com","updatedAt":"2026-03-01T10:15:30.5+02:00"})",
         "\"7\"", {}, 5, "The document changed since it was read. Read it again and repeat the change.",
         {"Current revision: 7, updated by ana@example.com at 2026-03-01 08:15:30 UTC."}},
        {"409 without a revision", 409, R"({"updatedBy":"ana","updatedAt":"2026-03-01T10:15:30Z"})", {}, {}, 5,
         "The document changed since it was read. Read it again and repeat the change.",
         {"Current revision: -, updated by ana at 2026-03-01 10:15:30 UTC."}},
        {"409 with a code gets no revision line", 409,
         R"({"code":"revision_changed","updatedBy":"ana","updatedAt":"2026-03-01T10:15:30Z"})", "\"7\"", {}, 5,
         "The document changed since it was read. Read it again and repeat the change."},
        {"409 whose date doesn't read", 409, R"({"updatedBy":"ana","updatedAt":"yesterday"})", "\"7\"", {}, 5,
         "The document changed since it was read. Read it again and repeat the change."},
        {"412: the If-Match revision changed", 412, "", {}, {}, 5,
         "The document changed since it was read. Read it again and repeat the change."},
        {"422 validation", 422, R"({"code":"invalid_spec","detail":"spec.replicas must be positive."})", {}, {}, 8,
         "spec.replicas must be positive."},
        {"422 unknown code", 422, R"({"code":"something_new"})", {}, {}, 1,
         "Request failed with status 422: no reason given.", {}, {kVersions}},
        {"422 version exists", 422, R"({"code":"version_exists","details":["1.2.0"]})", {}, {}, 1,
         "Version '1.2.0' is already published.", {"Set another with --version 1.2.0, or bump it with --bump patch."}},
        {"422 version exists without one detail", 422, R"({"code":"version_exists","details":["1","2"],"detail":"Taken."})",
         {}, {}, 1, "Taken.", {"1", "2"}},
        {"422 platform verb", 422, R"({"code":"verb_unknown","details":["platform","x"]})", {}, {}, 1,
         "Verb 'platform' doesn't exist: platform admin is set on a user or an API key.", {},
         {{"To make a user a platform admin, run:", "duvran user set <id|email> --platform-admin=true"}}},
        {"422 too large", 422, R"({"code":"read_too_large","detail":"hub words"})", {}, {}, 1,
         "Too much data to read at once."},
        {"422 no running agent keeps its details back", 422,
         R"({"code":"no_running_agent","detail":"No agent runs it.","details":["site-a"]})", {}, {}, 1,
         "No agent runs it."},
        {"413", 413, "", {}, {}, 8, "Request failed with status 413: no reason given.", {}, {kVersions}},
        {"400 position unknown", 400, R"({"code":"position_unknown","detail":"Unknown position."})", {}, {}, 8,
         "Unknown position."},
        {"429 with Retry-After 0", 429, "", {}, Ticks::zero(), 6, "Too many requests to the server.",
         {"Retry after 1 second. Nothing was written."}},
        {"429 with Retry-After 2.1 seconds", 429, "", {}, Ticks(std::chrono::milliseconds(2100)), 6,
         "Too many requests to the server.", {"Retry after 3 seconds. Nothing was written."}},
        {"429 with a Retry-After date past", 429, "", {}, Ticks(-50'000'000), 6, "Too many requests to the server.",
         {"Retry after 1 second. Nothing was written."}},
        {"429 with a Retry-After too long for a wait", 429, "", {}, RetryWait::TooLong("99999999999999999"), 6,
         "Too many requests to the server.", {"Retry after 99999999999999999 seconds. Nothing was written."}},
        {"429 without Retry-After", 429, "", {}, {}, 6, "Too many requests to the server.",
         {"Wait a moment, then run the command again.", "Nothing was written."}},
        {"503 unavailable with a detail", 503, R"({"code":"unavailable","detail":"Database is starting."})", {}, {},
         6, "Database is starting.", {}, {kDoctor}},
        {"503 with a detail and another code", 503, R"({"code":"draining","detail":"Draining."})", {}, {}, 6,
         "Draining."},
        {"503 without a body", 503, "", {}, {}, 6, "The server isn't ready.", {"Nothing was written."}},
        {"507", 507, "", {}, {}, 6, "The server is out of storage.",
         {"Ask an operator to free disk space on the hub.", "Nothing was written."}},
        {"504 without a body", 504, "", {}, {}, 1, "Request failed with status 504: no reason given.", {},
         {kBackendLogs}},
        {"504 read timeout", 504, R"({"code":"read_timeout"})", {}, {}, 6, "Read timed out.", {"Nothing was written."}},
        {"504 read timeout with the hub's words", 504, R"({"code":"read_timeout","detail":"hub words"})", {}, {}, 6,
         "Read timed out."},
        {"500 without a body", 500, "", {}, {}, 1, "Request failed with status 500: no reason given.", {},
         {kBackendLogs}},
        {"418 without a body", 418, "", {}, {}, 1, "Request failed with status 418: no reason given.", {},
         {kVersions}},
        // A server answered the redirect, so the advice is the address, not to run the command again.
        {"302 is no success", 302, "", {}, {}, 1, "Request failed with status 302: no reason given.", {},
         {kAddress}},
        {"a body that isn't JSON counts as none", 404, "<html>gone</html>", {}, {}, 4,
         "Not found. Check the name and the environment."},
        {"details after a colon are commands", 400, R"({"detail":"Run one of these:","details":["a","b"]})", {}, {},
         8, "Run one of these:", {}, {}, {"a", "b"}},
        {"a detail already quoted isn't repeated", 400, R"({"detail":"Name 'x' is taken.","details":["x","y"]})",
         {}, {}, 8, "Name 'x' is taken.", {"y"}},
        {"budget details are not printed", 422, R"({"code":"budget_exceeded","detail":"Over budget.","details":["a"]})",
         {}, {}, 1, "Over budget."},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectError(ApiFailure::From(kLogin, c.status, c.body, c.revision, c.retryAfter), c.exitCode,
                    c.message, c.extra, c.fixes, c.commands);
    }
}

TEST(ApiFailure, TransportAndShapeWordings) {
    const std::string server = "https://ops:s3cret@hub.example.com:8443";
    const std::string shown = "https://hub.example.com:8443";
    const std::string applied =
        "The request may have been applied. Check it before you run the command again.";
    ExpectError(ApiFailure::Untrusted(server, kLogin), 6,
                "The certificate of " + shown + " isn't trusted on this machine. Nothing was written.", {},
                {{"If the platform authority signed it, to trust that authority, run:", kLogin}});
    ExpectError(ApiFailure::Unreachable(server), 6,
                "The server at " + shown + " could not be reached. Nothing was written.", {}, {kAddress});
    ExpectError(ApiFailure::NoAnswer(server, std::chrono::minutes(10), false), 6,
                "The server at " + shown + " didn't respond within 10 minutes.");
    ExpectError(ApiFailure::NoAnswer(server, std::chrono::seconds(90), true), 6,
                "The server at " + shown + " didn't respond within 90 seconds.", {applied});
    ExpectError(ApiFailure::ReplyEnded(server, true), 6,
                "The server at " + shown + " closed the connection before its reply was complete.",
                {applied});
    ExpectError(ApiFailure::ReplyEnded(server, false), 6,
                "The server at " + shown + " closed the connection before its reply was complete.");
    ExpectError(ApiFailure::Page(server), 6,
                "The server at " + shown + " replied with a web page, not the platform's API.", {},
                {kAddress});
    ExpectError(ApiFailure::NotJson(server), 6, "The reply from " + shown + " isn't the platform's API.", {},
                {kAddress});
    ExpectError(ApiFailure::UnreadableReply(), 6, "Unexpected reply from the server.", {},
                {kAddress, kVersions});
}

TEST(ApiFailure, AnAcceptedWriteWhoseAnswerDoesNotRead) {
    // Once the hub client found an answer to a change to be no answer of the API, that is what an
    // unreadable answer after the write says, its fix kept before the command's way on; else the
    // unexpected reply, whose fixes the command's way on stands in for.
    const std::string server = "https://hub.example.com/";
    const std::string applied = "The change was applied.";
    const Fix next{"To issue its site bundle, run:", "duvran agent credentials edge"};
    HubWrites unusable;
    unusable.Sent = unusable.Took = true;
    unusable.Unusable = ApiFailure::NotJson(server);
    unusable.Unusable->Extra = Lines{applied};
    struct Case {
        const char* name;
        const HubWrites writes;
        std::optional<Fix> next;
        std::string message;
        Fixes fixes;
    };
    const Case cases[] = {
        {"json that isn't the record",
         HubWrites{true, true, std::nullopt},
         std::nullopt,
         "Unexpected reply from the server.",
         {kAddress, kVersions}},
        {"json that isn't the record, a way on",
         HubWrites{true, true, std::nullopt},
         next,
         "Unexpected reply from the server.",
         {next}},
        {"no json",
         unusable,
         std::nullopt,
         "The reply from " + server + " isn't the platform's API.",
         {kAddress}},
        {"no json, a way on",
         unusable,
         next,
         "The reply from " + server + " isn't the platform's API.",
         {kAddress, next}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectError(ApiFailure::UnreadableAfterWrite(c.writes, c.next), 6, c.message, {applied}, c.fixes);
    }
}

TEST(ApiFailure, WordsForWaitsAndCounts) {
    struct Case {
        Ticks wait;
        const char* words;
    };
    const Case cases[] = {
        {std::chrono::minutes(10), "10 minutes"}, {std::chrono::minutes(1), "1 minute"},
        {std::chrono::seconds(90), "90 seconds"}, {std::chrono::milliseconds(300), "1 second"},
        {std::chrono::seconds(59), "59 seconds"}, {Ticks::zero(), "0 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(ApiFailure::WaitInWords(c.wait), c.words);
    }
}

TEST(ApiFailure, CodesAndTelemetryReads) {
    EXPECT_TRUE(ApiFailure::IsValidation("blob_too_large"));
    EXPECT_FALSE(ApiFailure::IsValidation("Invalid_Body"));
    EXPECT_FALSE(ApiFailure::IsValidation(std::nullopt));

    auto refused = [](int status, std::string body) {
        ApiResponse reply;
        reply.Status = status;
        reply.Error = ApiFailure::From(kLogin, status, body, std::nullopt, std::nullopt);
        reply.Body = std::move(body);
        return reply;
    };
    ApiResponse tooLarge = refused(422, R"({"code":"read_too_large"})");
    ApiResponse timedOut = refused(504, R"({"code":"read_timeout"})");
    ApiResponse notFound = refused(404, "");
    EXPECT_TRUE(ApiFailure::TooLarge(tooLarge));
    EXPECT_TRUE(ApiFailure::TimedOut(timedOut));
    EXPECT_FALSE(ApiFailure::TimedOut(tooLarge));

    const std::string narrow = "Narrow the read with --since, or --from and --to.";
    ExpectError(ApiFailure::InCommand(tooLarge, true), 1, "Too much data to read at once.", {narrow});
    ExpectError(ApiFailure::InCommand(tooLarge, false), 1, "Too much data to read at once.");
    ExpectError(ApiFailure::InCommand(timedOut, true), 6, "Read timed out.",
                {narrow, "Nothing was written."});
    ExpectError(ApiFailure::InCommand(timedOut, false), 6, "Read timed out.", {"Nothing was written."},
                {kBackendLogs});
    EXPECT_EQ(ApiFailure::InCommand(notFound, true), *notFound.Error);
}

TEST(ApiFailure, RevealRefusals) {
    CliError original(3, "hub words", Lines{"x"}, Fixes{kGrants}, Lines{"y"});
    struct Case {
        const char* name;
        std::optional<contracts::ApiError> refusal;
        bool forDefault;
        std::string message;
        Fix fix;
    };
    const Fix perEnvironment{"Ask a platform admin to run:",
                             "duvran env set <environment> --allow-secret-reveal=true"};
    const Case cases[] = {
        {"none", contracts::ApiError{}, false, "Secret reveals aren't allowed in this environment.",
         perEnvironment},
        {"none, default secret", std::nullopt, true,
         "Can't reveal a default secret: an environment doesn't allow secret reveals.", perEnvironment},
        {"one, default secret",
         contracts::ApiError{"reveal_not_allowed", {}, std::vector<std::optional<std::string>>{"my env"}},
         true,
         "Can't reveal a default secret: secret reveals aren't allowed in my env.",
         {"Ask a platform admin to run:", "duvran env set \"my env\" --allow-secret-reveal=true"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectError(ApiFailure::RevealRefused(original, c.refusal, c.forDefault), 3, c.message, {}, {c.fix});
    }
}

}  // namespace
}  // namespace duvran::cli

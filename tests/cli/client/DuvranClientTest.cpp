#include "cli/client/DuvranClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "cli/base/Cancellation.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "cli/kit/StoredRecord.h"
#include "platform/files/Files.h"
#include "platform/text/Regex.h"
#include "platform/time/Iso8601.h"
#include "support/SystemWaits.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::ClosedPort;
using testing::HubChunk;
using testing::HubReply;
using testing::RecordedRequest;
using testing::TempDir;
using testing::TestHub;

const std::string kAddressFix = "duvran context show";

DuvranClientOptions For(const std::string& server, std::string key = "k") {
    DuvranClientOptions options;
    options.server = server;
    options.apiKey = std::move(key);
    options.loginCommand = "duvran login " + server;
    return options;
}

std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// A write's precondition as the reader of stored records makes one: from a record read at that
// revision.
std::optional<Precondition> ReadAt(std::string tag) {
    ApiResponse read;
    read.Status = 200;
    read.Body = R"({"spec":{}})";
    read.Revision = std::move(tag);
    return StoredRecord::Of(read, RecordShape::Of("thing", {})).Revision();
}

TEST(DuvranClient, RoutesGoOnTheWireAsBuilt) {
    TestHub hub;
    hub.Always("GET", "/api/v1/projects/p/integrations/a%2Fb",
               [](const auto&) { return HubReply::Json(200, "{}"); });
    hub.Always("GET", "/api/v1/projects/%C3%A9", [](const auto&) { return HubReply::Json(200, "{}"); });
    hub.On("POST", "/api/v1/settings/install/telemetry-retention/erasure?logs=7d&traces=30%20d",
           HubReply::Json(200, "{}"));

    std::string withoutSlash = hub.Url().substr(0, hub.Url().size() - 1);
    for (const std::string& server : {hub.Url(), withoutSlash}) {
        SCOPED_TRACE(server);
        DuvranClient client(For(server));
        EXPECT_TRUE(client.Get(Routes::Integration("p", "a/b")).Ok());
    }
    DuvranClient client(For(hub.Url()));
    EXPECT_TRUE(client.Get(Routes::Project("é")).Ok());
    EXPECT_TRUE(
        client.Send("POST", Routes::TelemetryRetentionErasure("7d", std::nullopt, "30 d"), std::nullopt, {})
            .Ok());

    auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/api/v1/projects/p/integrations/a%2Fb");
    EXPECT_EQ(requests[1].target, "/api/v1/projects/p/integrations/a%2Fb");
    EXPECT_EQ(requests[2].target, "/api/v1/projects/%C3%A9");
    EXPECT_EQ(requests[3].target,
              "/api/v1/settings/install/telemetry-retention/erasure?logs=7d&traces=30%20d");
    EXPECT_TRUE(hub.Unscripted().empty());
}

TEST(DuvranClient, SendsTheRunsHeadersAndTheWritesHeaders) {
    TestHub hub;
    hub.Always("PUT", "/api/v1/projects/p", [](const auto&) { return HubReply::Json(200, "{}"); });
    hub.Always("GET", "/api/v1/projects/p", [](const auto&) { return HubReply::Json(200, "{}"); });

    DuvranClient client(For(hub.Url(), "k"));
    RequestHeaders headers;
    headers.Reason = "déploiement";
    headers.Origin = "ci:build/42";
    headers.Revision = ReadAt("\"7\"");
    headers.IfNoneMatch = true;
    headers.PreferAsync = true;
    ASSERT_TRUE(client.Send("PUT", Routes::Project("p"), DuvranClient::Json(R"({"a":1})"), headers).Ok());
    ASSERT_TRUE(client.Get(Routes::Project("p")).Ok());
    DuvranClient keyless(For(hub.Url(), ""));
    ASSERT_TRUE(keyless.Get(Routes::Project("p")).Ok());

    auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const RecordedRequest& put = requests[0];
    EXPECT_EQ(put.Header("Authorization"), "Bearer k");
    std::string id = put.Header("Duvran-Correlation-Id").value_or("");
    EXPECT_TRUE(text::Regex("^[0-9a-f]{32}$").IsMatch(id)) << id;
    EXPECT_EQ(id, client.CorrelationId());
    std::string trace = put.Header("traceparent").value_or("");
    EXPECT_TRUE(text::Regex("^00-" + id + "-[0-9a-f]{16}-01$").IsMatch(trace)) << trace;
    EXPECT_EQ(put.Header("Duvran-Reason"), "UTF-8''d%C3%A9ploiement");
    EXPECT_EQ(put.Header("Duvran-Origin"), "ci:build/42");
    EXPECT_EQ(put.Header("If-Match"), "\"7\"");
    EXPECT_EQ(put.Header("If-None-Match"), "*");
    EXPECT_EQ(put.Header("Prefer"), "respond-async");
    EXPECT_EQ(put.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(put.body, R"({"a":1})");
    EXPECT_FALSE(put.Header("Duvran-Position").has_value());

    const RecordedRequest& get = requests[1];
    EXPECT_EQ(get.Header("Duvran-Correlation-Id"), id);
    EXPECT_EQ(get.Header("traceparent"), trace);
    for (const char* name :
         {"Duvran-Reason", "Duvran-Origin", "If-Match", "If-None-Match", "Prefer", "Content-Type"}) {
        EXPECT_FALSE(get.Header(name).has_value()) << name;
    }
    EXPECT_FALSE(requests[2].Header("Authorization").has_value());
    EXPECT_NE(requests[2].Header("Duvran-Correlation-Id"), id);
}

TEST(DuvranClient, FitsAndEncodesTheReason) {
    // "e" with a combining acute accent: three bytes a character, so a cut by bytes would split one.
    const std::string accented = "e\xCC\x81";
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* name;
        std::string reason;
        std::string fitted;
    };
    const Case cases[] = {
        {"1024 bytes stay", std::string(1024, 'a'), std::string(1024, 'a')},
        {"1025 bytes are cut", std::string(1025, 'a'), std::string(1021, 'a') + ellipsis},
        {"never inside a character", Repeat(accented, 341) + "ab", Repeat(accented, 340) + ellipsis},
        {"white space before the cut goes", std::string(1019, 'a') + "  " + Repeat("b", 10),
         std::string(1019, 'a') + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string fitted = DuvranClient::FittedReason(c.reason);
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_LE(fitted.size(), 1024u);
    }

    struct Encoding {
        const char* text;
        const char* value;
    };
    const Encoding encodings[] = {
        {"Fix the 2 orders (see #12), again!", "Fix the 2 orders (see #12), again!"},
        {"déploiement", "UTF-8''d%C3%A9ploiement"},
        {"UTF-8''x", "UTF-8''UTF-8%27%27x"},
        {"utf-8''x y", "UTF-8''utf-8%27%27x%20y"},
        {"a\nb", "UTF-8''a%0Ab"},
        {"tab\there", "UTF-8''tab%09here"},
    };
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(DuvranClient::ReasonHeaderValue(e.text), e.value);
    }

    TestHub hub;
    hub.On("DELETE", "/api/v1/projects/p", HubReply::Status(204));
    DuvranClient client(For(hub.Url()));
    RequestHeaders headers;
    headers.Reason = std::string(1000, 'x') + Repeat(accented, 9);  // 1027 bytes
    ASSERT_TRUE(client.Send("DELETE", Routes::Project("p"), std::nullopt, headers).Ok());
    std::string sent = hub.Requests().at(0).Header("Duvran-Reason").value_or("");
    ASSERT_EQ(sent.substr(0, 7), "UTF-8''");
    std::string received = PercentDecoded(sent.substr(7));
    EXPECT_EQ(received, std::string(1000, 'x') + Repeat(accented, 7) + ellipsis);
    EXPECT_LE(received.size(), 1024u);
}

TEST(DuvranClient, KeepsTheHighestWritePositionAndWritesItBackOnce) {
    TempDir config;
    TestHub hub;
    hub.On("PUT", "/api/v1/projects/p", HubReply::Json(200, "{}").With("Duvran-Position", "20"));
    hub.On("GET", "/api/v1/projects/p", HubReply::Json(404, "").With("Duvran-Position", "17"));
    for (const char* ignored : {"+30", "3 1", "3x", "99999999999999999999"}) {
        hub.On("GET", "/api/v1/projects/q", HubReply::Json(200, "{}").With("Duvran-Position", ignored));
    }
    hub.On("GET", "/api/v1/projects/r", HubReply::Json(200, "{}"));

    DuvranClientOptions options = For(hub.Url());
    options.configurationDirectory = config.Path();
    {
        DuvranClient client(options);
        EXPECT_TRUE(client.Send("PUT", Routes::Project("p"), DuvranClient::Json("{}"), {}).Ok());
        EXPECT_FALSE(client.Get(Routes::Project("p")).Ok());
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(client.Get(Routes::Project("q")).Ok());
        EXPECT_TRUE(client.Get(Routes::Project("r")).Ok());
        EXPECT_EQ(client.WritePosition(), 20);
        EXPECT_FALSE(std::filesystem::exists(config / "positions.yaml"));
    }
    auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_FALSE(requests[0].Header("Duvran-Position").has_value());
    EXPECT_EQ(requests[1].Header("Duvran-Position"), "20");
    EXPECT_EQ(requests[6].Header("Duvran-Position"), "20");
    std::string written = files::ReadAllBytes(config / "positions.yaml");
    EXPECT_EQ(written, "http://127.0.0.1:" + std::to_string(hub.Port()) + ": 20\n");

    // A later run starts from the stored position; one that raises nothing leaves the file alone.
    hub.On("GET", "/api/v1/projects/s", HubReply::Json(200, "{}").With("Duvran-Position", "19"));
    {
        DuvranClient client(options);
        EXPECT_EQ(client.WritePosition(), 20);
        EXPECT_TRUE(client.Get(Routes::Project("s")).Ok());
    }
    EXPECT_EQ(hub.Requests().back().Header("Duvran-Position"), "20");
    EXPECT_EQ(files::ReadAllBytes(config / "positions.yaml"), written);
}

TEST(DuvranClient, SendsOnceMoreWithoutAPositionTheHubDoesNotKnow) {
    TempDir config;
    config.Write("positions.yaml", "https://elsewhere.example.com: 3\n");
    TestHub hub;
    std::string key = "http://127.0.0.1:" + std::to_string(hub.Port());
    config.Write("positions.yaml", "https://elsewhere.example.com: 3\n" + key + ": 42\n");
    const std::string unknown = R"({"code":"position_unknown","detail":"Position 42 is unknown."})";
    hub.On("PUT", "/api/v1/projects/p", HubReply::Json(400, unknown));
    hub.On("PUT", "/api/v1/projects/p", HubReply::Json(200, "{}"));
    hub.On("PUT", "/api/v1/projects/p", HubReply::Json(200, "{}").With("Duvran-Position", "7"));

    DuvranClientOptions options = For(hub.Url());
    options.configurationDirectory = config.Path();
    {
        DuvranClient client(options);
        auto reply = client.Send("PUT", Routes::Project("p"), DuvranClient::Json("{\"x\":1}"), {});
        EXPECT_TRUE(reply.Ok());
        EXPECT_EQ(files::ReadAllBytes(config / "positions.yaml"), "https://elsewhere.example.com: 3\n");
        EXPECT_TRUE(client.Send("PUT", Routes::Project("p"), DuvranClient::Json("{}"), {}).Ok());
    }
    auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Header("Duvran-Position"), "42");
    EXPECT_FALSE(requests[1].Header("Duvran-Position").has_value());
    EXPECT_EQ(requests[1].body, "{\"x\":1}");
    EXPECT_FALSE(requests[2].Header("Duvran-Position").has_value());
    EXPECT_EQ(files::ReadAllBytes(config / "positions.yaml"),
              "https://elsewhere.example.com: 3\n" + key + ": 7\n");

    // A second refusal is the result; a request sent without a position is never resent.
    hub.On("GET", "/api/v1/projects/p", HubReply::Json(400, unknown).With("Duvran-Position", "50"));
    hub.On("GET", "/api/v1/projects/p", HubReply::Json(400, unknown));
    hub.On("GET", "/api/v1/projects/q", HubReply::Json(400, unknown));
    DuvranClient client(For(hub.Url()));
    EXPECT_FALSE(client.Get(Routes::Project("q")).Ok());
    auto refused = client.Get(Routes::Project("p"));
    EXPECT_EQ(refused.Status, 400);
    ASSERT_TRUE(refused.Error.has_value());
    EXPECT_EQ(refused.Error->Message, "Position 42 is unknown.");
    EXPECT_EQ(refused.Error->ExitCode, 8);
    requests = hub.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_FALSE(requests[3].Header("Duvran-Position").has_value());
    EXPECT_FALSE(requests[4].Header("Duvran-Position").has_value());
    EXPECT_EQ(hub.Unused(), 1u);
}

TEST(DuvranClient, ReadsTheRepliesFields) {
    TestHub hub;
    hub.On("GET", "/api/v1/projects",
           HubReply::Json(200, R"({"items":[]})")
               .With("ETag", "W/\"12\"")
               .With("Link", "<api/v1/projects?after=5>; rel=\"next\"")
               .With("X-Trace", "a")
               .With("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"));
    hub.On("GET", "/api/v1/projects/p",
           HubReply::Json(429, "").With("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"));
    hub.On("GET", "/api/v1/projects/q", HubReply::Json(503, "").With("Retry-After", "12"));
    hub.On("GET", "/api/v1/projects/r",
           HubReply::Json(429, "").With("Retry-After", "00000000000000000000000005"));
    hub.On("GET", "/api/v1/projects/s", HubReply::Json(429, "").With("Retry-After", "0099999999999999999"));

    struct FixedClock final : IClock {
        Moment Now() const override { return *ParseIsoMoment("2015-10-21T07:27:30Z"); }
    } clock;
    DuvranClientOptions options = For(hub.Url());
    options.clock = &clock;
    DuvranClient client(options);

    auto page = client.Get("api/v1/projects");
    ASSERT_TRUE(page.Ok());
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.Body, R"({"items":[]})");
    EXPECT_EQ(page.Revision, "\"12\"");
    EXPECT_EQ(page.MediaType, "application/json");
    EXPECT_EQ(page.ContentLength, 12);
    EXPECT_EQ(page.Next, "api/v1/projects?after=5");
    EXPECT_EQ(page.Headers.at("x-trace"), "a");
    EXPECT_FALSE(page.Headers.contains("Content-Type"));
    EXPECT_FALSE(page.Headers.contains("Last-Modified"));

    auto throttled = client.Get(Routes::Project("p"));
    EXPECT_EQ(throttled.RetryAfter, std::chrono::duration_cast<Ticks>(30s));
    EXPECT_EQ(throttled.Error->Extra,
              std::vector<std::string>{"Retry after 30 seconds. Nothing was written."});
    EXPECT_TRUE(throttled.Headers.empty());
    auto unavailable = client.Get(Routes::Project("q"));
    EXPECT_EQ(unavailable.RetryAfter, std::chrono::duration_cast<Ticks>(12s));
    EXPECT_EQ(unavailable.Error->Message, "The server isn't ready.");

    EXPECT_EQ(client.Get(Routes::Project("r")).RetryAfter, std::chrono::duration_cast<Ticks>(5s));
    // Seconds too many for a wait saturate, and the message names the server's number.
    auto tooLong = client.Get(Routes::Project("s"));
    ASSERT_TRUE(tooLong.RetryAfter.has_value());
    EXPECT_EQ(tooLong.RetryAfter->Wait, Ticks::max());
    EXPECT_EQ(tooLong.Error->Extra,
              std::vector<std::string>{"Retry after 99999999999999999 seconds. Nothing was written."});
}

TEST(DuvranClient, RepliesThatAreNotTheApi) {
    TestHub hub;
    hub.On("GET", "/a", HubReply::Text(200, "<html></html>", "text/html; charset=utf-8"));
    hub.On("GET", "/b", HubReply::Text(200, "{", "application/json"));
    hub.On("GET", "/c", HubReply::Text(200, "plain words", "text/plain"));
    hub.On("GET", "/d", HubReply::Text(200, "  \n", "Application/JSON"));
    hub.On("GET", "/e", HubReply::Text(200, "<x/>", "APPLICATION/XHTML+XML"));
    hub.On("GET", "/f", HubReply::Text(404, "<html></html>", "text/html"));
    DuvranClient client(For(hub.Url()));

    std::string server = hub.Url();
    auto page = client.Get("a");
    ASSERT_FALSE(page.Ok());
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.Body, "");
    EXPECT_EQ(page.Error->Message,
              "The server at " + server + " replied with a web page, not the platform's API.");
    EXPECT_EQ(page.Error->Fixes->at(0).Command, kAddressFix);
    auto notJson = client.Get("b");
    EXPECT_EQ(notJson.Error->Message, "The reply from " + server + " isn't the platform's API.");
    EXPECT_EQ(notJson.Error->ExitCode, 6);
    EXPECT_TRUE(client.Get("c").Ok());
    EXPECT_TRUE(client.Get("d").Ok());
    EXPECT_EQ(client.Get("e").Error->Message, page.Error->Message);
    auto refused = client.Get("f");
    EXPECT_EQ(refused.Status, 404);
    EXPECT_EQ(refused.Error->Message, "Not found. Check the name and the environment.");
}

TEST(DuvranClient, AChangeAnsweredWithJsonThatIsNotJsonWasAppliedAllTheSame) {
    // The command still says what it sent; the run keeps the reply that isn't the API's, with the
    // line that the change was applied. A dry run changes nothing: its reply is judged as a read's.
    TestHub hub;
    hub.On("POST", "/w", HubReply::Text(200, "{", "application/json"));
    hub.On("POST", "/w", HubReply::Text(200, "<html></html>", "text/html"));
    hub.On("POST", "/w?dryRun=true", HubReply::Text(200, "{", "application/json"));
    hub.On("PUT", "/x", HubReply::Text(200, "done", "text/plain"));
    HubWrites writes;
    DuvranClientOptions options = For(hub.Url());
    options.writes = &writes;
    DuvranClient client(options);
    const std::string server = hub.Url();

    const auto taken = client.Send("POST", "w", std::nullopt, {});
    ASSERT_TRUE(taken.Ok());
    EXPECT_EQ(taken.Body, "{");
    ASSERT_TRUE(writes.Unusable);
    EXPECT_EQ(writes.Unusable->ExitCode, 6);
    EXPECT_EQ(writes.Unusable->Message, "The reply from " + server + " isn't the platform's API.");
    EXPECT_EQ(writes.Unusable->Extra, std::vector<std::string>{"The change was applied."});

    writes = {};
    EXPECT_EQ(client.Send("POST", "w", std::nullopt, {}).Error->Message,
              "The server at " + server + " replied with a web page, not the platform's API.");
    const auto planned = client.Send("POST", "w?dryRun=true", std::nullopt, {});
    ASSERT_FALSE(planned.Ok());
    EXPECT_EQ(planned.Error->Message, "The reply from " + server + " isn't the platform's API.");
    EXPECT_FALSE(planned.Error->Extra);
    EXPECT_TRUE(client.Send("PUT", "x", std::nullopt, {}).Ok());
    EXPECT_FALSE(writes.Unusable);
}

TEST(DuvranClient, APostThatOnlyAsksIsNoWrite) {
    // The same route sent as a change and as an ask: only the change is kept in the run's writes, and
    // only its failure may have been acted on.
    const std::string applied = "The request may have been applied. Check it before you run the command again.";
    TestHub hub;
    hub.Always("POST", "/ok", [](const auto&) { return HubReply::Json(200, "[]"); });
    hub.Always("POST", "/refused", [](const auto&) { return HubReply::Json(500, ""); });
    hub.Always("POST", "/text", [](const auto&) { return HubReply::Text(200, "{", "application/json"); });
    hub.Always("POST", "/cut", [](const auto&) {
        return HubReply::Text(200, std::string(2000, 'x'), "application/json").CutAfter(1000);
    });
    HubWrites writes;
    DuvranClientOptions options = For(hub.Url());
    options.writes = &writes;
    DuvranClient client(options);

    EXPECT_TRUE(client.Ask("ok", DuvranClient::Json("[]"), {}).Ok());
    EXPECT_FALSE(client.Ask("refused", std::nullopt, {}).Ok());
    const auto text = client.Ask("text", std::nullopt, {});
    ASSERT_FALSE(text.Ok());
    EXPECT_EQ(text.Error->Message, "The reply from " + hub.Url() + " isn't the platform's API.");
    EXPECT_FALSE(text.Error->Extra);
    const auto cut = client.Ask("cut", std::nullopt, {});
    ASSERT_FALSE(cut.Ok());
    EXPECT_FALSE(cut.Error->Extra);
    // A dry run only tells what a write would do: its lost answer was acted on no more.
    EXPECT_FALSE(client.Send("POST", "cut?dryRun=true", std::nullopt, {}).Error->Extra);
    EXPECT_FALSE(writes.Sent);
    EXPECT_FALSE(writes.Took);
    EXPECT_FALSE(writes.Unusable);

    EXPECT_EQ(client.Send("POST", "cut", std::nullopt, {}).Error->Extra, std::vector<std::string>{applied});
    EXPECT_TRUE(writes.Sent);
    EXPECT_FALSE(writes.Took);
    EXPECT_TRUE(client.Send("POST", "ok", std::nullopt, {}).Ok());
    EXPECT_TRUE(writes.Took);
}

TEST(DuvranClient, TransportFailures) {
    const std::string applied =
        "The request may have been applied. Check it before you run the command again.";
    {
        std::string server = "http://ops:s3cret@127.0.0.1:" + std::to_string(ClosedPort());
        DuvranClient client(For(server));
        auto reply = client.Get("api/v1/projects");
        ASSERT_FALSE(reply.Ok());
        EXPECT_EQ(reply.Status, 0);
        EXPECT_EQ(reply.Error->ExitCode, 6);
        EXPECT_EQ(reply.Error->Message,
                  "The server at http://127.0.0.1:" + server.substr(server.rfind(':') + 1) +
                      " could not be reached. Nothing was written.");
        EXPECT_EQ(reply.Error->Fixes, (std::vector<Fix>{{"To check the address, run:", kAddressFix}}));
    }
    TestHub hub;
    std::string body(2000, 'x');
    hub.On("GET", "/cut", HubReply::Text(200, body, "application/json").CutAfter(1000));
    hub.On("PUT", "/cut", HubReply::Text(200, body, "application/json").CutAfter(1000));
    hub.On("GET", "/hang", HubReply::Hang());
    hub.On("PUT", "/hang", HubReply::Hang());
    DuvranClientOptions options = For(hub.Url());
    options.requestTimeout = 300ms;
    DuvranClient client(options);
    std::string server = hub.Url();

    auto cut = client.Get("cut");
    EXPECT_EQ(cut.Error->Message,
              "The server at " + server + " closed the connection before its reply was complete.");
    EXPECT_FALSE(cut.Error->Extra.has_value());
    EXPECT_EQ(client.Send("PUT", "cut", DuvranClient::Json("{}"), {}).Error->Extra,
              std::vector<std::string>{applied});

    auto hung = client.Get("hang");
    EXPECT_EQ(hung.Error->Message, "The server at " + server + " didn't respond within 1 second.");
    EXPECT_EQ(hung.Error->ExitCode, 6);
    EXPECT_FALSE(hung.Error->Extra.has_value());
    auto hungPut = client.Send("PUT", "hang", DuvranClient::Json("{}"), {});
    EXPECT_EQ(hungPut.Error->Message, hung.Error->Message);
    EXPECT_EQ(hungPut.Error->Extra, std::vector<std::string>{applied});
}

TEST(DuvranClient, UntrustedServers) {
    TestHub hub({.https = true});
    DuvranClient client(For(hub.Url()));
    auto reply = client.Get("api/v1/projects");
    ASSERT_FALSE(reply.Ok());
    EXPECT_EQ(reply.Error->Message,
              "The certificate of " + hub.Url() + " isn't trusted on this machine. Nothing was written.");
    EXPECT_EQ(reply.Error->Fixes,
              (std::vector<Fix>{{"If the platform authority signed it, to trust that authority, run:",
                                 "duvran login " + hub.Url()}}));
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(DuvranClient, TheKeyGoesOnlyToTheRunsOwnServer) {
    TestHub hub;
    TestHub other;
    hub.Always("GET", "/api/v1/events", [](const auto&) { return HubReply::Json(200, "{}"); });
    other.Always("GET", "/api/v1/events", [](const auto&) { return HubReply::Json(200, "{}"); });
    hub.On("GET", "/moved", HubReply::Status(302).With("Location", "/api/v1/events"));

    DuvranClient client(For(hub.Url()));
    std::string otherPort = std::to_string(other.Port());
    std::string ownPort = std::to_string(hub.Port());
    const std::string elsewhere[] = {other.Url() + "api/v1/events?after=5",
                                     "//127.0.0.1:" + otherPort + "/api/v1/events",
                                     "http://localhost:" + ownPort + "/api/v1/events"};
    for (const std::string& link : elsewhere) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(client.Get(link).Ok());
    }
    const std::string own[] = {"http://127.0.0.1:" + ownPort + "/api/v1/events", "/api/v1/events",
                               "HTTP://127.0.0.1:" + ownPort + "/api/v1/events?after=1"};
    for (const std::string& link : own) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(client.Get(link).Ok());
    }
    for (const auto& request : other.Requests()) EXPECT_FALSE(request.Header("Authorization").has_value());
    auto ownRequests = hub.Requests();
    ASSERT_EQ(ownRequests.size(), 4u);
    EXPECT_FALSE(ownRequests[0].Header("Authorization").has_value());  // "localhost" is another origin
    for (std::size_t i = 1; i < ownRequests.size(); ++i)
        EXPECT_EQ(ownRequests[i].Header("Authorization"), "Bearer k");

    auto moved = client.Get("moved");
    EXPECT_EQ(moved.Status, 302);
    EXPECT_EQ(moved.Error->Message, "Request failed with status 302: no reason given.");
    EXPECT_EQ(hub.Requests().size(), 5u);
}

// A head past the transport's limit is an unexpected reply, not a cut one.
TEST(DuvranClient, AHeaderPastTheLimitIsAnUnexpectedReply) {
    TestHub hub;
    hub.On("GET", "/big", HubReply::Json(200, "{}").With("X-Big", std::string(200 * 1024, 'b')));
    DuvranClient client(For(hub.Url()));
    const auto reply = client.Get("big");
    ASSERT_TRUE(reply.Error);
    EXPECT_EQ(reply.Error->Message, "Unexpected reply from the server.");
}

// A redirect is not followed; its failure says where it points, without any user name or password.
TEST(DuvranClient, ARedirectNamesWhereItPoints) {
    struct Case {
        const char* name;
        std::optional<std::string> location;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"a path", "/api/v1/events", {"The server points to '/api/v1/events'."}},
        {"another server with user information", "https://ann:secret@hub.example.com/api",
         {"The server points to 'https://hub.example.com/api'."}},
        {"blank", "  ", {}},
        {"none", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        HubReply reply = HubReply::Status(301);
        if (c.location) reply.With("Location", *c.location);
        hub.On("GET", "/moved", std::move(reply));
        DuvranClient client(For(hub.Url()));
        const auto moved = client.Get("moved");
        EXPECT_EQ(moved.Status, 301);
        ASSERT_TRUE(moved.Error);
        EXPECT_EQ(moved.Error->Message, "Request failed with status 301: no reason given.");
        EXPECT_EQ(moved.Error->Extra.value_or(std::vector<std::string>{}), c.extra);
    }
}

// A link to another origin gets nothing that identifies the run or its writes, and its replies say
// nothing about the run's write position.
TEST(DuvranClient, TheRunsHeadersAndPositionBelongToItsOwnServer) {
    TempDir config;
    TestHub hub;
    TestHub other;
    hub.On("GET", "/api/v1/events", HubReply::Json(200, "{}").With("Duvran-Position", "5"));
    hub.On("PUT", "/api/v1/events", HubReply::Json(200, "{}"));
    other.Always("PUT", "/api/v1/events",
                 [](const auto&) { return HubReply::Json(200, "{}").With("Duvran-Position", "900"); });
    other.Always("GET", "/api/v1/events", [](const auto&) {
        return HubReply::Json(400, R"({"code":"position_unknown"})").With("Duvran-Position", "901");
    });
    other.Always("GET", "/api/v1/stream", [](const auto&) {
        return HubReply::Chunked("text/plain", {{0ms, "a\n"}}).With("Duvran-Position", "902");
    });
    DuvranClientOptions options = For(hub.Url());
    options.configurationDirectory = config.Path();
    RequestHeaders write;
    write.Reason = "rollout";
    write.Origin = "ci:build/42";
    write.Revision = ReadAt("\"3\"");
    {
        DuvranClient client(options);
        ASSERT_TRUE(client.Get("api/v1/events").Ok());
        EXPECT_TRUE(client.Send("PUT", other.Url() + "api/v1/events", DuvranClient::Json("{}"), write).Ok());
        EXPECT_EQ(client.Get(other.Url() + "api/v1/events").Status, 400);
        EXPECT_TRUE(client.Open(other.Url() + "api/v1/stream").Stream.has_value());
        EXPECT_EQ(client.WritePosition(), 5);
        EXPECT_TRUE(client.Send("PUT", "api/v1/events", DuvranClient::Json("{}"), write).Ok());
    }

    auto foreign = other.Requests();
    ASSERT_EQ(foreign.size(), 3u);
    for (const auto& request : foreign) {
        SCOPED_TRACE(request.method + " " + request.target);
        for (const char* name : {"Authorization", "Duvran-Position", "Duvran-Correlation-Id", "traceparent",
                                 "Duvran-Reason", "Duvran-Origin"}) {
            EXPECT_FALSE(request.Header(name).has_value()) << name;
        }
    }
    EXPECT_EQ(foreign[0].Header("If-Match"), "\"3\"");
    auto own = hub.Requests();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].Header("Duvran-Position"), "5");
    EXPECT_EQ(own[1].Header("Duvran-Reason"), "rollout");
    EXPECT_EQ(own[1].Header("Duvran-Origin"), "ci:build/42");
    EXPECT_EQ(files::ReadAllBytes(config / "positions.yaml"),
              "http://127.0.0.1:" + std::to_string(hub.Port()) + ": 5\n");
}

// A reply past what the client keeps is cut off and reads as the unreadable reply; its position is
// not taken and nothing is written.
TEST(DuvranClient, RepliesPastTheLimitsAreUnreadable) {
    TempDir config;
    TestHub hub;
    const std::string big = "[\"" + std::string(64 * 1024, 'x') + "\"]";
    hub.Always("GET", "/big",
               [&](const auto&) { return HubReply::Json(200, big).With("Duvran-Position", "9"); });
    hub.Always("PATCH", "/big", [&](const auto&) { return HubReply::Json(200, big); });
    hub.Always("GET", "/endless", [](const auto&) {
        return HubReply::Endless("application/json", std::string(1000, ' ')).With("Duvran-Position", "9");
    });
    DuvranClientOptions options = For(hub.Url());
    options.configurationDirectory = config.Path();
    options.replyLimits.wholeReply = 64 * 1024;
    const CliError unreadable = ApiFailure::UnreadableReply();
    {
        DuvranClient client(options);
        for (const char* route : {"big", "endless"}) {
            SCOPED_TRACE(route);
            auto reply = client.Get(route);
            EXPECT_EQ(reply.Error, unreadable);
            EXPECT_EQ(reply.Status, 0);
            EXPECT_EQ(client.GetBytes(route).Failure->Error, unreadable);
        }
        auto patched = client.Send("PATCH", "big", DuvranClient::Json("{}"), {});
        EXPECT_EQ(patched.Error->Message, unreadable.Message);
        EXPECT_EQ(patched.Error->Extra,
                  std::vector<std::string>{std::string(ApiFailure::kMayHaveBeenApplied)});
        EXPECT_EQ(client.WritePosition(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(config / "positions.yaml"));

    hub.Always("GET", "/failing", [](const auto&) {
        HubReply reply = HubReply::Endless("application/json", "{}");
        reply.status = 500;
        return reply;
    });
    DuvranClient client(options);
    EXPECT_EQ(client.Open("failing").Failure->Error, unreadable);
}

TEST(DuvranClient, RefusesBeforeSending) {
    TestHub hub;
    DuvranClient client(For(hub.Url(), "k"));
    RequestHeaders headers;
    headers.Origin = "ci\r\nX-Injected: 1";
    auto origin = client.Send("POST", "api/v1/projects", DuvranClient::Json("{}"), headers);
    ASSERT_FALSE(origin.Ok());
    EXPECT_EQ(origin.Error->ExitCode, 2);
    EXPECT_EQ(origin.Error->Message,
              "The value for the header 'Duvran-Origin' holds a line break or a NUL character, "
              "so it can't be sent. Nothing was sent.");

    DuvranClient badKey(For(hub.Url(), "secret\nkey"));
    auto key = badKey.Get(Routes::Project("p"));
    EXPECT_EQ(key.Error->ExitCode, 2);
    EXPECT_EQ(key.Error->ToString().find("secret"), std::string::npos);

    for (const char* name : {"..", "."}) {
        SCOPED_TRACE(name);
        auto dots = client.Get(Routes::Integration("p", name));
        EXPECT_EQ(dots.Error->ExitCode, 2);
        EXPECT_EQ(dots.Error->Message,
                  "'" + std::string(name) +
                      "' can't be sent as a name: in an address it would lead to another "
                      "resource. Nothing was sent.");
    }
    EXPECT_EQ(client.Get(hub.Url() + "api/v1/../../etc").Error->ExitCode, 2);
    EXPECT_TRUE(client.Get(Routes::Integration("p", "..a")).Status == 599);

    DuvranClient notUrl(For("hub.example.com"));
    auto address = notUrl.Get("api/v1/projects");
    EXPECT_EQ(address.Error->ExitCode, 2);
    EXPECT_EQ(address.Error->Message, "'hub.example.com' isn't an http or https address. Nothing was sent.");
    EXPECT_EQ(client.Get("ftp://user:pw@files.example.com/x").Error->Message,
              "'ftp://files.example.com/x' isn't an http or https address. Nothing was sent.");

    ASSERT_EQ(hub.Requests().size(), 1u);  // only "..a", which is a name like any other
}

TEST(DuvranClient, BytesAndStreamedReplies) {
    TestHub hub;
    std::string jar("PK\x03\x04\xFF\x00", 6);
    hub.On("GET", "/jar", HubReply::Text(200, jar, "application/java-archive").With("Duvran-Position", "4"));
    hub.On("GET", "/jar", HubReply::Text(200, "<html/>", "text/html"));
    hub.On("GET", "/jar", HubReply::Json(404, ""));
    hub.On("GET", "/lines", HubReply::Chunked("text/plain", {{0ms, "a\n"}, {50ms, "b\n"}}));
    hub.On("GET", "/lines", HubReply::Json(403, ""));
    hub.On("GET", "/lines", HubReply::Text(200, "<html/>", "text/html"));
    DuvranClient client(For(hub.Url()));

    auto bytes = client.GetBytes("jar");
    EXPECT_EQ(bytes.Bytes, jar);
    EXPECT_FALSE(bytes.Failure.has_value());
    EXPECT_EQ(client.WritePosition(), 4);
    EXPECT_EQ(client.GetBytes("jar").Failure->Error->Message,
              "The server at " + hub.Url() + " replied with a web page, not the platform's API.");
    EXPECT_EQ(client.GetBytes("jar").Failure->Status, 404);

    auto opened = client.Open("lines");
    ASSERT_TRUE(opened.Stream.has_value());
    std::string lines;
    EXPECT_EQ(opened.Stream->ReadToEnd(lines).status, http::ReadStatus::End);
    EXPECT_EQ(lines, "a\nb\n");
    auto refused = client.Open("lines");
    ASSERT_TRUE(refused.Failure.has_value());
    EXPECT_EQ(refused.Failure->Error->ExitCode, 3);
    EXPECT_EQ(client.Open("lines").Failure->Error->ExitCode, 6);
    EXPECT_EQ(hub.Requests().at(4).Header("Duvran-Position"), "4");
}

TEST(DuvranClient, ProxiesComeFromTheRunsEnvironmentSnapshot) {
    TestHub proxy;  // plays the proxy, so nothing is resolved or reached beyond this machine
    proxy.On("GET", "http://hub.duvran.test/api/v1/projects", HubReply::Json(200, "{}"));
    DuvranClientOptions options = For("http://hub.duvran.test");
    options.environment = {{"HTTP_PROXY", proxy.Url()}, {"NO_PROXY", "other.test"}};
    DuvranClient client(options);
    EXPECT_TRUE(client.Get("api/v1/projects").Ok());
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].Header("Authorization"), "Bearer k");
}

TEST(DuvranClient, TheRunsCancellationEndsAWaitingRequest) {
    TestHub hub;
    hub.On("GET", "/hang", HubReply::Hang());
    DuvranClient client(For(hub.Url()));
    std::stop_source stop;
    // Once the request is in and its answer waited for.
    std::jthread canceller = testing::OnceItPolls([&] { stop.request_stop(); },
                                                  [&](const auto&) { return !hub.Requests().empty(); });
    try {
        (void)client.Get("hang", stop.get_token());
        ADD_FAILURE() << "the request ended without the cancellation";
    } catch (const OperationCancelled&) {
    }
    canceller.join();
}

TEST(DuvranClient, JsonHelpers) {
    EXPECT_EQ(DuvranClient::ReadArray<contracts::ApiError>(R"([{"CODE":"a"},{"detail":"b"}])").size(), 2u);
    // A root that is no array is no empty list: it does not read.
    for (const char* root : {R"({"items":[]})", "null", "7", R"("x")"}) {
        SCOPED_TRACE(root);
        EXPECT_THROW(DuvranClient::ReadArray<contracts::ApiError>(root), json::JsonError);
    }
    EXPECT_THROW(DuvranClient::ReadArray<contracts::ApiError>("{"), json::JsonError);
    EXPECT_EQ(DuvranClient::Read<contracts::ApiError>(R"({"Code":"x"})").code, "x");
    const contracts::ApiError errors[] = {{"a", std::nullopt, std::nullopt},
                                          {std::nullopt, "d", std::nullopt}};
    EXPECT_EQ(DuvranClient::WriteArray<contracts::ApiError>(errors), R"([{"code":"a"},{"detail":"d"}])");
    EXPECT_EQ(DuvranClient::WriteArray<contracts::ApiError>({}), "[]");
    EXPECT_FALSE(DuvranClient::Refusal("  ").has_value());
    EXPECT_EQ(DuvranClient::Refusal(R"({"code":"c"})")->code, "c");
}

TEST(DuvranClientBodies, NameTheirMediaTypes) {
    EXPECT_EQ(DuvranClient::Json("{}").MediaType, "application/json; charset=utf-8");
    EXPECT_EQ(DuvranClient::Yaml("kind: a\n").MediaType, "application/yaml");
}

}  // namespace
}  // namespace duvran::cli

#include "platform/http/Client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/crypto/Sha256.h"
#include "platform/files/Files.h"
#include "support/OpenSslHandles.h"
#include "support/RawServer.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran::http {
namespace {

using namespace std::chrono_literals;
using testing::ClosedPort;
using testing::HubChunk;
using testing::HubReply;
using testing::RawServer;
using testing::TestAuthority;
using testing::TestHub;
using testing::TestHubOptions;

Request Make(std::string method, std::string url, HeaderList headers = {}, Body body = {}) {
    Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

std::string RawUrl(const RawServer& server) {
    return server.Url() + "raw";
}

TEST(HttpClient, SendsTheRequestAsBuiltAndReadsTheReply) {
    TestHub hub;
    hub.On(
        "PUT", "/api/v1/projects/p/integrations/a%2Fb",
        HubReply::Json(200, R"({"ok":true})").With("ETag", "\"7\"").With("Link", "<x>").With("link", "<y>"));
    Client client;
    auto result = client.Send(Make("PUT", hub.Url() + "api/v1/projects/p/integrations/a%2Fb",
                                   {{"Duvran-Reason", "UTF-8''d%C3%A9ploiement"},
                                    {"Content-Type", "application/json; charset=utf-8"},
                                    {"X-Empty", ""}},
                                   Body::Bytes(R"({"spec":{}})")));
    ASSERT_TRUE(result.Ok());
    const Reply& reply = result.Value();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"ok":true})");
    EXPECT_EQ(FirstValue(reply.headers, "etag"), "\"7\"");
    EXPECT_EQ(FirstValue(reply.headers, "CONTENT-TYPE"), "application/json; charset=utf-8");
    auto links = reply.headers.equal_range("Link");
    ASSERT_EQ(std::distance(links.first, links.second), 2);
    EXPECT_EQ(links.first->second, "<x>");
    EXPECT_EQ(std::next(links.first)->second, "<y>");

    auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.target, "/api/v1/projects/p/integrations/a%2Fb");
    EXPECT_EQ(sent.body, R"({"spec":{}})");
    EXPECT_EQ(sent.Header("Duvran-Reason"), "UTF-8''d%C3%A9ploiement");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(sent.Header("X-Empty"), "");
    // Nothing the caller did not ask for.
    EXPECT_EQ(sent.Header("Accept"), std::nullopt);
    EXPECT_EQ(sent.Header("Expect"), std::nullopt);
    EXPECT_EQ(sent.Header("Accept-Encoding"), std::nullopt);
    EXPECT_EQ(sent.Header("User-Agent"), std::nullopt);
    EXPECT_TRUE(hub.Unscripted().empty());
}

TEST(HttpClient, PathsQueriesAndBodilessWritesGoAsWritten) {
    TestHub hub;
    hub.On("GET", "/api/./v1/../x", HubReply::Status(204));
    hub.On("GET", "/q?logs=7d&traces=30%20d", HubReply::Status(204));
    hub.On("POST", "/complete", HubReply::Status(204));
    hub.On("DELETE", "/thing", HubReply::Status(204));
    hub.On("HEAD", "/thing", HubReply::Text(200, "not sent"));
    Client client;
    for (const auto& [method, route] :
         std::vector<std::pair<std::string, std::string>>{{"GET", "api/./v1/../x"},
                                                          {"GET", "q?logs=7d&traces=30%20d#fragment"},
                                                          {"POST", "complete"},
                                                          {"DELETE", "thing"},
                                                          {"HEAD", "thing"}}) {
        SCOPED_TRACE(method + " " + route);
        auto result = client.Send(Make(method, hub.Url() + route));
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(result.Value().body, "");
    }
    auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].target, "/api/./v1/../x");
    EXPECT_EQ(requests[1].path, "/q");
    EXPECT_EQ(requests[1].query, "logs=7d&traces=30%20d");
    EXPECT_EQ(requests[2].Header("Content-Length"), "0");
    EXPECT_EQ(requests[2].Header("Content-Type"), std::nullopt);
    EXPECT_EQ(requests[3].Header("Content-Length"), std::nullopt);
    EXPECT_EQ(requests[4].method, "HEAD");
    EXPECT_TRUE(hub.Unscripted().empty());
}

TEST(HttpClient, CredentialsInTheAddressAreNeverSent) {
    TestHub hub;
    hub.On("GET", "/x", HubReply::Status(204));
    Client client;
    auto result =
        client.Send(Make("GET", "http://user:secret@127.0.0.1:" + std::to_string(hub.Port()) + "/x"));
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(hub.Requests().at(0).Header("Authorization"), std::nullopt);
}

TEST(HttpClient, RedirectsAreNotFollowedAndNothingIsDecompressed) {
    TestHub hub;
    hub.On("GET", "/moved", HubReply::Status(302).With("Location", "/elsewhere"));
    hub.On(
        "GET", "/packed",
        HubReply::Text(200, "\x1f\x8b not really gzip", "application/json").With("Content-Encoding", "gzip"));
    Client client;
    auto moved = client.Send(Make("GET", hub.Url() + "moved"));
    ASSERT_TRUE(moved.Ok());
    EXPECT_EQ(moved.Value().status, 302);
    EXPECT_EQ(FirstValue(moved.Value().headers, "Location"), "/elsewhere");
    auto packed = client.Send(Make("GET", hub.Url() + "packed"));
    ASSERT_TRUE(packed.Ok());
    EXPECT_EQ(packed.Value().body, "\x1f\x8b not really gzip");
    EXPECT_EQ(hub.Requests().size(), 2u);
    EXPECT_TRUE(hub.Unscripted().empty());
}

TEST(HttpClient, HeadersStartAfreshOnEveryStatusLine) {
    RawServer server(
        "HTTP/1.1 103 Early Hints\r\nLink: </style.css>\r\nDuvran-Position: 99\r\n\r\n"
        "HTTP/1.1 200 OK\r\nDuvran-Position: 20\r\nX-Folded: a\r\n  b\r\nContent-Length: 2\r\n\r\nok");
    Client client;
    auto result = client.Send(Make("GET", RawUrl(server)));
    ASSERT_TRUE(result.Ok());
    const Reply& reply = result.Value();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "ok");
    EXPECT_EQ(reply.headers.count("Link"), 0u);
    EXPECT_EQ(reply.headers.count("Duvran-Position"), 1u);
    EXPECT_EQ(FirstValue(reply.headers, "Duvran-Position"), "20");
    EXPECT_EQ(FirstValue(reply.headers, "X-Folded"), "a b");
}

// The final status is told once its fields are in, before the body: an interim reply is not
// told, a body that breaks off after it doesn't take it back, and a reply whose head never comes
// whole is never told.
TEST(HttpClient, TheFinalStatusIsToldBeforeTheBody) {
    struct Case {
        const char* name;
        std::string raw;
        std::vector<int> told;
        bool whole;
    };
    const Case cases[] = {
        {"after an interim reply",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         {201},
         true},
        {"a body that breaks off", "HTTP/1.1 201 Created\r\nContent-Length: 10\r\n\r\nok", {201}, false},
        {"a refusal", "HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\n\r\n", {409}, true},
        {"a head that never ends", "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.raw);
        Client client;
        Request request = Make("POST", RawUrl(server), {}, Body::Bytes("{}"));
        std::vector<int> told;
        request.answered = [&told](int status) { told.push_back(status); };
        auto result = client.Send(request);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(result.Ok(), c.whole);
    }
}

TEST(HttpClient, RefusesBadFieldsAndAddressesBeforeSending) {
    TestHub hub;
    Client client;
    struct Case {
        const char* name;
        Request request;
        FailureKind kind;
        std::string header;
    };
    const std::string secret = "Bearer k\r\nX-Injected: 1";
    const Case cases[] = {
        {"CR LF in a value", Make("GET", hub.Url() + "x", {{"Authorization", secret}}),
         FailureKind::HeaderRefused, "Authorization"},
        {"LF in a value", Make("GET", hub.Url() + "x", {{"Duvran-Origin", "a\nb"}}),
         FailureKind::HeaderRefused, "Duvran-Origin"},
        {"NUL in a value", Make("GET", hub.Url() + "x", {{"If-Match", std::string("a\0b", 3)}}),
         FailureKind::HeaderRefused, "If-Match"},
        {"name not a token", Make("GET", hub.Url() + "x", {{"Bad Name", "v"}}), FailureKind::HeaderRefused,
         "Bad Name"},
        {"other scheme", Make("GET", "ftp://127.0.0.1/x"), FailureKind::AddressRefused, ""},
        {"relative", Make("GET", "api/v1/projects"), FailureKind::AddressRefused, ""},
        {"blank in the path", Make("GET", hub.Url() + "a b"), FailureKind::AddressRefused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = client.Send(c.request);
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.Error().kind, c.kind);
        EXPECT_EQ(result.Error().header, c.header);
        EXPECT_EQ(result.Error().detail.find("X-Injected"), std::string::npos);
    }
    EXPECT_TRUE(hub.Requests().empty());
}

// One row per transport failure.
TEST(HttpClient, UnreachableWhenNothingListens) {
    Client client;
    auto result =
        client.Send(Make("GET", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/api/v1/projects"));
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.Error().kind, FailureKind::Unreachable);
}

TEST(HttpClient, UnreachableWhenTlsFails) {
    TestHub plain;
    Client client;
    auto result = client.Send(Make("GET", "https://127.0.0.1:" + std::to_string(plain.Port()) + "/x"));
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.Error().kind, FailureKind::Unreachable);
}

// Bytes that are no HTTP come back only after the request went out, so the server may have acted
// on it: a cut reply, whichever code libcurl gives it.
TEST(HttpClient, ReplyEndedWhenTheReplyIsNotHttp) {
    const std::string noHttp[] = {"SSH-2.0-OpenSSH_9.2\r\n\r\n", std::string("\x9c\x01\xfe\x00 random", 11),
                                  "{\"name\":\"b\"}", "HTTP/1.1 abc\r\n\r\n"};
    for (const std::string& reply : noHttp) {
        SCOPED_TRACE(reply);
        RawServer server(reply);
        Client client;
        auto result = client.Send(Make("PATCH", RawUrl(server), {}, Body::Bytes(std::string(100'000, 'x'))));
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.Error().kind, FailureKind::ReplyEnded) << result.Error().detail;
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST(HttpClient, ReplyEndedWhenTheBodyIsCut) {
    TestHub hub;
    hub.On("PUT", "/cut", HubReply::Json(200, R"({"items":[1,2,3,4,5,6,7,8]})").CutAfter(10));
    hub.On("GET", "/cut",
           HubReply::Chunked("text/plain", {{0ms, "line 1\n"}, {0ms, "line 2\n"}}).CutAfter(9));
    Client client;
    for (std::string method : {"PUT", "GET"}) {
        SCOPED_TRACE(method);
        auto result =
            client.Send(Make(method, hub.Url() + "cut", {}, method == "PUT" ? Body::Bytes("{}") : Body()));
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.Error().kind, FailureKind::ReplyEnded);
    }
}

// Once the request went out, a broken connection may have left it applied, so it is never
// "could not be reached".
TEST(HttpClient, ReplyEndedWhenTheConnectionEndsAfterTheRequest) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        RawServer server("", reset);
        Client client;
        auto result = client.Send(Make("DELETE", RawUrl(server)));
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.Error().kind, FailureKind::ReplyEnded) << result.Error().detail;
    }
}

// A reply read whole is cut off at its limit, however it comes: with a length, chunked, or never
// ending.
TEST(HttpClient, TooLargeWhenTheWholeReplyGoesPastItsLimit) {
    TestHub hub;
    hub.On("GET", "/at", HubReply::Text(200, std::string(1024, 'a')));
    hub.On("GET", "/past", HubReply::Text(200, std::string(1025, 'a')));
    hub.On("GET", "/chunked",
           HubReply::Chunked("text/plain", {{0ms, std::string(1000, 'c')}, {0ms, std::string(25, 'c')}}));
    hub.On("GET", "/endless", HubReply::Endless("application/json", std::string(300, 'e')));
    hub.On("GET", "/refused", HubReply::Text(500, std::string(5000, 'r')));
    Client client(ClientOptions{.limits = {.wholeReply = 1024}});

    auto at = client.Send(Make("GET", hub.Url() + "at"));
    ASSERT_TRUE(at.Ok());
    EXPECT_EQ(at.Value().body.size(), 1024u);
    for (const char* route : {"past", "chunked", "endless", "refused"}) {
        SCOPED_TRACE(route);
        auto result = client.Send(Make("GET", hub.Url() + route));
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.Error().kind, FailureKind::TooLarge);
    }
}

// A head past a limit, the transport's own for one field or ours for them all, is a reply past its
// limit, not one the server cut.
TEST(HttpClient, TooLargeWhenTheHeadGoesPastALimit) {
    const std::string end = "Content-Length: 2\r\n\r\n{}";
    struct Case {
        const char* name;
        std::string head;
        std::size_t limit;
        std::optional<FailureKind> failure;  // none: the reply is read
    };
    std::string many;
    for (int k = 0; k < 20; ++k) many += "X-Filler-" + std::to_string(k) + ": " + std::string(300, 'f') + "\r\n";
    const Case cases[] = {
        {"one field past the transport's limit", "X-Big: " + std::string(200 * 1024, 'b') + "\r\n",
         ReplyLimits{}.head, FailureKind::TooLarge},
        {"many fields past ours", many, 4096, FailureKind::TooLarge},
        {"within both", "X-Small: s\r\n", 4096, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server("HTTP/1.1 200 OK\r\n" + c.head + end);
        Client client(ClientOptions{.limits = {.head = c.limit}});
        auto result = client.Send(Make("GET", RawUrl(server)));
        if (!c.failure) {
            ASSERT_TRUE(result.Ok()) << result.Error().detail;
            EXPECT_EQ(result.Value().body, "{}");
            continue;
        }
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.Error().kind, *c.failure) << result.Error().detail;
    }
}

TEST(HttpClient, NoAnswerWhenTheTimeOutRunsOut) {
    TestHub hub;
    hub.On("GET", "/slow", HubReply::Hang());
    Client client(ClientOptions{.timeout = 300ms});
    auto result = client.Send(Make("GET", hub.Url() + "slow"));
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.Error().kind, FailureKind::NoAnswer);
}

TEST(HttpClient, TheTimeOutRunsOnTheInjectedClock) {
    TestHub hub;
    hub.On("PUT", "/slow", HubReply::Hang());
    const SteadyTime start{};
    int reads = 0;
    // Ten minutes pass between the first look at the clock and the second.
    ClientOptions options;
    options.now = [&] { return start + (reads++ == 0 ? 0min : 10min); };
    Client client(options);
    auto result = client.Send(Make("PUT", hub.Url() + "slow", {}, Body::Bytes("{}")));
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.Error().kind, FailureKind::NoAnswer);
}

TEST(HttpClient, UntrustedWhenTheCertificateIsNotTrusted) {
    TestHub hub({.https = true});
    hub.Always("GET", "/x", [](const auto&) { return HubReply::Status(204); });
    Client machineTrust;
    auto refused = machineTrust.Send(Make("GET", hub.Url() + "x"));
    ASSERT_TRUE(refused.Failed());
    EXPECT_EQ(refused.Error().kind, FailureKind::Untrusted);

    Client pinned(ClientOptions{.trustedAuthoritiesPem = hub.AuthorityPem()});
    auto accepted = pinned.Send(Make("GET", hub.Url() + "x"));
    ASSERT_TRUE(accepted.Ok()) << accepted.Error().detail;
    EXPECT_EQ(accepted.Value().status, 204);
}

TEST(HttpClient, UntrustedWhenTheNameDoesNotMatch) {
    auto authority = TestAuthority::Root("Test Authority");
    testing::TlsIdentity identity{authority.Leaf("hub.other.test", {"hub.other.test"}), {}};
    TestHub hub({.https = true, .identity = identity});
    Client client(ClientOptions{.trustedAuthoritiesPem = authority.Own().certificatePem});
    auto result = client.Send(Make("GET", hub.Url() + "x"));
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.Error().kind, FailureKind::Untrusted);
    EXPECT_TRUE(hub.Requests().empty());
}

// A check of our own: trusts chains that end in one authority beside the usual trust, or refuses all.
class PinnedCheck final : public TlsCheck {
  public:
    PinnedCheck(std::string authorityPem, bool refuseAll)
        : authorityPem_(std::move(authorityPem)), refuseAll_(refuseAll) {}
    int prepared = 0;

    void Prepare(void* sslContext, const std::shared_ptr<TlsOutcome>& outcome) override {
        ++prepared;
        handshakes_.push_back(std::make_unique<Handshake>(Handshake{this, outcome}));
        SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &Verify,
                                         handshakes_.back().get());
    }

  private:
    struct Handshake {
        PinnedCheck* check;
        std::shared_ptr<TlsOutcome> outcome;
    };

    static int Verify(X509_STORE_CTX* presented, void* argument) {
        auto& handshake = *static_cast<Handshake*>(argument);
        bool trusted = !handshake.check->refuseAll_ && handshake.check->ChainsToAuthority(presented);
        if (!trusted) {
            handshake.outcome->refused = true;
            X509_STORE_CTX_set_error(presented, X509_V_ERR_APPLICATION_VERIFICATION);
            return 0;
        }
        X509_STORE_CTX_set_error(presented, X509_V_OK);
        return 1;
    }

    bool ChainsToAuthority(X509_STORE_CTX* presented) const {
        testing::CertPtr authority = testing::ReadCertificatePem(authorityPem_);
        X509_STORE* store = X509_STORE_new();
        X509_STORE_add_cert(store, authority.get());
        X509_STORE_CTX* context = X509_STORE_CTX_new();
        X509_STORE_CTX_init(context, store, X509_STORE_CTX_get0_cert(presented),
                            X509_STORE_CTX_get0_untrusted(presented));
        bool ok = X509_verify_cert(context) == 1;
        X509_STORE_CTX_free(context);
        X509_STORE_free(store);
        return ok;
    }

    std::string authorityPem_;
    bool refuseAll_;
    std::vector<std::unique_ptr<Handshake>> handshakes_;
};

TEST(HttpClient, TheTlsCheckDecidesAndItsRefusalReadsAsUntrusted) {
    auto root = TestAuthority::Root("Pinned Root");
    auto intermediate = root.Intermediate("Pinned Intermediate");
    testing::TlsIdentity identity{intermediate.Leaf("127.0.0.1", {"127.0.0.1", "localhost"}),
                                  {intermediate.Own().certificatePem}};
    TestHub hub({.https = true, .identity = identity});
    hub.Always("GET", "/x", [](const auto&) { return HubReply::Status(204); });
    auto stranger = TestAuthority::Root("Pinned Root");  // same name, other key

    struct Case {
        const char* name;
        std::string pinned;
        bool refuseAll;
        bool succeeds;
    };
    const Case cases[] = {
        {"chain through the sent intermediate to the pinned root", root.Own().certificatePem, false, true},
        {"a root with the same name is another root", stranger.Own().certificatePem, false, false},
        {"the check refuses", root.Own().certificatePem, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto check = std::make_shared<PinnedCheck>(c.pinned, c.refuseAll);
        // The machine's trust is an unrelated authority, so only the check can accept.
        Client client(ClientOptions{
            .tlsCheck = check, .trustedAuthoritiesPem = TestAuthority::Root("Machine").Own().certificatePem});
        auto result = client.Send(Make("GET", hub.Url() + "x"));
        EXPECT_EQ(check->prepared, 1);
        if (c.succeeds) {
            ASSERT_TRUE(result.Ok()) << result.Error().detail;
            EXPECT_EQ(result.Value().status, 204);
        } else {
            ASSERT_TRUE(result.Failed());
            EXPECT_EQ(result.Error().kind, FailureKind::Untrusted);
        }
    }
}

TEST(HttpClient, CancellationIsNotAFailure) {
    TestHub hub;
    hub.On("GET", "/wait", HubReply::Hang());
    Client client;
    std::stop_source stop;
    std::thread watcher([&] {
        for (int i = 0; i < 2000 && hub.Requests().empty(); ++i) std::this_thread::sleep_for(5ms);
        stop.request_stop();
    });
    auto result = client.Send(Make("GET", hub.Url() + "wait"), stop.get_token());
    watcher.join();
    EXPECT_TRUE(result.WasCancelled());

    // Already stopped: nothing is sent.
    auto again = client.Send(Make("GET", hub.Url() + "wait"), stop.get_token());
    EXPECT_TRUE(again.WasCancelled());
    EXPECT_EQ(hub.Requests().size(), 1u);
}

class CountingSource final : public BodySource {
  public:
    explicit CountingSource(std::uint64_t length, std::uint64_t failAt = UINT64_MAX)
        : length_(length), failAt_(failAt) {}
    std::uint64_t Length() const override { return length_; }
    std::size_t Read(char* buffer, std::size_t size) override {
        if (position_ >= failAt_) throw files::FileError{"part", files::FileFailure::FromErrno(EIO)};
        std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - position_));
        for (std::size_t i = 0; i < count; ++i) buffer[i] = static_cast<char>('a' + (position_ + i) % 26);
        position_ += count;
        largestRead = std::max(largestRead, count);
        return count;
    }
    bool Rewind() override {
        position_ = 0;
        return true;
    }
    std::size_t largestRead = 0;

  private:
    std::uint64_t length_;
    std::uint64_t failAt_;
    std::uint64_t position_ = 0;
};

TEST(HttpClient, StreamedBodiesAreSentInPieces) {
    TestHub hub({.bodyKeepLimit = 16});
    hub.On("PUT", "/blob", HubReply::Status(201));
    const std::uint64_t length = 3 * 1024 * 1024 + 7;
    auto source = std::make_shared<CountingSource>(length);
    Client client;
    auto result = client.Send(Make("PUT", hub.Url() + "blob", {{"Content-Range", "bytes 0-3145734/3145735"}},
                                   Body::Streamed(source)));
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.Value().status, 201);
    EXPECT_LE(source->largestRead, std::size_t{1} << 20);

    CountingSource again(length);
    crypto::Sha256Stream digest;
    std::string piece(65536, '\0');
    while (std::size_t got = again.Read(piece.data(), piece.size()))
        digest.Update(std::string_view(piece.data(), got));
    auto sent = hub.Requests().at(0);
    EXPECT_EQ(sent.bodyLength, length);
    EXPECT_EQ(sent.bodySha256, crypto::ToHex(digest.Finish()));
    EXPECT_EQ(sent.body, "abcdefghijklmnop");
    EXPECT_EQ(sent.Header("Content-Length"), std::to_string(length));
    EXPECT_EQ(sent.Header("Content-Range"), "bytes 0-3145734/3145735");
    EXPECT_EQ(sent.Header("Content-Type"), std::nullopt);
    EXPECT_EQ(sent.Header("Expect"), std::nullopt);
}

TEST(HttpClient, AFailingBodySourceStopsTheTransferAndIsRethrown) {
    TestHub hub;
    Client client;
    auto source = std::make_shared<CountingSource>(4 * 1024 * 1024, 1024 * 1024);
    EXPECT_THROW((void)client.Send(Make("PUT", hub.Url() + "blob", {}, Body::Streamed(source))),
                 files::FileError);
}

// A kept-alive connection that the server closes after reading a request, before a byte of its
// answer: libcurl would try the request again on a fresh connection. A read is tried again and
// answered; a write, whatever its body, goes out once, and its failure is the cut reply, since the
// server may have acted on it. Over HTTP and HTTPS alike.
TEST(HttpClient, AWriteGoesOutOnceWhenItsKeptAliveConnectionDies) {
    struct Case {
        const char* method;
        const char* body;  // "", "bytes" or "streamed"
    };
    const Case cases[] = {{"GET", ""},         {"POST", ""},       {"POST", "bytes"}, {"POST", "streamed"},
                          {"PUT", "bytes"},    {"PUT", "streamed"}, {"PATCH", "bytes"}, {"DELETE", ""},
                          {"OPTIONS", ""}};
    for (bool https : {false, true}) {
        TestHub hub({.https = https});
        Client client(ClientOptions{.trustedAuthoritiesPem = https ? hub.AuthorityPem() : std::string()});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(https ? "https " : "http ") + c.method + " " + c.body);
            const std::string target = std::string("/") + c.method + "-" + c.body;
            hub.Always("GET", "/warm", [](const auto&) { return HubReply::Status(204); });
            hub.On(c.method, target, HubReply::Unanswered());
            hub.Always(c.method, target, [](const auto&) { return HubReply::Json(201, "{}"); });
            const std::size_t before = hub.Requests().size();
            // The first request leaves its connection open for the next.
            ASSERT_TRUE(client.Send(Make("GET", hub.Url() + "warm")).Ok());
            Body body;
            if (c.body == std::string_view("bytes")) body = Body::Bytes(R"({"name":"ci"})");
            if (c.body == std::string_view("streamed")) body = Body::Streamed(std::make_shared<CountingSource>(70000));
            auto result = client.Send(Make(c.method, hub.Url() + target.substr(1), {}, body));

            std::vector<testing::RecordedRequest> sent;
            const auto all = hub.Requests();
            for (std::size_t i = before; i < all.size(); ++i)
                if (all[i].path == target) sent.push_back(all[i]);
            ASSERT_FALSE(sent.empty());
            EXPECT_GT(sent.front().onConnection, 1u) << "the request did not go on the kept-alive connection";
            if (c.method == std::string_view("GET")) {
                ASSERT_TRUE(result.Ok()) << result.Error().detail;
                EXPECT_EQ(result.Value().status, 201);
                ASSERT_EQ(sent.size(), 2u);
                EXPECT_EQ(sent.back().onConnection, 1u);
                continue;
            }
            EXPECT_EQ(sent.size(), 1u);
            ASSERT_TRUE(result.Failed());
            EXPECT_EQ(result.Error().kind, FailureKind::ReplyEnded) << result.Error().detail;
        }
    }
}

TEST(HttpClient, FileBodiesSendTheirRange) {
    testing::TempDir dir;
    std::string path = dir.Write("source.bin", "0123456789");
    TestHub hub;
    hub.On("PUT", "/part", HubReply::Status(204));
    Client client;
    auto result =
        client.Send(Make("PUT", hub.Url() + "part", {}, Body::Streamed(FileBody::Open(path, 3, 4))));
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(hub.Requests().at(0).body, "3456");
    EXPECT_THROW(FileBody::Open(dir / "missing", 0, 1), files::FileError);
}

// The live environment is not read: a proxy named there would fail every request.
TEST(HttpClient, ProxiesComeOnlyFromTheSnapshotAndNeverForLoopback) {
    TestHub hub;
    hub.Always("GET", "/x", [](const auto&) { return HubReply::Status(204); });
    std::string deadProxy = "http://127.0.0.1:" + std::to_string(ClosedPort());
    ::setenv("http_proxy", deadProxy.c_str(), 1);
    ::setenv("ALL_PROXY", deadProxy.c_str(), 1);
    Client unproxied;
    auto direct = unproxied.Send(Make("GET", hub.Url() + "x"));
    ::unsetenv("http_proxy");
    ::unsetenv("ALL_PROXY");
    ASSERT_TRUE(direct.Ok()) << direct.Error().detail;

    Client proxied(ClientOptions{.proxies = ProxySettings{deadProxy, deadProxy, ""}});
    auto loopback = proxied.Send(Make("GET", "http://localhost:" + std::to_string(hub.Port()) + "/x"));
    ASSERT_TRUE(loopback.Ok()) << loopback.Error().detail;

    // A name that is not loopback goes through the proxy: here the hub plays the proxy, so
    // nothing is resolved or reached beyond this machine.
    TestHub proxy;
    proxy.On("GET", "http://hub.duvran.test/api/v1/projects", HubReply::Status(204));
    Client throughHub(ClientOptions{.proxies = ProxySettings{proxy.Url(), "", ""}});
    auto viaProxy = throughHub.Send(Make("GET", "http://hub.duvran.test/api/v1/projects"));
    ASSERT_TRUE(viaProxy.Ok()) << viaProxy.Error().detail;
    EXPECT_EQ(proxy.Requests().at(0).target, "http://hub.duvran.test/api/v1/projects");
    EXPECT_TRUE(proxy.Unscripted().empty());
}

TEST(TestHub, UnscriptedRequestsAreAnswered599AndListed) {
    TestHub hub;
    hub.On("GET", "/api/v1/version", HubReply::Json(200, "{}"));
    hub.On("GET", "/api/v1/events?after=5", [](const testing::RecordedRequest& request) {
        return HubReply::Json(200, R"({"query":")" + request.query + "\"}");
    });
    Client client;
    auto scripted = client.Send(Make("GET", hub.Url() + "api/v1/events?after=5"));
    auto unscripted = client.Send(Make("GET", hub.Url() + "api/v1/events?after=6"));
    ASSERT_TRUE(scripted.Ok());
    ASSERT_TRUE(unscripted.Ok());
    EXPECT_EQ(scripted.Value().body, R"({"query":"after=5"})");
    EXPECT_EQ(unscripted.Value().status, 599);
    ASSERT_EQ(hub.Unscripted().size(), 1u);
    EXPECT_EQ(hub.Unscripted()[0].target, "/api/v1/events?after=6");
    EXPECT_EQ(hub.Unused(), 1u);
}

// A hub reset between runs keeps nothing of the last one: neither a reply queued and never taken
// (a connection to be closed unanswered among them) nor the kept-alive connections it served, so
// the next request is the first of its connection.
TEST(TestHub, AResetHubServesTheNextRunAsANewOne) {
    TestHub hub;
    hub.Always("GET", "/warm", [](const auto&) { return HubReply::Status(204); });
    hub.On("POST", "/cut", HubReply::Unanswered());
    Client client;
    ASSERT_TRUE(client.Send(Make("GET", hub.Url() + "warm")).Ok());
    ASSERT_TRUE(client.Send(Make("GET", hub.Url() + "warm")).Ok());
    ASSERT_EQ(hub.Requests().size(), 2u);
    ASSERT_EQ(hub.Requests().back().onConnection, 2u);

    hub.Reset();
    EXPECT_EQ(hub.Requests().size(), 0u);
    EXPECT_EQ(hub.Unused(), 0u);
    hub.Always("GET", "/warm", [](const auto&) { return HubReply::Status(204); });
    ASSERT_TRUE(client.Send(Make("GET", hub.Url() + "warm")).Ok());
    Client next;
    const auto cut = next.Send(Make("POST", hub.Url() + "cut", {}, Body::Bytes("{}")));
    ASSERT_TRUE(cut.Ok()) << cut.Error().detail;
    EXPECT_EQ(cut.Value().status, 599);
    const auto sent = hub.Requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) EXPECT_EQ(request.onConnection, 1u) << request.target;
}

}  // namespace
}  // namespace duvran::http

// A loopback HTTP or HTTPS server for tests: scripted replies per method and target (plain, JSON,
// chunked with delays, endless, cut after some bytes, hanging, or made by a callback), and a record
// of every request as it arrived, so a test checks both what the client sent and how it read the
// reply. An unscripted request is answered 599 and listed. The hub stops quickly when it goes out of
// scope, releasing hanging replies and closing open connections.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/Headers.h"
#include "support/TestCertificates.h"

namespace duvran::testing {

struct RecordedRequest {
    std::string method;
    std::string target;  // the request target exactly as sent, query included
    std::string path;    // the target before '?', still percent-encoded
    std::string query;   // the target after '?', still percent-encoded; "" when none
    http::Headers headers;
    std::string body;  // up to the hub's keep limit
    std::uint64_t bodyLength = 0;
    std::string bodySha256;  // of the whole body, lower-case hex

    std::optional<std::string> Header(std::string_view name) const;
};
void PrintTo(const RecordedRequest& request, std::ostream* out);

struct HubChunk {
    std::chrono::milliseconds delay{0};  // waited before the chunk is sent
    std::string bytes;
};

struct HubReply {
    int status = 200;
    http::HeaderList headers;
    std::string contentType;  // none when empty (the server still labels a non-empty body text/plain)
    std::string body;
    std::vector<HubChunk> chunks;         // when not empty: sent chunked instead of `body`
    bool endless = false;                 // the chunks again and again, until the client goes away
    std::size_t repeat = 0;               // when not 0: `body` sent this many times, made as it is sent
    std::optional<std::size_t> cutAfter;  // the connection closes after this many body bytes
    std::chrono::milliseconds delay{0};   // waited before anything is answered
    bool hang = false;                    // never answered; released when the hub stops

    static HubReply Json(int status, std::string json);
    static HubReply Text(int status, std::string text, std::string contentType = "text/plain");
    static HubReply Status(int status);
    static HubReply Chunked(std::string contentType, std::vector<HubChunk> chunks);
    static HubReply Hang();
    // A chunked reply that never ends: the piece again and again, until the client goes away or the
    // hub stops.
    static HubReply Endless(std::string contentType, std::string piece);
    // A reply of the piece `times` over with its Content-Length, made as it is sent, so a large
    // reply takes no memory of the test's.
    static HubReply Repeated(std::string contentType, std::string piece, std::size_t times);

    HubReply& With(std::string name, std::string value);
    HubReply& CutAfter(std::size_t bytes);
    HubReply& After(std::chrono::milliseconds wait);
};

using HubHandler = std::function<HubReply(const RecordedRequest&)>;

struct TestHubOptions {
    bool https = false;
    // What an https hub presents; when absent, a leaf for 127.0.0.1 and localhost from a fresh
    // authority (see AuthorityPem).
    std::optional<TlsIdentity> identity;
    std::size_t bodyKeepLimit = std::size_t{1} << 20;
};

class TestHub {
  public:
    explicit TestHub(TestHubOptions options = {});
    ~TestHub();
    TestHub(const TestHub&) = delete;
    TestHub& operator=(const TestHub&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>/", or https for the https hub.
    std::string Url() const;
    // The same without its trailing '/', as a user types it.
    std::string TypedUrl() const;
    // The authority that signed the https hub's own leaf; empty otherwise.
    const std::string& AuthorityPem() const;

    // Queues a reply for the next request with this method and target. A target holding '?' is
    // compared with the whole request target, any other with its path; both as sent (encoded).
    void On(std::string method, std::string target, HubReply reply);
    void On(std::string method, std::string target, HubHandler handler);
    // Answers every request of the route once its queued replies are used up.
    void Always(std::string method, std::string target, HubHandler handler);
    // Answers every request of the method that no route scripted (such a request is then not
    // unscripted).
    void Otherwise(std::string method, HubHandler handler);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> Unscripted() const;
    // Queued replies no request has taken yet.
    std::size_t Unused() const;

    // Forgets every route, reply and request, and closes the connections still open, so that one
    // hub serves many runs as a new one would; it keeps its address.
    void Reset();

    // Stops listening, releases hanging and delayed replies, closes open connections and waits for
    // the server's threads. Called by the destructor; safe to call twice.
    void Stop();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// A loopback port that nothing listens on (bound, read and closed again), for unreachable servers.
int ClosedPort();

}  // namespace duvran::testing

// The one file that includes cpp-httplib. Debian builds it as a library whose class layouts depend
// on the feature macros it was compiled with; the build takes them from its pkg-config entry.
//
// The hub parses, routes and answers requests with cpp-httplib, but accepts connections and does
// TLS itself: cpp-httplib's own reader percent-decodes header values and drops empty ones, so the
// hub records each request's header block from the bytes as they arrived, and it can close every
// connection at once when a test ends.
#include <httplib.h>
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#error "cpp-httplib must be built with its OpenSSL support (see tests/CMakeLists.txt)"
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <variant>

#include "platform/crypto/Sha256.h"
#include "support/LoopbackSocket.h"
#include "support/OpenSslHandles.h"
#include "support/TestHub.h"

namespace duvran::testing {

// Returns a copy, so the value stays usable after the request is gone; nullopt means the header
// was not sent, while an empty string means it was sent empty.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    auto value = http::FirstValue(headers, name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

void PrintTo(const RecordedRequest& request, std::ostream* out) {
    *out << request.method << ' ' << request.target << " (" << request.bodyLength << " body bytes)";
}

HubReply HubReply::Json(int status, std::string json) {
    HubReply reply;
    reply.status = status;
    reply.contentType = "application/json; charset=utf-8";
    reply.body = std::move(json);
    return reply;
}

HubReply HubReply::Text(int status, std::string text, std::string contentType) {
    HubReply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(text);
    return reply;
}

HubReply HubReply::Status(int status) {
    HubReply reply;
    reply.status = status;
    return reply;
}

HubReply HubReply::Chunked(std::string contentType, std::vector<HubChunk> chunks) {
    HubReply reply;
    reply.contentType = std::move(contentType);
    reply.chunks = std::move(chunks);
    return reply;
}

// A single piece without delay, which Render starts over each time the list of chunks runs out.
HubReply HubReply::Endless(std::string contentType, std::string piece) {
    HubReply reply = Chunked(std::move(contentType), {{std::chrono::milliseconds(0), std::move(piece)}});
    reply.endless = true;
    return reply;
}

// Only one copy of the piece is held in memory: 4 bytes repeated 3 times are sent as a 12-byte
// body.
HubReply HubReply::Repeated(std::string contentType, std::string piece, std::size_t times) {
    HubReply reply = Text(200, std::move(piece), std::move(contentType));
    reply.repeat = times;
    return reply;
}

HubReply HubReply::Hang() {
    HubReply reply;
    reply.hang = true;
    return reply;
}

// Returns the reply itself, so calls can be chained; repeated names are added, not replaced.
HubReply& HubReply::With(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HubReply& HubReply::CutAfter(std::size_t bytes) {
    cutAfter = bytes;
    return *this;
}

HubReply& HubReply::After(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

namespace {

using Scripted = std::variant<HubReply, HubHandler>;

// What is scripted for one method and target. Take uses up the queue from the front before it
// turns to `always`.
struct Route {
    std::string method;
    std::string target;
    std::deque<Scripted> queue;
    HubHandler always;
};

// The leaf goes in first, because chain certificates are attached to the context's current
// certificate and the key is checked against it. The context holds references of its own, so the
// local handles may free theirs on return.
bool InstallIdentity(SSL_CTX* context, const TlsIdentity& identity) {
    CertPtr leaf = ReadCertificatePem(identity.leaf.certificatePem);
    KeyPtr key = ReadKeyPem(identity.leaf.keyPem);
    if (!leaf || !key) return false;
    if (SSL_CTX_use_certificate(context, leaf.get()) != 1) return false;
    if (SSL_CTX_use_PrivateKey(context, key.get()) != 1) return false;
    for (const auto& pem : identity.chainPems) {
        CertPtr link = ReadCertificatePem(pem);
        if (!link || SSL_CTX_add1_chain_cert(context, link.get()) != 1) return false;
    }
    return SSL_CTX_check_private_key(context) == 1;
}

// One accepted connection as cpp-httplib reads and writes it. The bytes of each request's header
// block are kept as they arrived, so the hub records what was sent rather than cpp-httplib's reading.
class Connection final : public httplib::Stream {
  public:
    // Borrows the socket and the TLS session; Serve closes and frees them after this object is
    // gone. A null `ssl` means plain HTTP.
    Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

    // Reports readable without polling, so waiting for data happens in the blocking read instead.
    bool is_readable() const override { return true; }
    bool is_writable() const override { return !broken_; }

    // Hands out bytes from a buffer that is refilled only when empty, so one receive can serve
    // many small reads. After 300 bytes arrive, a read of 1 leaves 299 for later calls, including
    // any that belong to the body or the next request.
    ssize_t read(char* data, size_t size) override {
        if (next_ == filled_) {
            ssize_t got = Receive(buffer_, sizeof buffer_);
            if (got <= 0) return got;
            next_ = 0;
            filled_ = static_cast<std::size_t>(got);
        }
        std::size_t count = std::min(size, filled_ - next_);
        std::memcpy(data, buffer_ + next_, count);
        next_ += count;
        // Bytes are kept as they are handed out, not as they arrive, since the buffer may already
        // hold part of the body.
        if (keeping_) head_.append(data, count);
        return static_cast<ssize_t>(count);
    }

    // Sends everything or fails: a partial send continues from `sent`, and an error marks the
    // stream broken for is_writable.
    ssize_t write(const char* data, size_t size) override {
        std::size_t sent = 0;
        while (sent < size) {
            ssize_t wrote;
            if (ssl_) {
                wrote = SSL_write(ssl_, data + sent, static_cast<int>(size - sent));
            } else {
                wrote = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
                if (wrote < 0 && errno == EINTR) continue;
            }
            if (wrote <= 0) {
                broken_ = true;
                return -1;
            }
            sent += static_cast<std::size_t>(wrote);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    socket_t socket() const override { return fd_; }

    // Starts keeping bytes for the next request's header block.
    void BeginRequest() {
        // TakeHead moves the string out, so it is cleared to a known empty state before the next
        // request.
        head_.clear();
        keeping_ = true;
    }
    // The header block of the request being read; bytes after it (the body) are not kept.
    std::string TakeHead() {
        // Must be called between the end of the header block and the first read of the body, or
        // body bytes would be kept too. Serve does so from the setup callback of process_request.
        keeping_ = false;
        return std::move(head_);
    }

  private:
    // Gives TLS and plain sockets the same results: a positive count, 0 when the peer closed in
    // order, -1 on an error. A receive interrupted by a signal is tried again.
    ssize_t Receive(char* data, std::size_t size) {
        if (ssl_) {
            int got = SSL_read(ssl_, data, static_cast<int>(size));
            if (got > 0) return got;
            return SSL_get_error(ssl_, got) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
        for (;;) {
            ssize_t got = ::recv(fd_, data, size, 0);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    // `name` is getpeername or getsockname. If it fails, `ip` and `port` keep the values they came
    // with.
    template <class Name>
    void Address(Name name, std::string& ip, int& port) const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (name(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(address.sin_port);
    }

    int fd_;
    SSL* ssl_;
    bool broken_ = false;
    char buffer_[16384];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool keeping_ = false;
    std::string head_;
};

// The header fields of a header block, as sent: names and values split at the first ':', blanks
// around the value removed, empty values kept, nothing decoded.
httplib::Headers FieldsOf(std::string_view head) {
    httplib::Headers fields;
    std::size_t start = head.find("\n");
    while (start != std::string_view::npos) {
        std::size_t end = head.find('\n', start + 1);
        std::string_view line =
            head.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        // Moves on before the checks below, so that a skipped line cannot stall the loop.
        start = end;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos) continue;
        fields.emplace(std::string(line.substr(0, colon)),
                       std::string(http::TrimBlanks(line.substr(colon + 1))));
    }
    return fields;
}

// Opens to the hub the part of cpp-httplib's server that reads one request from a stream and
// answers it, and the flag its body writers watch to stop when the server shuts down.
class HubServer final : public httplib::Server {
  public:
    using httplib::Server::process_request;
    // cpp-httplib treats its server as running while this socket is not INVALID_SOCKET. The hub
    // listens on a socket of its own, so 0 serves only as a marker here.
    void SetRunning(bool running) { svr_sock_ = running ? 0 : INVALID_SOCKET; }
};

}  // namespace

// State shared by the acceptor thread, the connection threads and the test's own thread. The
// fields after `mutex` are guarded by it; options, TLS context, listener and port are set up
// before the acceptor starts and are read without it.
struct TestHub::Impl {
    TestHubOptions options;
    HubServer server;
    SSL_CTX* tls = nullptr;
    int listener = -1;
    int port = -1;
    std::string authorityPem;
    std::thread acceptor;

    mutable std::mutex mutex;
    // Signalled by Stop, to wake replies that are delayed or hanging.
    std::condition_variable released;
    bool stopping = false;
    bool stopped = false;
    std::set<int> open;  // accepted sockets not yet closed
    // The thread of each connection, by its number; those whose connection has ended are joined as
    // the next one is accepted, so a hub that serves many runs holds only its open connections.
    std::map<std::uint64_t, std::thread> connections;
    std::uint64_t accepted = 0;
    // Numbers of connections whose Serve has finished but whose thread is not joined yet.
    std::vector<std::uint64_t> ended;
    std::vector<Route> routes;
    std::map<std::string, HubHandler, std::less<>> otherwise;
    std::vector<RecordedRequest> requests;
    // Positions in `requests`, so the two lists have to be cleared together.
    std::vector<std::size_t> unscripted;

    ~Impl() {
        if (tls) SSL_CTX_free(tls);
        if (listener >= 0) ::close(listener);
    }

    // Waits that long, or less when the hub stops; false when it stopped.
    bool Wait(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so a hub that is already stopping gives false at
        // once, and a wait that runs its full time gives true.
        return !released.wait_for(lock, wait, [&] { return stopping; });
    }

    // Runs on the acceptor thread and starts one thread per connection, so a slow client or a
    // hanging reply does not hold up the others.
    void Accept() {
        for (;;) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // the listener was shut down
            }
            std::vector<std::thread> done;
            {
                std::lock_guard lock(mutex);
                // Stop shuts down only the sockets listed in `open`. One accepted just after that
                // would be missed and keep its thread waiting, so it is closed here instead.
                if (stopping) {
                    ::close(fd);
                    return;
                }
                int on = 1;  // replies go out in several writes; none should wait for an acknowledgement
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                open.insert(fd);
                const std::uint64_t number = accepted++;
                // The thread starts while the mutex is held. Serve needs the mutex to report its
                // end, so its number cannot reach `ended` before the map entry exists.
                connections.emplace(number, std::thread([this, fd, number] { Serve(fd, number); }));
                for (std::uint64_t each : ended) {
                    done.push_back(std::move(connections.at(each)));
                    connections.erase(each);
                }
                ended.clear();
            }
            // Joined without the mutex. These threads have already reported their end, so the wait
            // is short.
            for (std::thread& thread : done) thread.join();
        }
    }

    // Owns the socket for its whole life: TLS handshake, then one request after another until the
    // client or cpp-httplib ends the connection, then cleanup. The handshake happens here rather
    // than in Accept, so a client that stalls in it blocks only its own thread.
    void Serve(int fd, std::uint64_t number) {
        SSL* ssl = nullptr;
        bool ready = true;
        if (tls) {
            ssl = SSL_new(tls);
            ready = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
        }
        if (ready) {
            Connection connection(fd, ssl);
            // cpp-httplib calls this once the headers are parsed and before the body is read. Its
            // own parsed headers are replaced by the fields as they were sent.
            auto setup = [&](httplib::Request& request) {
                request.headers = FieldsOf(connection.TakeHead());
            };
            bool closed = false;
            while (!closed) {
                connection.BeginRequest();
                if (!server.process_request(connection, false, closed, setup)) break;
            }
        }
        if (ssl) {
            // A closing alert makes sense only after a completed handshake.
            if (ready) SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ERR_clear_error();
        // Removing the socket from `open` and closing it happen under one lock. Otherwise the
        // system could give the same number to a new connection, and Stop or Reset might shut down
        // the wrong one.
        std::lock_guard lock(mutex);
        open.erase(fd);
        ::close(fd);
        ended.push_back(number);
    }

    // Finds the route or adds it. The caller must hold the mutex and use the reference at once,
    // since adding another route can move the vector's elements.
    Route& RouteOf(std::string method, std::string target) {
        for (auto& route : routes) {
            if (route.method == method && route.target == target) return route;
        }
        return routes.emplace_back(Route{std::move(method), std::move(target), {}, {}});
    }

    // Reads the body to its end, which may wait on the client, so it is called without the mutex.
    RecordedRequest Record(const httplib::Request& request, const httplib::ContentReader* reader) const {
        RecordedRequest record;
        record.method = request.method;
        record.target = request.target;
        auto question = record.target.find('?');
        // For "/a?b=1" the path is "/a" and the query "b=1". Without a '?', substr takes the whole
        // target and the query stays empty.
        record.path = record.target.substr(0, question);
        if (question != std::string::npos) record.query = record.target.substr(question + 1);
        for (const auto& [name, value] : request.headers) record.headers.emplace(name, value);
        crypto::Sha256Stream digest;
        // Length and digest cover the entire body, but only its start is stored. With a limit of
        // 10 and two pieces of 8 bytes, the second adds 2 bytes to the body while the length
        // becomes 16.
        auto keep = [&](const char* data, std::size_t size) {
            std::string_view bytes(data, size);
            digest.Update(bytes);
            record.bodyLength += size;
            if (record.body.size() < options.bodyKeepLimit) {
                record.body.append(bytes.substr(0, options.bodyKeepLimit - record.body.size()));
            }
            // Returning true asks cpp-httplib for the next piece.
            return true;
        };
        if (reader) {
            (*reader)(keep);
        } else {
            keep(request.body.data(), request.body.size());
        }
        record.bodySha256 = crypto::ToHex(digest.Finish());
        return record;
    }

    // Picks the reply for a request; the caller holds the mutex. Routes are tried in the order
    // they were first added, and one with an empty queue and no `always` lets the search go on to
    // later routes, then to the fallback for the method.
    std::optional<Scripted> Take(const RecordedRequest& record) {
        for (auto& route : routes) {
            if (route.method != record.method) continue;
            // A route written with a query must match the full target; one without matches the
            // path under any query. So "/a" answers "/a?b=1", but "/a?b=1" does not answer "/a".
            bool withQuery = route.target.find('?') != std::string::npos;
            if (route.target != (withQuery ? record.target : record.path)) continue;
            if (!route.queue.empty()) {
                Scripted next = std::move(route.queue.front());
                route.queue.pop_front();
                return next;
            }
            if (route.always) return route.always;
        }
        if (auto found = otherwise.find(record.method); found != otherwise.end()) return found->second;
        return std::nullopt;
    }

    void Handle(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader* reader) {
        RecordedRequest record = Record(request, reader);
        std::optional<Scripted> scripted;
        {
            // Recording and choosing the reply share one lock, so with concurrent requests the
            // queued replies are used up in the order in which the requests are listed.
            std::lock_guard lock(mutex);
            requests.push_back(record);
            scripted = Take(record);
            if (!scripted) unscripted.push_back(requests.size() - 1);
        }
        if (!scripted) {
            // An unexpected request gets a visible error, and its place in the list is kept so
            // that a test can also find it through Unscripted.
            response.status = 599;
            response.set_content("No reply is scripted for " + record.method + " " + record.target + ".",
                                 "text/plain");
            return;
        }
        // Handlers run after the mutex is released, so they may call On or Requests without a
        // deadlock, and a slow one does not block other connections.
        HubReply reply = std::holds_alternative<HubReply>(*scripted)
                             ? std::get<HubReply>(std::move(*scripted))
                             : std::get<HubHandler>(*scripted)(record);
        Render(std::move(reply), response);
    }

    // Turns a scripted reply into a response. Delay and hang come first and block this
    // connection's thread; after them the first matching body form wins: chunks, repeated piece,
    // cut body, plain body.
    void Render(HubReply reply, httplib::Response& response) {
        if (reply.delay.count() > 0 && !Wait(reply.delay)) return Abandon(response);
        if (reply.hang) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return stopping; });
            return Abandon(response);
        }
        response.status = reply.status;
        for (auto& [name, value] : reply.headers) response.set_header(name, value);
        // Without a cut the limit is SIZE_MAX, so the size calculations below need no special
        // case.
        std::size_t cut = reply.cutAfter.value_or(SIZE_MAX);
        // The provider calls need a content type, hence the fallback; a plain body without one
        // gets no such header.
        std::string contentType = reply.contentType.empty() ? "application/octet-stream" : reply.contentType;

        if (!reply.chunks.empty()) {
            struct Progress {
                std::vector<HubChunk> chunks;
                std::size_t next = 0;
                std::size_t sent = 0;
            };
            // cpp-httplib calls the provider after Render has returned, so the state lives in a
            // shared pointer held by the lambda.
            auto progress = std::make_shared<Progress>(Progress{std::move(reply.chunks)});
            const bool endless = reply.endless;
            response.set_chunked_content_provider(
                contentType, [this, progress, cut, endless](std::size_t, httplib::DataSink& sink) {
                    // At the end of the list a normal reply finishes with the closing chunk, while
                    // an endless one starts again at the first.
                    if (progress->next == progress->chunks.size()) {
                        if (!endless) {
                            sink.done();
                            return true;
                        }
                        progress->next = 0;
                    }
                    const HubChunk& chunk = progress->chunks[progress->next++];
                    if (chunk.delay.count() > 0 && !Wait(chunk.delay)) return false;
                    // With a cut at 10 and chunks of 8 bytes, the first call sends 8 and the
                    // second min(8, 10 - 8) = 2, after which the provider stops. It is not called
                    // again once `sent` reaches the cut, so the subtraction cannot wrap around.
                    std::size_t size = std::min(chunk.bytes.size(), cut - progress->sent);
                    // An empty chunk would end the body early.
                    if (size > 0 && !sink.write(chunk.bytes.data(), size)) return false;
                    progress->sent += size;
                    return progress->sent < cut;  // false closes the connection without the last chunk
                });
            return;
        }
        if (reply.repeat > 0 && !reply.body.empty()) {
            auto piece = std::make_shared<std::string>(std::move(reply.body));
            response.set_content_provider(
                piece->size() * reply.repeat, contentType,
                [piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // `offset` counts the body bytes sent so far, so the remainder gives the place
                    // within the piece. For a 4-byte piece and offset 6, at most 2 bytes go out,
                    // starting at index 2.
                    std::size_t at = offset % piece->size();
                    return sink.write(piece->data() + at, std::min(length, piece->size() - at));
                });
            return;
        }
        // Announces the full length but sends less. For a body of 100 bytes cut at 40, the client
        // is promised 100, receives 40, and the connection ends when the provider refuses at
        // offset 40. A cut at or beyond the end leaves the body whole.
        if (cut < reply.body.size()) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            response.set_content_provider(
                body->size(), contentType,
                [body, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset >= cut) return false;
                    return sink.write(body->data() + offset, cut - offset);
                });
            return;
        }
        response.body = std::move(reply.body);
        if (!reply.contentType.empty()) response.set_header("Content-Type", reply.contentType);
    }

    // Used when the hub is stopping. Stop has shut down the open sockets under the same lock that
    // set `stopping`, so this status only gives cpp-httplib something to finish with.
    static void Abandon(httplib::Response& response) { response.status = 503; }
};

// Sets up TLS and the routes before the acceptor thread starts, since that thread uses them.
// SIGPIPE is ignored for the whole process because MSG_NOSIGNAL covers the plain sends but not the
// writes made inside OpenSSL.
TestHub::TestHub(TestHubOptions options) : impl_(std::make_shared<Impl>()) {
    // A client that goes away mid-reply must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    Impl& impl = *impl_;
    impl.options = std::move(options);
    if (impl.options.https) {
        TlsIdentity identity;
        if (impl.options.identity) {
            identity = *impl.options.identity;
        } else {
            // Without an identity from the test, a fresh authority signs a certificate for the
            // loopback names. Its PEM is what AuthorityPem returns for the client to trust.
            TestAuthority authority = TestAuthority::Root("Duvran Test Authority");
            identity.leaf = authority.Leaf("127.0.0.1", {"127.0.0.1", "localhost"});
            impl.authorityPem = authority.Own().certificatePem;
        }
        impl.tls = SSL_CTX_new(TLS_server_method());
        if (!impl.tls || SSL_CTX_set_min_proto_version(impl.tls, TLS1_2_VERSION) != 1 ||
            !InstallIdentity(impl.tls, identity)) {
            throw std::runtime_error("The test hub could not set up TLS.");
        }
    }

    // Matches any path, including one with a line break, which '.' would not match. The choice of
    // reply is left to Take.
    const std::string any = "[\\s\\S]*";
    // A plain pointer is enough, since Stop joins the threads before the state is released. A
    // shared pointer stored in the server's own handlers would keep the state alive forever.
    Impl* self = impl_.get();
    auto plain = [self](const httplib::Request& request, httplib::Response& response) {
        self->Handle(request, response, nullptr);
    };
    auto reading = [self](const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& reader) { self->Handle(request, response, &reader); };
    impl.server.Get(any, plain);
    impl.server.Options(any, plain);
    // Where a body can come, both forms are registered. The reader form lets Record take the body
    // piece by piece instead of having cpp-httplib collect it first.
    impl.server.Post(any, plain).Post(any, reading);
    impl.server.Put(any, plain).Put(any, reading);
    impl.server.Patch(any, plain).Patch(any, reading);
    impl.server.Delete(any, plain).Delete(any, reading);
    impl.server.SetRunning(true);

    impl.listener = ListenOnLoopback(64, impl.port);
    impl.acceptor = std::thread([self] { self->Accept(); });
}

TestHub::~TestHub() {
    Stop();
}

// Ends the threads in two steps: first the acceptor, so that no connections can be added, then the
// connections. The mutex is not held during the joins because Accept and Serve both need it to
// finish. Later calls return at once. A handler must not call this, as it would wait for its own
// thread.
void TestHub::Stop() {
    Impl& impl = *impl_;
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(impl.mutex);
        if (impl.stopped) return;
        impl.stopped = true;
        impl.stopping = true;
        // Makes cpp-httplib's body writers give up, which ends endless replies.
        impl.server.SetRunning(false);
        ::shutdown(impl.listener, SHUT_RDWR);
        // Shutting down wakes threads blocked in a read or write; closing the sockets is left to
        // Serve, which owns them.
        for (int fd : impl.open) ::shutdown(fd, SHUT_RDWR);
    }
    impl.released.notify_all();
    impl.acceptor.join();
    {
        std::lock_guard lock(impl.mutex);
        for (auto& [number, connection] : impl.connections) connections.push_back(std::move(connection));
        impl.connections.clear();
        impl.ended.clear();
    }
    for (auto& connection : connections) connection.join();
}

// Forgets scripts and records but keeps the listener, port and TLS identity, so one hub can serve
// several tests.
void TestHub::Reset() {
    Impl& impl = *impl_;
    std::lock_guard lock(impl.mutex);
    // A connection kept alive by an earlier client would carry nothing of its own into the next
    // run, but its thread might still be reading: closing it makes the hub as new.
    for (int fd : impl.open) ::shutdown(fd, SHUT_RDWR);
    impl.routes.clear();
    impl.otherwise.clear();
    impl.requests.clear();
    impl.unscripted.clear();
}

int TestHub::Port() const {
    return impl_->port;
}

std::string TestHub::Url() const {
    return std::string(impl_->options.https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

std::string TestHub::TypedUrl() const {
    std::string url = Url();
    url.pop_back();
    return url;
}

// Empty for a plain HTTP hub and for one that was given its own identity.
const std::string& TestHub::AuthorityPem() const {
    return impl_->authorityPem;
}

// Each call adds one reply to the route's queue, and each reply answers one request, in the order
// added.
void TestHub::On(std::string method, std::string target, HubReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->RouteOf(std::move(method), std::move(target)).queue.emplace_back(std::move(reply));
}

void TestHub::On(std::string method, std::string target, HubHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->RouteOf(std::move(method), std::move(target)).queue.emplace_back(std::move(handler));
}

// Answers once the route's queue is empty, any number of times; a second call replaces the
// handler.
void TestHub::Always(std::string method, std::string target, HubHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->RouteOf(std::move(method), std::move(target)).always = std::move(handler);
}

void TestHub::Otherwise(std::string method, HubHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->otherwise[std::move(method)] = std::move(handler);
}

// Returns a copy, since connection threads may add to the list as soon as the mutex is released.
std::vector<RecordedRequest> TestHub::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::vector<RecordedRequest> TestHub::Unscripted() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> list;
    for (std::size_t index : impl_->unscripted) list.push_back(impl_->requests[index]);
    return list;
}

// Counts queued replies that no request has taken yet. Handlers set by Always or Otherwise do not
// count, as they are never used up.
std::size_t TestHub::Unused() const {
    std::lock_guard lock(impl_->mutex);
    std::size_t count = 0;
    for (const auto& route : impl_->routes) count += route.queue.size();
    return count;
}

// Binds to port 0 so that the system picks a free loopback port, reads the number back and closes
// the socket. Nothing listens there, so a connection is refused as long as no other program takes
// the port.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace duvran::testing

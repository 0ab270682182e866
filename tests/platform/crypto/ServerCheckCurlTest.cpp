// The server-certificate check inside libcurl's own handshake: libcurl's verify-result and
// host-name checks must still apply after our check has accepted a chain.
#include "platform/crypto/ServerCheck.h"

#include "support/TestCertificates.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace duvran::crypto {
namespace {

using testing::IssuedCertificate;

// Serves one HTTPS connection on 127.0.0.1 with the given certificate and chain, answering "ok".
class OneShotTlsServer {
public:
    // Everything the thread uses is ready before it starts. The socket already listens when the
    // constructor returns, so a client may connect at once and waits in the backlog until Serve
    // accepts it.
    OneShotTlsServer(const IssuedCertificate& leaf, const std::vector<std::string>& chain) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        // OpenSSL takes its own reference to the certificate, so the temporary Certificate may go
        // at the end of this statement.
        SSL_CTX_use_certificate(ctx_, static_cast<X509*>(Certificate::FromPem(leaf.certificatePem)->Native()));
        BIO* keyBio = BIO_new_mem_buf(leaf.keyPem.data(), static_cast<int>(leaf.keyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        SSL_CTX_use_PrivateKey(ctx_, key);
        // The context holds its own reference to the key, so this gives up only the local one.
        EVP_PKEY_free(key);
        BIO_free(keyBio);
        for (const std::string& pem : chain) {
            // The add1 form adds a reference. The add0 form would take over one that the temporary
            // Certificate still releases, and the certificate would be freed twice.
            SSL_CTX_add1_chain_cert(ctx_, static_cast<X509*>(Certificate::FromPem(pem)->Native()));
        }
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so bind picks a free one and parallel runs don't collide.
        // getsockname then writes the chosen port back into this structure for Port to hand out.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listen_, 4);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::jthread([this] { Serve(); });
    }
    ~OneShotTlsServer() {
        // Join comes first because Serve still uses the socket and the context. If no client ever
        // connected, this waits until the poll in Serve gives up.
        thread_.join();
        ::close(listen_);
        SSL_CTX_free(ctx_);
    }
    int Port() const { return port_; }

private:
    // Handles a single connection on the server's thread. When the client refuses the certificate,
    // SSL_accept fails and control goes straight to the clean-up without reading or answering
    // anything.
    void Serve() {
        // A client that turned the handshake down has gone; writing to it must not end the tests.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask belongs to the calling thread, so the rest of the test program keeps its own
        // handling. With the signal blocked, a write to a closed connection returns an error
        // instead.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        pollfd p{listen_, POLLIN, 0};
        // The limit of 10,000 ms keeps a client that fails before connecting from blocking the
        // destructor's join for good.
        if (::poll(&p, 1, 10'000) != 1) return;
        int fd = ::accept(listen_, nullptr, nullptr);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::string request;
            char chunk[1024];
            int n;
            // The blank line that ends the headers may be split between two reads, so the search
            // covers the whole request so far and not just the last chunk.
            while (request.find("\r\n\r\n") == std::string::npos && (n = SSL_read(ssl, chunk, sizeof chunk)) > 0) {
                request.append(chunk, static_cast<std::size_t>(n));
            }
            // The length of 2 matches "ok", and "Connection: close" tells libcurl not to reuse a
            // connection whose server is about to end.
            std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
        ERR_clear_error();
    }

    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    // Declared last, so the other members are already initialised when the thread starts.
    std::jthread thread_;
};

// libcurl passes its callback a single user pointer, so this bundles what Install needs. It lives
// in Fetch's frame and must outlast curl_easy_perform.
struct Hooked {
    const ServerCheck* check;
    std::shared_ptr<std::atomic<bool>> refused;
    std::shared_ptr<HandshakeRecord> record;
};

// libcurl calls this after applying its own TLS options and before the handshake, so the check is
// installed on a context that already holds the test's trust. A result other than CURLE_OK would
// end the transfer.
CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
    auto* hooked = static_cast<Hooked*>(user);
    hooked->check->Install(sslContext, hooked->refused, hooked->record);
    return CURLE_OK;
}

// libcurl passes 1 as the element size, so the third argument is the byte count. Returning a
// different number would make libcurl abort the transfer.
size_t Collect(char* data, size_t, size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return size;
}

struct Fetched {
    CURLcode code;
    std::string body;
    bool refused;
    std::shared_ptr<HandshakeRecord> record;
};

Fetched Fetch(const ServerCheck& check, const std::string& machineTrustPem, const IssuedCertificate& leaf,
              const std::vector<std::string>& chain) {
    // Declared first and so destroyed last: the join happens after the curl handle has been
    // cleaned up and its connection closed.
    OneShotTlsServer server(leaf, chain);
    Hooked hooked{&check, std::make_shared<std::atomic<bool>>(false), std::make_shared<HandshakeRecord>()};
    std::string body;
    CURL* easy = curl_easy_init();
    std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps a proxy named in the environment from standing between libcurl and the local server.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 20L);
    // The machine's trust is the test's: its one authority, or an empty store.
    curl_blob trust{const_cast<char*>(machineTrustPem.data()), machineTrustPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &trust);
    // A default certificate folder built into libcurl would otherwise add the real machine's
    // authorities to the trust given above.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &hooked);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return {code, body, *hooked.refused, hooked.record};
}

TEST(ServerCheckCurlTest, PinningKeepsTheHostNameCheck) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    Certificate r = *Certificate::FromPem(pki.r.Own().certificatePem);
    const std::string& i = pki.i.Own().certificatePem;
    // An empty PEM would make libcurl fall back to nothing at all; a store with an unrelated
    // authority is a machine that trusts none of these.
    const std::string unrelated = testing::TestAuthority::Root("Unrelated").Own().certificatePem;
    IssuedCertificate forThisHost = pki.i.Leaf("hub", {"127.0.0.1"});
    IssuedCertificate forAnotherName = pki.i.Leaf("elsewhere", {"elsewhere.example"});
    IssuedCertificate selfSigned = testing::TestAuthority::SelfSigned("hub", {"127.0.0.1"});
    // Same subject as the other self-signed certificate but issued for another host, so its row
    // shows that a probe, which accepts any chain, still leaves the name check to libcurl.
    IssuedCertificate selfSignedElsewhere = testing::TestAuthority::SelfSigned("hub", {"elsewhere.example"});

    struct Case {
        const char* name;
        ServerCheck check;
        std::string machineTrust;
        IssuedCertificate leaf;
        std::vector<std::string> chain;
        CURLcode code;
        // libcurl gives the same code for an untrusted chain and for a wrong host name. This flag
        // tells them apart: true when our check turned the chain down, false when our check
        // accepted it and libcurl then objected to the name.
        bool refused;
    } cases[] = {
        {"pinned R, leaf and I", ServerCheck::Pinned(r), unrelated, forThisHost, {i}, CURLE_OK, false},
        {"no pin", ServerCheck::MachineTrust(), unrelated, forThisHost, {i}, CURLE_PEER_FAILED_VERIFICATION, true},
        {"pinned R, another name", ServerCheck::Pinned(r), unrelated, forAnotherName, {i},
         CURLE_PEER_FAILED_VERIFICATION, false},
        {"machine trusts R, no pin", ServerCheck::MachineTrust(), pki.r.Own().certificatePem, forThisHost, {i}, CURLE_OK,
         false},
        {"machine trusts R, another name", ServerCheck::MachineTrust(), pki.r.Own().certificatePem, forAnotherName, {i},
         CURLE_PEER_FAILED_VERIFICATION, false},
        {"probe, self-signed", ServerCheck::Probe(), unrelated, selfSigned, {}, CURLE_OK, false},
        {"probe, self-signed for another name", ServerCheck::Probe(), unrelated, selfSignedElsewhere, {},
         CURLE_PEER_FAILED_VERIFICATION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fetched fetched = Fetch(c.check, c.machineTrust, c.leaf, c.chain);
        EXPECT_EQ(fetched.code, c.code) << curl_easy_strerror(fetched.code);
        // The request goes out only after the handshake, so a failed one must leave the body
        // empty.
        EXPECT_EQ(fetched.body, c.code == CURLE_OK ? "ok" : "");
        EXPECT_EQ(fetched.refused, c.refused);
    }
}

}  // namespace
}  // namespace duvran::crypto

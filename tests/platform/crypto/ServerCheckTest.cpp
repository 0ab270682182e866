/*
 * Runs whole TLS handshakes in memory to see which chains each kind of server check accepts.
 * Handshake prepares a client and a server context, installs the check on the client's, and lets
 * the two sides take turns until both finish or one fails. What OpenSSL thinks comes back as an
 * Outcome, while the check reports through the shared pointers in Seen. Each row makes a fresh
 * Seen, so that a refusal in one can't show up in the next. Further tests cover building a check
 * from PEM text and how long a context keeps an installed hook alive.
 */
#include "platform/crypto/ServerCheck.h"

#include "support/TestCertificates.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace duvran::crypto {
namespace {

using testing::IssuedCertificate;
using testing::TestAuthority;

struct SslCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};

struct Outcome {
    bool connected = false;
    // Starts at -1, which differs from X509_V_OK (0), so a result that was not filled in can't
    // pass for an accepted chain.
    long verifyResult = -1;
};

// One TLS handshake in memory: a server presenting `server` and `sent` against a client whose
// machine trust is `machineTrust` and whose check is `check`. No sockets, no host names: the
// chain decision alone.
struct Seen {
    // Shared because the installed hook keeps its own reference inside the SSL context, while the
    // test reads the value after the handshake, when that context is already gone.
    std::shared_ptr<std::atomic<bool>> refused = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<HandshakeRecord> record = std::make_shared<HandshakeRecord>();
};

Outcome Handshake(const ServerCheck& check, const Seen& seen,
                  const std::vector<std::string>& machineTrust, const IssuedCertificate& server,
                  const std::vector<std::string>& sent) {
    std::unique_ptr<SSL_CTX, SslCtxFree> clientCtx(SSL_CTX_new(TLS_client_method()));
    std::unique_ptr<SSL_CTX, SslCtxFree> serverCtx(SSL_CTX_new(TLS_server_method()));
    for (const std::string& pem : machineTrust) {
        // EXPECT is used here and below because the ASSERT macros return without a value, which a
        // function returning an Outcome can't do. The store takes its own reference to the
        // certificate.
        EXPECT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(clientCtx.get()),
                                      static_cast<X509*>(Certificate::FromPem(pem)->Native())),
                  1);
    }
    // An OpenSSL client doesn't verify its peer by default and would finish the handshake despite
    // a bad chain, so the refused rows would connect.
    SSL_CTX_set_verify(clientCtx.get(), SSL_VERIFY_PEER, nullptr);
    check.Install(clientCtx.get(), seen.refused, seen.record);

    auto leaf = Certificate::FromPem(server.certificatePem);
    // The BIO reads straight from keyPem without copying it, so the string must stay alive until
    // the key has been parsed.
    BIO* keyBio = BIO_new_mem_buf(server.keyPem.data(), static_cast<int>(server.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    EXPECT_EQ(SSL_CTX_use_certificate(serverCtx.get(), static_cast<X509*>(leaf->Native())), 1);
    EXPECT_EQ(SSL_CTX_use_PrivateKey(serverCtx.get(), key), 1);
    EVP_PKEY_free(key);
    for (const std::string& pem : sent) {
        EXPECT_EQ(SSL_CTX_add1_chain_cert(serverCtx.get(), static_cast<X509*>(Certificate::FromPem(pem)->Native())), 1);
    }

    std::unique_ptr<SSL, SslFree> client(SSL_new(clientCtx.get()));
    std::unique_ptr<SSL, SslFree> srv(SSL_new(serverCtx.get()));
    BIO* clientEnd = nullptr;
    BIO* serverEnd = nullptr;
    // What one end writes, the other reads. The zeros choose OpenSSL's default buffer size.
    BIO_new_bio_pair(&clientEnd, 0, &serverEnd, 0);
    // Each SSL object takes over its end of the pair, used for both reading and writing, and frees
    // it later. The ends must not be freed here.
    SSL_set_bio(client.get(), clientEnd, clientEnd);
    SSL_set_bio(srv.get(), serverEnd, serverEnd);
    SSL_set_connect_state(client.get());
    SSL_set_accept_state(srv.get());

    Outcome outcome;
    bool clientDone = false;
    bool serverDone = false;
    // The client speaks first, and each call runs until it needs bytes from the other side,
    // reported as WANT_READ; other errors end the loop. With TLS 1.3, round 0 carries the client's
    // hello and the server's answer, and in round 1 the client checks the chain and finishes, then
    // the server does. The limit of 20 turns a stalled exchange into a failed connection instead
    // of an endless loop.
    for (int round = 0; round < 20 && !(clientDone && serverDone); ++round) {
        if (!clientDone) {
            int rc = SSL_do_handshake(client.get());
            if (rc == 1) clientDone = true;
            else if (SSL_get_error(client.get(), rc) != SSL_ERROR_WANT_READ) break;
        }
        if (!serverDone) {
            int rs = SSL_do_handshake(srv.get());
            if (rs == 1) serverDone = true;
            else if (SSL_get_error(srv.get(), rs) != SSL_ERROR_WANT_READ) break;
        }
    }
    // SSL_get_error also looks at the thread's error queue, so entries left by a refused handshake
    // could make the next row's WANT_READ look like a failure.
    ERR_clear_error();
    outcome.connected = clientDone && serverDone;
    outcome.verifyResult = SSL_get_verify_result(client.get());
    return outcome;
}

// Dereferences without a check, so the text must hold a readable certificate.
Certificate Of(const std::string& pem) { return *Certificate::FromPem(pem); }

TEST(ServerCheckTest, MachineTrustFirstThenThePinnedAuthorityOnly) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    const std::string& r = pki.r.Own().certificatePem;
    const std::string& i = pki.i.Own().certificatePem;
    const std::string& r2 = pki.r2.Own().certificatePem;
    IssuedCertificate viaI = pki.i.Leaf("hub", {"127.0.0.1"});
    IssuedCertificate viaR2 = pki.r2.Leaf("hub", {"127.0.0.1"});
    IssuedCertificate self = TestAuthority::SelfSigned("hub", {"127.0.0.1"});

    struct Case {
        const char* name;
        ServerCheck check;
        std::vector<std::string> machineTrust;
        IssuedCertificate server;
        std::vector<std::string> sent;
        bool connected;
        bool refused;
        // What the machine's own trust says of the chain, kept even when the pin then accepts it:
        // the first row connects and still records ChainErrors. With R trusted by the machine and
        // R2 pinned, the value is None, because the pin isn't needed.
        TlsPolicyErrors errors;
    } cases[] = {
        {"pinned R, leaf and I sent", ServerCheck::Pinned(Of(r)), {}, viaI, {i}, true, false, TlsPolicyErrors::ChainErrors},
        {"no pin, leaf and I sent", ServerCheck::MachineTrust(), {}, viaI, {i}, false, true, TlsPolicyErrors::ChainErrors},
        {"pinned R, I not sent", ServerCheck::Pinned(Of(r)), {}, viaI, {}, false, true, TlsPolicyErrors::ChainErrors},
        {"pinned R, chain to R2 of the same subject", ServerCheck::Pinned(Of(r)), {}, viaR2, {}, false, true,
         TlsPolicyErrors::ChainErrors},
        {"pinned R, self-signed server", ServerCheck::Pinned(Of(r)), {}, self, {}, false, true, TlsPolicyErrors::ChainErrors},
        {"machine trusts R, no pin", ServerCheck::MachineTrust(), {r}, viaI, {i}, true, false, TlsPolicyErrors::None},
        {"machine trusts R, R2 pinned", ServerCheck::Pinned(Of(r2)), {r}, viaI, {i}, true, false, TlsPolicyErrors::None},
        {"machine trusts R2, R pinned, leaf of R2", ServerCheck::Pinned(Of(r)), {r2}, viaR2, {}, true, false,
         TlsPolicyErrors::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        Outcome outcome = Handshake(c.check, seen, c.machineTrust, c.server, c.sent);
        EXPECT_EQ(outcome.connected, c.connected);
        // Accepted means accepted all the way: the HTTP library reads the verify result after the
        // handshake and must find nothing to object to.
        if (c.connected) EXPECT_EQ(outcome.verifyResult, X509_V_OK);
        else EXPECT_NE(outcome.verifyResult, X509_V_OK);
        EXPECT_EQ(*seen.refused, c.refused);
        EXPECT_EQ(seen.record->errors, c.errors);
        // Neither a pinned check nor plain machine trust keeps the server's certificate; the probe
        // in the next test does.
        EXPECT_FALSE(seen.record->presented);
    }
}

// The probe lets each of these chains through and leaves X509_V_OK behind, so what was wrong can
// be learnt only from the record. A connection made under it says nothing about trust.
TEST(ServerCheckTest, ProbeRecordsWhatTheServerPresentsAndLetsTheExchangeGoOn) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    IssuedCertificate self = TestAuthority::SelfSigned("hub", {"127.0.0.1"});
    IssuedCertificate viaI = pki.i.Leaf("hub", {"127.0.0.1"});
    struct Case {
        const char* name;
        std::vector<std::string> machineTrust;
        IssuedCertificate server;
        std::vector<std::string> sent;
        TlsPolicyErrors errors;
    } cases[] = {
        {"self-signed", {}, self, {}, TlsPolicyErrors::ChainErrors},
        {"private authority", {}, viaI, {pki.i.Own().certificatePem}, TlsPolicyErrors::ChainErrors},
        {"trusted by the machine", {pki.r.Own().certificatePem}, viaI, {pki.i.Own().certificatePem}, TlsPolicyErrors::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        Outcome outcome = Handshake(ServerCheck::Probe(), seen, c.machineTrust, c.server, c.sent);
        EXPECT_TRUE(outcome.connected);
        EXPECT_EQ(outcome.verifyResult, X509_V_OK);
        EXPECT_FALSE(*seen.refused);
        EXPECT_EQ(seen.record->errors, c.errors);
        // An ASSERT, because the next line dereferences the recorded certificate.
        ASSERT_TRUE(seen.record->presented);
        // In the rows where an intermediate is sent as well, it is the server's own certificate
        // that must be recorded and not the intermediate.
        EXPECT_EQ(seen.record->presented->Fingerprint(), Of(c.server.certificatePem).Fingerprint());
    }
}

TEST(ServerCheckTest, ForReadsTheAuthorityPem) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    // No PEM at all is a valid choice and yields a check without an authority, unlike the
    // unreadable texts below.
    EXPECT_FALSE(ServerCheck::For(std::nullopt)->Authority());
    auto pinned = ServerCheck::For(pki.r.Own().certificatePem);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->Authority()->Fingerprint(), Of(pki.r.Own().certificatePem).Fingerprint());
    // Text that holds no certificate yields no check, so a damaged setting can't quietly turn into
    // plain machine trust.
    EXPECT_FALSE(ServerCheck::For("not a certificate"));
    EXPECT_FALSE(ServerCheck::For(""));
}

TEST(ServerCheckTest, InstallingTwiceKeepsOnlyTheLastCheck) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    IssuedCertificate viaI = pki.i.Leaf("hub", {"127.0.0.1"});
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
    auto first = std::make_shared<std::atomic<bool>>(false);
    auto second = std::make_shared<std::atomic<bool>>(false);
    // The check is a temporary that ends with this statement, so the counts below show only what
    // the context itself holds besides the test's own pointer.
    ServerCheck::Pinned(Of(pki.r.Own().certificatePem)).Install(ctx.get(), first);
    ServerCheck::MachineTrust().Install(ctx.get(), second);
    EXPECT_EQ(first.use_count(), 1) << "the replaced hook is released";
    // One reference is the test's and the other is held by the hook in the context.
    EXPECT_EQ(second.use_count(), 2);
    ctx.reset();
    EXPECT_EQ(second.use_count(), 1) << "the hook is released with the context";
}

}  // namespace
}  // namespace duvran::crypto

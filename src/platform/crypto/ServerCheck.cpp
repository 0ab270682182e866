#include "platform/crypto/ServerCheck.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <stdexcept>
#include <vector>

namespace duvran::crypto {

struct ServerCheckAccess {
    static bool IsPinned(const ServerCheck& c) { return c.mode_ == ServerCheck::Mode::Pinned; }
    static bool IsProbe(const ServerCheck& c) { return c.mode_ == ServerCheck::Mode::Probe; }
};

namespace {

// What a TLS context carries for the callback; freed with the context.
struct Hook {
    ServerCheck check;
    std::shared_ptr<std::atomic<bool>> refused;
    std::shared_ptr<HandshakeRecord> record;  // never null here: a private one when none was given
};

void FreeHook(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<Hook*>(ptr);
}

int HookIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeHook);
    if (index < 0) throw std::runtime_error("TLS context data index unavailable");
    return index;
}

std::vector<Certificate> SentCertificates(X509_STORE_CTX* ctx) {
    std::vector<Certificate> sent;
    STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(ctx);
    int count = untrusted ? sk_X509_num(untrusted) : 0;
    sent.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) sent.push_back(Certificate::ShareOf(sk_X509_value(untrusted, i)));
    return sent;
}

// Replaces OpenSSL's chain verification for connections made from the context. Returning 1 with
// the error cleared lets the handshake (and libcurl's own verify-result and host-name checks) go on.
int VerifyServer(X509_STORE_CTX* ctx, void* arg) {
    auto* hook = static_cast<Hook*>(arg);
    HandshakeRecord& record = *hook->record;
    try {
        X509* leaf = X509_STORE_CTX_get0_cert(ctx);
        if (!leaf) {
            record.errors = TlsPolicyErrors::CertificateNotAvailable;
            return 0;
        }
        bool trusted = X509_verify_cert(ctx) == 1;
        record.errors = trusted ? TlsPolicyErrors::None : TlsPolicyErrors::ChainErrors;
        if (ServerCheckAccess::IsProbe(hook->check)) {
            record.presented = Certificate::ShareOf(leaf);
            for (Certificate& sent : SentCertificates(ctx)) {
                if (!(sent == *record.presented)) record.sent.push_back(std::move(sent));
            }
            X509_STORE_CTX_set_error(ctx, X509_V_OK);
            return 1;
        }
        if (trusted) return 1;
        if (ServerCheckAccess::IsPinned(hook->check)) {
            // The machine's verdict (its error code) stays when the pinned authority does not help.
            std::vector<Certificate> sent = SentCertificates(ctx);
            if (ChainsTo(Certificate::ShareOf(leaf), sent, *hook->check.Authority())) {
                X509_STORE_CTX_set_error(ctx, X509_V_OK);
                return 1;
            }
        }
        *hook->refused = true;
        return 0;
    } catch (...) {
        // Nothing may unwind through OpenSSL; a check that cannot decide refuses.
        *hook->refused = true;
        X509_STORE_CTX_set_error(ctx, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
}

}  // namespace

ServerCheck ServerCheck::MachineTrust() {
    return ServerCheck(Mode::MachineTrust, std::nullopt);
}
ServerCheck ServerCheck::Pinned(Certificate authority) {
    return ServerCheck(Mode::Pinned, std::move(authority));
}
ServerCheck ServerCheck::Probe() {
    return ServerCheck(Mode::Probe, std::nullopt);
}

std::optional<ServerCheck> ServerCheck::For(std::optional<std::string_view> authorityPem) {
    if (!authorityPem) return MachineTrust();
    std::optional<Certificate> authority = Certificate::FromPem(*authorityPem);
    if (!authority) return std::nullopt;
    return Pinned(std::move(*authority));
}

void ServerCheck::Install(void* sslContext, std::shared_ptr<std::atomic<bool>> refused,
                          std::shared_ptr<HandshakeRecord> record) const {
    if (!sslContext || !refused) throw std::invalid_argument("no TLS context or refusal mark");
    if (!record) record = std::make_shared<HandshakeRecord>();
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    int index = HookIndex();
    auto hook = std::make_unique<Hook>(Hook{*this, std::move(refused), std::move(record)});
    // A second install on the same context replaces the first; the old hook is freed here because
    // setting the data slot does not call the free function.
    auto* old = static_cast<Hook*>(SSL_CTX_get_ex_data(ctx, index));
    if (SSL_CTX_set_ex_data(ctx, index, hook.get()) != 1)
        throw std::runtime_error("TLS context data unavailable");
    SSL_CTX_set_cert_verify_callback(ctx, VerifyServer, hook.release());
    delete old;
}

}  // namespace duvran::crypto

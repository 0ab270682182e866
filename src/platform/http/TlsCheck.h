// The hook through which a certificate check of our own takes part in every TLS handshake of the
// HTTP client, and the per-transfer mark by which its refusal reads as "untrusted".
#pragma once

#include <atomic>
#include <memory>

namespace duvran::http {

// What the check decided during one transfer's handshake. Shared: the connection, and the TLS
// context the check was installed in, may outlive the transfer that opened it.
struct TlsOutcome {
    std::atomic<bool> refused{false};
};

class TlsCheck {
public:
    virtual ~TlsCheck() = default;
    // Called before the handshake of every new TLS connection, with that connection's OpenSSL
    // context (an SSL_CTX*) after the trusted authorities were loaded into it. A check that turns
    // the server's certificate down sets `outcome->refused` and fails the handshake. A throw stops
    // the transfer, and the client's call rethrows it.
    virtual void Prepare(void* sslContext, const std::shared_ptr<TlsOutcome>& outcome) = 0;
};

}  // namespace duvran::http

// The server-certificate check of TLS connections: the machine's trust first, then, for a pinned
// platform authority, a second look at the chain against that authority alone. The host-name check
// stays with the HTTP library; nothing here turns it off. Also the probe's check, which records what
// an unknown server presents without failing the handshake for an untrusted chain.
#pragma once

#include "platform/crypto/Certificate.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace duvran::crypto {

// What was wrong with a presented chain, as flags; None when the machine trusts it.
enum class TlsPolicyErrors : unsigned {
    None = 0,
    CertificateNotAvailable = 1,
    NameMismatch = 2,
    ChainErrors = 4,
};

// What the check saw during a handshake: written by the check, read after the exchange.
struct HandshakeRecord {
    TlsPolicyErrors errors = TlsPolicyErrors::None;
    // The server's own certificate; kept by the probe only.
    std::optional<Certificate> presented;
    // The other certificates the server sent with it, untrusted: only for building a path to an
    // authority given from elsewhere. Kept by the probe only.
    std::vector<Certificate> sent;
};

class ServerCheck {
  public:
    // Accepts what the machine trusts and nothing else.
    static ServerCheck MachineTrust();
    // Also accepts a chain that ends in `authority`, with the intermediates the server sent.
    static ServerCheck Pinned(Certificate authority);
    // The machine's trust, or the pinned authority's PEM text when given; none when that text holds
    // no certificate (the caller reports the unreadable authority file).
    static std::optional<ServerCheck> For(std::optional<std::string_view> authorityPem);
    // Records the presented certificate and the errors, and accepts an untrusted chain so that the
    // exchange can go on; only for reading what a server presents before anything is trusted.
    static ServerCheck Probe();

    // Installs the check on an OpenSSL SSL_CTX, as libcurl hands it to its SSL context hook
    // (CURLOPT_SSL_CTX_FUNCTION), after the machine's trusted authorities were loaded into it.
    // `refused` is set when the check turns down a certificate the server presented (not a missing
    // one), so the transfer's failure reads as an untrusted server rather than a network fault.
    // `record`, when given, receives what the handshake saw. The context keeps its own copy of the
    // check and shares both, so all live as long as any connection made from it.
    void Install(void* sslContext, std::shared_ptr<std::atomic<bool>> refused,
                 std::shared_ptr<HandshakeRecord> record = nullptr) const;

    const std::optional<Certificate>& Authority() const { return authority_; }

  private:
    enum class Mode { MachineTrust, Pinned, Probe };
    ServerCheck(Mode mode, std::optional<Certificate> authority)
        : mode_(mode), authority_(std::move(authority)) {}
    friend struct ServerCheckAccess;
    Mode mode_;
    std::optional<Certificate> authority_;
};

}  // namespace duvran::crypto

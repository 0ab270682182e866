// The server-certificate check the hub client installs in its HTTP stack: what the machine trusts,
// and beside it the chains that end in a context's pinned platform authority. A refusal makes the
// request fail as untrusted, whose fix is the login command that can pin the authority.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/crypto/ServerCheck.h"
#include "platform/http/TlsCheck.h"

namespace duvran::cli {

class ServerCertificateCheck final : public http::TlsCheck {
  public:
    // The check for the pinned authority's PEM text (as AuthorityFiles::Read gives it), or the
    // machine's trust alone when there is none. A text without a certificate is the caller's fault.
    static std::shared_ptr<http::TlsCheck> Handler(std::optional<std::string_view> authorityPem);

    // Records what each handshake presented and what was wrong with it, and lets an untrusted
    // chain through (a name mismatch is still refused); only for looking before trusting anything.
    static std::shared_ptr<http::TlsCheck> Recording(std::shared_ptr<crypto::HandshakeRecord> record);

    ServerCertificateCheck(crypto::ServerCheck check, std::shared_ptr<crypto::HandshakeRecord> record)
        : check_(std::move(check)), record_(std::move(record)) {}

    void Prepare(void* sslContext, const std::shared_ptr<http::TlsOutcome>& outcome) override;

  private:
    crypto::ServerCheck check_;
    std::shared_ptr<crypto::HandshakeRecord> record_;
};

}  // namespace duvran::cli

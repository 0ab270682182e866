/*
 * Adapts crypto::ServerCheck to the HTTP client in two set-ups: an enforcing check without a
 * record, and a probing check that writes to the caller's record. Prepare installs whichever was
 * built into the SSL context it is given.
 */
#include "cli/trust/ServerCertificateCheck.h"

#include <stdexcept>

namespace duvran::cli {

std::shared_ptr<http::TlsCheck> ServerCertificateCheck::Handler(
    std::optional<std::string_view> authorityPem) {
    auto check = crypto::ServerCheck::For(authorityPem);
    if (!check) throw std::invalid_argument("The pinned authority's text holds no certificate.");
    return std::make_shared<ServerCertificateCheck>(std::move(*check), nullptr);
}

// The caller keeps its own pointer to the record, since the returned check offers no way to read
// it back.
std::shared_ptr<http::TlsCheck> ServerCertificateCheck::Recording(
    std::shared_ptr<crypto::HandshakeRecord> record) {
    return std::make_shared<ServerCertificateCheck>(crypto::ServerCheck::Probe(), std::move(record));
}

void ServerCertificateCheck::Prepare(void* sslContext, const std::shared_ptr<http::TlsOutcome>& outcome) {
    // The refusal mark lives inside the transfer's outcome and shares its lifetime.
    check_.Install(sslContext, std::shared_ptr<std::atomic<bool>>(outcome, &outcome->refused), record_);
}

}  // namespace duvran::cli

// Pinning a hub's platform authority: fingerprints as the user types and compares them, and the
// probe by which login sees, before trusting anything, which certificate a server presents and
// which authority the hub says it has.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/api/PlatformAuthorityView.h"
#include "platform/console/Environment.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/ServerCheck.h"

namespace duvran::cli {

struct PinnedAuthority {
    // What one look at a server found.
    struct Probe {
        // What was wrong with the chain the server presented; None when the machine trusts it.
        crypto::TlsPolicyErrors Errors = crypto::TlsPolicyErrors::None;
        // The server's own certificate as presented.
        std::optional<crypto::Certificate> Presented;
        // The certificates the server sent with it (its intermediates), untrusted: only for building
        // the path from the presented certificate to the hub's authority.
        std::vector<crypto::Certificate> Intermediates;
        // What the hub reports as its platform authority; none when it didn't answer with one.
        std::optional<contracts::PlatformAuthorityView> Authority;

        friend bool operator==(const Probe&, const Probe&) = default;
    };

    // 64 lower-case hexadecimal digits of the SHA-256 of the certificate's DER encoding.
    static std::string Fingerprint(const crypto::Certificate& certificate) {
        return certificate.Fingerprint();
    }
    // The hexadecimal digits of the text in lower case, everything else dropped, so a fingerprint
    // typed with colons, spaces or capitals compares with Fingerprint. Possibly empty.
    static std::string Normalised(std::string_view text) { return crypto::NormalisedFingerprint(text); }

    // The authority of a reply body, or none when the body doesn't read as one.
    static std::optional<contracts::PlatformAuthorityView> Read(std::string_view body);

    // Looks at an https server: GET "api/v1/settings/install/authority" below its address, sent with
    // no API key and no write position, accepting a chain nobody trusts yet (never a name mismatch).
    // None without a request for anything but an https address, and none when the request fails or
    // takes longer than `timeout`. The run's cancellation ends it as OperationCancelled.
    static std::optional<Probe> ProbeServer(std::string_view server, const console::Variables& environment,
                                            std::stop_token cancel,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(30));

    static constexpr std::string_view kAuthorityRoute = "api/v1/settings/install/authority";
};

}  // namespace duvran::cli

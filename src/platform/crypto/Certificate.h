// X.509 certificates: reading PEM and DER, writing them back, fingerprints and names, and whether a
// certificate chains to one given authority. TLS handshakes use this through ServerCheck.h.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Time.h"

namespace duvran::crypto {

// One certificate. Copies share the same immutable certificate, so passing one around is cheap.
class Certificate {
public:
    // The first certificate of PEM text ("-----BEGIN CERTIFICATE-----"), or none when there is none
    // or it does not parse.
    static std::optional<Certificate> FromPem(std::string_view pem);
    // Every certificate of PEM text in order; empty when a block does not parse.
    static std::vector<Certificate> AllFromPem(std::string_view pem);
    // One DER-encoded certificate with nothing after it, or none.
    static std::optional<Certificate> FromDer(std::string_view der);

    std::string ToDer() const;
    // The PEM block with "\n" line ends, the base64 body cut at 64 characters.
    std::string ToPem() const;

    // SHA-256 of the DER encoding as 64 lower-case hexadecimal digits.
    std::string Fingerprint() const;
    // Distinguished names most specific first, "CN=leaf, O=Org, C=NO"; UTF-8 kept as it is.
    std::string Subject() const;
    std::string Issuer() const;
    // The last moment of its validity; none when its time does not read as one.
    std::optional<Moment> NotAfter() const;

    friend bool operator==(const Certificate& a, const Certificate& b);

    // The OpenSSL X509* behind it, for the TLS layer only.
    void* Native() const { return handle_.get(); }
    static Certificate Adopt(void* x509);      // takes over one reference
    static Certificate ShareOf(void* x509);    // adds a reference

private:
    explicit Certificate(std::shared_ptr<void> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<void> handle_;
};

// The text with every character that is not an ASCII hexadecimal digit removed and the digits in
// lower case, so a fingerprint typed with colons, spaces or capitals compares with Fingerprint().
std::string NormalisedFingerprint(std::string_view text);

// Whether `certificate` chains to `authority`, with `intermediates` (as a server sends them; the
// certificate itself may be among them) as helpers and the authority as the only trust anchor.
// The machine's own trust plays no part; validity dates are checked, revocation is not.
bool ChainsTo(const Certificate& certificate, std::span<const Certificate> intermediates,
              const Certificate& authority);

}  // namespace duvran::crypto

// The hub's platform authority as its install settings route shows it: the certificate a command
// line may pin, with the facts a person checks before trusting it.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct PlatformAuthorityView {
    // PEM text, exactly as the hub sends it: this is what gets pinned.
    std::optional<std::string> certificate;
    std::optional<std::string> subject;
    std::optional<std::string> fingerprint;
    std::optional<DateTimeOffset> notBefore;
    std::optional<DateTimeOffset> notAfter;
    std::optional<std::vector<std::string>> names;
    std::optional<std::string> revocationList;

    friend bool operator==(const PlatformAuthorityView&, const PlatformAuthorityView&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformAuthorityView, (),
                      (certificate, subject, fingerprint, notBefore, notAfter, names, revocationList))

}  // namespace duvran::contracts

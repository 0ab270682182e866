// The hub's platform authority as callers see it, without its private key: the reply of the install
// settings' authority route, which a command line may pin, and a member of the certificate list.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct PlatformAuthorityView {
    // PEM text, exactly as the hub sends it: this is what gets pinned.
    std::optional<std::string> certificate;
    std::optional<std::string> subject;
    // As the hub writes it; the trust check computes its own from `certificate`.
    std::optional<std::string> fingerprint;
    DateTimeOffset notBefore;
    DateTimeOffset notAfter;
    // The name suffixes it may sign; empty means any name, which is not the same as absent.
    std::optional<std::vector<std::optional<std::string>>> names;
    // Where its revocation list is found, shown as it is.
    std::optional<std::string> revocationList;

    friend bool operator==(const PlatformAuthorityView&, const PlatformAuthorityView&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformAuthorityView, (),
                      (certificate, subject, fingerprint, notBefore, notAfter, names, revocationList))
DUVRAN_JSON_BOUND_ONCE(PlatformAuthorityView)

}  // namespace duvran::contracts

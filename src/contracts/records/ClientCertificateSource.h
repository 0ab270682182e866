// The client certificate a gateway presents to an API's upstream: a secret's placeholder (text),
// or the authority that issues it with an optional name (an object). Bound as a value wherever it
// occurs, through its own converter.
#pragma once

#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

struct ClientCertificateSource {
    // The text form: a reference to the secret that holds the certificate.
    std::optional<std::string> value;
    // The object form: "platform", or a certificate authority of the installation.
    std::optional<std::string> issuedBy;
    std::optional<std::string> name;

    bool Issued() const { return issuedBy.has_value(); }

    friend bool operator==(const ClientCertificateSource&, const ClientCertificateSource&) = default;
};

// Reads a JSON string or an object of "issuedBy" and "name" (names matched without regard to
// ASCII case, whatever the option set); anything else fails with the converter's own messages.
// Writes the text when there is one, else {"issuedBy":...,"name":...}.
extern const JsonBinding ClientCertificateSourceConverter;

template <>
struct JsonBindingFor<ClientCertificateSource> {
    static const JsonBinding& Get() { return ClientCertificateSourceConverter; }
};

}  // namespace duvran::contracts

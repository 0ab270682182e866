// Keys the hub keeps for itself: its signing key pairs (documents of kind "signing-key") and the
// reader name keys (kind "consumer-name-key"). The command line binds them but neither sends nor
// reads them; their key texts are secrets.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct SigningKeySpec {
    // The signing algorithm's name.
    std::optional<std::string> alg;
    std::optional<Secret> privateKey;
    // The public key as a JSON Web Key, kept as it came, JSON null included.
    json::Value publicJwk;
    DateTimeOffset createdAt;
    // Absent while the key pair is in service.
    std::optional<DateTimeOffset> retiredAt;
    ExtensionData extra;

    friend bool operator==(const SigningKeySpec&, const SigningKeySpec&) = default;
};
BOOST_DESCRIBE_STRUCT(SigningKeySpec, (), (alg, privateKey, publicJwk, createdAt, retiredAt, extra))
DUVRAN_JSON_BOUND_ONCE(SigningKeySpec)

struct ConsumerNameKeySpec {
    std::optional<Secret> value;
    DateTimeOffset createdAt;
    ExtensionData extra;

    friend bool operator==(const ConsumerNameKeySpec&, const ConsumerNameKeySpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ConsumerNameKeySpec, (), (value, createdAt, extra))
DUVRAN_JSON_BOUND_ONCE(ConsumerNameKeySpec)

}  // namespace duvran::contracts

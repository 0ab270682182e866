// The installation's named secret values (kind "platform-secret"), which identity providers, DNS
// connections, certificate authorities and the forwarding document name, with the uses the hub
// reports in each document's status. The value is sent on a set and never printed.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// The PUT body of a set, and the spec of each listed document.
struct PlatformSecretSpec {
    // The hub sets it; a set sends the empty text, which is written, not left out.
    std::optional<std::string> keyId;
    std::optional<Secret> value;
    ExtensionData extra;

    friend bool operator==(const PlatformSecretSpec&, const PlatformSecretSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformSecretSpec, (), (keyId, value, extra))
DUVRAN_JSON_BOUND_ONCE(PlatformSecretSpec)

struct PlatformSecretUse {
    // "provider", "dns-connection", "authority", "telemetry-forwarding" or another kind word.
    std::optional<std::string> kind;
    // Absent for the forwarding document, which is named by its lines instead.
    std::optional<std::string> name;
    // The lines of the forwarding document that name the secret.
    std::optional<std::vector<std::int32_t>> lines;
    // Carried, not read.
    std::optional<bool> setsValue;

    friend bool operator==(const PlatformSecretUse&, const PlatformSecretUse&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformSecretUse, (), (kind, name, lines, setsValue))
DUVRAN_JSON_BOUND_ONCE(PlatformSecretUse)

struct PlatformSecretStatus {
    // Empty or absent when nothing uses the secret; a null element is kept as the hub sent it.
    std::optional<std::vector<std::optional<PlatformSecretUse>>> usedBy;

    friend bool operator==(const PlatformSecretStatus&, const PlatformSecretStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformSecretStatus, (), (usedBy))
DUVRAN_JSON_BOUND_ONCE(PlatformSecretStatus)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<PlatformSecretSpec> {
    using type = PlatformSecretStatus;
};

// A value on its own; bound for the hub, never sent by this program.
struct PlatformSecretWrite {
    std::optional<Secret> value;

    friend bool operator==(const PlatformSecretWrite&, const PlatformSecretWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformSecretWrite, (), (value))
DUVRAN_JSON_BOUND_ONCE(PlatformSecretWrite)

}  // namespace duvran::contracts

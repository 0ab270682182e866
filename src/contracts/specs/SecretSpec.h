// A secret as the hub stores it, as the set command sends it whole, and as a reveal returns it. The
// hub keeps the value sealed: only a write and a reveal carry it, every other read has it empty.
// The value is a Secret, so that printing a document that holds one goes through RedactAs, and only
// the reveal command lets it out.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct SecretSpec {
    // A set without one carries the stored description over.
    std::optional<std::string> description;
    // The hub's key that seals the value; a write sends it empty, and the empty text is written.
    std::optional<std::string> keyId;
    // The text itself, or with the format "file" the file's bytes in standard Base64. A reveal
    // reply without it reads absent, which the reveal command prints as empty text.
    std::optional<Secret> value;
    // Absent: the value is text; "file": routes get the path of a file that holds its bytes.
    std::optional<std::string> format;
    ExtensionData extra;

    friend bool operator==(const SecretSpec&, const SecretSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(SecretSpec, (), (description, keyId, value, format, extra))
DUVRAN_JSON_BOUND_ONCE(SecretSpec)

}  // namespace duvran::contracts

/*
 * Writes SHA-256 hashes as hex, with or without a prefix; DigestOf goes through FromHash, so the
 * prefixed form is built in one place.
 */
#include "contracts/grammars/Digests.h"

namespace duvran::contracts {

std::string Sha256Digest::FromHash(const crypto::Sha256Hash& hash) { return "sha256:" + crypto::ToHex(hash); }

std::string Sha256Digest::DigestOf(std::string_view bytes) { return FromHash(crypto::Sha256(bytes)); }

std::string SecretHash::Sha256Hex(std::string_view text) { return crypto::ToHex(crypto::Sha256(text)); }

}  // namespace duvran::contracts

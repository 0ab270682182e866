// Content digests of uploaded files ("sha256:<hex>") and the plain hex SHA-256 of a text.
#pragma once

#include <string>
#include <string_view>

#include "platform/crypto/Sha256.h"

namespace duvran::contracts {

struct Sha256Digest {
    static std::string DigestOf(std::string_view bytes);
    static std::string FromHash(const crypto::Sha256Hash& hash);
};

struct SecretHash {
    // 64 lower-case hex digits of the SHA-256 of the text's UTF-8 bytes, without a prefix.
    static std::string Sha256Hex(std::string_view text);
};

}  // namespace duvran::contracts

/*
 * Fills the caller's buffer through OpenSSL's RAND_bytes; an empty span returns early, and a
 * failure becomes an exception.
 */
#include "platform/crypto/SecureRandom.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace duvran::crypto {

void FillRandom(std::span<unsigned char> out) {
    if (out.empty()) return;
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        throw std::runtime_error("the secure random source failed");
    }
}

}  // namespace duvran::crypto

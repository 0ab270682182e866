/*
 * Wraps OpenSSL's EVP digest calls and turns their failures into std::runtime_error. The stream's
 * constructor starts a context, Update feeds it and Finish closes it.
 */
#include "platform/crypto/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace duvran::crypto {

Sha256Hash Sha256(std::string_view bytes) {
    Sha256Hash hash{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), hash.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return hash;
}

std::string ToHex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xA7 gives 'a' from 10, then '7'.
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

struct Sha256Stream::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256Stream::Sha256Stream() : impl_(std::make_unique<Impl>()) {
    // A throw here skips ~Sha256Stream, but impl_ is already built, so its own destructor still
    // frees the context.
    if (!impl_->ctx || EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
}
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(std::string_view bytes) {
    if (EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
}

// The context is not started again here, so one stream gives one hash.
Sha256Hash Sha256Stream::Finish() {
    Sha256Hash hash{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(impl_->ctx, hash.data(), &size) != 1) throw std::runtime_error("SHA-256 failed");
    return hash;
}

}  // namespace duvran::crypto

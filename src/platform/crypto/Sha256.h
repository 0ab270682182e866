// SHA-256 of bytes, in one call or fed piece by piece (uploads hash files as they stream).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace duvran::crypto {

using Sha256Hash = std::array<unsigned char, 32>;

Sha256Hash Sha256(std::string_view bytes);
std::string ToHex(const unsigned char* bytes, std::size_t size);  // lower case
inline std::string ToHex(const Sha256Hash& hash) { return ToHex(hash.data(), hash.size()); }

class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void Update(std::string_view bytes);
    Sha256Hash Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace duvran::crypto

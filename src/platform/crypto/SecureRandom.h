// Bytes from the operating system's cryptographically secure random source.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace duvran::crypto {

// Throws std::runtime_error when the source fails; never falls back to a weaker one.
void FillRandom(std::span<unsigned char> out);

}  // namespace duvran::crypto

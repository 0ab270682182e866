/*
 * Draws bytes from the secure random source and spells them as hexadecimal, for a trace id or for
 * the new span id that each call of Of puts after the given trace id.
 */
#include "cli/client/TraceContext.h"

#include <array>

#include "platform/crypto/SecureRandom.h"

namespace duvran::cli {

namespace {

template <std::size_t N>
std::string RandomHex() {
    std::array<unsigned char, N> bytes{};
    crypto::FillRandom(bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(N * 2);
    for (unsigned char b : bytes) {
        // High half first, so byte 0x3F becomes "3f".
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

}  // namespace

std::string TraceContext::NewTraceId() {
    return RandomHex<16>();
}

std::string TraceContext::Of(std::string_view traceId) {
    return "00-" + std::string(traceId) + "-" + RandomHex<8>() + "-01";
}

}  // namespace duvran::cli

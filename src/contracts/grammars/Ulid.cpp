#include "contracts/grammars/Ulid.h"

#include "platform/crypto/SecureRandom.h"
#include "platform/time/Clock.h"

namespace duvran::contracts {

bool Base32Crockford::IsEncoded(std::string_view text) {
    for (char c : text) {
        if (kAlphabet.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::string Ulid::Make(Moment now, const std::array<unsigned char, 10>& random) {
    auto milliseconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    unsigned char bytes[16];
    for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(milliseconds >> (8 * (5 - i)));
    for (int i = 0; i < 10; ++i) bytes[6 + i] = random[static_cast<std::size_t>(i)];

    // 128 bits as 26 base-32 digits, most significant first: the first digit holds the top 3 bits.
    std::string out(26, '0');
    for (int digit = 0; digit < 26; ++digit) {
        // Digit d covers bits [d*5 - 2, d*5 + 3) of the 128, counting from the top, where the first
        // digit has only 3 bits (two virtual leading zeros).
        unsigned value = 0;
        for (int k = 0; k < 5; ++k) {
            int bit = digit * 5 + k - 2;
            unsigned b = bit < 0 ? 0u : (bytes[bit / 8] >> (7 - bit % 8)) & 1u;
            value = (value << 1) | b;
        }
        out[static_cast<std::size_t>(digit)] = Base32Crockford::kAlphabet[value];
    }
    return out;
}

std::string Ulid::New() {
    std::array<unsigned char, 10> random{};
    crypto::FillRandom(random);
    return Make(SystemClock::Instance().Now(), random);
}

bool Ulid::IsOne(std::string_view text) {
    return text.size() == 26 && text[0] >= '0' && text[0] <= '7' && Base32Crockford::IsEncoded(text);
}

}  // namespace duvran::contracts

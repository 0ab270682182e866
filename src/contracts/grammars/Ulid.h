// ULIDs: the identifiers of stored resources, 26 lower-case Crockford base-32 characters.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/time/Moment.h"

namespace duvran::contracts {

struct Base32Crockford {
    static constexpr std::string_view kAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
    // Every character in the lower-case alphabet (the empty text included).
    static bool IsEncoded(std::string_view text);
};

struct Ulid {
    // A new ULID: the time in milliseconds, then 80 bits of the secure random source.
    static std::string New();
    // The same from a given moment and random part, so tests can fix both.
    static std::string Make(Moment now, const std::array<unsigned char, 10>& random);
    static bool IsOne(std::string_view text);
};

}  // namespace duvran::contracts

#include "platform/text/PercentEncoding.h"

#include "platform/text/Utf8.h"

namespace duvran::text {

std::string PercentEncode(std::string_view text, std::string_view keptPunctuation) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || keptPunctuation.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

}  // namespace duvran::text

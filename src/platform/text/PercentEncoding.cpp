/*
 * Writes bytes as "%XX" escapes and reads them back. Both directions work on single bytes, so a
 * character beyond ASCII takes several escapes, and PercentDecode repairs the UTF-8 only once all
 * bytes are joined.
 */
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
            // Unsigned, so that bytes from 0x80 up index kHex correctly: 0xC3 gives "%C3". A '%'
            // in the text is escaped too unless the caller keeps it.
            auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

namespace {
int HexValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            int high = HexValue(text[at + 1]);
            int low = HexValue(text[at + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                // Skips the two digits just used. Decoded bytes are not scanned again, so "%2541"
                // gives "%41".
                at += 2;
                continue;
            }
        }
        bytes += text[at];
    }
    return ToValidUtf8(std::move(bytes));
}

}  // namespace duvran::text

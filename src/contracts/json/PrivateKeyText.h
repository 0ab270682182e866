// A private key is a secret by its text: where a text holds a PEM private-key block. Linear in the
// text, and one search when it holds no begin marker.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace duvran::contracts {

// Whether the text holds a PEM private-key block: a line of "-----BEGIN ", then any label ending in
// "PRIVATE KEY-----" on the same line.
bool HoldsPrivateKey(std::string_view text);

// One private-key block of a text, as offsets into it: from the first "-----BEGIN " of its begin
// line to the end of that line's label; the key after it, up to the "-----BEGIN " of the first end
// line after it ("-----END ", then a label ending in "PRIVATE KEY-----" on the same line); and the
// end of that line's label. With no end line after it, the key and the block run to the text's end.
struct PrivateKeyBlock {
    std::size_t begin = 0;
    std::size_t key = 0;
    std::size_t keyEnd = 0;
    std::size_t end = 0;
};

// The first block whose begin marker stands at or after `from`; none when there is none.
std::optional<PrivateKeyBlock> FindPrivateKey(std::string_view text, std::size_t from = 0);

}  // namespace duvran::contracts

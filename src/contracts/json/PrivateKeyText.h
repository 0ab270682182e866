// A private key is a secret by its text: where a text holds a PEM private-key block, and where a key
// begun in one text goes on in the texts after it (the elements of a list, one column of a list's
// records, the lines of one stream). Linear in the text, and one search when it holds no begin marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

// What a person reads where a private key was withheld.
inline constexpr std::string_view kKeyWithheld = "[private key withheld]";

// What every private-key block begins with: a text without it holds no key and begins no run.
inline constexpr std::string_view kKeyBegins = "-----BEGIN ";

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

// The first block from `from` on that holds a key to withhold: a key, in any of its encodings, holds
// a letter or a digit, so a begin line with nothing after it but blanks and punctuation holds none
// (a refusal may say what a key file's first line must be).
std::optional<PrivateKeyBlock> FindKeyToWithhold(std::string_view text, std::size_t from = 0);

// The text with each key from `key` on (FindKeyToWithhold's) replaced by kKeyWithheld, blocks that
// overlap by a line as one; each piece around them appended through `piece(out, piece)`.
template <class Piece>
std::string WithholdingKeys(std::string_view text, std::optional<PrivateKeyBlock> key, Piece piece) {
    std::string out;
    out.reserve(text.size() + kKeyWithheld.size());
    std::size_t at = 0;
    for (; key; key = FindKeyToWithhold(text, key->keyEnd)) {
        if (key->begin >= at) {
            piece(out, text.substr(at, key->begin - at));
            out.append(kKeyWithheld);
        }
        at = key->end > at ? key->end : at;
    }
    piece(out, text.substr(at));
    return out;
}

// The text with each key FindKeyToWithhold finds replaced by kKeyWithheld, and nothing else changed.
std::string WithholdKeysIn(std::string_view text);

// Where the text, from `from` on, begins a key that it does not end: the begin marker of its last
// private-key block when no end line follows it; none otherwise.
std::optional<std::size_t> UnendedKey(std::string_view text, std::size_t from = 0);

// The texts of one sequence, in order (a list's texts, one member of a list's records, one stream's
// lines): a text that begins a key it does not end opens a run, and every later text lies within
// it, withheld whole, through the text that holds an end line. A list's run goes to the list's end;
// a stream's ends after as many texts as the longest key has lines (its begin line counted), so that
// a stream goes on after a begin line that no key follows.
class KeyRun {
  public:
    // An RSA key of 16,384 bits, the largest the usual tools make, is 194 lines of 64 characters,
    // with its headers and its end line at most 200.
    static constexpr std::size_t kLongestKeyLines = 200;
    static constexpr std::size_t kWholeList = std::numeric_limits<std::size_t>::max();

    enum class Place : std::uint8_t { Outside, Begins, Within };
    struct Step {
        Place place = Place::Outside;
        // Begins: where in the text the key begins.
        std::size_t from = 0;
    };

    explicit KeyRun(std::size_t bound = kWholeList) : bound_(bound) {}

    Step Next(std::string_view text);
    // A place of the sequence that holds no text: a list's run goes on past it, a stream's counts it.
    void Pass();
    bool Open() const { return open_; }

    // The text as a person reads it at its step: Begins, the text before the key (its own keys
    // withheld) and kKeyWithheld; Within, kKeyWithheld; Outside, the text itself.
    static std::string Shown(std::string_view text, Step step);

  private:
    std::size_t bound_;
    std::size_t within_ = 0;
    bool open_ = false;
};

}  // namespace duvran::contracts

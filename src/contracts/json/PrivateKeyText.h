// A private key is a secret by its text: where a text holds one, in any of the forms people keep
// keys in, and where a key begun in one text goes on in the texts after it (the elements of a list,
// the members of one record, one column of a list's records, the lines of one stream), its begin line
// cut between two of them or not. A key is found by what it is: a line that only names a key's first
// line begins nothing. Linear in the text, and a few searches for a text that holds no marker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::contracts {

// What a person reads where a private key was withheld.
inline constexpr std::string_view kKeyWithheld = "[private key withheld]";

// The forms of private-key text, told apart by their begin and end lines.
enum class KeyFormat : std::uint8_t {
    // "-----BEGIN <label>-----" through "-----END <label>-----", the label ending in "PRIVATE KEY"
    // (PKCS #1 and #8, EC, DSA, OpenSSH, encrypted ones) or "PRIVATE KEY BLOCK" (PGP).
    Armoured,
    // "---- BEGIN <label> ----" through "---- END <label> ----", the label ending in "PRIVATE KEY"
    // (SSH2's "SSH2 ENCRYPTED PRIVATE KEY").
    Ssh2,
    // The header line "PuTTY-User-Key-File-<version>: <algorithm>" through the line of its
    // "Private-MAC:" (versions 2 and 3) or "Private-Hash:" (version 1).
    Putty,
};
inline constexpr std::size_t kKeyFormats = 3;

// One private key of a text, as offsets into it: from its begin marker; the key after its begin line;
// the key's end, where its end line begins; and the end of its end line. With no end line after it,
// the key and the block run to the text's end.
struct PrivateKeyBlock {
    std::size_t begin = 0;
    std::size_t key = 0;
    std::size_t keyEnd = 0;
    std::size_t end = 0;
};

namespace key_text_detail {

// A begin or end line: where its marker stands, and where its line's label ends.
struct Marked {
    KeyFormat format = KeyFormat::Armoured;
    std::size_t at = 0;
    std::size_t end = 0;
};

// The begin and end lines of one text, each form searched on from where it was last found, so that
// a walk over the text looks at every part of it a few times at most.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    // The first begin line of any form whose marker stands at or after `from`.
    std::optional<Marked> Begin(std::size_t from);
    // The first end line of the form at or after `from`.
    std::optional<Marked> End(KeyFormat format, std::size_t from);
    // Where the first line break at or after `at` stands, written out or escaped as JSON escapes it;
    // the text's end where none does.
    std::size_t BreakAfter(std::size_t at);

  private:
    struct Found {
        std::size_t from = std::numeric_limits<std::size_t>::max();
        std::optional<Marked> line;
    };
    std::string_view text_;
    std::array<Found, kKeyFormats> begins_{};
    std::array<Found, kKeyFormats> ends_{};
    // The last line break asked for, and from where.
    std::size_t breakFrom_ = std::numeric_limits<std::size_t>::max();
    std::size_t break_ = 0;
};

}  // namespace key_text_detail

// The keys of one text in order: a begin line opens a key where its marker stands first on its line
// (after blanks) or anywhere on it, when what follows it up to its end line, or to the text's end,
// holds a letter or a digit. A begin line with nothing after it but blanks and punctuation holds no
// key (a refusal may say what a key file's first line must be).
class KeyBlocks {
  public:
    explicit KeyBlocks(std::string_view text, std::size_t from = 0)
        : text_(text), lines_(text), from_(from) {}
    std::optional<PrivateKeyBlock> Next();

  private:
    std::string_view text_;
    key_text_detail::Lines lines_;
    std::size_t from_;
};

// Whether the text holds a private key.
bool HoldsPrivateKey(std::string_view text);

// The first key of the text whose begin marker stands at or after `from`; none when there is none.
std::optional<PrivateKeyBlock> FindKeyToWithhold(std::string_view text, std::size_t from = 0);

// The text with each key of `keys` replaced by kKeyWithheld, from `key` (the first of them) on;
// each piece around them appended through `piece(out, piece)`.
template <class Piece>
std::string WithholdingKeys(std::string_view text, KeyBlocks& keys, std::optional<PrivateKeyBlock> key,
                            Piece piece) {
    std::string out;
    out.reserve(text.size() + kKeyWithheld.size());
    std::size_t at = 0;
    for (; key; key = keys.Next()) {
        piece(out, text.substr(at, key->begin - at));
        out.append(kKeyWithheld);
        at = key->end;
    }
    piece(out, text.substr(at));
    return out;
}

// The text with each key replaced by kKeyWithheld, and nothing else changed.
std::string WithholdKeysIn(std::string_view text);

// Whether the text may hold a key or a part of one: a marker of any form, whole or cut (a text that
// ends with a marker's first letters may go on with the rest of it). What may not is no part of a
// key, and needs no other look, unless it follows a text that left a key open.
bool MayBeginKey(std::string_view text);

// The same for JSON text, whose texts may spell a marker behind escapes or end with its first
// letters before their closing quote.
bool JsonMayHoldKey(std::string_view json);

// The texts of one sequence, in order (a list's texts, the members of a record, one member of a
// list's records, one stream's lines), read as one text: a key begun in one text goes on through the
// later texts up to and with its end line, and a begin line cut between two texts is one line. A
// begin line that ends its text opens a run where its marker stands first on its line (the start of
// a text counts as a line's), and one that follows other words on its line does where the next text
// goes on with a key's own text (a line of 16 base64 letters or more, or a header of a key's). A
// list's run goes to the list's end; a stream's ends after as many texts as the longest key has lines
// (its begin line counted), so that a stream goes on after a begin line that no key follows.
class KeyRun {
  public:
    // An RSA key of 16,384 bits, the largest the usual tools make, is 194 lines of 64 characters,
    // with its headers and its end line at most 200.
    static constexpr std::size_t kLongestKeyLines = 200;
    static constexpr std::size_t kWholeList = std::numeric_limits<std::size_t>::max();

    // A part of a text that lies in a key.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const Span&) const = default;
    };
    struct Step {
        // The parts of the text that lie in keys, in order and apart: its own keys and the part of a
        // key that an earlier text began or a later one goes on with.
        std::vector<Span> keys;
        // Whether one of them is a key of the sequence's, which the text alone does not show whole.
        bool runs = false;

        // The steps of one text in two sequences as one: what either withholds.
        void Merge(const Step& other);
    };

    explicit KeyRun(std::size_t bound = kWholeList) : bound_(bound) {}

    Step Next(std::string_view text) { return Next(text, MayBeginKey(text)); }
    // The same, where the caller has already asked MayBeginKey of the text.
    Step Next(std::string_view text, bool mayBegin);
    // A place of the sequence that holds no text: a list's run goes on past it, a stream's counts it;
    // a begin line cut or awaiting its key is joined by no text across it.
    void Pass();
    // Whether a later text may lie within a key: a run open, a begin line awaiting its key, or a
    // marker cut at the last text's end.
    bool Open() const { return mode_ != Mode::Idle || !cut_.empty(); }
    // Whether a key was begun and not yet ended.
    bool Begun() const { return mode_ == Mode::Within; }

    // The text as a person reads it at its step: each part in a key as kKeyWithheld.
    static std::string Shown(std::string_view text, const Step& step);

  private:
    enum class Mode : std::uint8_t { Idle, Awaiting, Within };

    // One more text within a run, or awaiting a key: the stream's bound ends it.
    void Count();
    // Whether `scanned`, from `from` on, ends with a marker cut (of a begin line outside a key, of
    // the key's end line within one); keeps it for the next text.
    void KeepCut(std::string_view scanned, std::size_t from, bool startsLine);

    std::size_t bound_;
    std::size_t texts_ = 0;
    Mode mode_ = Mode::Idle;
    KeyFormat format_ = KeyFormat::Armoured;
    // The cut marker, and whether it stood first on its line.
    std::string cut_;
    bool cutFirst_ = true;
};

}  // namespace duvran::contracts

/*
 * Finds PEM certificate blocks in text or files and turns a fingerprint or certificate file into a
 * fingerprint. Certificates does the scanning: it indexes the end markers once, then walks line by
 * line, pairing each begin line with the next end marker of the same label. The file readers go
 * through BytesOf, where a missing file gives none and another read failure throws a CliException.
 * Blocks hold views into the scanned text, so that text must outlive them.
 */
#include "cli/commands/CertificateFiles.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "cli/base/CliError.h"
#include "cli/base/UserFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Base64.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kCertificate = "CERTIFICATE";

// Text views the scanned text from the begin marker through the closing dashes; Der owns the
// decoded bytes.
struct Block {
    std::string_view Text;
    std::string Der;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Where each label's end markers stand, in order. Found in one pass, so that a text of many begin
// lines that never end costs no second walk per line.
std::unordered_map<std::string_view, std::vector<std::size_t>> EndMarkers(std::string_view text) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> ends;
    for (auto at = text.find(kEnd); at != std::string_view::npos; at = text.find(kEnd, at + 1)) {
        const std::size_t labelStart = at + kEnd.size();
        const std::size_t close = text.find(kDashes, labelStart);
        // Without closing dashes here there are none further on, so the scan can end.
        if (close == std::string_view::npos) break;  // no later marker can close either
        const std::string_view label = text.substr(labelStart, close - labelStart);
        // A label must be non-empty and on one line, or dashes far below would close it.
        if (label.empty() || label.find('\n') != std::string_view::npos) continue;
        // Positions are pushed in ascending order, which the binary search in Certificates relies
        // on.
        ends[label].push_back(at);
    }
    return ends;
}

// The label of a line that holds a begin marker and nothing else but trailing blanks.
std::optional<std::string_view> BeginLabel(std::string_view line) {
    if (!line.starts_with(kBegin)) return std::nullopt;
    const std::size_t close = line.find(kDashes, kBegin.size());
    // An empty label is refused, as in EndMarkers.
    if (close == std::string_view::npos || close == kBegin.size()) return std::nullopt;
    const std::string_view rest = line.substr(close + kDashes.size());
    if (!std::all_of(rest.begin(), rest.end(), IsBlank)) return std::nullopt;
    return line.substr(kBegin.size(), close - kBegin.size());
}

// Drops line breaks and other blanks before decoding; none when the rest isn't Base64.
std::optional<std::string> Decoded(std::string_view body) {
    std::string packed;
    packed.reserve(body.size());
    for (char c : body) {
        if (!IsBlank(c)) packed.push_back(c);
    }
    return text::Base64Decode(packed);
}

// The certificate blocks of the text, at most `limit` of them.
std::vector<Block> Certificates(std::string_view text, std::size_t limit) {
    std::vector<Block> blocks;
    if (text.find(kBegin) == std::string_view::npos) return blocks;
    const auto ends = EndMarkers(text);
    std::size_t at = 0;
    while (at < text.size() && blocks.size() < limit) {
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        // On a last line without a line break this is one past the text's size.
        const std::size_t next = lineEnd + 1;
        const auto label = BeginLabel(text.substr(at, lineEnd - at));
        const auto found = label ? ends.find(*label) : ends.end();
        if (found == ends.end()) {
            at = next;
            continue;
        }
        const auto& positions = found->second;
        // The first end marker at or after the next line. Every stored position is below
        // text.size(), so a begin line that ends the text finds none, and substr is never given a
        // start past the end.
        const auto end = std::lower_bound(positions.begin(), positions.end(), std::min(next, text.size()));
        std::optional<std::string> der;
        if (end != positions.end()) der = Decoded(text.substr(next, *end - next));
        if (!der) {
            at = next;  // not a block: the next line may begin one
            continue;
        }
        // For CERTIFICATE this is 9 + 11 + 5 = 25 characters past the start of the end marker.
        const std::size_t stop = *end + kEnd.size() + label->size() + kDashes.size();
        // Blocks with another label are decoded and stepped over whole, but don't count towards
        // the limit.
        if (*label == kCertificate) blocks.push_back({text.substr(at, stop - at), std::move(*der)});
        at = std::min(text.find('\n', stop), text.size()) + 1;
    }
    return blocks;
}

// The file's bytes; none when nothing is there.
std::optional<std::string> BytesOf(std::string_view path, std::string_view baseDirectory) {
    const std::string full = files::JoinPath(baseDirectory, path);
    try {
        return files::ReadAllBytes(full);
    } catch (const files::FileError& failure) {
        if (failure.failure.kind == files::FileFailure::Kind::NotFound) return std::nullopt;
        throw CliException(UserFiles::Unreadable(path, full, failure.failure));
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// The text's size is a limit that can't be reached, as a block takes many characters. The results
// are copies and may outlive the text.
std::vector<std::string> CertificateFiles::PemCertificates(std::string_view text) {
    std::vector<std::string> texts;
    for (const Block& block : Certificates(text, text.size())) texts.emplace_back(block.Text);
    return texts;
}

// Stops at the first certificate block; when its bytes don't parse, later blocks aren't tried.
std::optional<crypto::Certificate> CertificateFiles::First(std::string_view text) {
    auto blocks = Certificates(text, 1);
    if (blocks.empty()) return std::nullopt;
    return crypto::Certificate::FromDer(blocks.front().Der);
}

// None means no file; an empty list means a file without certificate blocks.
std::optional<std::vector<std::string>> CertificateFiles::ReadPem(std::string_view path,
                                                                  std::string_view baseDirectory) {
    auto bytes = BytesOf(path, baseDirectory);
    if (!bytes) return std::nullopt;
    return PemCertificates(files::DecodeText(std::move(*bytes)));
}

std::optional<std::string> CertificateFiles::ReadText(std::string_view path, std::string_view baseDirectory) {
    auto bytes = BytesOf(path, baseDirectory);
    if (!bytes) return std::nullopt;
    return files::DecodeText(std::move(*bytes));
}

std::optional<std::string> CertificateFiles::Fingerprint(std::string_view text,
                                                         std::string_view baseDirectory) {
    // Tested first, so a file named like a fingerprint is never read.
    std::string digits;
    // Colons are dropped wherever they stand, so "AB:CD" and "ABCD" count the same digits; 64 of
    // them make 32 bytes.
    for (char c : text) {
        if (c != ':') digits.push_back(c);
    }
    if (digits.size() == 64 && std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        return crypto::NormalisedFingerprint(digits);
    }

    auto bytes = BytesOf(text, baseDirectory);
    if (!bytes) return std::nullopt;
    // Decoded from a copy, since the raw bytes are still needed below if the file is DER.
    const std::string decoded = files::DecodeText(*bytes);
    auto blocks = Certificates(decoded, 1);
    // Without a PEM block the file's raw bytes are tried as DER.
    const auto certificate =
        crypto::Certificate::FromDer(blocks.empty() ? std::string_view(*bytes) : blocks.front().Der);
    if (!certificate) return std::nullopt;
    return certificate->Fingerprint();
}

}  // namespace duvran::cli

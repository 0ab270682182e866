#include "cli/kit/CertificateFiles.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "cli/base/Cancellation.h"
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
constexpr std::string_view kPrivateKey = "PRIVATE KEY";
constexpr std::string_view kEncrypted = "ENCRYPTED ";
constexpr std::string_view kProcType = "Proc-Type:";
constexpr std::string_view kEncryptedWord = "ENCRYPTED";

struct Block {
    std::string_view Label;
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
        if (close == std::string_view::npos) break;  // no later marker can close either
        const std::string_view label = text.substr(labelStart, close - labelStart);
        if (label.empty() || label.find('\n') != std::string_view::npos) continue;
        ends[label].push_back(at);
    }
    return ends;
}

// The label of a line that holds a begin marker and nothing else but trailing blanks.
std::optional<std::string_view> BeginLabel(std::string_view line) {
    if (!line.starts_with(kBegin)) return std::nullopt;
    const std::size_t close = line.find(kDashes, kBegin.size());
    if (close == std::string_view::npos || close == kBegin.size()) return std::nullopt;
    const std::string_view rest = line.substr(close + kDashes.size());
    if (!std::all_of(rest.begin(), rest.end(), IsBlank)) return std::nullopt;
    return line.substr(kBegin.size(), close - kBegin.size());
}

bool IsBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// Where the text from `from` to `end` first holds what is neither base64 nor blank; `end` when
// nothing does.
std::size_t FirstForeign(std::string_view text, std::size_t from, std::size_t end) {
    for (std::size_t i = from; i < end; ++i) {
        if (!IsBase64(text[i]) && !IsBlank(text[i])) return i;
    }
    return end;
}

std::size_t LineStart(std::string_view text, std::size_t at) {
    const std::size_t newline = text.rfind('\n', at);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

// The bytes of a block's body; none when it isn't base64 or holds nothing, as no certificate or key
// is empty.
std::optional<std::string> Decoded(std::string_view body) {
    std::string packed;
    packed.reserve(body.size());
    for (char c : body) {
        if (!IsBlank(c)) packed.push_back(c);
    }
    auto bytes = text::Base64Decode(packed);
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

// The blocks of the text of every label, at most `limit` of them. Each character is looked at a
// bounded number of times: a body that fails is passed over up to where it failed, since base64 and
// blanks hold no dash and so no line between can begin a block.
std::vector<Block> Blocks(std::string_view text, std::size_t limit, std::stop_token stop) {
    std::vector<Block> blocks;
    if (text.find(kBegin) == std::string_view::npos) return blocks;
    const auto ends = EndMarkers(text);
    std::size_t at = 0;
    while (at < text.size() && blocks.size() < limit) {
        ThrowIfCancelled(stop);
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        const std::size_t next = lineEnd + 1;
        const auto label = BeginLabel(text.substr(at, lineEnd - at));
        const auto found = label ? ends.find(*label) : ends.end();
        if (found == ends.end()) {
            at = next;
            continue;
        }
        const auto& positions = found->second;
        const auto end = std::lower_bound(positions.begin(), positions.end(), std::min(next, text.size()));
        if (end == positions.end()) {
            at = next;
            continue;
        }
        const std::size_t foreign = FirstForeign(text, next, *end);
        std::optional<std::string> der;
        if (foreign == *end) der = Decoded(text.substr(next, *end - next));
        if (!der) {
            // Not a block: the line where its body failed is the first that may begin one.
            at = std::max(next, LineStart(text, foreign));
            continue;
        }
        const std::size_t stopAt = *end + kEnd.size() + label->size() + kDashes.size();
        blocks.push_back({*label, text.substr(at, stopAt - at), std::move(*der)});
        at = std::min(text.find('\n', stopAt), text.size()) + 1;
    }
    return blocks;
}

// The certificate blocks of the text, at most `limit` of them.
std::vector<Block> Certificates(std::string_view text, std::size_t limit, std::stop_token stop = {}) {
    std::vector<Block> certificates;
    // Blocks of other labels are passed over, so they are not counted against the limit.
    for (Block& block : Blocks(text, text.size(), stop)) {
        if (certificates.size() >= limit) break;
        if (block.Label == kCertificate) certificates.push_back(std::move(block));
    }
    return certificates;
}

// The file's bytes; none when nothing is there. Only a regular file is read, and only up to the
// cap: a FIFO would hold the run, a device would never end.
std::optional<std::string> BytesOf(std::string_view path, std::string_view baseDirectory) {
    const std::string full = files::JoinPath(baseDirectory, path);
    try {
        return files::ReadRegularFile(full, CertificateFiles::kMostFileBytes);
    } catch (const files::FileError& failure) {
        if (failure.failure.kind == files::FileFailure::Kind::NotFound) return std::nullopt;
        throw CliException(UserFiles::Unreadable(path, full, failure.failure));
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::vector<std::string> CertificateFiles::PemCertificates(std::string_view text, std::stop_token stop) {
    std::vector<std::string> texts;
    for (const Block& block : Certificates(text, text.size(), stop)) texts.emplace_back(block.Text);
    return texts;
}

std::optional<crypto::Certificate> CertificateFiles::First(std::string_view text) {
    auto blocks = Certificates(text, 1);
    if (blocks.empty()) return std::nullopt;
    return crypto::Certificate::FromDer(blocks.front().Der);
}

std::optional<CertificateFiles::Sole> CertificateFiles::OnlyCertificate(std::string_view text,
                                                                        std::stop_token stop) {
    const std::size_t begin = text.find(kBegin);
    if (begin == std::string_view::npos || text.find(kBegin, begin + 1) != std::string_view::npos)
        return std::nullopt;
    auto blocks = Blocks(text, 1, stop);
    if (blocks.size() != 1 || blocks.front().Label != kCertificate) return std::nullopt;
    auto certificate = crypto::Certificate::FromDer(blocks.front().Der);
    if (!certificate) return std::nullopt;
    return Sole{std::string(blocks.front().Text), std::move(*certificate)};
}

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

bool CertificateFiles::Holds(std::string_view text, Content content) {
    if (content == Content::Certificate) return !Certificates(text, 1).empty();
    const std::vector<Block> blocks = Blocks(text, text.size(), {});
    return std::any_of(blocks.begin(), blocks.end(), [&](const Block& block) {
        return block.Label.ends_with(kPrivateKey) && !block.Label.starts_with(kEncrypted);
    });
}

namespace {

constexpr std::string_view kOpenSshKey = "OPENSSH PRIVATE KEY";
constexpr std::string_view kOpenSshMagic{"openssh-key-v1\0", 15};

// An OpenSSH key names its cipher in its body: after the magic, a length of four bytes (big-endian)
// and the cipher's name, "none" for a key without a passphrase.
bool OpenSshKeyIsEncrypted(std::string_view body) {
    if (!body.starts_with(kOpenSshMagic)) return false;
    body.remove_prefix(kOpenSshMagic.size());
    if (body.size() < 4) return false;
    std::size_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(body[i]);
    body.remove_prefix(4);
    if (length > body.size()) return false;
    return body.substr(0, length) != "none";
}

}  // namespace

bool CertificateFiles::HoldsEncryptedKey(std::string_view text) {
    if (text.find(kBegin) == std::string_view::npos) return false;
    if (text.find(kOpenSshKey) != std::string_view::npos) {
        for (const Block& block : Blocks(text, text.size(), {}))
            if (block.Label == kOpenSshKey && OpenSshKeyIsEncrypted(block.Der)) return true;
    }
    bool keyBegun = false;  // the line before began a private key's block
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, lineEnd - at);
        // The older form says so in a header line right after the begin line, PKCS #8 in its label.
        if (keyBegun && line.starts_with(kProcType) && line.find(kEncryptedWord) != std::string_view::npos)
            return true;
        const auto label = BeginLabel(line);
        if (label && label->starts_with(kEncrypted) && label->ends_with(kPrivateKey)) return true;
        keyBegun = label && label->ends_with(kPrivateKey);
        at = lineEnd + 1;
    }
    return false;
}

CliError CertificateFiles::Encrypted(std::string_view named) {
    return CliError(ExitCodes::kUsage,
                    std::string(named) + " holds an encrypted private key. Use the key without its passphrase.");
}

CliError CertificateFiles::Missing(std::string_view named) {
    return CliError(ExitCodes::kUsage, std::string(named) + " doesn't exist.");
}

CliError CertificateFiles::Lacking(std::string_view named, Content content) {
    const bool certificate = content == Content::Certificate;
    return CliError(
        ExitCodes::kUsage,
        std::string(named) + (certificate ? " has no PEM certificate." : " has no PEM private key."),
        std::vector<std::string>{certificate
                                     ? "Use a PEM file that starts with -----BEGIN CERTIFICATE-----."
                                     : "Use a PEM file that starts with -----BEGIN PRIVATE KEY-----."});
}

std::variant<std::string, CliError> CertificateFiles::ReadHolding(std::string_view path,
                                                                  std::string_view baseDirectory,
                                                                  Content content, std::string_view named) {
    auto text = ReadText(path, baseDirectory);
    if (!text) return Missing(named);
    // The hub can't open a key behind a passphrase, and a key that is not sent whole is no key.
    if (content == Content::PrivateKey && HoldsEncryptedKey(*text)) return Encrypted(named);
    if (!Holds(*text, content)) return Lacking(named, content);
    return std::move(*text);
}

std::optional<std::string> CertificateFiles::Fingerprint(std::string_view text,
                                                         std::string_view baseDirectory) {
    // Tested first, so a file named like a fingerprint is never read.
    std::string digits;
    for (char c : text) {
        if (c != ':') digits.push_back(c);
    }
    if (digits.size() == 64 && std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        return crypto::NormalisedFingerprint(digits);
    }

    auto bytes = BytesOf(text, baseDirectory);
    if (!bytes) return std::nullopt;
    const std::string decoded = files::DecodeText(*bytes);
    auto blocks = Certificates(decoded, 1);
    const auto certificate =
        crypto::Certificate::FromDer(blocks.empty() ? std::string_view(*bytes) : blocks.front().Der);
    if (!certificate) return std::nullopt;
    return certificate->Fingerprint();
}

}  // namespace duvran::cli

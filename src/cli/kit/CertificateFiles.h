// Certificates in the files and texts a user hands in: the certificate blocks of PEM text, kept
// exactly as written so they can be sent on unchanged, and a certificate file or a typed fingerprint
// turned into a SHA-256 fingerprint. Blocks are found by hand rather than by the PEM reader, which
// keeps no original text and takes labels other than "CERTIFICATE".
#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/base/CliError.h"
#include "platform/crypto/Certificate.h"

namespace duvran::cli {

struct CertificateFiles {
    // The text of each certificate block in order: from "-----BEGIN CERTIFICATE-----" to the last
    // "-" of its end line, with the text's own line breaks. A block begins at a line that holds only
    // its begin marker and runs to the first later end marker of the same label; its body, without
    // blanks, must be base64 of at least one byte. Blocks of other labels are passed over.
    // A long scan looks at `stop` (OperationCancelled); the scan is linear in the text's length.
    static std::vector<std::string> PemCertificates(std::string_view text, std::stop_token stop = {});
    // The certificate in the first certificate block; none when there is no block or its content
    // is no X.509 certificate.
    static std::optional<crypto::Certificate> First(std::string_view text);

    struct Sole {
        std::string Text;  // the block as written, begin line to end marker
        crypto::Certificate Certificate;
    };
    // The certificate of a text that holds one certificate block and nothing else that begins a
    // block (no second certificate, no key, no stray begin line); none otherwise.
    static std::optional<Sole> OnlyCertificate(std::string_view text, std::stop_token stop = {});

    // Certificate and key files are read only when regular, and up to this many bytes.
    static constexpr std::size_t kMostFileBytes = std::size_t{1024} * 1024;
    // The certificate blocks of the file (possibly none); none when no file is there. The path is
    // taken against `baseDirectory` unless it is absolute. A file that is there but can't be read
    // throws a CliException (exit 8) that names it as given.
    static std::optional<std::vector<std::string>> ReadPem(std::string_view path,
                                                           std::string_view baseDirectory);
    // The whole file as text (UTF-8 unless a byte-order mark says otherwise, the mark dropped); none
    // when no file is there. Unreadable files as ReadPem: a FIFO, a device or a file larger than
    // kMostFileBytes is refused (exit 8) naming it.
    static std::optional<std::string> ReadText(std::string_view path, std::string_view baseDirectory);

    // What the file of a certificate option must hold: a certificate block or, for the key of a
    // certificate, a block whose label ends in "PRIVATE KEY" (but "ENCRYPTED PRIVATE KEY"); either
    // with a body of at least one byte.
    enum class Content { Certificate, PrivateKey };
    static bool Holds(std::string_view text, Content content);
    // Whether the text begins an encrypted private key: a "-----BEGIN ENCRYPTED PRIVATE KEY-----"
    // line (PKCS #8), a private key's begin line followed by a "Proc-Type:" header that says
    // ENCRYPTED (the older form), or an OpenSSH key whose body names a cipher. Linear in the text's
    // length.
    static bool HoldsEncryptedKey(std::string_view text);
    // The refusals of a certificate option's file (exit 2), `named` naming it as the option does
    // ("File 'a.pem' of authority 'p'", "Certificate file 'a.pem'"): "<named> doesn't exist.", and
    // "<named> has no PEM certificate." (or "private key") with the block it should start with.
    static CliError Missing(std::string_view named);
    // "<named> holds an encrypted private key. Use the key without its passphrase." (exit 2).
    static CliError Encrypted(std::string_view named);
    static CliError Lacking(std::string_view named, Content content);
    // The whole text of a certificate option's file (as ReadText), or its refusal: Missing when no
    // file is there, Encrypted when a key's file holds an encrypted key, Lacking when it doesn't hold
    // the content. Unreadable files as ReadPem.
    static std::variant<std::string, CliError> ReadHolding(std::string_view path,
                                                           std::string_view baseDirectory, Content content,
                                                           std::string_view named);

    // 64 lower-case hexadecimal digits: the text itself when it is a fingerprint (either case,
    // colons allowed), else the fingerprint of the certificate file it names, PEM (its first
    // certificate block) or DER. None when it is neither, or no file is there. Unreadable files as
    // ReadPem.
    static std::optional<std::string> Fingerprint(std::string_view text, std::string_view baseDirectory);
};

}  // namespace duvran::cli

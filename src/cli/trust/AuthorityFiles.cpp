/*
 * Keeps PEM certificates in files named after their own fingerprint, so a file's name says what
 * its content must be. Writing checks the shape of that name and replaces the file atomically;
 * reading parses the text again and compares the certificate's fingerprint with the name before
 * handing the text back. A match of name and content is therefore proved on reading, not on
 * writing.
 */
#include "cli/trust/AuthorityFiles.h"

#include <stdexcept>

#include "cli/base/CliError.h"
#include "cli/base/UserFiles.h"
#include "cli/context/ConfigFiles.h"
#include "platform/crypto/Certificate.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {
namespace {

// Capitals and colons are refused, not converted: the text becomes the file name as it stands, and
// Read later compares it exactly with the certificate's fingerprint.
bool IsFingerprint(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!text::IsAsciiDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

std::string FolderOf(std::string_view configurationDirectory) {
    return files::JoinPath(configurationDirectory, "authorities");
}

}  // namespace

std::string AuthorityFiles::PathOf(std::string_view configurationDirectory, std::string_view fingerprint) {
    return files::JoinPath(FolderOf(configurationDirectory), std::string(fingerprint) + ".pem");
}

void AuthorityFiles::Write(std::string_view configurationDirectory, std::string_view fingerprint,
                           std::string_view pem) {
    // Checked before anything touches the disk, so a refused name leaves no folder behind. Text
    // that passes can't hold a separator or a dot, which keeps the file directly inside the
    // folder.
    if (!IsFingerprint(fingerprint))
        throw std::invalid_argument("An authority file is named by a fingerprint.");
    files::CreateDirectories(FolderOf(configurationDirectory));
    files::WriteFileAtomic(PathOf(configurationDirectory, fingerprint), pem);
}

std::optional<std::string> AuthorityFiles::Read(const std::string& configurationDirectory,
                                                std::string_view fingerprint) {
    const std::string path = PathOf(configurationDirectory, fingerprint);
    std::string text;
    try {
        text = files::DecodeText(files::ReadRegularFile(path, ConfigFiles::kMaxBytes));
    } catch (const files::FileError& failure) {
        // Only a missing file means "not pinned". Other file failures must stop the command, or an
        // unreadable pin would look like no pin at all.
        if (failure.failure.kind == files::FileFailure::Kind::NotFound) return std::nullopt;
        throw CliException(UserFiles::Unreadable(path, path, failure.failure));
    }
    auto certificate = crypto::Certificate::FromPem(text);
    if (!certificate) {
        throw CliException(
            CliError(ExitCodes::kBadInput, "Can't read '" + path + "': it holds no PEM certificate."));
    }
    if (certificate->Fingerprint() != fingerprint) {
        throw CliException(
            CliError(ExitCodes::kBadInput,
                     "Can't read '" + path + "': its certificate doesn't have the fingerprint in its name."));
    }
    return text;
}

}  // namespace duvran::cli

// The "authorities" folder of the configuration directory: one PEM file per pinned platform
// authority, named by its fingerprint, shared by every context that pins it. Nothing deletes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct AuthorityFiles {
    // "<directory>/authorities/<fingerprint>.pem".
    static std::string PathOf(std::string_view configurationDirectory, std::string_view fingerprint);

    // Creates the folder when missing and writes the PEM text whole, replacing a file already there.
    // The fingerprint must be one (64 lower-case hexadecimal digits). A failure to write is thrown
    // as files::FileError, which the runner reports.
    static void Write(std::string_view configurationDirectory, std::string_view fingerprint,
                      std::string_view pem);

    // The pinned authority's PEM text, or none when there is no file for the fingerprint. A file
    // that cannot be read, holds no certificate, or holds one with another fingerprint fails the
    // command (exit 8) naming the file: only the certificate the context confirmed is ever trusted.
    static std::optional<std::string> Read(const std::string& configurationDirectory,
                                           std::string_view fingerprint);
};

}  // namespace duvran::cli

// "positions.yaml" in the configuration directory: the last write position the hub reported, per
// server, kept between runs so that a later run on this machine reads at least what an earlier one
// wrote. Every access holds the file's exclusive lock; a run that can't get it within about two
// seconds goes on without the file. No operation here fails for the file's sake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/context/ConfigFiles.h"

namespace duvran::cli {

struct PositionFile {
    static constexpr std::string_view kFileName = ConfigFiles::kPositions;

    // The stored position for the server, or 0 (no file, no entry, a value that isn't a plain run
    // of digits, an unreadable or locked file).
    static std::int64_t Read(const std::string& configurationDirectory, std::string_view server);
    // Stores the position when it is higher than the stored one; otherwise leaves the file as it is.
    static void Raise(const std::string& configurationDirectory, std::string_view server,
                      std::int64_t position);
    // Removes the server's entry; a file without one is left as it is.
    static void Forget(const std::string& configurationDirectory, std::string_view server);
    // An http or https address up to the end of its path, normalised, without a trailing '/';
    // any other address as its text without trailing '/'.
    static std::string KeyOf(std::string_view server);
};

}  // namespace duvran::cli

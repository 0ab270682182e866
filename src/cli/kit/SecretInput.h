// A secret's value as a command reads it: from a file, a hidden prompt at a terminal or all of
// standard input; or a file's bytes, for a value stored as a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/base/CliError.h"
#include "platform/text/Secret.h"

namespace duvran::cli {

class Shell;

struct SecretInput {
    // A text value from --from-file, a hidden prompt at a terminal, or all of standard input; the
    // trailing run of CR and LF is cut from a file or a pipe, a typed value is taken as typed. Keys
    // that end before Enter are refused (exit 2).
    static bool TryReadValue(Shell& shell, const std::optional<std::string>& file, text::Secret& value,
                             std::optional<CliError>& error);
    // The file's bytes in standard Base64, for --as-file (at most kMostFileBytes).
    static bool TryReadFile(Shell& shell, const std::optional<std::string>& file, text::Secret& value,
                            std::optional<CliError>& error);
    static constexpr std::uintmax_t kMostFileBytes = 131072;
};

}  // namespace duvran::cli

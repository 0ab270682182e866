// Tab-completion scripts for bash, zsh, fish and PowerShell, written from a walk of the command
// tree, so they offer exactly the commands that exist. Each command with subcommands offers their
// names and its own long options; a command without subcommands offers nothing of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

// One command with subcommands: the words typed after "duvran" to reach it (empty for the root)
// and what may follow them, each joined by single blanks.
struct CompletionEntry {
    std::string Path;
    std::string Words;

    friend bool operator==(const CompletionEntry&, const CompletionEntry&) = default;
};

struct CompletionScript {
    // The script for "bash", "zsh", "fish" or "powershell" (exactly so written); none for any other.
    static std::optional<std::string> Of(std::string_view shell, const cmdline::Command& root);
    // "Shell '<name>' isn't supported. Use bash, zsh, fish or powershell." (exit 2)
    static CliError Unsupported(std::string_view shell);

    // The command's entry and its descendants', in pre-order.
    static std::vector<CompletionEntry> Walk(const cmdline::Command& command, std::string_view path);
    // The primary names of the command's own visible options that start with "--".
    static std::vector<std::string_view> Flags(const cmdline::Command& command);

    static std::string Bash(const std::vector<CompletionEntry>& entries);
    static std::string Zsh(const std::vector<CompletionEntry>& entries);
    // Subcommand names only: fish offers no flags.
    static std::string Fish(const std::vector<CompletionEntry>& entries);
    static std::string PowerShell(const std::vector<CompletionEntry>& entries);
};

}  // namespace duvran::cli

// The one message a line that did not parse is refused with: an option without its value, a
// command group without its subcommand, a mistyped option or an unknown word, with the fix to run
// the same command with --help. No spelling suggestions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

struct UsageRefusal {
    // Exit code 2, the chosen message and the help fix; extra lines only when no rule picks one.
    // Also refuses a line that parsed but reached a command without an action.
    static CliError Of(const cmdline::ParseResult& parse);
    static std::string NeedsValue(std::string_view name);
    static Fix Help(const cmdline::ParseResult& parse);
    // The command names below the root down to the innermost reached, each followed by a blank.
    static std::string Path(const cmdline::ParseResult& parse);
    // The first option the parse refused for want of a value, as typed.
    static std::optional<std::string> GivenNoValue(const cmdline::ParseResult& parse);
    // "Choose the kind to list, such as 'duvran get integrations'." for a group given alone.
    static std::optional<std::string> Missing(const cmdline::ParseResult& parse, std::string_view path);
};

}  // namespace duvran::cli

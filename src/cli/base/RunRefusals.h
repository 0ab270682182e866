// The errors the runner prints for failures that escape a command's action, worded in one place so
// that the hub client, the version comparison and the sign-in word an unreadable reply the same way.
#pragma once

#include <string_view>

#include "cli/base/CliError.h"

namespace duvran::cli {

struct RunRefusals {
    // A reply body that is not the JSON the command expects: exit 6.
    static CliError UnreadableReply();
    // A YAML document that cannot be read: exit 8.
    static CliError UnreadableYaml();
    // A file that could not be read or written, with the system's words for why: exit 8.
    static CliError FileFailure(std::string_view systemMessage);
    // A writing command whose output's reader went away: exit 8.
    static CliError StoppedPartWay();
    // Any other failure: its terminal-safe message, exit 1.
    static CliError Unexpected(std::string_view message);
};

}  // namespace duvran::cli

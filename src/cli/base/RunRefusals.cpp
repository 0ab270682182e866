#include "cli/base/RunRefusals.h"

#include <string>

namespace duvran::cli {

CliError RunRefusals::UnreadableReply() {
    return CliError(ExitCodes::kUnavailable, "Unexpected reply from the server.", std::nullopt,
                    std::vector<Fix>{{"To check the address, run:", "duvran context show"},
                                     {"To compare the CLI and server versions, run:", "duvran version"}});
}

CliError RunRefusals::UnreadableYaml() {
    return CliError(ExitCodes::kBadInput, "Couldn't read a document as YAML.",
                    std::vector<std::string>{"Check the file and run the command again."});
}

CliError RunRefusals::FileFailure(std::string_view systemMessage) {
    return CliError(ExitCodes::kBadInput, "Couldn't read or write a file: " + std::string(systemMessage),
                    std::vector<std::string>{"Check the path and run the command again."});
}

CliError RunRefusals::StoppedPartWay() {
    return CliError(
        ExitCodes::kBadInput,
        "The command stopped part way because the program reading its output closed it, so some of "
        "its work may not be done.");
}

CliError RunRefusals::Unexpected(std::string_view message) {
    return CliError(ExitCodes::kRefused,
                    message.empty() ? std::string("The command failed.") : std::string(message));
}

}  // namespace duvran::cli

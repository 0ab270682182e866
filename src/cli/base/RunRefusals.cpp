/*
 * Turns failures that end a run into CliError values. Each function picks the exit code and the
 * message, and several add what the user can do next, as plain lines or as commands to run.
 * Nothing is printed here: the caller gets the error back. The two YAML functions share one
 * message and DetailSentence, so that they read alike.
 */
#include "cli/base/RunRefusals.h"

#include <string>

#include "cli/base/Yaml.h"

namespace duvran::cli {

CliError RunRefusals::UnreadableReply() {
    return CliError(ExitCodes::kUnavailable, "Unexpected reply from the server.", std::nullopt,
                    std::vector<Fix>{{"To check the address, run:", "duvran context show"},
                                     {"To compare the CLI and server versions, run:", "duvran version"}});
}

namespace {

// Closes the detail with a full stop: "bad indent" becomes "bad indent.", and a detail that ends
// in one stays as it is. The empty test comes first because back() on an empty string is
// undefined.
std::string DetailSentence(const YamlError& failure) {
    std::string detail = Yaml::Detail(failure.Error());
    if (!detail.empty() && detail.back() != '.') detail.push_back('.');
    return detail;
}

constexpr std::string_view kUnreadableYaml = "Couldn't read a document as YAML.";

}  // namespace

CliError RunRefusals::UnreadableYaml(const YamlError* failure) {
    std::vector<std::string> extra;
    // Without a failure, or with one that doesn't know its place, the advice below stands alone.
    if (failure != nullptr && failure->Where()) {
        const auto& where = *failure->Where();
        extra.push_back("At line " + std::to_string(where.Line) + " of '" + where.File +
                        "': " + DetailSentence(*failure));
    }
    extra.emplace_back("Check the file and run the command again.");
    return CliError(ExitCodes::kBadInput, std::string(kUnreadableYaml), std::move(extra));
}

CliError RunRefusals::UnreadableStoredYaml(const YamlError& failure, std::string_view what) {
    // The line comes from the error itself, not from Where(): stored text has no file to name, so
    // `what` stands in its place.
    std::vector<std::string> extra{"At line " + std::to_string(failure.Error().start.line) + " of " +
                                       std::string(what) + ": " + DetailSentence(failure),
                                   "Check the stored document and run the command again."};
    return CliError(ExitCodes::kBadInput, std::string(kUnreadableYaml), std::move(extra));
}

CliError RunRefusals::UnwritableJson(const json::JsonWriteError& failure) {
    // With a file the user can mend the value; without one there is nothing to advise, so the
    // writer's words go out alone.
    if (const auto& file = failure.File()) {
        return CliError(ExitCodes::kBadInput,
                        "Couldn't write the value of '" + *file + "' as JSON: " + failure.Detail(),
                        std::vector<std::string>{"Check the file and run the command again."});
    }
    return CliError(ExitCodes::kRefused, failure.what());
}

CliError RunRefusals::FileFailure(std::string_view systemMessage) {
    return CliError(ExitCodes::kBadInput, "Couldn't read or write a file: " + std::string(systemMessage),
                    std::vector<std::string>{"Check the path and run the command again."});
}

CliError RunRefusals::OutputFailure(int descriptor, std::string_view systemMessage, Change change) {
    // Another descriptor is named by its number: 5 gives "descriptor 5".
    const std::string stream = descriptor == 1   ? "standard output"
                               : descriptor == 2 ? "standard error"
                                                 : "descriptor " + std::to_string(descriptor);
    CliError error(ExitCodes::kBadInput, "Couldn't write to " + stream + ": " + std::string(systemMessage) + ".");
    // Change::None leaves Extra unset, so the error then says nothing about a change.
    if (change == Change::Saved) {
        error.Extra = std::vector<std::string>{"The change was saved; only what it printed was lost."};
    } else if (change == Change::MayBeMade) {
        error.Extra =
            std::vector<std::string>{"The change may have been made. Check it before you run the command again."};
    }
    return error;
}

CliError RunRefusals::StoppedPartWay() {
    return CliError(
        ExitCodes::kBadInput,
        "The command stopped part way because the program reading its output closed it, so some of "
        "its work may not be done.");
}

CliError RunRefusals::OutOfMemory() {
    return CliError(ExitCodes::kOutOfMemory, std::string(kOutOfMemoryMessage));
}

CliError RunRefusals::Unexpected(std::string_view message) {
    // An empty message would leave a bare label on the screen, so general words take its place.
    return CliError(ExitCodes::kRefused,
                    message.empty() ? std::string("The command failed.") : std::string(message));
}

}  // namespace duvran::cli

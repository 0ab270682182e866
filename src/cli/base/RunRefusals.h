// The errors the runner prints for failures that escape a command's action, worded in one place so
// that the hub client, the version comparison and the sign-in word an unreadable reply the same way.
#pragma once

#include <string_view>

#include "cli/base/CliError.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

class YamlError;

struct RunRefusals {
    static constexpr std::string_view kOutOfMemoryMessage =
        "Out of memory: the command needed more memory than it could get.";
    // A reply body that is not the JSON the command expects: exit 6.
    static CliError UnreadableReply();
    // A YAML document that cannot be read: exit 8. A failure that knows its file adds, between
    // the message and the advice, the line "At line <n> of '<path>': <detail>".
    static CliError UnreadableYaml(const YamlError* failure = nullptr);
    // The same for YAML text the hub stored in a document (`what`, such as "the stored document's
    // collector"): the line is of that text, and the advice is to check the stored document.
    static CliError UnreadableStoredYaml(const YamlError& failure, std::string_view what);
    // A value the JSON writer's limits refuse: exit 8 naming the file when it came from one, else
    // exit 1 (this program's own fault, not the server's).
    static CliError UnwritableJson(const json::JsonWriteError& failure);
    // A file that could not be read or written, with the system's words for why: exit 8.
    static CliError FileFailure(std::string_view systemMessage);
    // A writing command whose output's reader went away: exit 8.
    static CliError StoppedPartWay();
    // What the command had done to its change when its output failed.
    enum class Change { None, Saved, MayBeMade };
    // A write to standard output or standard error that failed for another reason than a gone
    // reader (a full disk, a closed descriptor): exit 8, naming the stream and the system's words,
    // and saying so when the change was saved already or may have been made.
    static CliError OutputFailure(int descriptor, std::string_view systemMessage, Change change);
    // The run asked for more memory than it could get: exit 9, in our words, never the library's.
    static CliError OutOfMemory();
    // Any other failure: its terminal-safe message, exit 1.
    static CliError Unexpected(std::string_view message);
};

}  // namespace duvran::cli

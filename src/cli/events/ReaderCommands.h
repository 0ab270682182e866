// The commands that move where a deployed integration reads its events from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/client/Routes.h"
#include "cli/kit/Groups.h"
#include "cli/kit/ReaderRows.h"
#include "contracts/api/Readers.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

// The reader rows, their reads and ages in words, are ReaderRows' (ReaderCommands::Read, Age, ...).
struct ReaderCommands : ReaderRows {
    // Adds reader (skip, rewind) to the root; and readers under get.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // The consequence line asked before a move, and its question.
    struct Question {
        std::string Consequence;
        std::string Prompt;
    };
    // From the dry run's plan: a rewind words its first reset (none for an empty plan, which moves
    // nothing); a skip adds up the events of every reset.
    static std::optional<Question> Prompt(std::string_view integration, std::string_view environment,
                                          bool rewind, std::span<const contracts::ReaderReset> resets);
    // The result line of one moved read.
    static std::string Moved(std::string_view integration, bool rewind, const contracts::ReaderReset& reset);
};

}  // namespace duvran::cli

// The record lookup under get.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct RecordCommands {
    // Adds record under get; it does not touch the root.
    static void AddTo(TreeOptions& options, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli

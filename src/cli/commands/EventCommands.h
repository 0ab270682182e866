// The event channel, stored event and entity store commands.
#pragma once

#include "cli/commands/EventSizes.h"
#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

// The byte cells of its tables, EventCommands::Size and EventCommands::Limit, come from EventSizes.
struct EventCommands : EventSizes {
    // Adds channel, events, entities and entitystore to the root; and the channel kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli

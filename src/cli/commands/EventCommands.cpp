/*
 * Adds four sibling commands to the root, in this order: channel and events for event traffic,
 * then entities and entitystore for stored entities and their store.
 */
#include "cli/commands/EventCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void EventCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                          Shell& /*shell*/) {
    root.Add(Verb::Named("channel", "Create and change event channels."));
    root.Add(Verb::Named("events", "List, show, resend and purge stored events."));
    root.Add(Verb::Named("entities", "Read and delete entities."));
    root.Add(Verb::Named("entitystore", "Manage the entity store."));
}

}  // namespace duvran::cli

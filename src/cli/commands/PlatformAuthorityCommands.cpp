/*
 * Adds the authority command beneath an existing platform command, so it must run after that
 * command has joined the root.
 */
#include "cli/commands/PlatformAuthorityCommands.h"

#include <stdexcept>

#include "cli/options/Verb.h"

namespace duvran::cli {

void PlatformAuthorityCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& /*shell*/) {
    cmdline::Command* platform = nullptr;
    for (const auto& command : root.Subcommands()) {
        if (command->Name() != "platform") continue;
        // The loop doesn't stop at the first match, so a duplicate is noticed before anything is
        // added.
        if (platform != nullptr) throw std::logic_error("the root has two platform commands");
        platform = command.get();
    }
    if (platform == nullptr) throw std::logic_error("the root has no platform command");
    platform->Add(Verb::Named("authority", "Get the platform authority's certificate."));
}

}  // namespace duvran::cli

/*
 * Adds the session commands to the root: login, logout, context and whoami as named commands with
 * help texts, then completion, which IdentityCommands builds from the shell. The calls' order is
 * the order of adding.
 */
#include "cli/commands/LoginCommands.h"

#include "cli/commands/IdentityCommands.h"
#include "cli/commands/Verb.h"

namespace duvran::cli {

void LoginCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& shell) {
    root.Add(Verb::Named("login", "Log in to a server and make it the current context."));
    root.Add(Verb::Named("logout", "Remove a context's stored key (the context is kept)."));
    root.Add(Verb::Named("context", "Manage the contexts on this machine."));
    root.Add(Verb::Named("whoami", "Show the server, the context, the key's owner and its grants."));
    root.Add(IdentityCommands::Completion(shell));
}

}  // namespace duvran::cli

/*
 * Builds a command whose action, when run, makes a second command tree and turns it into a shell's
 * completion script.
 */
#include "cli/core/IdentityCommands.h"

#include "cli/base/Shell.h"
#include "cli/core/CommandTree.h"
#include "cli/options/Verb.h"
#include "cli/start/CompletionScripts.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

std::shared_ptr<cmdline::Command> IdentityCommands::Completion(Shell& shell) {
    auto command = Verb::Named("completion", "Print the completion script for one shell.");
    auto name = Verb::Required("shell", "bash, zsh, fish or powershell.", Verb::Place::Name);
    command->Add(name);
    // The tree is built inside the action, not here: CommandTree::Build calls this method, so
    // building one now would never end. The action holds the shell by reference, so the shell must
    // outlive the command.
    command->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&shell, name](const cmdline::ParseResult& parse, const cmdline::InvocationSettings&) -> int {
            const std::string chosen = parse.GetValue(*name);
            // A tree of its own, so that the script covers every command, this one included.
            const auto tree = CommandTree::Build(shell);
            const auto script = CompletionScript::Of(chosen, *tree.Root);
            // An unsupported shell name is refused before anything is written to the output.
            if (!script) return shell.Fail(CompletionScript::Unsupported(chosen));
            shell.Out.Write(*script);
            return ExitCodes::kSuccess;
        }));
    return command;
}

}  // namespace duvran::cli

/*
 * Wraps verbs in actions that the parser can run later. Binding only checks and stores; opening a
 * session or reading the run's settings happens inside the action, from the parse result it is
 * handed. Both server bindings share InSession and differ in the Session function that opens it.
 * The actions that InSession and OnThisMachine build keep references to the options and the shell,
 * so both must outlive the command.
 */
#include "cli/session/CommandActions.h"

#include <stdexcept>

namespace duvran::cli {

namespace {

// Tests each argument as a boolean, which catches a null pointer and an empty std::function alike.
// It has to run before the verb is moved from, and makes a missing verb fail at binding instead of
// at the first run.
template <class... Present>
void Require(const Present&... arguments) {
    if ((... || !arguments)) throw std::invalid_argument("a command action needs every argument");
}

using Opening = bool (*)(const TreeOptions&, const cmdline::ParseResult&, Shell&, std::unique_ptr<Session>&,
                         std::optional<CliError>&);

// The opener is a plain function pointer, while the verb is moved into the action and kept there
// for later runs.
template <class Run>
std::shared_ptr<cmdline::Action> InSession(const TreeOptions& options, Shell& shell, Opening open, Run run) {
    return std::make_shared<cmdline::FunctionAction>(
        [&options, &shell, open, run = std::move(run)](const cmdline::ParseResult& parse,
                                                       const cmdline::InvocationSettings&) {
            std::unique_ptr<Session> session;
            std::optional<CliError> refusal;
            // An opener that returns false must have set the refusal, as it is dereferenced
            // unchecked here.
            if (!open(options, parse, shell, session, refusal)) return shell.Fail(*refusal);
            // The session goes (and the client writes its position back) however the verb ends.
            return run(*session, parse);
        });
}

}  // namespace

std::shared_ptr<cmdline::Command> CommandActions::OnServer(std::shared_ptr<cmdline::Command> command,
                                                           const TreeOptions& options, Shell& shell,
                                                           ServerVerb verb) {
    Require(command, verb);
    command->SetAction(InSession(options, shell, &Session::TryOpen, std::move(verb)));
    return command;
}

std::shared_ptr<cmdline::Command> CommandActions::OnAnyServer(std::shared_ptr<cmdline::Command> command,
                                                              const TreeOptions& options, Shell& shell,
                                                              AnyServerVerb verb) {
    Require(command, verb);
    // This verb takes no parse result, so a small adapter drops it to fit the shape InSession
    // calls.
    command->SetAction(InSession(
        options, shell, &Session::TryOpenWithoutKey,
        [verb = std::move(verb)](Session& session, const cmdline::ParseResult&) { return verb(session); }));
    return command;
}

std::shared_ptr<cmdline::Command> CommandActions::OnThisMachine(std::shared_ptr<cmdline::Command> command,
                                                                const TreeOptions& options, Shell& shell,
                                                                HereBody body) {
    Require(command, body);
    command->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&options, &shell, body = std::move(body)](const cmdline::ParseResult& parse,
                                                   const cmdline::InvocationSettings&) {
            // Read anew on each run, and kept as a local so that the body can take it by
            // reference.
            Invocation invocation = Invocation::Read(options, parse, shell);
            return body(invocation, parse);
        }));
    return command;
}

std::shared_ptr<cmdline::Command> CommandActions::DoesHere(std::shared_ptr<cmdline::Command> command,
                                                           std::shared_ptr<cmdline::Action> action) {
    Require(command, action);
    command->SetAction(std::move(action));
    return command;
}

}  // namespace duvran::cli

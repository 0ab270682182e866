// The API commands' library calls run inside a real session against the test hub: a command "call"
// with one optional argument and --reason, whose verb the test gives.
#pragma once

#include <functional>
#include <string>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {

using CallVerb = std::function<int(Session& call, const std::string& argument)>;

inline Client::TreeExtension Calls(CallVerb verb) {
    return [verb = std::move(verb)](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto command = Verb::Named("call", "A library call of the API commands.");
        auto argument = Verb::Optional("argument", "What the call is given.", Verb::Place::Name);
        command->Add(argument);
        command->Add(options.Common.Reason);
        root.Add(CommandActions::OnServer(command, options, shell,
                                          [argument, verb](Session& call, const cmdline::ParseResult& parse) {
                                              return verb(call, parse.GetValue(*argument));
                                          }));
    };
}

}  // namespace duvran::cli

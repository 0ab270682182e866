// Binds a command's verb to the parser: a hub verb runs inside a Session opened before it and
// disposed after it (also when it throws), an opening refused is printed with its exit code, and a
// verb of this machine gets the run's settings without a client.
#pragma once

#include <functional>
#include <memory>

#include "cli/base/Shell.h"
#include "cli/options/TreeOptions.h"
#include "cli/resolution/Invocation.h"
#include "cli/session/Session.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct CommandActions {
    using ServerVerb = std::function<int(Session& session, const cmdline::ParseResult& parse)>;
    using AnyServerVerb = std::function<int(Session& session)>;
    using HereBody = std::function<int(Invocation& invocation, const cmdline::ParseResult& parse)>;

    // Each returns the command it was given; every argument must be present (std::invalid_argument).
    // The verb needs a server and a key.
    static std::shared_ptr<cmdline::Command> OnServer(std::shared_ptr<cmdline::Command> command,
                                                      const TreeOptions& options, Shell& shell,
                                                      ServerVerb verb);
    // The verb needs a server only.
    static std::shared_ptr<cmdline::Command> OnAnyServer(std::shared_ptr<cmdline::Command> command,
                                                         const TreeOptions& options, Shell& shell,
                                                         AnyServerVerb verb);
    // Nothing is sent: the body works on the run's settings alone.
    static std::shared_ptr<cmdline::Command> OnThisMachine(std::shared_ptr<cmdline::Command> command,
                                                           const TreeOptions& options, Shell& shell,
                                                           HereBody body);
    static std::shared_ptr<cmdline::Command> DoesHere(std::shared_ptr<cmdline::Command> command,
                                                      std::shared_ptr<cmdline::Action> action);
};

}  // namespace duvran::cli

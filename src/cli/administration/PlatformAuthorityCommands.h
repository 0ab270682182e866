// The platform authority commands, under the root's platform command: fetching the installation's
// own certificate authority, to trust it on a machine before anyone has logged in.
#pragma once

#include <memory>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct PlatformAuthorityCommands {
    // Adds authority under the root's platform command, which must exist exactly once (std::logic_error
    // otherwise).
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
    // get: the certificate as PEM or DER, to standard output or a file, with its SHA-256 fingerprint
    // and the names it may sign. Needs a server, no key.
    static std::shared_ptr<cmdline::Command> Get(TreeOptions& options, Shell& shell);
};

}  // namespace duvran::cli

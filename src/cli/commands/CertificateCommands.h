// The certificate, DNS connection and certificate authority commands.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct CertificateCommands {
    // Adds certificates to the root; and the certificate kinds to get and describe.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli

// get apim-instances: the reports of the platform's own API-gateway instances, of the hub and of the
// sites, as a table of where each runs, its entrances and the gateway revisions it serves.
#pragma once

#include <memory>
#include <string>

#include "contracts/api/ApimInstances.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct ApimInstanceCommands {
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    // "<gateway> (old certificate of <hostname>)" when the hostname is set, else
    // "<gateway> (revision <revision>, current <current>)".
    static std::string Behind(const contracts::ApimInstanceBehind& behind);
};

}  // namespace duvran::cli

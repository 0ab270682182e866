// The metrics command.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct MetricCommands {
    // Adds metrics to the root with the metric options and the --since, --from and --to of log reads, and
    // lets its -o take csv.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
};

}  // namespace duvran::cli

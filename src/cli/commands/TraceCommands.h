// The trace list and trace lookup.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct TreeOptions;

struct TraceCommands {
    // Adds traces and trace to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root);
};

}  // namespace duvran::cli

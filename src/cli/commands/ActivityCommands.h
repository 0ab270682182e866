// The activity list.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct TreeOptions;

struct ActivityCommands {
    // Adds activity to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root);
};

}  // namespace duvran::cli

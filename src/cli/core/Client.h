// The run of one command line: build the tree, parse, refuse usage errors before anything is
// sent, run the chosen action within the run's cancellation, and turn every failure that escapes
// it into one printed error and an exit code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/base/Shell.h"
#include "cli/options/TreeOptions.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

struct Client {
    // Adds commands to the tree after it is built (the hidden hooks of the process tests, test
    // commands in tests).
    using TreeExtension = std::function<void(cmdline::Command& root, TreeOptions& options, Shell& shell)>;

    // The whole run of the words after the program's name; its exit code. A program reading the
    // output that goes away ends a listing quietly (0) and a writing command with 8.
    static int Run(const std::vector<std::string>& arguments, Shell& shell, const TreeExtension& extend = {});
    // A parsed line: the colour switch, the refusals, then the action and the mapping of what
    // escapes it. A broken pipe passes through.
    static int RunCommand(const cmdline::ParseResult& parse, const TreeOptions& options, Shell& shell);
    // The refusal of a writing command whose output's reader went away; 8 even when it cannot be
    // printed.
    static int StoppedPartWay(Shell& shell);
};

}  // namespace duvran::cli

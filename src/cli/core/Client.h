// The run of one command line: build the tree, parse, refuse usage errors before anything is
// sent, run the chosen action within the run's cancellation, and turn every failure that escapes
// it into one printed error and an exit code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/base/Shell.h"
#include "cli/core/CommandTree.h"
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
    // The same on `tree`, which is built (and extended) first when it is empty. A tree holds the
    // shell it was built for by its place, so it serves again only a shell in that place, made as
    // that one was: the tests run thousands of lines so without building the tree for each.
    static int Run(const std::vector<std::string>& arguments, Shell& shell, BuiltTree& tree,
                   const TreeExtension& extend = {});
    // A parsed line: the colour switch, the refusals, then the action and the mapping of what
    // escapes it. A broken pipe passes through.
    static int RunCommand(const cmdline::ParseResult& parse, const TreeOptions& options, Shell& shell);
    // The refusal of a writing command whose output's reader went away; 8 even when it cannot be
    // printed.
    static int StoppedPartWay(Shell& shell);
};

}  // namespace duvran::cli

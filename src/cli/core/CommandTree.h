// Builds the whole command tree of one run: the root, its options, every command group in its
// fixed order, the version command and, last, the generic verbs.
#pragma once

#include <memory>

#include "cli/options/TreeOptions.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;

// The root and the options its commands share; the options' validators and the help read the
// options, so keep both for as long as the root is parsed against.
struct BuiltTree {
    std::shared_ptr<cmdline::Command> Root;
    std::shared_ptr<TreeOptions> Options;
};

struct CommandTree {
    static constexpr std::string_view kRootDescription =
        "The command line of the Duvran integration platform.";

    // Every group receives the shell, for the actions it builds.
    static BuiltTree Build(Shell& shell);
};

}  // namespace duvran::cli

// The four generic verbs (get, describe, delete, create) under which every area adds its kind, so
// that "duvran get projects" exists beside "duvran project ...".
#pragma once

#include <memory>
#include <string>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct Groups {
    std::shared_ptr<cmdline::Command> Get;
    std::shared_ptr<cmdline::Command> Describe;
    std::shared_ptr<cmdline::Command> Delete;
    std::shared_ptr<cmdline::Command> Create;

    // The four commands, not yet on the root.
    static Groups Build();
    // Adds get, describe, delete and create to the root, in that order; they come after every other
    // command of the root.
    static void AddTo(const Groups& groups, cmdline::Command& root);

    // Equal when each member is the same command.
    friend bool operator==(const Groups&, const Groups&) = default;
    std::string ToString() const;
};

}  // namespace duvran::cli

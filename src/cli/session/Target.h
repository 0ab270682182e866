// The value of a "project/name" argument: the project with where it came from, the name, and the
// environment when the command targets one.
#pragma once

#include <optional>
#include <string>

#include "cli/resolution/Sourced.h"

namespace duvran::cli {

struct Target {
    Sourced Project;
    std::string Name;
    std::optional<std::string> Environment;

    // "project/name".
    std::string Qualified() const { return Project.Value + "/" + Name; }

    friend bool operator==(const Target&, const Target&) = default;
};

}  // namespace duvran::cli

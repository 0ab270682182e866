// A value with the words that say where it came from ("--project", "DUVRAN_ENV", "context",
// "argument", "from <file>"), and an environment with whether this run named it.
#pragma once

#include <string>

namespace duvran::cli {

struct Sourced {
    std::string Value;
    std::string Source;

    friend bool operator==(const Sourced&, const Sourced&) = default;
};

struct ResolvedEnvironment {
    Sourced Value;
    // Named by option or variable on this run, rather than taken from the stored context.
    bool WasNamed = false;

    friend bool operator==(const ResolvedEnvironment&, const ResolvedEnvironment&) = default;
};

}  // namespace duvran::cli

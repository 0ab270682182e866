// What a check says about one file: a refusal, a warning or a note, at a line or about the file as
// a whole; and the report that gathers a run's findings in the order they were found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/sources/DependencyGrammar.h"

namespace duvran::cli {

enum class FindingSeverity { Refusal = 0, Warning = 1, Note = 2 };

struct Finding {
    // As the apply set or the directory gave it.
    std::string File;
    std::string Message;
    // Commands shown under a warning; only checks against a hub give them.
    std::optional<std::vector<Fix>> Fixes;
    FindingSeverity Severity = FindingSeverity::Refusal;
    // From 1; none for the file as a whole.
    std::optional<std::int32_t> Line;

    // The file, or "<file>:<line>".
    std::string Location() const;
    // "<location>: <message>".
    std::string ToString() const;
    // The finding of one dependency reading: none without a message; a refusal when the reading
    // is refused, else a warning.
    static std::optional<Finding> Of(const contracts::DependencyReading& reading, std::string file,
                                     std::optional<std::int32_t> line);

    friend bool operator==(const Finding&, const Finding&) = default;
};

struct CheckReport {
    std::vector<Finding> Findings;

    // Those of one severity, in the order found.
    std::vector<Finding> Of(FindingSeverity severity) const;
};

}  // namespace duvran::cli

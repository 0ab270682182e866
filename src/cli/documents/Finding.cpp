/*
 * Words findings for output, turns dependency readings into findings and picks a report's findings
 * by severity.
 */
#include "cli/documents/Finding.h"

namespace duvran::cli {

std::string Finding::Location() const {
    return Line ? File + ":" + std::to_string(*Line) : File;
}

std::string Finding::ToString() const {
    return Location() + ": " + Message;
}

std::optional<Finding> Finding::Of(const contracts::DependencyReading& reading, std::string file,
                                   std::optional<std::int32_t> line) {
    if (!reading.Message) return std::nullopt;
    // Any outcome other than Refused becomes a warning, so an outcome added to the enumeration
    // comes through as one unless it gets a branch here.
    const FindingSeverity severity = reading.Outcome == contracts::DependencyOutcome::Refused
                                         ? FindingSeverity::Refusal
                                         : FindingSeverity::Warning;
    return Finding{std::move(file), *reading.Message, std::nullopt, severity, line};
}

std::vector<Finding> CheckReport::Of(FindingSeverity severity) const {
    std::vector<Finding> found;
    for (const Finding& finding : Findings) {
        if (finding.Severity == severity) found.push_back(finding);
    }
    return found;
}

}  // namespace duvran::cli

/*
 * Reads and writes option durations through the shared grammar, and words the refusal of a value
 * that isn't one.
 */
#include "cli/base/Durations.h"

#include "contracts/grammars/DurationGrammar.h"

namespace duvran::cli {

std::optional<Ticks> Durations::Parse(std::string_view text) {
    return contracts::DurationGrammar::Read(text);
}

std::string Durations::Write(std::optional<Ticks> duration) {
    // Absence is tested first, as the comparison dereferences the value; 0 and below never reach
    // the grammar.
    if (!duration || *duration <= Ticks::zero()) return "";
    return contracts::DurationGrammar::Write(*duration);
}

std::string Durations::Refusal(std::string_view value, std::string_view flag) {
    return "'" + std::string(value) + "' isn't a duration: write " + std::string(flag) +
           " as a number and a unit, such as 30s, 10m, 12h or 7d.";
}

}  // namespace duvran::cli

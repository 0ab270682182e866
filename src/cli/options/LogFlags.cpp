/*
 * Makes the thirteen log options and hands them out in two groups. AddTo puts the seven that log
 * commands have in common on a command; the time window, correlation id, histogram and top-errors
 * options are left for a command to add itself. Code that serves several log commands can
 * therefore ask Takes whether the one being run has an option at all.
 */
#include "cli/options/LogFlags.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

LogFlags::LogFlags()
    : Follow(Verb::Flag("--follow", "Print new lines as they arrive, until Ctrl-C.", {"-f"})),
      Since(Verb::Text("--since", "How far back to read, such as 10m.")),
      From(Verb::Text("--from", "Start of the window, as a time or as how long ago.")),
      To(Verb::Text("--to", "End of the window, as a time or as how long ago.")),
      Level(Verb::Text("--level",
                       "Show only lines at this level or above: trace, debug, info, warn, error or fatal.")),
      Query(Verb::Text("--query", "Full-text query over the lines, in the log store's query language.")),
      CorrelationId(Verb::Text("--correlation-id", "Show only lines with this correlation id.")),
      Limit(Verb::Number("--limit", "Number of lines to read, at most 5,000.",
                         "the number of lines to read, at most 5,000")),
      Before(Verb::Text("--before", "Read lines older than the one with this _id.")),
      After(Verb::Text("--after", "Read lines newer than the one with this _id.")),
      Histogram(Verb::Flag("--histogram", "Print line counts per interval and level instead of lines.")),
      Interval(Verb::Text("--interval", "Width of one histogram interval, such as 5m or 1h.")),
      TopErrors(Verb::Flag(
          "--top-errors",
          "Print the most common errors of the window, one row per exception and route, instead of "
          "lines.")) {}

// The command receives the shared pointers themselves, so the same option object can sit on
// several commands. An option added here reaches each command that calls this.
void LogFlags::AddTo(cmdline::Command& command) const {
    command.Add(Follow);
    command.Add(Since);
    command.Add(Level);
    command.Add(Query);
    command.Add(Limit);
    command.Add(Before);
    command.Add(After);
}

// Asks the innermost command of the parse, so the answer is about the subcommand that was reached,
// not the group above it.
bool LogFlags::Takes(const cmdline::ParseResult& parse, const cmdline::OptionBase& option) {
    return parse.Innermost().GetCommand().HasOption(option);
}

}  // namespace duvran::cli

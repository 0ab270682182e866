/*
 * Builds the optional integration argument and the options that narrow or page a trace list.
 * --limit is the one value turned into a number while parsing; durations and positions stay text
 * for the reader to interpret. Nothing here ties options together, so --before and --after can
 * both be present in one parse.
 */
#include "cli/options/TraceFlags.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

TraceFlags::TraceFlags()
    : Integration(Verb::Optional("integration", "Integration as project/name.", Verb::Place::Name)),
      Api(Verb::Text("--api", "API to list traces for, as project/name, with @version for one version.")),
      Errors(Verb::Flag("--errors", "List only failed traces.")),
      MinDuration(Verb::Text("--min-duration",
                             "List only traces that took at least this long, such as 500ms or 2s.")),
      Route(Verb::Text(
          "--route", "List only traces that ran in this route, by its id or by the endpoint it reads from.")),
      Limit(Verb::Number("--limit", "Number of traces to list, at most 1,000.",
                         "the number of traces to list, at most 1,000")),
      Before(Verb::Text(
          "--before",
          "List the traces that started before the one at this position (the command at the end of a "
          "page gives it).")),
      After(Verb::Text("--after", "List the traces that started after the one at this position.")) {}

}  // namespace duvran::cli

/*
 * Builds the optional integration argument and the options of metric reads through the Verb
 * factories. The argument is declared as a name place, while the options are free text. The
 * choices listed in the help, such as rate or p95 for --agg, are wording only: no validator is
 * attached here, so a value outside the list gets through this file unrefused.
 */
#include "cli/options/MetricFlags.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

MetricFlags::MetricFlags()
    : Integration(Verb::Optional("integration", "Integration as project/name.", Verb::Place::Name)),
      Api(Verb::Text("--api", "API as project/name, or project/name@version for one version.")),
      Name(Verb::Text(
          "--name",
          "Draw one metric: a figure such as messages, failed or memory, a stored metric name, or the "
          "integration's own counter, such as invoices.processed.")),
      Agg(Verb::Text(
          "--agg",
          "How a stored metric or own counter in --name is aggregated over each step: rate, increase, "
          "last, max, min, avg, p50, p95 or p99.")),
      By(Verb::Text(
          "--by",
          "What to split by: route, agent or version for a chart, status, version, route or subscription "
          "for an API, or integration or api for an environment. An integration's own counter splits by "
          "agent, version or one of its attributes.")),
      Step(Verb::Text("--step", "Time each point of a chart covers, such as 5m.")),
      Query(Verb::Text("--query", "A MetricsQL expression to draw.")) {}

}  // namespace duvran::cli

/*
 * Builds the metrics command from option objects that the shared TreeOptions holds, taking its
 * time window from the log flags. Options and CSV support must be added before the last line,
 * which moves the command into the root.
 */
#include "cli/commands/MetricCommands.h"

#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"

namespace duvran::cli {

void MetricCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& /*shell*/) {
    auto metrics = Verb::Named(
        "metrics",
        "Show the metrics of an integration, an API or an environment, or chart one metric over a "
        "window.");
    const auto& flags = options.MetricFlags;
    metrics->Add(flags.Integration);
    for (const auto& option : {flags.Api, flags.Name, flags.Agg, flags.By, flags.Step, flags.Query})
        metrics->Add(option);
    metrics->Add(options.LogFlags.Since);
    metrics->Add(options.LogFlags.From);
    metrics->Add(options.LogFlags.To);
    options.Common.AcceptCsv(*metrics);
    root.Add(std::move(metrics));
}

}  // namespace duvran::cli

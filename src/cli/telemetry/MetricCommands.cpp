/*
 * Sets up the `metrics` command and sends each call to one of five forms: an expression's chart, a
 * named metric's chart, an integration's report, an API's report or an environment's lists. `Run`
 * first refuses option mixes from the typed values alone, then resolves the window, the
 * integration and the environment, and takes the first form that fits, in that order. Both chart
 * forms scope their query through `FilterOf` and end in `MetricCharts::Print`.
 */
#include "cli/telemetry/MetricCommands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "cli/client/DuvranClient.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/telemetry/IntegrationMetrics.h"
#include "cli/telemetry/MetricCharts.h"
#include "cli/telemetry/MetricLists.h"
#include "cli/views/ApiMetrics.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Metrics.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using Pairs = TelemetryFilter::Pairs;

// The options as typed; an empty value counts as not given.
struct MetricFlagsTyped {
    // Absence is the empty string here, unlike the optionals below, so tests on it use `empty()`.
    std::string Integration;
    std::optional<std::string> Api, Name, Agg, By, Step, Query;
    bool Csv = false;

    MetricFlagsTyped(const TreeOptions& options, const cmdline::ParseResult& parse) {
        const MetricFlags& flags = options.MetricFlags;
        Integration = parse.GetValue(*flags.Integration);
        Api = CommonOptions::ReadGiven(parse, *flags.Api);
        Name = CommonOptions::ReadGiven(parse, *flags.Name);
        Agg = CommonOptions::ReadGiven(parse, *flags.Agg);
        By = CommonOptions::ReadGiven(parse, *flags.By);
        Step = CommonOptions::ReadGiven(parse, *flags.Step);
        Query = CommonOptions::ReadGiven(parse, *flags.Query);
        Csv = CommonOptions::Read(parse, *options.Common.Output) == "csv";
    }
};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Returns nothing when the mix is allowed. The order matters: --name and --query each return
// before the later tests, so --step and -o csv can be refused there without looking at those two
// again. A new rule has to stand above the return of the form it concerns.
std::optional<CliError> Refusal(const MetricFlagsTyped& typed) {
    const auto refuse = [](std::string message) {
        return std::optional<CliError>(CliError(ExitCodes::kUsage, std::move(message)));
    };
    if (!typed.Integration.empty() && typed.Api)
        return refuse("An integration and --api can't be used together.");
    if (typed.Name && typed.Query) return refuse("--name can't be used with --query.");
    if (typed.Name) return std::nullopt;
    if (typed.Agg) return refuse("--agg requires --name.");
    if (typed.Query) {
        if (typed.By) return refuse("--by can't be used with --query: split the expression itself.");
        return std::nullopt;
    }
    if (typed.Step) return refuse("--step requires --name or --query.");
    if (typed.Csv) return refuse("-o csv requires --name or --query.");
    if (!typed.Integration.empty()) {
        // The integration's report takes no split, and `Run` doesn't pass --by on to it, so the
        // option is refused here instead of being silently dropped.
        if (typed.By) return refuse("--by requires --name with an integration.");
        return std::nullopt;
    }
    if (typed.Api) {
        // The allowed splits differ by report, so an API and an environment are checked against
        // separate lists. With --name this line isn't reached, and --by goes into the query as
        // typed.
        if (typed.By && !OneOf(ApiMetrics::Splits, *typed.By))
            return refuse("--by '" + *typed.By +
                          "' isn't a split of an API. Use status, version, route or subscription.");
        return std::nullopt;
    }
    if (typed.By && !OneOf(MetricLists::Splits, *typed.By))
        return refuse("--by '" + *typed.By + "' isn't a split of an environment. Use integration or api.");
    return std::nullopt;
}

// The kept form of a dotted name: an integration's own counter is stored with "_" for "." and
// often with "_total" after it.
std::string StoredName(Session& call, const std::string& name, const Pairs& pairs) {
    // A name without a dot is used as typed and costs no request.
    if (name.find('.') == std::string::npos) return name;
    std::string candidate = name;
    std::replace(candidate.begin(), candidate.end(), '.', '_');
    const ApiResponse reply =
        call.HubClient.Get(TelemetryFilter::Route("api/v1/metrics/names", pairs), call.Shell.Stop());
    // A failed or unreadable list is not reported: the underscored name is a usable guess, and the
    // chart request goes ahead with it.
    if (!reply.Ok()) return candidate;
    std::vector<std::string> names;
    try {
        names = contracts::TextsOf(DuvranClient::Read<contracts::MetricNames>(reply.Body).names);
    } catch (const json::JsonError&) {
        return candidate;
    }
    const auto kept = [&names](const std::string& word) {
        return std::find(names.begin(), names.end(), word) != names.end();
    };
    // For "orders.failed" this tries "orders_failed", then "orders_failed_total". The plain form
    // wins when both are kept, and it is also the answer when neither is.
    if (kept(candidate)) return candidate;
    if (kept(candidate + "_total")) return candidate + "_total";
    return candidate;
}

// The pairs of the integration when one is given, else of --api (none without either).
Pairs FilterOf(const MetricFlagsTyped& typed, const std::optional<Target>& target) {
    // `Refusal` has ruled out an integration together with --api, so putting the target first
    // hides nothing the user typed.
    return target ? TelemetryFilter::Of(*target) : TelemetryFilter::OfApi(typed.Api.value_or(""));
}

int Chart(Session& call, const MetricFlagsTyped& typed, const std::optional<Target>& target,
          const std::string& environment, const Pairs& window) {
    Pairs pairs = FilterOf(typed, target);
    pairs.emplace_back("environment", environment);
    pairs.insert(pairs.end(), window.begin(), window.end());
    // Looked up before the name, aggregation, split and step are added, so the list of names is
    // asked for with just the scope, environment and window.
    const std::string stored = StoredName(call, *typed.Name, pairs);
    // The title shows the name as typed, not its stored form, so a note about it matches the
    // command line.
    std::string title = "'" + *typed.Name + "'";
    if (target)
        title += " of integration '" + target->Qualified() + "'";
    else if (typed.Api)
        title += " of API '" + *typed.Api + "'";
    title += " in environment '" + environment + "'";
    pairs.emplace_back("name", stored);
    pairs.emplace_back("agg", typed.Agg.value_or(""));
    pairs.emplace_back("by", typed.By.value_or(""));
    pairs.emplace_back("step", typed.Step.value_or(""));
    return MetricCharts::Print(call, pairs, title, typed.Csv);
}

int Run(const TreeOptions& options, Session& call, const cmdline::ParseResult& parse) {
    Shell& shell = call.Shell;
    const MetricFlagsTyped typed(options, parse);
    if (auto refusal = Refusal(typed)) return shell.Fail(*refusal);
    std::optional<CliError> refusal;
    TimeWindow window;
    if (!Arguments::TryWindow(parse.GetValue(*options.LogFlags.Since), parse.GetValue(*options.LogFlags.From),
                              parse.GetValue(*options.LogFlags.To), shell.Clock.Now(), window, refusal))
        return shell.Fail(*refusal);
    std::optional<Target> target;
    if (!typed.Integration.empty()) {
        // Resolved into a local first, so `target` is set only on success; from here on, its
        // presence means that an integration was given.
        Target resolved;
        if (!call.TryTarget(typed.Integration, resolved, refusal)) return shell.Fail(*refusal);
        target = std::move(resolved);
    }
    ResolvedEnvironment resolved;
    // A missing environment is not refused yet: the error is kept until the expression form, which
    // can do without one, has had its chance.
    std::optional<CliError> noEnvironment;
    const bool hasEnvironment = call.TryEnvironment(resolved, noEnvironment);
    const std::string environment = hasEnvironment ? resolved.Value.Value : std::string();

    if (typed.Query) {
        // An expression names its own series, so it draws even where no environment is known.
        Pairs pairs = FilterOf(typed, target);
        // May be empty here, as `noEnvironment` hasn't been checked.
        pairs.emplace_back("environment", environment);
        pairs.emplace_back("q", *typed.Query);
        pairs.emplace_back("step", typed.Step.value_or(""));
        pairs.insert(pairs.end(), window.begin(), window.end());
        return MetricCharts::Print(call, pairs, "the expression", typed.Csv);
    }
    // The forms below all need an environment, so the error kept earlier is reported now.
    if (!hasEnvironment) return shell.Fail(*noEnvironment);
    // --name goes first because it can be combined with an integration or --api, which then only
    // narrow the chart; tested later, it would lose to their reports.
    if (typed.Name) return Chart(call, typed, target, environment, window);
    if (target) return IntegrationMetrics::Print(call, *target, environment, window);
    if (typed.Api) return ApiMetrics::Print(call, *typed.Api, environment, typed.By, window);
    return MetricLists::Print(call, environment, CommonOptions::Read(parse, *options.Common.Project),
                              typed.By, window);
}

}  // namespace

void MetricCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    auto metrics = Verb::Named(
        "metrics",
        "Show the metrics of an integration, an API or an environment, or chart one metric over a "
        "window.");
    // These are the same option objects that `MetricFlagsTyped` later looks up in the parse
    // result, so an option read there must also be added here.
    const auto& flags = options.MetricFlags;
    metrics->Add(flags.Integration);
    for (const auto& option : {flags.Api, flags.Name, flags.Agg, flags.By, flags.Step, flags.Query})
        metrics->Add(option);
    // The window options are shared with the log flags, and `Run` reads them from there too.
    metrics->Add(options.LogFlags.Since);
    metrics->Add(options.LogFlags.From);
    metrics->Add(options.LogFlags.To);
    options.Common.AcceptCsv(*metrics);
    // The action holds `options` by reference, so it must outlive the command tree.
    root.Add(CommandActions::OnServer(
        std::move(metrics), options, shell,
        [&options](Session& call, const cmdline::ParseResult& parse) { return Run(options, call, parse); }));
}

}  // namespace duvran::cli

/*
 * Write reads the integrations seen behind the API, then one metric summary per environment,
 * gathers the resulting sentences in a list and prints them after a blank line. LastDay turns one
 * summary into its sentence, using the part label that Write works out from the API's types and
 * the first integration. That label is why the integrations are read first, although their own
 * sentence is printed last. When no sentence was gathered, not even the blank line is written.
 */
#include "cli/apis/ApiFigures.h"

#include <unordered_set>
#include <vector>

#include "cli/kit/Arguments.h"
#include "cli/session/Session.h"
#include "cli/views/ApiMetrics.h"
#include "cli/views/Figures.h"
#include "cli/views/TelemetryFilter.h"
#include "cli/views/TelemetryReads.h"
#include "contracts/api/RelatedEntities.h"
#include "contracts/grammars/Wording.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

// A figure the summary lacks counts as 0, so a summary with calls but no failure figures gives
// shares of zero.
double Value(const json::OrderedMap<double>& values, std::string_view name) {
    const double* value = values.Find(name);
    return value ? *value : 0;
}

// The related integrations, each once by its uid (the first kept).
std::vector<contracts::RelatedEntity> Related(Session& session, std::string_view api) {
    const auto related = TelemetryReads::Beside<contracts::RelatedEntities>(
        session, TelemetryFilter::Route("api/v1/traces/_related", TelemetryFilter::OfApi(api)));
    std::vector<contracts::RelatedEntity> integrations;
    if (!related || !related->integrations) return integrations;
    std::unordered_set<std::string> uids;
    for (const auto& each : contracts::Present(*related->integrations)) {
        // insert reports false for a uid seen before, which drops the repeat. An entry without a
        // uid can't be matched to another and is kept.
        if (each.uid && !uids.insert(*each.uid).second) continue;
        integrations.push_back(each);
    }
    return integrations;
}

std::string Behind(const std::vector<contracts::RelatedEntity>& integrations) {
    std::vector<std::string> texts;
    texts.reserve(integrations.size());
    for (const auto& each : integrations) {
        texts.push_back(each.project.value_or("") + "/" + each.name.value_or("") +
                        (each.exists ? "" : " (deleted)"));
    }
    if (texts.size() == 1) return "Behind it: integration " + texts.front() + ", seen in its traces.";
    return "Behind it: integrations " + contracts::SentenceList::Join(texts) + ", seen in their traces.";
}

}  // namespace

std::string ApiFigures::LastDay(const json::OrderedMap<double>& values, std::string_view environment,
                                const ApiPart& part) {
    const std::string lead = "Last 24 h in " + std::string(environment) + ": ";
    const double* calls = values.Find("calls");
    // Written as a negated comparison so that NaN is caught along with zero and negative counts.
    // It also guards the divisions below.
    if (!calls || !(*calls > 0)) return lead + "no calls.";
    const std::string count = Figures::Count(*calls);
    // The singular follows the formatted text, so the noun agrees with the number the reader sees.
    // Both shares are of all calls: 200 calls with failed_ours at 5 hand 0.025 to Figures::Share.
    std::string line =
        lead + (count == "1" ? "1 call" : count + " calls") + ", " +
        Figures::Share(Value(values, "failed_ours") / *calls) + " failed on the server side, " +
        Figures::Share(Value(values, "failed_callers") / *calls) + " failed on the callers' side";
    if (const double* slowest = values.Find("response_time_slowest")) {
        line += ", the slowest 5 % in " + Figures::Duration(*slowest);
    }
    if (const auto within = ApiPart::WithinWhole(values))
        line += " with " + part.Name + " " + Figures::Duration(*within);
    return line + ".";
}

void ApiFigures::Write(Session& call, std::string_view api, std::span<const std::string> types,
                       std::span<const std::string> environments) {
    const std::vector<contracts::RelatedEntity> integrations = Related(call, api);
    std::optional<std::string> behind;
    if (!integrations.empty()) {
        // The first integration alone names the part behind the API, even when several were seen.
        behind = ApiPart::BehindName(TelemetryFilter::Split(api, false).Project, integrations.front().project,
                                     integrations.front().name);
    }
    const ApiPart part = ApiPart::Of(types, behind);

    // Read once, so the windows of all environments have the same two ends.
    const Moment now = call.Shell.Clock.Now();
    std::vector<std::string> lines;
    for (const std::string& environment : environments) {
        TelemetryFilter::Pairs query = TelemetryFilter::OfApi(api);
        query.emplace_back("environment", environment);
        query.emplace_back("from", Arguments::Moment(now - std::chrono::hours(24)));
        query.emplace_back("to", Arguments::Moment(now));
        const auto summary = TelemetryReads::Beside<contracts::MetricSummary>(
            call, TelemetryFilter::Route("api/v1/metrics/summary", query));
        // Sentences gathered for earlier environments are still printed, and so is the one about
        // the integrations.
        if (!summary) break;
        // A summary without values becomes an empty map, which LastDay words as "no calls".
        lines.push_back(LastDay(summary->values.value_or(json::OrderedMap<double>{}), environment, part));
    }
    if (!integrations.empty()) lines.push_back(Behind(integrations));
    if (lines.empty()) return;
    call.Shell.Out.WriteLine("");
    for (const auto& line : lines) call.Shell.Out.WriteLine(line);
}

}  // namespace duvran::cli

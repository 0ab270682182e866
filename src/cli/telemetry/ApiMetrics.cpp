/*
 * Turns API figures and outcome labels into the words and values a report shows. ApiPart names the
 * time spent behind an API and checks the upstream figure against the whole, while ApiMetrics
 * sorts outcomes by who caused them. The functions keep no state and work from their arguments and
 * the fixed name lists.
 */
#include "cli/telemetry/ApiMetrics.h"

#include <algorithm>

#include "contracts/grammars/Wording.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

using contracts::TelemetryNames;

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Surrounding white space and a leading sign allowed, as a status label may come.
std::optional<std::int64_t> StatusNumber(std::string_view status) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!status.empty() && space(status.front())) status.remove_prefix(1);
    while (!status.empty() && space(status.back())) status.remove_suffix(1);
    return text::ParseInt64(status);
}

}  // namespace

// Two webhooks out of two give "store time" with the flag set; one out of two gives "upstream or
// store time", even when a name is supplied. The name is used only when there are no webhooks, so
// "crm" becomes "crm's part".
ApiPart ApiPart::Of(std::span<const std::string> types, const std::optional<std::string>& behind) {
    const auto webhooks =
        static_cast<std::size_t>(std::count(types.begin(), types.end(), std::string_view("webhook")));
    if (!types.empty() && webhooks == types.size()) return {"store time", true};
    if (webhooks == 0 && behind && !behind->empty()) return {*behind + "'s part", false};
    return {webhooks > 0 ? "upstream or store time" : "upstream time", false};
}

// The project is written only when it differs: orders in crm, seen from shop, is "crm/orders". Two
// absent projects compare equal and give the bare name.
std::string ApiPart::BehindName(const std::optional<std::string>& project,
                                const std::optional<std::string>& relatedProject,
                                const std::optional<std::string>& relatedName) {
    const std::string name = relatedName.value_or("");
    if (relatedProject == project) return name;
    return relatedProject.value_or("") + "/" + name;
}

// A part can't be longer than its whole: upstream 120 with a whole of 90 gives no value. Without a
// whole to compare, the upstream figure is returned as it is.
std::optional<double> ApiPart::WithinWhole(const json::OrderedMap<double>& values) {
    const double* upstream = values.Find("upstream_time_slowest");
    if (!upstream) return std::nullopt;
    const double* whole = values.Find("response_time_slowest");
    if (whole && *whole < *upstream) return std::nullopt;
    return *upstream;
}

bool ApiMetrics::Ours(std::string_view outcome) {
    return Among(TelemetryNames::ServerFailures, outcome);
}

// A known outcome decides before the status is looked at. Otherwise 503 is the server side, 404 is
// the callers' and 302 succeeded; a status that isn't a number counts as 0 and so as succeeded.
std::string ApiMetrics::Side(std::string_view outcome, std::string_view status) {
    if (outcome == "ok") return "succeeded";
    if (Ours(outcome)) return "failed, server side";
    if (Among(TelemetryNames::CallerFailures, outcome)) return "failed, callers'";
    const std::optional<std::int64_t> number = StatusNumber(status);
    if (number && *number >= 500) return "failed, server side";
    return number.value_or(0) < 400 ? "succeeded" : "failed, callers'";
}

}  // namespace duvran::cli

/*
 * Builds the usage map from two metric summaries: the last 24 hours give the counts, and the
 * metrics' retention period gives the last call. Read merges both under one
 * environment/project/name key, which the listing rebuilds to find a subscription's entry. Without
 * the first summary there is no map at all; without the second the counts stand and the last calls
 * stay none.
 */
#include "cli/apis/SubscriptionUsage.h"

#include <algorithm>

#include "cli/kit/Arguments.h"
#include "cli/session/Session.h"
#include "cli/views/StoreRetentions.h"
#include "cli/views/TelemetryReads.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

// A missing value counts as zero, so adding it leaves a sum unchanged.
double Figure(const contracts::MetricSummaryRow& row, std::string_view name) {
    if (!row.values) return 0;
    const double* value = row.values->Find(name);
    return value ? *value : 0;
}

std::string KeyOf(const contracts::MetricSummaryRow& row) {
    return SubscriptionUsage::Key(row.environment.value_or(""), row.project.value_or(""),
                                  row.name.value_or(""));
}

}  // namespace

std::string SubscriptionUsage::Key(std::string_view environment, std::string_view project,
                                   std::string_view name) {
    std::string key;
    // The 2 is for the slashes: "prod", "shop" and "mobile" need 4 + 4 + 6 + 2 = 16 characters.
    key.reserve(environment.size() + project.size() + name.size() + 2);
    return key.append(environment).append("/").append(project).append("/").append(name);
}

std::string SubscriptionUsage::Route(std::string_view project, std::string_view environment, Moment from,
                                     Moment to) {
    return TelemetryFilter::Route("api/v1/metrics/summary", {{"by", "subscription"},
                                                             {"project", std::string(project)},
                                                             {"environment", std::string(environment)},
                                                             {"from", Arguments::Moment(from)},
                                                             {"to", Arguments::Moment(to)}});
}

std::optional<SubscriptionUsage::ByKey> SubscriptionUsage::Read(Session& session, std::string_view project,
                                                                std::string_view environment) {
    // Taken once, so both windows end at the same moment.
    const Moment now = session.Shell.Clock.Now();
    const auto lastDay = TelemetryReads::Beside<contracts::MetricSummary>(
        session, Route(project, environment, now - std::chrono::hours(24), now));
    if (!lastDay) return std::nullopt;
    const contracts::TelemetryRetention retention = StoreRetentions::Read(session);
    const auto kept = TelemetryReads::Beside<contracts::MetricSummary>(
        session, Route(project, environment, Earlier(now, retention.metrics.value_or(Ticks{})), now));

    ByKey usage;
    if (lastDay->rows) {
        for (const auto& row : contracts::Present(*lastDay->rows)) {
            // The first row of a key creates a zeroed entry; further rows with that key add to it.
            SubscriptionUsage& each = usage[KeyOf(row)];
            each.Calls += Figure(row, "subscription_calls");
            each.Limited += Figure(row, "subscription_limited");
        }
    }
    if (kept && kept->rows) {
        for (const auto& row : contracts::Present(*kept->rows)) {
            const double* last = row.values ? row.values->Find("subscription_last_call") : nullptr;
            // Skipped before the map is touched, so a row without a last call creates no entry.
            if (!last) continue;
            SubscriptionUsage& each = usage[KeyOf(row)];
            // Keeps the latest: 100 followed by 90 stays 100. An entry first created here has zero
            // counts, as its calls are older than a day.
            each.LastCall = std::max(each.LastCall.value_or(0), *last);
        }
    }
    return usage;
}

}  // namespace duvran::cli

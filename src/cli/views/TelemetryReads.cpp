#include "cli/views/TelemetryReads.h"

#include <algorithm>

#include "cli/client/ApiFailure.h"
#include "cli/kit/Arguments.h"

namespace duvran::cli {

void TelemetryReads::Warn(Session& session, const ApiResponse& reply) {
    // Timeouts and oversized reads get wording of their own; any other failure shows the reply's
    // message, or an empty text without an error.
    if (ApiFailure::TimedOut(reply)) {
        session.Shell.Warn("Metrics and traces left out: the read timed out.", {ApiFailure::BackendLogs()});
    } else if (ApiFailure::TooLarge(reply)) {
        session.Shell.Warn("Metrics and traces left out: too many to read at once.");
    } else {
        session.Shell.Warn(reply.Error ? reply.Error->Message : std::string());
    }
}

ApiResponse TelemetryReads::Unreadable() {
    return ApiResponse::Failed(ApiFailure::UnreadableReply());
}

int TelemetryReads::Nothing(Session& session, std::string_view what) {
    session.Shell.Note(NothingMeasured(what));
    return 0;
}

std::string TelemetryReads::NothingMeasured(std::string_view what) {
    return "No metrics for " + std::string(what) + " in this window.";
}

TelemetryFilter::Pairs TelemetryReads::EndedAt(const TelemetryFilter::Pairs& window,
                                               const contracts::MetricSummary& first) {
    TelemetryFilter::Pairs pairs = window;
    // A "to" already in the window is kept, so the pair never appears twice.
    if (std::ranges::any_of(pairs, [](const auto& pair) { return pair.first == "to"; })) return pairs;
    pairs.emplace_back("to", Arguments::Moment(first.to.utc));
    return pairs;
}

}  // namespace duvran::cli

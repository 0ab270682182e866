/*
 * Asks the hub once for its retentions and settles each duration separately, falling back to the
 * default.
 */
#include "cli/views/StoreRetentions.h"

#include "cli/client/Routes.h"
#include "cli/session/Session.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

contracts::TelemetryRetention StoreRetentions::Read(Session& session) {
    contracts::TelemetryRetention said;
    const ApiResponse reply = session.HubClient.Get(Routes::kTelemetryRetention, session.Shell.Stop());
    if (reply.Ok()) {
        try {
            said = DuvranClient::Read<contracts::TelemetryRetention>(reply.Body);
        } catch (const json::JsonError&) {
            said = {};
        }
    }
    // A reply that gives only logs keeps that figure and takes the defaults for the other two.
    contracts::TelemetryRetention retention;
    retention.logs = said.logs.value_or(kLogs);
    retention.metrics = said.metrics.value_or(kMetrics);
    retention.traces = said.traces.value_or(kTraces);
    return retention;
}

}  // namespace duvran::cli

// The reading steps every metric report, list and status line shares: a read beside a command's
// main output that may fail without failing it, the note that nothing was measured, and the window
// of later reads pinned to the end of the first reply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/client/ApiResponse.h"
#include "cli/client/DuvranClient.h"
#include "cli/session/Session.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Metrics.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

struct TelemetryReads {
    // GET the route and read the reply as T. A failed reply warns (except a 501: the hub keeps no
    // telemetry) and gives nothing, and so does a reply that does not read as T; cancellation still
    // ends the command.
    template <class T>
    static std::optional<T> Beside(Session& session, std::string_view route) {
        ApiResponse reply = session.HubClient.Get(route, session.Shell.Stop());
        if (!reply.Ok()) {
            if (reply.Status != 501) Warn(session, reply);
            return std::nullopt;
        }
        try {
            return DuvranClient::Read<T>(reply.Body);
        } catch (const json::JsonError&) {
            Warn(session, Unreadable());
            return std::nullopt;
        }
    }
    // The failed reply a side read stands for when its body does not read.
    static ApiResponse Unreadable();
    // The warning for a failed telemetry reply, on standard error.
    static void Warn(Session& session, const ApiResponse& reply);
    // The note of NothingMeasured on standard error; exit code 0.
    static int Nothing(Session& session, std::string_view what);
    // "No metrics for " + what + " in this window."
    static std::string NothingMeasured(std::string_view what);
    // The window with ("to", the first reply's end) added when it has no "to", so later reads of
    // one report cover exactly the first reply's window.
    static TelemetryFilter::Pairs EndedAt(const TelemetryFilter::Pairs& window,
                                          const contracts::MetricSummary& first);
};

}  // namespace duvran::cli

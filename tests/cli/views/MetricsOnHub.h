// The metric printers run inside a real session against the test hub: a command "print" that calls
// the printer the test gives, with the run's -o, --no-headers and -q.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/kit/CommandsOnHub.h"
#include "cli/views/TelemetryFilter.h"

namespace duvran::cli {

using MetricPrinter = std::function<int(Session& session)>;

inline Client::TreeExtension Printing(MetricPrinter printer) {
    return [printer = std::move(printer)](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        root.Add(CommandActions::OnServer(
            Verb::Named("print", "A metric printer."), options, shell,
            [printer](Session& session, const cmdline::ParseResult&) { return printer(session); }));
    };
}

// Every GET of the path answered by the first reply whose text the request's query holds; the
// others get 599, which no printer expects.
inline void Answer(testing::TestHub& hub, std::string path,
                   std::vector<std::pair<std::string, testing::HubReply>> replies) {
    hub.Always("GET", std::move(path),
               [replies = std::move(replies)](const testing::RecordedRequest& request) {
                   for (const auto& [part, reply] : replies) {
                       if (request.query.find(part) != std::string::npos) return reply;
                   }
                   return testing::HubReply::Status(599);
               });
}

// The window the printers are given in these tests, and the end the first summary reports.
inline const TelemetryFilter::Pairs kWindow{{"from", "x"}};
inline constexpr std::string_view kFrom = "2026-01-05T10:00:00Z";
inline constexpr std::string_view kTo = "2026-01-05T11:00:00Z";

}  // namespace duvran::cli

// Where each signal and the audit records go according to the applied forwarding document: the
// pipelines that take data from the platform's own receiver, and their exporters per signal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/api/TelemetryForwarding.h"
#include "contracts/collector/CollectorNode.h"

namespace duvran::cli {

struct ForwardingDestinations {
    // The platform's receiver: a pipeline counts only when it receives from it.
    static constexpr std::string_view kReceiver = "otlp/duvran";

    // Four lines (Logs, Metrics, Traces, Audit), each ended by "\n". A collector text that isn't
    // YAML throws as the collector reader does.
    static std::string Compose(const contracts::TelemetryForwardingSpec& spec,
                               std::optional<std::int64_t> waiting);
    // The exporters of the signal's pipelines, in the order first met, each once; an exporter that
    // is a connector reads "through <name>".
    static std::vector<std::string> ExportersOf(const contracts::CollectorNode& root,
                                                std::string_view signal);
    // The key texts of a mapping in document order, plain "<<" merge keys expanded in their place.
    // A mapping merged a second time adds nothing: its names were given the first time.
    static std::vector<std::string_view> Names(const contracts::CollectorNode* node);
    // The scalar texts of a sequence's items; nothing for anything but a sequence.
    static std::vector<std::string_view> Items(const contracts::CollectorNode* node);
};

}  // namespace duvran::cli

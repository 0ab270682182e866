// The checks of a telemetry-forwarding document's collector configuration: what would break the
// platform, leak a credential or lose audit records, each refusal with its line and what to change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/collector/CollectorNode.h"
#include "contracts/collector/CollectorTree.h"

namespace duvran::contracts {

struct CollectorRefusal {
    std::optional<std::int32_t> line;  // a line of the configuration's text; none for the document or spec.audit
    std::string sentence;

    bool operator==(const CollectorRefusal&) const = default;
};

using CollectorRefusals = std::vector<CollectorRefusal>;

struct CollectorRules {
    static constexpr std::array<std::string_view, 6> Sections{"receivers",  "processors", "exporters",
                                                              "connectors", "extensions", "service"};
    static constexpr std::array<std::string_view, 5> ComponentSections{"receivers", "processors", "exporters",
                                                                       "connectors", "extensions"};
    static constexpr std::array<std::string_view, 3> PlatformLogSettings{"encoding", "output_paths",
                                                                         "error_output_paths"};
    static constexpr std::size_t kMaxBytes = 196608;

    // Every refusal in the order found, equal ones once. No audit exporter list means
    // spec.audit.exporters is not a list; no processor list reads as an empty one.
    static CollectorRefusals Validate(const CollectorConfiguration* configuration,
                                      const std::optional<std::vector<std::string>>& auditExporters,
                                      const std::optional<std::vector<std::string>>& auditProcessors);

    // A component's type: its name up to the first '/'.
    static std::string_view TypeOf(std::string_view component);
    // "otlp/duvran", "batch/DUVRAN-x": the platform's own components.
    static bool IsReserved(std::string_view name);
};

}  // namespace duvran::contracts

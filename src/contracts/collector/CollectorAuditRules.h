// The collector rules for the audit path: the exporters and processors that spec.audit names must
// keep records across a restart and never give up on them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/collector/CollectorRules.h"

namespace duvran::contracts {

struct CollectorAuditRules {
    static constexpr std::array<std::string_view, 3> Acknowledging{"batch", "log_dedup", "logdedup"};

    // A duration as the collector reads it: a plain whole number is nanoseconds; otherwise Go's
    // form ("1m30s", "-1.5h"). False when the node is not a scalar or the text is neither.
    static bool TryReadSeconds(const CollectorNode& node, double& seconds);

    static void Refusals(const CollectorTree& tree, const std::vector<std::string>& exporters,
                         const std::vector<std::string>& processors, CollectorRefusals& out);
};

}  // namespace duvran::contracts

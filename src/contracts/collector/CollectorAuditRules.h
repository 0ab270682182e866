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

    enum class SecondsReading { Read, NotADuration, OutOfRange };

    // A duration as the collector reads it: a plain whole number is nanoseconds; otherwise Go's
    // form ("1m30s", "-1.5h"). NotADuration when the node is not a scalar or the text is neither;
    // OutOfRange for a duration the collector can't hold (whole nanoseconds in 64 bits, about 292
    // years either way), whose seconds are not given.
    static SecondsReading ReadSeconds(const CollectorNode& node, double& seconds);
    // ReadSeconds gave Read.
    static bool TryReadSeconds(const CollectorNode& node, double& seconds) {
        return ReadSeconds(node, seconds) == SecondsReading::Read;
    }

    static void Refusals(const CollectorTree& tree, const std::vector<std::string>& exporters,
                         const std::vector<std::string>& processors, CollectorRefusals& out);
};

}  // namespace duvran::contracts

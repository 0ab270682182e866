// Reading the line of a placement refusal that names a draining agent:
// "agent <id> <name> draining since <moment in round-trip form>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/Moment.h"

namespace duvran::contracts {

struct DrainingAgent {
    std::string AgentId;
    std::string AgentName;  // may hold spaces
    Moment Since;           // the instant, in UTC
    std::int32_t SinceOffsetMinutes = 0;  // the offset it was written with
    bool operator==(const DrainingAgent&) const = default;
};

struct PlacementRefusal {
    static std::optional<DrainingAgent> TryReadDrainingAgent(std::string_view line);
    // "yyyy-MM-ddTHH:mm:ss.fffffff" and "Z" or "+hh:mm"/"-hh:mm", exactly; sets the offset in minutes.
    static std::optional<Moment> ParseRoundTripMoment(std::string_view text, std::int32_t& offsetMinutes);
};

}  // namespace duvran::contracts

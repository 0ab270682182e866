// The open break-glass window, during which break-glass accounts may sign in: the reply of
// "api/v1/break-glass".
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct BreakGlassWindow {
    DateTimeOffset openedAt;
    DateTimeOffset until;
    // The network ranges sign-ins are admitted from, in CIDR notation; empty admits any address.
    std::optional<std::vector<std::optional<std::string>>> cidrs;
    std::optional<std::string> openedBy;
    // Sign-ins made through the window.
    std::int32_t uses = 0;

    friend bool operator==(const BreakGlassWindow&, const BreakGlassWindow&) = default;
};
BOOST_DESCRIBE_STRUCT(BreakGlassWindow, (), (openedAt, until, cidrs, openedBy, uses))
DUVRAN_JSON_BOUND_ONCE(BreakGlassWindow)

}  // namespace duvran::contracts

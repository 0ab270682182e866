// HTTP dates ("Sun, 06 Nov 1994 08:49:37 GMT"), as they stand in reply fields such as Retry-After.
#pragma once

#include <optional>
#include <string_view>

#include "platform/time/Moment.h"

namespace duvran::http {

// The preferred form and the two obsolete ones a recipient must still read (RFC 850 with a
// two-digit year, and the C library's asctime layout); always UTC. Anything else gives none.
std::optional<Moment> ParseHttpDate(std::string_view text);

}  // namespace duvran::http

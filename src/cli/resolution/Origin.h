// Where a publishing write comes from (repository@ref#commit): --origin, DUVRAN_ORIGIN, or the
// variables of the build service the run is in; none with --no-origin.
#pragma once

#include <optional>
#include <string>

#include "platform/console/Environment.h"

namespace duvran::cli {

struct Origin {
    static std::optional<std::string> Resolve(const console::Variables& variables,
                                              const std::optional<std::string>& origin, bool noOrigin);
};

}  // namespace duvran::cli

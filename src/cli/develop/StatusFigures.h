// The figures the integration status shows below its table: what each environment it runs in
// handled in the last hour, and the APIs its traces show in front of it.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/session/Target.h"
#include "contracts/api/RelatedEntities.h"

namespace duvran::cli {

class Session;

struct StatusFigures {
    // After the status table: an empty line, the last-hour line of each environment, in order, and
    // the line naming the APIs in front of the integration, when there is any. Never fails the
    // status: a failed read warns (silently on 501) and the environments after it are not read.
    static void Write(Session& session, const Target& target, std::span<const std::string> environments,
                      const std::optional<std::string>& environment);
    // "shop/orders-api 1.0", "shop/old (deleted)".
    static std::string Behind(const contracts::RelatedEntity& entity);
};

}  // namespace duvran::cli

// The verbs behind the integration words: each reads, prints or changes integrations through the
// session and gives the command's exit code.
#pragma once

#include <optional>
#include <string_view>

#include "cli/client/ApiResponse.h"
#include "cli/session/Target.h"

namespace duvran::cli {

class Session;

struct IntegrationVerbs {
    // "delete integration": a dry run, its plan as consequences, the question, then the delete on
    // the plan's revision, and how to read what stays.
    static int Delete(Session& session, std::optional<std::string_view> integration, bool yes);
    // The same for an event channel: refused, before any dry run, when the name is missing or is
    // an integration of another type.
    static int DeleteChannel(Session& session, std::optional<std::string_view> channel, bool yes);
    // The shared body; `read` is the integration's document read before the dry run, when it was.
    static int Delete(Session& session, const Target& target, std::string_view noun,
                      std::optional<ApiResponse> read, bool yes);
};

}  // namespace duvran::cli

// The delete of an integration or an event channel: a dry run, its plan as consequences (what goes
// with it and what breaks) before the question, the delete on the plan's revision, and the commands
// that read the history that stays.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/session/Target.h"
#include "contracts/api/DeletePlans.h"

namespace duvran::cli {

class Session;

struct IntegrationDelete {
    // "delete integration": a dry run, its plan as consequences, the question, then the delete on
    // the plan's revision, and how to read what stays.
    static int Delete(Session& session, std::optional<std::string_view> integration, bool yes);
    // The same for an event channel: refused, before any dry run, when the name is missing or is
    // an integration of another type.
    static int DeleteChannel(Session& session, std::optional<std::string_view> channel, bool yes);
    // The shared body; `read` is the integration's document read before the dry run, when it was.
    static int Delete(Session& session, const Target& target, std::string_view noun,
                      std::optional<ApiResponse> read, bool yes);

    struct Hint {
        std::string LeadIn;
        std::vector<std::string> Commands;

        friend bool operator==(const Hint&, const Hint&) = default;
    };

    // Title is "Integration" or "Channel".
    static std::vector<std::string> Consequence(std::string_view title,
                                                const contracts::IntegrationDeletePlan& plan);
    // None when nothing stays to be read; `kind` chooses the run-record family.
    static std::optional<Hint> KeptReads(const contracts::IntegrationDeletePlan& plan, std::string_view kind);
    // The heading and the items, each indented by two spaces; nothing without items.
    static void Listed(std::vector<std::string>& lines, std::string_view heading,
                       std::span<const std::string> items);
    // "a", "a and b", "a, b and c".
    static std::string Joined(std::span<const std::string> words);
};

}  // namespace duvran::cli

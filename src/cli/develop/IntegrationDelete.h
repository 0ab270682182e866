// The words of an integration's delete plan: what goes with it and what breaks (the consequence
// shown before the question), and the commands that read the history that stays.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/api/DeletePlans.h"

namespace duvran::cli {

struct IntegrationDelete {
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

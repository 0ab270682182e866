// The small rules about an agent document that the agent commands and the deployment refusals
// share: its presence, its capabilities as one list (environments and gateways written as
// capabilities), the split of pairs into the three lists the hub keeps apart, whether it may run a
// project, and the text of its projects.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/api/AgentSpec.h"
#include "contracts/api/Document.h"
#include "contracts/records/Capability.h"

namespace duvran::cli {

struct AgentAssignments {
    // The pairs as the hub keeps them: the values of the "environment" pairs and of the "gateway"
    // pairs, each value once, first seen first; and every other pair in order, repeats kept. Empty
    // values are kept too: "gateway=" names the gateway list.
    struct SplitPairs {
        std::vector<std::string> Environments;
        std::vector<std::string> Gateways;
        std::vector<contracts::Capability> Others;

        friend bool operator==(const SplitPairs&, const SplitPairs&) = default;
    };

    // The document's status read as the agent's presence; none when it has no status object. Its
    // "deleted" member is left to DeletedRecords, which passes over what isn't a list of texts, so
    // such an item never fails the read. Any other member of the wrong kind throws json::JsonError.
    static std::optional<contracts::AgentPresenceStatus> Presence(
        const contracts::Document<contracts::AgentSpec>& document);
    // "environment" pairs for its environments, "gateway" pairs for its gateways, then its other
    // capabilities, each in stored order.
    static std::vector<contracts::Capability> Written(const contracts::AgentSpec& spec);
    static SplitPairs Split(std::span<const contracts::Capability> capabilities);
    // True when the agent is bound to no project; else only when its project names hold this one
    // exactly.
    static bool MayRun(const contracts::Document<contracts::AgentSpec>& document, std::string_view project);
    // "any" for an agent bound to no project; else its project names, then "(deleted project <uid>)"
    // for each bound project the hub reports deleted, joined with ", "; "none" when that leaves
    // nothing.
    static std::string Projects(const contracts::Document<contracts::AgentSpec>& document);
};

}  // namespace duvran::cli

// Two small services of an apply: the warning before a settings document shortens telemetry
// retention (the hub words what the change would erase), and the record of what the hub refused
// and which directories were published, which the prune at the end of the apply reports.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/documents/ApplySet.h"
#include "contracts/api/ApplyResult.h"

namespace duvran::cli {

class Session;

struct SettingsErasure {
    static bool IsSettings(const YamlDocument& document);
    // The hub's lines about the first settings document of the set that sets retention periods;
    // none without one, and none when the hub can't be asked (the apply then erases nothing).
    static std::vector<std::string> Lines(Session& session, const ApplySet& set);
};

// Filled during one write (never by a plan); documents and directories are known by identity.
struct SetWrites {
    std::unordered_set<const YamlDocument*> RefusedDocuments;
    // True when no row of the directory was refused for a reason other than "version_not_deployable".
    std::unordered_map<const IntegrationSource*, bool> WrittenDirectories;

    // Records the documents of one configuration request that its refused rows name.
    static void Refuse(SetWrites& writes, std::span<const YamlDocument* const> sent,
                       std::span<const contracts::ApplyResult> rows, std::string_view project);
    static bool Names(const YamlDocument& document, const contracts::ApplyResult& row,
                      std::string_view project);
};

}  // namespace duvran::cli

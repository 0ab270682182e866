/*
 * Maps a user's process word to its service name, and builds the log search condition that picks
 * the hub's own lines.
 */
#include "cli/administration/HubProcesses.h"

#include <vector>

#include "cli/views/LogSearch.h"

namespace duvran::cli {

std::optional<std::string_view> HubProcesses::ServiceOf(std::string_view word) {
    for (const auto& [name, service] : Names) {
        if (name == word) return service;
    }
    return std::nullopt;
}

const std::string& HubProcesses::Condition() {
    // Built once, on the first call, and shared by reference afterwards.
    static const std::string condition = [] {
        std::vector<std::string> services;
        for (std::string_view service : Services) services.push_back(LogSearch::Is("service.name", service));
        return LogSearch::AnyOf(services) + " AND " + LogSearch::Is("duvran.project.name", "");
    }();
    return condition;
}

}  // namespace duvran::cli

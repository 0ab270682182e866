#include "cli/commands/ReadableProjects.h"

#include <algorithm>

#include "cli/base/Shell.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/resolution/Invocation.h"
#include "contracts/api/Document.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kProjects = "api/v1/projects";

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return text::CompareOrdinal(a, b) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> ReadableProjects::List(Shell& shell, std::string_view server,
                                                               std::string_view loginCommand,
                                                               const ApiKey& key,
                                                               std::shared_ptr<http::TlsCheck> authority,
                                                               const contracts::WhoAmI* whoAmI) {
    if (whoAmI == nullptr) return std::vector<std::string>{};
    std::vector<std::string> names;
    if (!whoAmI->platformAdmin) {
        for (const auto& grant : whoAmI->grants.value_or(std::vector<contracts::Grant>{})) {
            if (grant.project) names.push_back(*grant.project);
        }
        return Sorted(std::move(names));
    }
    DuvranClient client(Invocation::ClientOptions(shell, server, key.Reveal(), loginCommand, std::move(authority)));
    // Row by row, so that a hub of many projects costs one page and the names.
    try {
        const ApiResponse reply =
            Pages::EachRow(client, kProjects, animation::SteadyWaitClock::Instance(), shell.Stop(),
                           [&names](json::Value& row) {
                               auto project = contracts::DuvranJson::Read<contracts::Document<json::Value>>(
                                   std::move(row), contracts::DuvranJson::Lenient);
                               if (project.id) names.push_back(std::move(*project.id));
                           });
        if (!reply.Ok()) return std::nullopt;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    return Sorted(std::move(names));
}

}  // namespace duvran::cli

// The prune at the end of an apply: per applied path, the documents it holds now, which of them
// the hub refused, and its integration directories with whether each was written.
#include <unordered_map>
#include <unordered_set>

#include "cli/base/Shell.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "cli/develop/Publish.h"
#include "cli/resolution/AppliedPathNames.h"
#include "cli/session/Session.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

// What each applied path holds, every document and directory given to its owner once.
std::unordered_map<std::string_view, contracts::PrunedPath> PathsHeld(const Shell& shell,
                                                                      const PublishRequest& request,
                                                                      const SetWrites* writes) {
    const std::unordered_set<std::string_view> paths(request.Paths.begin(), request.Paths.end());
    std::unordered_map<std::string_view, Publish::Documents> documents;
    std::unordered_map<std::string_view, contracts::PrunedPath> held;
    for (std::string_view path : paths) {
        contracts::PrunedPath& pruned = held[path];
        pruned.path = AppliedPathNames::PathOf(std::string(path), shell.CurrentDirectory);
        pruned.refused.emplace();
        pruned.integrations.emplace();
        documents[path];
    }
    for (const YamlDocument& document : request.Set->Documents) {
        const auto owner = Publish::OwnerOf(paths, document.File);
        if (!owner) continue;
        Publish::Documents& own = documents[*owner];
        if (writes != nullptr && writes->RefusedDocuments.contains(&document)) {
            held[*owner].refused->push_back(static_cast<std::int32_t>(own.size()));
        }
        own.push_back(&document);
    }
    for (const auto& directory : request.Set->Integrations) {
        const auto owner = Publish::OwnerOf(paths, directory->Path);
        if (!owner) continue;
        contracts::PrunedIntegration integration;
        integration.project = Publish::ProjectOf(directory->Project(), request.Project);
        integration.name = directory->Name;
        if (writes != nullptr) {
            const auto found = writes->WrittenDirectories.find(directory.get());
            integration.written = found != writes->WrittenDirectories.end() && found->second;
        }
        held[*owner].integrations->push_back(std::move(integration));
    }
    for (auto& [path, pruned] : held) pruned.documents = ApplySet::AsFile(documents[path]);
    return held;
}

}  // namespace

// The file itself, then each folder up to the root, looked up in turn, so each file costs its depth
// and not the number of paths. Paths are full and lexically normal, as the request holds them.
std::optional<std::string_view> Publish::OwnerOf(const std::unordered_set<std::string_view>& paths,
                                                 std::string_view file) {
    std::string_view candidate = file;
    while (!candidate.empty()) {
        if (const auto found = paths.find(candidate); found != paths.end()) return *found;
        const std::size_t slash = candidate.rfind('/');
        if (slash == std::string_view::npos) break;
        if (slash == 0) {
            if (candidate == "/") break;
            candidate = "/";
            continue;
        }
        candidate = candidate.substr(0, slash);
    }
    return std::nullopt;
}

Publish::Pruning Publish::Prune(Session& session, const PublishRequest& request, std::string_view name,
                                const SetWrites* writes) {
    contracts::ConfigurationPrune body;
    body.name = std::string(name);
    body.paths.emplace();
    std::unordered_map<std::string_view, contracts::PrunedPath> held =
        PathsHeld(session.Shell, request, writes);
    std::unordered_set<std::string_view> seen;
    for (const std::string& path : request.Paths) {
        if (seen.insert(path).second) body.paths->push_back(std::move(held.at(path)));
    }
    const std::vector<QueryPair> pairs = {
        {"environment", request.Environment},
        {"dryRun", request.DryRun ? std::optional<std::string>("true") : std::nullopt}};
    const ApiResponse reply = session.HubClient.Send(
        "POST", Routes::WithQuery(Routes::ConfigurationPrune(), pairs),
        DuvranClient::Json(DuvranClient::Write(body)), session.PublishHeaders(), session.Shell.Stop());
    Pruning pruning;
    if (!reply.Ok()) {
        pruning.Failure = reply.Error;
        return pruning;
    }
    try {
        // The JSON null is a prune that has nothing to tell, as {} is: no rows and no notes.
        if (json::Parse(reply.Body).IsNull()) return pruning;
        auto pruned = DuvranClient::Read<contracts::ConfigurationPruned>(reply.Body);
        // A null row or path of the reply has nothing to tell.
        pruning.Rows = contracts::PresentList(std::move(pruned.rows));
        pruning.NotAppliedBefore = contracts::PresentList(std::move(pruned.notAppliedBefore));
    } catch (const json::JsonError&) {
        pruning.Failure = request.DryRun ? ApiFailure::UnreadableReply()
                                         : ApiFailure::UnreadableAfterWrite(session.Shell.Writes);
    }
    return pruning;
}

void Publish::WriteNotAppliedBefore(Shell& shell, std::string_view name, std::span<const std::string> paths,
                                    bool planned) {
    const std::string prune(name);
    for (const std::string& path : paths) {
        shell.Labelled(Shell::kNote,
                       planned ? "Nothing deleted for '" + path + "': not applied with --prune " + prune +
                                     " here before."
                               : "Nothing was deleted for '" + path +
                                     "': this was its first apply here with --prune " + prune + ".",
                       {}, {}, {});
    }
}

}  // namespace duvran::cli

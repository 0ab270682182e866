/*
 * Finds the version that "latest" means for an integration by reading its versions from the hub
 * and letting IntegrationVersions::Latest choose. ReadVersions gathers the pages, SpecsOf reduces
 * the documents to their specs, and Spec and Resolve build on both. Spec returns the chosen spec
 * and reports just a failed read, whereas Resolve also turns an integration without a latest
 * version into a refusal.
 */
#include "cli/fleet/LatestVersion.h"

#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/session/Session.h"
#include "contracts/sources/IntegrationVersions.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using VersionDocument = contracts::Document<contracts::IntegrationVersionSpec>;

// Documents without a spec are dropped, so positions here need not match those in the documents.
std::vector<contracts::IntegrationVersionSpec> SpecsOf(const std::vector<VersionDocument>& documents) {
    std::vector<contracts::IntegrationVersionSpec> specs;
    specs.reserve(documents.size());
    for (const VersionDocument& document : documents) {
        if (document.spec) specs.push_back(*document.spec);
    }
    return specs;
}

// Every page of the integration's versions; none when the read failed. An unreadable list fails
// as an unreadable reply would.
std::optional<std::vector<VersionDocument>> ReadVersions(Session& session, std::string_view project,
                                                         std::string_view name,
                                                         std::optional<CliError>& failure) {
    // The latest is chosen across every version: all of them are kept, typed.
    std::vector<VersionDocument> versions;
    // Declared before the try because its status is checked after it: unreadable JSON throws,
    // while a refused request comes back as a reply that isn't Ok.
    ApiResponse reply;
    try {
        reply = Pages::CollectRows(session.HubClient, Routes::Versions(project, name), *session.Wait,
                                   session.Shell.Stop(), versions);
    } catch (const json::JsonError&) {
        failure = ApiFailure::UnreadableReply();
        return std::nullopt;
    }
    if (!reply.Ok()) {
        failure = reply.Error;
        return std::nullopt;
    }
    return versions;
}

}  // namespace

std::optional<std::string> LatestVersion::Of(const std::vector<VersionDocument>& versions) {
    return contracts::IntegrationVersions::Latest(SpecsOf(versions));
}

std::optional<contracts::IntegrationVersionSpec> LatestVersion::Spec(Session& session,
                                                                     std::string_view project,
                                                                     std::string_view name,
                                                                     std::optional<CliError>* failure) {
    std::optional<CliError> unread;
    auto documents = ReadVersions(session, project, name, unread);
    if (!documents) {
        // The caller's failure is written on this path alone. Finding no latest version leaves it
        // untouched, which lets a caller tell the two empty results apart.
        if (failure != nullptr) *failure = unread.value_or(ApiFailure::UnreadableReply());
        return std::nullopt;
    }
    std::vector<contracts::IntegrationVersionSpec> specs = SpecsOf(*documents);
    const std::optional<std::string> latest = contracts::IntegrationVersions::Latest(specs);
    if (!latest) return std::nullopt;
    for (auto& spec : specs) {
        // The first spec whose version equals the chosen text wins: of 1.0.0, 2.0.0 and a second
        // 2.0.0, the middle one is returned. It can be moved out because the list is local.
        if (spec.version == latest) return std::move(spec);
    }
    return std::nullopt;
}

// A failed read is dealt with first, so the refusal about a missing stable version is given only
// when the list was really read.
LatestVersion::Resolved LatestVersion::Resolve(Session& session, const Target& target) {
    std::optional<CliError> failure;
    auto documents = ReadVersions(session, target.Project.Value, target.Name, failure);
    if (!documents) return {std::nullopt, std::move(failure)};
    if (auto latest = Of(*documents)) return {std::move(latest), std::nullopt};
    const std::string qualified = target.Qualified();
    return {
        std::nullopt,
        CliError(
            ExitCodes::kRefused,
            "'latest' can't be promoted: integration " + qualified + " has no stable version that built.",
            std::nullopt, std::vector<Fix>{{"See its versions with:", "duvran get versions " + qualified}})};
}

}  // namespace duvran::cli

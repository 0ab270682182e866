/*
 * Asks the hub who reads a changed variable or secret and turns the answers into lists and
 * warnings. List replies go through one row loop that turns JSON errors into a failed response, so
 * the list methods test a response instead of catching. API versions and subscriptions are matched
 * by gathering texts from their specs and looking for a placeholder with the name, while a
 * deployment's version is matched by the name lists it carries. For the lists, a not-found answer
 * counts as empty without a word and other failures give a warning.
 */
#include "cli/client/HttpStatus.h"
#include "cli/kit/ValueReaders.h"

#include <algorithm>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/fleet/LatestVersion.h"
#include "cli/kit/StoredRecord.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "contracts/api/Document.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/sources/PlaceholderGrammar.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {


// A missing list answers false just as an empty one does, and a null entry equals no name, not
// even an empty one.
bool Holds(const std::optional<std::vector<std::optional<std::string>>>& names, std::string_view name) {
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

// Adds the values alone: a placeholder in a key isn't looked for, and null values are skipped.
void AddValues(std::vector<std::string>& texts,
               const std::optional<json::OrderedMap<std::optional<std::string>>>& map) {
    if (!map) return;
    for (const auto& [key, value] : *map) {
        if (value) texts.push_back(*value);
    }
}

// Each value is written out whole as text, so a placeholder nested deep inside it is found without
// knowing the value's shape.
void AddRaw(std::vector<std::string>& texts, const std::optional<std::vector<json::Value>>& values) {
    if (!values) return;
    for (const json::Value& value : *values) texts.push_back(Records::Compact(value));
}

}  // namespace

ApiResponse ValueReaders::EachRow(Session& session, std::string_view route,
                                  const std::function<void(json::Value& row)>& row) {
    // The row callback runs inside this try, so a row that doesn't convert ends the list as an
    // unreadable reply too. Rows handed over before a failure aren't taken back: a caller that
    // gathers them must drop them itself when the response isn't Ok.
    try {
        return Pages::EachRow(session.HubClient, route, *session.Wait, session.Shell.Stop(), row);
    } catch (const json::JsonError&) {
        return ApiResponse::Failed(ApiFailure::UnreadableReply());
    }
}

std::optional<contracts::IntegrationVersionSpec> ValueReaders::VersionOf(
    Session& session, const ReachedDeployment& deployment, std::optional<CliError>* failure) {
    // The failed exits below go through here, so the reason and the empty answer stay together. A
    // caller that passes no failure gets the empty answer alone.
    const auto unread = [failure](CliError why) -> std::optional<contracts::IntegrationVersionSpec> {
        if (failure != nullptr) *failure = std::move(why);
        return std::nullopt;
    };
    try {
        if (deployment.Version == "latest")
            return LatestVersion::Spec(session, deployment.Project, deployment.Name, failure);
        // A deployment that says no version runs none that could be read: its route would be the
        // list of versions.
        if (deployment.Version.empty()) return unread(ApiFailure::UnreadableReply());
        const ApiResponse reply = session.HubClient.Get(
            Routes::Version(deployment.Project, deployment.Name, deployment.Version), session.Shell.Stop());
        if (!reply.Ok()) return unread(session.Failure(reply));
        if (reply.Body.empty()) return unread(ApiFailure::UnreadableReply());
        // Only the version the deployment runs says whether it reads the value.
        const StoredRecord version = StoredRecord::Of(
            reply, RecordShape::Of("integration-version", {.name = deployment.Version,
                                                           .project = deployment.Project,
                                                           .integration = deployment.Name,
                                                           .version = deployment.Version}));
        // A reply can be good JSON and still not be the record that was asked for. It counts as
        // unreadable, so another version's names aren't taken for this one's.
        if (!version.Found()) return unread(ApiFailure::UnreadableReply());
        return version.As<contracts::Document<contracts::IntegrationVersionSpec>>().spec;
    } catch (const json::JsonError&) {
        return unread(ApiFailure::UnreadableReply());
    }
}

bool ValueReaders::DefinedByFile(const contracts::IntegrationVersionSpec& version, std::string_view name) {
    return Holds(version.ownedNames, name);
}

bool ValueReaders::Receives(const contracts::IntegrationVersionSpec& version, std::string_view name) {
    // The version's own definition wins over its reads: a name in both ownedNames and
    // variableNames answers false, because a changed value wouldn't reach it.
    if (DefinedByFile(version, name)) return false;
    return Holds(version.variableNames, name) || Holds(version.secretNames, name);
}

bool ValueReaders::RemoteReads(Session& session, const ReachedDeployment& deployment, std::string_view name) {
    const ApiResponse reply = session.HubClient.Get(
        Routes::DeploymentConfiguration(deployment.Environment, deployment.Project, deployment.Name, {}),
        session.Shell.Stop());
    // False stands both for remotes that don't read the name and for a configuration that couldn't
    // be read. The caller can't tell the two apart.
    if (!reply.Ok() || reply.Body.empty()) return false;
    try {
        return Holds(DuvranClient::Read<contracts::ResolvedConfiguration>(reply.Body).remoteNames, name);
    } catch (const json::JsonError&) {
        return false;
    }
}

// Replaces both lists of the reach it is given and leaves the rest as it was. The environment
// narrows the subscriptions alone, since API versions are listed for the whole project.
Reach ValueReaders::Add(Session& session, Reach reach, std::string_view project, std::string_view name,
                        const std::optional<std::string>& environment) {
    reach.ApiVersions = ApiVersions(session, project, name);
    reach.Subscriptions = Subscriptions(session, project, name, environment);
    return reach;
}

std::vector<std::string> ValueReaders::ApiVersions(Session& session, std::string_view project,
                                                   std::string_view name) {
    const std::string p(project);
    std::vector<std::string> apis;
    // Each API is named as identity names it; one without a name has no versions to read, and the
    // list of what uses the value isn't whole without them.
    const RecordShape shape = RecordShape::Of("api", {.project = p});
    // Once set it stays set: a single nameless row makes the whole list of APIs count as unread,
    // even when the reply itself was fine.
    bool nameless = false;
    const ApiResponse listed = EachRow(session, Routes::Apis(project), [&](json::Value& row) {
        std::string api = shape.NameOf(row);
        nameless = nameless || api.empty();
        if (!api.empty()) apis.push_back(std::move(api));
    });
    if (!listed.Ok() || nameless) {
        // A project the hub doesn't find has no APIs to miss, so it gives an empty list without a
        // warning. A nameless row warns whatever the status.
        if (nameless || listed.Status != HttpStatus::kNotFound) {
            session.Shell.Warn(
                "Couldn't read the APIs of project '" + p + "': API versions that use '" + std::string(name) +
                    "' aren't listed.",
                {Fix{"To see why, run:", ShellWords::Line({"duvran", "get", "apis", "--project", p})}});
        }
        return {};
    }
    std::vector<std::string> used;
    for (const std::string& api : apis) {
        // Matches are held apart until the API's whole list has been read. If the first page gives
        // version 1 and the second page fails, version 1 is dropped, which keeps the warning below
        // true.
        std::vector<std::string> found;
        const ApiResponse versions = Each<contracts::Document<contracts::ApiVersionSpec>>(
            session, Routes::ApiVersions(project, api),
            [&](contracts::Document<contracts::ApiVersionSpec>& row) {
                if (row.spec && UsesName(TextsOf(*row.spec), name))
                    found.push_back(p + "/" + api + "@" + row.version.value_or(""));
            });
        if (versions.Ok()) {
            // A failed API costs its own versions and no others: the loop goes on, and what was
            // found for earlier APIs stays.
            used.insert(used.end(), found.begin(), found.end());
        } else if (versions.Status != HttpStatus::kNotFound) {
            session.Shell.Warn(
                "Couldn't read the versions of API '" + p + "/" + api + "': they aren't listed.",
                {Fix{"To see why, run:", ShellWords::Line({"duvran", "get", "apiversions", p + "/" + api})}});
        }
    }
    return used;
}

std::vector<std::pair<std::string, std::string>> ValueReaders::Subscriptions(
    Session& session, std::string_view project, std::string_view name,
    const std::optional<std::string>& environment) {
    const std::string p(project);
    std::vector<std::pair<std::string, std::string>> used;
    const RecordShape shape = RecordShape::Of("api-subscription", {.project = p});
    const ApiResponse listed = Each<contracts::Document<contracts::ApiSubscriptionSpec>>(
        session, Routes::Subscriptions(project),
        [&](contracts::Document<contracts::ApiSubscriptionSpec>& row) {
            // A subscription that states no environment counts as the empty one, so it is left out
            // when an environment is asked for and kept when none is.
            const std::string in = row.environment.value_or("");
            if (environment && in != *environment) return;
            if (row.spec && UsesName(TextsOf(*row.spec), name))
                used.emplace_back(in, p + "/" + shape.NameOf(row));
        });
    // Rows gathered before a failed page are not returned, since a part of the list would look
    // like the whole.
    if (listed.Ok()) return used;
    if (listed.Status != HttpStatus::kNotFound) {
        session.Shell.Warn(
            "Couldn't read the subscriptions of project '" + p + "': subscriptions that use '" +
                std::string(name) + "' aren't listed.",
            {Fix{"To see why, run:", ShellWords::Line({"duvran", "get", "subscriptions", "--project", p})}});
    }
    return {};
}

// Whatever isn't gathered here is not searched, so a new field of the spec that may hold
// placeholders has to be added, or its uses go unreported.
std::vector<std::string> ValueReaders::TextsOf(const contracts::ApiVersionSpec& version) {
    std::vector<std::string> texts;
    AddRaw(texts, version.routes);
    AddRaw(texts, version.clusters);
    if (version.authentication) {
        AddValues(texts, version.authentication->parameters);
        AddValues(texts, version.authentication->additionalParameters);
    }
    for (std::string& text : contracts::UpstreamSettings::PlaceholderTexts(version.connection))
        texts.push_back(std::move(text));
    return texts;
}

std::vector<std::string> ValueReaders::TextsOf(const contracts::ApiSubscriptionSpec& subscription) {
    std::vector<std::string> texts;
    AddValues(texts, subscription.additionalHeaders);
    // Of the credential, just the OIDC issuer and audience are searched. A credential without an
    // OIDC part adds nothing.
    if (subscription.credential && subscription.credential->oidc) {
        const auto& oidc = *subscription.credential->oidc;
        if (oidc.issuer) texts.push_back(*oidc.issuer);
        if (oidc.audience) texts.push_back(*oidc.audience);
    }
    return texts;
}

bool ValueReaders::UsesName(const std::vector<std::string>& texts, std::string_view name) {
    if (texts.empty()) return false;
    // The views point into the caller's strings, so those must stay alive and unchanged until the
    // placeholders have been read.
    std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::vector<std::string> names = contracts::PlaceholderGrammar::Placeholders(views);
    // The binary search needs the names in ascending ordinal order, and would miss some in any
    // other. It compares whole names with case: "port" matches neither "portal" nor "Port".
    return std::binary_search(names.begin(), names.end(), name, std::less<>());
}

void ValueReaders::Write(console::TextWriter& to, const Reach& reach) {
    if (!reach.ApiVersions.empty()) {
        to.WriteLine("API versions that use it (not served in an environment with no value for it):");
        for (const std::string& entry : reach.ApiVersions) to.WriteLine(TerminalText::Visible("  " + entry));
    }
    if (!reach.Subscriptions.empty()) {
        // The longest environment name sets the column. With dev and staging the width is 7, so
        // dev gets 4 spaces of padding before the 3 that part the columns.
        std::size_t width = 0;
        for (const auto& [environment, subscription] : reach.Subscriptions)
            width = std::max(width, environment.size());
        to.WriteLine("Subscriptions that use it (refuse all calls in an environment with no value for it):");
        for (const auto& [environment, subscription] : reach.Subscriptions) {
            std::string line = "  " + environment;
            line.append(width - environment.size(), ' ');
            to.WriteLine(TerminalText::Visible(line + "   " + subscription));
        }
    }
}

}  // namespace duvran::cli

/*
 * Turns the documents and result rows of an apply into short texts: a summary per API version, a
 * line of environments, and suggested deploy commands. Summaries reads the documents alone, while
 * Reprojected joins the rows the hub answered with back to the documents, because a row for an API
 * or a gateway isn't used for its environment. WriteReprojected takes a list such as Reprojected
 * returns and prints nothing for an empty one. WriteDeployments is the one step that asks the hub
 * again, reading the deployments of each API whose versions changed. No state is kept between the
 * calls.
 */
#include "cli/develop/ApiRows.h"

#include <algorithm>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/develop/Publish.h"
#include "cli/documents/RowKey.h"
#include "cli/kit/Arguments.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {
namespace {

// Null when the document has no object node or its spec is missing or not an object. The pointer
// leads into the document's own tree, so it must not outlive the document.
const json::Value* SpecOf(const YamlDocument& document) {
    if (document.Node == nullptr || !document.Node->IsObject()) return nullptr;
    const json::Value* spec = document.Node->AsObject().Find("spec");
    return spec != nullptr && spec->IsObject() ? spec : nullptr;
}

bool KindIs(const YamlDocument& document, std::string_view kind) {
    const std::optional<std::string> own = document.Kind();
    return own && text::EqualsIgnoreCase(*own, kind);
}

// The linear search keeps the order of first mention, which the printed lines and suggestions then
// follow.
void AddOnce(std::vector<std::string>& list, std::string name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
}

}  // namespace

// Summaries dereferences Api and Name without a further test, so both must stay part of this
// check.
bool ApiRows::IsVersion(const YamlDocument& document) {
    return document.Kind() == "api-version" && !document.Api().value_or("").empty() &&
           !document.Name().value_or("").empty();
}

// The project passed in is the fallback for documents, resolved through Publish::ProjectOf. A
// version "v2" of API "orders" in project "shop" is keyed by "shop" and "orders@v2". When two
// documents share a key, the later one's summary replaces the earlier.
Rows::Texts ApiRows::Summaries(const ApplySet& set, std::string_view project) {
    Rows::Texts summaries;
    for (const YamlDocument& document : set.Documents) {
        if (!IsVersion(document)) continue;
        const json::Value* spec = SpecOf(document);
        const std::string type = JsonRows::Text(spec, "type");
        // A missing type is shown as proxy, but `type` itself stays empty, so the webhook test
        // below sees what the document said.
        std::string summary = "type " + (type.empty() ? std::string("proxy") : type);
        const auto rateLimit =
            Arguments::ReadRateLimit(spec != nullptr ? spec->AsObject().Find("rateLimit") : nullptr);
        if (rateLimit) summary += ", rate limit " + Arguments::Write(rateLimit);
        const std::string api = *document.Api();
        if (type == "webhook") {
            const std::string channel = JsonRows::Text(spec, "channel");
            // A webhook that names no channel is shown with its API's name as the channel.
            summary += ", channel " + (channel.empty() ? api : channel);
        }
        const std::string owner = Publish::ProjectOf(document.Project(), project);
        summaries.insert_or_assign(
            RowKey::FlowKey("api-version", owner, api + "@" + *document.Name(), std::nullopt),
            std::move(summary));
    }
    return summaries;
}

// Rows with an outcome other than created or updated add nothing. What remains is mapped to
// environments by kind, and an environment reached through several rows is listed once.
std::vector<std::string> ApiRows::Reprojected(const ApplySet& set,
                                              std::span<const contracts::ApplyResult> rows,
                                              std::string_view project) {
    std::vector<std::string> environments;
    for (const contracts::ApplyResult& row : rows) {
        if (row.outcome != "created" && row.outcome != "updated") continue;
        const std::string kind = row.kind.value_or("");
        const std::string name = row.name.value_or("");
        // An API row stands for no single environment, so its environments come from the
        // api-deployment documents of this apply with the same project and API name. Deployments
        // that exist on the hub but not in the set aren't considered.
        if (kind == "api") {
            for (const YamlDocument& document : set.Documents) {
                if (!KindIs(document, "api-deployment") ||
                    Publish::ProjectOf(document.Project(), project) != row.project.value_or("") ||
                    document.Api() != name)
                    continue;
                if (const std::optional<std::string> environment = document.Environment())
                    AddOnce(environments, *environment);
            }
        } else if (kind == "api-deployment" || kind == "api-subscription") {
            if (!row.environment.value_or("").empty()) AddOnce(environments, *row.environment);
        } else if (kind == "environment") {
            AddOnce(environments, name);
        } else if (kind == "gateway") {
            // A gateway's environment is read from the spec of the document with the row's name;
            // one without it adds nothing.
            for (const YamlDocument& document : set.Documents) {
                if (!KindIs(document, "gateway") || document.Name() != name) continue;
                const std::string environment = JsonRows::Text(SpecOf(document), "environment");
                if (!environment.empty()) AddOnce(environments, environment);
            }
        }
    }
    return environments;
}

void ApiRows::WriteReprojected(Shell& shell, std::span<const std::string> environments) {
    if (environments.empty()) return;
    std::string line = "Gateways updated in: ";
    for (std::size_t k = 0; k < environments.size(); ++k) line += (k == 0 ? "" : ", ") + environments[k];
    // The names come from documents and hub rows, so the whole line passes through
    // TerminalText::Visible before it reaches the terminal.
    shell.Out.WriteLine(TerminalText::Visible(line + "."));
}

void ApiRows::WriteDeployments(Session& session, std::span<const contracts::ApplyResult> rows,
                               const std::optional<std::string>& environment) {
    struct Group {
        std::string Project;
        std::string Api;
        std::vector<std::string> Versions;
    };
    // Grouping by project and API means one listing per API, however many of its versions changed.
    std::vector<Group> groups;
    for (const contracts::ApplyResult& row : rows) {
        if (row.kind != "api-version" || (row.outcome != "created" && row.outcome != "updated")) continue;
        const std::string project = row.project.value_or("");
        const std::string name = row.name.value_or("");
        // The row's name is split at the first '@': "orders@v2" gives API "orders" and version
        // "v2". A row without an '@' or without a project can't be looked up and is passed over.
        const std::size_t at = name.find('@');
        if (project.empty() || at == std::string::npos) continue;
        const std::string api = name.substr(0, at);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.Project == project && g.Api == api; });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert
        // before it is used below.
        if (group == groups.end()) group = groups.insert(groups.end(), Group{project, api, {}});
        AddOnce(group->Versions, name.substr(at + 1));
    }

    Shell& shell = session.Shell;
    const std::string where =
        environment && !environment->empty() ? ShellWords::Word(*environment) : std::string("<environment>");
    for (const Group& group : groups) {
        const std::string owner = group.Project + "/" + group.Api + "@";
        // Runs parallel to group.Versions: the flag at index k belongs to the version at index k.
        std::vector<bool> deployed(group.Versions.size(), false);
        // Row by row, keeping only the deployments to name: they are said once every page has come, so
        // that a page that fails part way leaves this API unsaid.
        std::vector<std::pair<std::string, std::string>> older;
        const ApiResponse reply = Pages::EachRow(
            session.HubClient, Routes::ApiDeploymentsOf(group.Project, group.Api), *session.Wait,
            shell.Stop(), [&](json::Value& item) {
                std::string version = JsonRows::Text(item, "version");
                const auto found = std::find(group.Versions.begin(), group.Versions.end(), version);
                if (found == group.Versions.end()) return;
                // Set before the status is looked at, since a deployment in any environment,
                // outdated or current, rules out the "isn't deployed yet" hint.
                deployed[static_cast<std::size_t>(found - group.Versions.begin())] = true;
                const json::Value* status = item.AsObject().Find("status");
                if (status == nullptr || !status->IsObject() ||
                    !JsonRows::Flag(*status, "changedSinceDeployed"))
                    return;
                older.emplace_back(std::move(version), JsonRows::Text(item, "environment"));
            });
        // After a failed read the flags may be incomplete, and an unset one would wrongly call a
        // version undeployed. The other APIs still get their hints.
        if (!reply.Ok()) continue;
        for (const auto& [version, in] : older) {
            shell.Suggest(shell.Out,
                          owner + version + " in " + in + " serves an older definition. Deploy it with",
                          {"duvran api deploy " + ShellWords::Word(owner + version) + " --env " +
                           ShellWords::Word(in)});
        }
        for (std::size_t k = 0; k < group.Versions.size(); ++k) {
            if (deployed[k]) continue;
            const std::string version = owner + group.Versions[k];
            shell.Suggest(shell.Out, version + " isn't deployed yet. To deploy it, run",
                          {"duvran api deploy " + ShellWords::Word(version) + " --env " + where});
        }
    }
}

}  // namespace duvran::cli

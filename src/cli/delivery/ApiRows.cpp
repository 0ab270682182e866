/*
 * Works out, from the applied documents and the result rows, what an apply says about APIs and
 * gateways. Summaries builds one text per API version document, keyed like its row. Reprojected
 * collects the environments whose gateways the apply touched, and WriteReprojected turns that list
 * into one printed line. The helpers at the top read documents that may lack a kind or a spec.
 */
#include "cli/delivery/ApiRows.h"

#include <algorithm>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/documents/RowKey.h"
#include "cli/output/JsonRows.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {
namespace {

// Null when the document has no node, is not an object, or has no spec that is an object. The
// result points into the document, so the document must outlive it.
const json::Value* SpecOf(const YamlDocument& document) {
    if (document.Node == nullptr || !document.Node->IsObject()) return nullptr;
    const json::Value* spec = document.Node->AsObject().Find("spec");
    return spec != nullptr && spec->IsObject() ? spec : nullptr;
}

// Ignores case; a document without a kind matches nothing.
bool KindIs(const YamlDocument& document, std::string_view kind) {
    const std::optional<std::string> own = document.Kind();
    return own && text::EqualsIgnoreCase(*own, kind);
}

// Keeps the order of first appearance: adding dev to dev, prod changes nothing. The search is
// linear, which suits short lists of environments.
void AddOnce(std::vector<std::string>& list, std::string name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
}

}  // namespace

// An empty api or name counts as missing. Summaries relies on this when it dereferences both
// without a further check.
bool ApiRows::IsVersion(const YamlDocument& document) {
    return document.Kind() == "api-version" && !document.Api().value_or("").empty() &&
           !document.Name().value_or("").empty();
}

Rows::Texts ApiRows::Summaries(const ApplySet& set, std::string_view project) {
    Rows::Texts summaries;
    for (const YamlDocument& document : set.Documents) {
        if (!IsVersion(document)) continue;
        const json::Value* spec = SpecOf(document);
        const std::string type = JsonRows::Text(spec, "type");
        // Only the printed text falls back to proxy; type itself stays empty for the webhook test
        // below.
        std::string summary = "type " + (type.empty() ? std::string("proxy") : type);
        const json::Value* rateLimit = spec != nullptr ? spec->AsObject().Find("rateLimit") : nullptr;
        const std::optional<std::int64_t> permits = JsonRows::Number(rateLimit, "permitLimit");
        const std::string window = JsonRows::Text(rateLimit, "window");
        // Needs both parts. A permitLimit of 100 with window 1m adds ", rate limit 100/1m"; a
        // limit without a window adds nothing.
        if (permits && !window.empty()) summary += ", rate limit " + std::to_string(*permits) + "/" + window;
        const std::string api = *document.Api();
        if (type == "webhook") {
            const std::string channel = JsonRows::Text(spec, "channel");
            // A webhook that names no channel is shown with its API's name as the channel: for API
            // orders the summary is "type webhook, channel orders".
            summary += ", channel " + (channel.empty() ? api : channel);
        }
        const std::string owner = document.Project().value_or(std::string(project));
        // Version v2 of API orders is keyed as orders@v2 under its own project, or under the given
        // one if it names none. When two documents share a key, the later summary replaces the
        // earlier.
        summaries.insert_or_assign(
            RowKey::FlowKey("api-version", owner, api + "@" + *document.Name(), std::nullopt),
            std::move(summary));
    }
    return summaries;
}

std::vector<std::string> ApiRows::Reprojected(const ApplySet& set,
                                              std::span<const contracts::ApplyResult> rows,
                                              std::string_view project) {
    std::vector<std::string> environments;
    for (const contracts::ApplyResult& row : rows) {
        // Rows with any other outcome changed nothing that matters here, so they add no
        // environment.
        if (row.outcome != "created" && row.outcome != "updated") continue;
        const std::string kind = row.kind.value_or("");
        const std::string name = row.name.value_or("");
        if (kind == "api") {
            for (const YamlDocument& document : set.Documents) {
                // An API row is followed to its environments through the api-deployment documents
                // of the same set. Project and API name must both match; a document without a
                // project counts as being in the given one, so with project shop it matches a row
                // whose project is shop.
                if (!KindIs(document, "api-deployment") ||
                    document.Project().value_or(std::string(project)) != row.project.value_or("") ||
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
            // The environment is taken from the spec of the gateway document with the row's name,
            // not from the row.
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
    // The separator goes before each name but the first: dev and prod give "Gateways updated in:
    // dev, prod."
    for (std::size_t k = 0; k < environments.size(); ++k) line += (k == 0 ? "" : ", ") + environments[k];
    shell.Out.WriteLine(TerminalText::Visible(line + "."));
}

// The deployment hints and the site sentence need reads of their own views; until they land they
// print nothing.
void ApiRows::WriteDeployments(Session& /*session*/, std::span<const contracts::ApplyResult> /*rows*/,
                               const std::optional<std::string>& /*environment*/) {}

void GatewayInstances::WriteSiteServed(Session& /*session*/, std::span<const std::string> /*environments*/) {}

}  // namespace duvran::cli

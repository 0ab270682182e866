/*
 * Reads kind, name, project and spec members from resource documents to tell which of them stand
 * for a generated integration and to word their event flows. Flows relies on IsGenerated to drop
 * documents without a usable kind or name, then builds one text per event document under its row
 * key.
 */
#include "cli/documents/GeneratedDocuments.h"

#include <algorithm>

#include "cli/documents/Rows.h"
#include "contracts/sources/IntegrationTemplates.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

const json::Value* SpecMember(const YamlDocument& document, std::string_view key) {
    if (!document.Node || !document.Node->IsObject()) return nullptr;
    const json::Value* spec = document.Node->AsObject().Find("spec");
    if (spec == nullptr || !spec->IsObject()) return nullptr;
    return spec->AsObject().Find(key);
}

}  // namespace

bool GeneratedDocuments::IsGenerated(const YamlDocument& document) {
    const std::optional<std::string> kind = document.Kind();
    // The kind integration is turned away before the list is searched, so it never counts as
    // generated even if the list holds it.
    if (!kind || *kind == "integration") return false;
    const auto kinds = contracts::IntegrationTemplates::IntegrationKinds();
    if (std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) return false;
    const std::optional<std::string> name = document.Name();
    return name && !name->empty();
}

bool GeneratedDocuments::RunsNowhere(const YamlDocument& document) {
    // A document without a kind compares unequal to the text and also leaves here with false.
    if (document.Kind() != "event-channel") return false;
    const std::optional<std::string> type = WrittenType(document);
    return !type || type->empty();
}

std::optional<std::string> GeneratedDocuments::WrittenType(const YamlDocument& document) {
    const json::Value* type = SpecMember(document, "type");
    if (type == nullptr) return std::nullopt;
    if (type->IsString()) return type->AsString();
    // A type written as 5 gives the text 5, so such a channel counts as running; a list or a
    // mapping gives none, so that channel runs nowhere.
    if (type->IsNumber() || type->IsBool()) return json::Write(*type);
    return std::nullopt;
}

std::string GeneratedDocuments::Spec(const YamlDocument& document, std::string_view key) {
    const json::Value* member = SpecMember(document, key);
    if (member == nullptr || member->IsUndefined()) return {};
    if (member->IsString()) return member->AsString();
    if (member->IsBool()) return member->AsBool() ? "yes" : "no";
    return json::Write(*member);
}

GeneratedDocuments::FlowMap GeneratedDocuments::Flows(const ApplySet& set,
                                                      std::optional<std::string_view> project) {
    FlowMap flows;
    for (const YamlDocument& document : set.Documents) {
        if (!IsGenerated(document)) continue;
        // IsGenerated has just shown that the kind and a name that isn't empty are there, which
        // the dereferences here and below depend on.
        const std::string kind = *document.Kind();
        std::string flow;
        if (kind == "event-channel") {
            const std::string type = Spec(document, "type");
            // A channel whose type text is empty gets no entry at all, rather than a flow with its
            // end missing.
            if (type.empty()) continue;
            flow = "delivers to " + type;
        } else if (kind == "event-source") {
            flow = Spec(document, "type") + " -> " + *document.Name();
        } else if (kind == "event-subscription") {
            // A subscription with source orders and channel mail reads "orders -> mail".
            flow = Spec(document, "source") + " -> " + Spec(document, "channel");
        } else {
            continue;
        }
        const std::optional<std::string> named = document.Project();
        // The view points into the local named, so that text must stay alive until the key is
        // built.
        const std::optional<std::string_view> owner =
            named ? std::optional<std::string_view>(*named) : project;
        flows.insert_or_assign(Rows::FlowKey(kind, owner, *document.Name(), std::nullopt), std::move(flow));
    }
    return flows;
}

}  // namespace duvran::cli

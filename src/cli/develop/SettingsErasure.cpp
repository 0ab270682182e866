/*
 * Asks the hub what a retention change would erase, and matches refused result rows back to the
 * documents that were sent. The retention question runs from the settings document through its
 * spec to one GET, and each missing step or failed reply ends in an empty list instead of an
 * error. The matching works on document pointers, so the documents must stay in place while the
 * record is in use.
 */
#include "cli/develop/SettingsErasure.h"

#include "cli/client/Routes.h"
#include "cli/session/Session.h"
#include "contracts/api/TelemetryRetention.h"

namespace duvran::cli {

namespace {

const json::Value* Member(const json::Value& value, std::string_view key) {
    return value.IsObject() ? value.AsObject().Find(key) : nullptr;
}

std::optional<std::string_view> TextMember(const json::Value& object, std::string_view key) {
    const json::Value* member = Member(object, key);
    if (member == nullptr || !member->IsString()) return std::nullopt;
    return std::string_view(member->AsString());
}

// An absent text equals only an absent text.
bool Same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a == b;
}

}  // namespace

bool SettingsErasure::IsSettings(const YamlDocument& document) {
    return document.Kind() == "settings";
}

std::vector<std::string> SettingsErasure::Lines(Session& session, const ApplySet& set) {
    // The first settings document decides alone: if it has no spec or no telemetryRetention
    // object, a later settings document isn't looked at.
    const YamlDocument* settings = nullptr;
    for (const YamlDocument& document : set.Documents) {
        if (IsSettings(document)) {
            settings = &document;
            break;
        }
    }
    if (settings == nullptr || !settings->Node) return {};
    const json::Value* spec = Member(*settings->Node, "spec");
    if (spec == nullptr) return {};
    const json::Value* retention = Member(*spec, "telemetryRetention");
    if (retention == nullptr || !retention->IsObject()) return {};

    // A period that is absent or isn't text is passed on as nullopt.
    const ApiResponse reply = session.HubClient.Get(
        Routes::TelemetryRetentionErasure(TextMember(*retention, "logs"), TextMember(*retention, "metrics"),
                                          TextMember(*retention, "traces")),
        session.Shell.Stop());
    if (!reply.Ok()) return {};
    std::vector<std::string> lines;
    try {
        const auto erasure = DuvranClient::Read<contracts::TelemetryErasure>(reply.Body);
        for (const auto& store :
             erasure.stores.value_or(std::vector<std::optional<contracts::StoreErasure>>{})) {
            if (store && store->line) lines.push_back(*store->line);
        }
    } catch (const json::JsonError&) {
        return {};
    }
    return lines;
}

void SetWrites::Refuse(SetWrites& writes, std::span<const YamlDocument* const> sent,
                       std::span<const contracts::ApplyResult> rows, std::string_view project) {
    for (const contracts::ApplyResult& row : rows) {
        if (row.outcome != "refused") continue;
        // No break after a match: every sent document the row names is recorded, and the set
        // absorbs repeats.
        for (const YamlDocument* document : sent) {
            if (Names(*document, row, project)) writes.RefusedDocuments.insert(document);
        }
    }
}

bool SetWrites::Names(const YamlDocument& document, const contracts::ApplyResult& row,
                      std::string_view project) {
    if (!Same(document.Kind(), row.kind)) return false;
    // A document that names no project belongs to the project of the request, so it's compared
    // under that one.
    std::optional<std::string> owner = document.Project();
    if (!owner) owner = std::string(project);
    if (!Same(owner, row.project)) return false;
    if (!Same(document.Integration(), row.integration)) return false;
    const std::optional<std::string> name = document.Name();
    if (Same(name, row.name)) return true;
    const std::optional<std::string> api = document.Api();
    return api && !api->empty() && row.name && name && *api + "@" + *name == *row.name;
}

}  // namespace duvran::cli

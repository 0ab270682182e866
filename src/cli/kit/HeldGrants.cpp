#include "cli/kit/HeldGrants.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "cli/kit/Arguments.h"
#include "cli/resolution/DeletedRecords.h"
#include "contracts/grammars/Wording.h"

namespace duvran::cli {

namespace {

// The deleted targets a status lists, read once for a whole line: in order, and as a set of
// "kind uid" keys, so that marking every uid of every grant stays linear.
struct Deleted {
    std::vector<std::pair<std::string, std::string>> Pairs;
    std::unordered_set<std::string> Keys;

    explicit Deleted(const std::optional<json::Value>& status) : Pairs(DeletedRecords::Of(status)) {
        Keys.reserve(Pairs.size());
        for (const auto& [kind, uid] : Pairs) Keys.insert(Key(kind, uid));
    }
    // The kind's length first: member names come from the hub and may hold any character.
    static std::string Key(std::string_view kind, std::string_view uid) {
        std::string key = std::to_string(kind.size());
        key += ':';
        key += kind;
        key += uid;
        return key;
    }
    bool Holds(std::string_view kind, std::string_view uid) const { return Keys.contains(Key(kind, uid)); }
};

std::vector<std::string> WithDeletedOf(const HeldGrants::Names& names, const HeldGrants::Names& uids,
                                       const Deleted& deleted, std::string_view kind) {
    std::vector<std::string> shown = contracts::TextsOf(names);
    if (!uids || deleted.Keys.empty()) return shown;
    for (const std::string& uid : contracts::Present(*uids)) {
        if (deleted.Holds(kind, uid)) shown.push_back(contracts::DeletedBindings::Text(kind, uid));
    }
    return shown;
}

contracts::Grant NamedOf(const contracts::BoundGrant& grant, const Deleted& deleted) {
    return contracts::Grant{
        .project = grant.project.value_or(""),
        .role = grant.role.value_or(""),
        .environments = contracts::Elements(
            WithDeletedOf(grant.environments, grant.environmentUids, deleted, "environment")),
        .integrations = contracts::Elements(
            WithDeletedOf(grant.integrations, grant.integrationUids, deleted, "integration")),
        .apis = contracts::Elements(WithDeletedOf(grant.apis, grant.apiUids, deleted, "api"))};
}

std::vector<std::string> OutsideOf(const Deleted& deleted, std::optional<std::string_view> notReported) {
    std::vector<std::string> markers;
    for (const auto& [kind, uid] : deleted.Pairs) {
        if ((kind == "project" || kind == "role") && uid != notReported) {
            markers.push_back(contracts::DeletedBindings::Text(kind, uid));
        }
    }
    return markers;
}

}  // namespace

std::string HeldGrants::Write(const std::optional<std::vector<std::optional<contracts::BoundGrant>>>& grants,
                              bool platformAdmin, const std::optional<json::Value>& status, bool followsOwner,
                              std::optional<std::string_view> notReported) {
    if (followsOwner) return "all the owner's access";
    const Deleted deleted(status);
    std::vector<contracts::Grant> named;
    if (grants) {
        named.reserve(grants->size());
        for (const auto& grant : contracts::Present(*grants)) named.push_back(NamedOf(grant, deleted));
    }
    std::string line = Arguments::Write(named, platformAdmin);
    for (const std::string& marker : OutsideOf(deleted, notReported)) {
        if (!line.empty()) line += ' ';
        line += marker;
    }
    return line;
}

contracts::Grant HeldGrants::Named(const contracts::BoundGrant& grant,
                                   const std::optional<json::Value>& status) {
    return NamedOf(grant, Deleted(status));
}

std::vector<std::string> HeldGrants::WithDeleted(const Names& names, const Names& uids,
                                                 const std::optional<json::Value>& status,
                                                 std::string_view kind) {
    return WithDeletedOf(names, uids, Deleted(status), kind);
}

std::vector<std::string> HeldGrants::DeletedOutside(const std::optional<json::Value>& status,
                                                    std::optional<std::string_view> notReported) {
    return OutsideOf(Deleted(status), notReported);
}

}  // namespace duvran::cli

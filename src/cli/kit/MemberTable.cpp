#include "cli/kit/MemberTable.h"

#include <utility>

#include "cli/kit/ActorEmails.h"
#include "cli/kit/HeldGrants.h"
#include "cli/output/Cells.h"
#include "cli/resolution/DeletedRecords.h"
#include "contracts/grammars/Wording.h"

namespace duvran::cli {

using contracts::MemberSpec;

cli::Table MemberTable::Table(Session& call, std::string_view project, std::span<const MemberDocument> rows) {
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) {
        if (row.name && !row.name->empty()) ids.push_back(*row.name);
    }
    const ActorEmails emails = ActorEmails::ReadIds(call, ids);
    cli::Table table({"user", "role", "mapped", "environments", "integrations", "apis"});
    table.Empty = "No members in project " + std::string(project) + ".";
    for (const auto& row : rows) {
        std::vector<std::string> cells{emails.OfUser(row.name.value_or(""))};
        for (auto& cell : GrantCells(row)) cells.push_back(std::move(cell));
        table.Add(std::move(cells));
    }
    return table;
}

std::string MemberTable::RoleCell(const MemberSpec& spec, const std::optional<json::Value>& status) {
    if (spec.role) return *spec.role;
    if (spec.roleUid) {
        for (const auto& [kind, uid] : DeletedRecords::Of(status)) {
            if (kind == "role" && uid == *spec.roleUid) return contracts::DeletedBindings::Text("role", uid);
        }
    }
    return "";
}

std::string MemberTable::MappedCell(const MemberSpec& spec, const std::optional<json::Value>& status) {
    if (!spec.mapped || spec.mapped->empty()) return "-";
    return HeldGrants::Write(spec.mapped, false, status, false, spec.roleUid);
}

std::vector<std::string> MemberTable::GrantCells(const MemberDocument& member) {
    static const MemberSpec none;
    const MemberSpec& spec = member.spec ? *member.spec : none;
    std::vector<std::string> cells{RoleCell(spec, member.status), MappedCell(spec, member.status)};
    if (!IsDirect(spec)) {
        cells.insert(cells.end(), {"-", "-", "-"});
        return cells;
    }
    const auto environments =
        HeldGrants::WithDeleted(spec.environments, spec.environmentUids, member.status, "environment");
    const auto integrations =
        HeldGrants::WithDeleted(spec.integrations, spec.integrationUids, member.status, "integration");
    const auto apis = HeldGrants::WithDeleted(spec.apis, spec.apiUids, member.status, "api");
    cells.push_back(Cells::Scope(environments));
    cells.push_back(Cells::GrantScope(integrations, apis));
    cells.push_back(Cells::GrantScope(apis, integrations));
    return cells;
}

}  // namespace duvran::cli

/*
 * Turns a project's member documents into table rows. Table goes over the documents twice: first
 * to collect the user names, so that their e-mails are read in one call, then to build the cells.
 * GrantCells puts together what follows the user, using the member's status to mark targets that
 * were deleted.
 */
#include "cli/kit/MemberTable.h"

#include <utility>

#include "cli/client/RecordShape.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/HeldGrants.h"
#include "cli/output/Cells.h"
#include "cli/resolution/DeletedRecords.h"
#include "contracts/grammars/Wording.h"

namespace duvran::cli {

using contracts::MemberSpec;

cli::Table MemberTable::Table(Session& call, std::string_view project, std::span<const MemberDocument> rows) {
    // A member is named by the user it makes a member, as identity names it: its name, else its own
    // name inside its id.
    const RecordShape named = RecordShape::Of("member", {.project = std::string(project)});
    std::vector<std::string> users;
    users.reserve(rows.size());
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) {
        // Each row gets an entry, even an empty one, so that users and rows share positions in the
        // second loop; only names that aren't empty are looked up.
        users.push_back(named.NameOf(row));
        if (!users.back().empty()) ids.push_back(users.back());
    }
    const ActorEmails emails = ActorEmails::ReadIds(call, ids);
    cli::Table table({"user", "role", "mapped", "environments", "integrations", "apis"});
    table.Empty = "No members in project " + std::string(project) + ".";
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const auto& row = rows[at];
        std::vector<std::string> cells{emails.OfUser(users[at])};
        for (auto& cell : GrantCells(row)) cells.push_back(std::move(cell));
        table.Add(std::move(cells));
    }
    return table;
}

// A role name wins over the status. Without one, the role's UID must be among the deleted records
// to give a marker; a UID not found there leaves the cell empty.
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
    // Static, so that the reference below stays valid for a member without a spec, which is then
    // shown as one with nothing granted.
    static const MemberSpec none;
    const MemberSpec& spec = member.spec ? *member.spec : none;
    std::vector<std::string> cells{RoleCell(spec, member.status), MappedCell(spec, member.status)};
    if (!IsDirect(spec)) {
        // Keeps the row at five cells, which with the user fill the table's six columns.
        cells.insert(cells.end(), {"-", "-", "-"});
        return cells;
    }
    const auto environments =
        HeldGrants::WithDeleted(spec.environments, spec.environmentUids, member.status, "environment");
    const auto integrations =
        HeldGrants::WithDeleted(spec.integrations, spec.integrationUids, member.status, "integration");
    const auto apis = HeldGrants::WithDeleted(spec.apis, spec.apiUids, member.status, "api");
    cells.push_back(Cells::Scope(environments));
    // Both grant cells are written from both lists, each with its own list first.
    cells.push_back(Cells::GrantScope(integrations, apis));
    cells.push_back(Cells::GrantScope(apis, integrations));
    return cells;
}

}  // namespace duvran::cli

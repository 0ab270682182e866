// The members table of a project: each user by e-mail, the member's role, the grants it holds
// through claim mappings and the environments, integrations and APIs it is limited to, with the
// targets the hub has deleted marked. The member commands and a project's description print it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/Table.h"
#include "contracts/api/Document.h"
#include "contracts/api/Members.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct MemberTable {
    using MemberDocument = contracts::Document<contracts::MemberSpec>;

    // The members table of one project's member documents, in the order given, with each user shown
    // by e-mail (read from the hub's directory in batches); not printed.
    static cli::Table Table(Session& call, std::string_view project, std::span<const MemberDocument> rows);

    // The member's own role, else the marker of its deleted role, else the empty text.
    static std::string RoleCell(const contracts::MemberSpec& spec, const std::optional<json::Value>& status);
    // "-" without grants through claim mappings; else their grants line without the member's role.
    static std::string MappedCell(const contracts::MemberSpec& spec,
                                  const std::optional<json::Value>& status);
    // The role, mapped, environments, integrations and APIs cells of a member row; the last three
    // are "-" for a member only through claim mappings.
    static std::vector<std::string> GrantCells(const MemberDocument& member);
    // Whether the member was given a role of its own, not only grants through claim mappings.
    static bool IsDirect(const contracts::MemberSpec& spec) { return spec.role || spec.roleUid; }
};

}  // namespace duvran::cli

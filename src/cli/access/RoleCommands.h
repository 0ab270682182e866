// The role commands: the role group (create, set) and the role verbs under create, get, describe
// and delete. A role is a named set of verbs; the hub checks the verbs, this program only splits
// the list it is given. Renaming a role belongs to the generic rename verb.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/kit/Groups.h"
#include "contracts/api/Members.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct RoleCommands {
    // The role command with create and set; adds create role, get roles, describe role and delete
    // role to the generic verbs. The caller puts it on the root.
    static std::shared_ptr<cmdline::Command> Group(TreeOptions& options, const Groups& groups, Shell& shell);

    // `set` false: create (no precondition, a taken name refused); true: replace the verbs of a role.
    static std::shared_ptr<cmdline::Command> Write(TreeOptions& options, Shell& shell,
                                                   cmdline::SymbolText name, bool set);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell);

    // "yes" for the four roles every installation starts with (letter case counts), else "no".
    static std::string Seeded(std::string_view name);
    // The projects where the role is granted by an API key or a member, in ordinal order; none when
    // the caller is no platform admin or a read of the caller, the projects or the keys fails.
    static std::optional<std::vector<std::string>> GrantedIn(Session& call, std::string_view role);
    // Whether the member holds the role, directly or through a claim mapping.
    static bool Grants(const contracts::MemberSpec& member, std::string_view role);
};

}  // namespace duvran::cli

// Project members: a user's role in one project, limited to some environments, integrations and
// APIs. Adding a member keeps the limits not given, refuses values that name nothing, and refuses to
// widen a limit silently when the targets it named were deleted on the hub.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/kit/Groups.h"
#include "cli/kit/MemberTable.h"
#include "cli/output/Table.h"
#include "contracts/api/Document.h"
#include "contracts/api/Members.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

// The members table and its cells, which a project's description prints too, are MemberTable's.
struct MemberCommands : MemberTable {
    using Names = std::optional<std::vector<std::optional<std::string>>>;

    // The three limit options as typed (none when not given): --env, --integrations, --apis.
    struct Limits {
        std::optional<std::string> Environments;
        std::optional<std::string> Integrations;
        std::optional<std::string> Apis;
    };

    // The member group (add, list, remove); also adds get members to the generic verbs.
    static std::shared_ptr<cmdline::Command> Group(TreeOptions& options, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> Add(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell,
                                                  cmdline::SymbolText name);
    static std::shared_ptr<cmdline::Command> Remove(TreeOptions& options, Shell& shell);

    // Every page of the project's members, printed as the table (or as the hub's JSON or YAML).
    static int Print(Session& call, std::string_view project);

    // The refusal (exit 2) of the first limit option that names nothing.
    static std::optional<CliError> NamesNothing(const Limits& limits);
    // Given, not the star, and no entry once split.
    static bool HoldsNothing(const std::optional<std::string>& value);
    // The refusal (exit 2) of a star or absent option over a limit whose named targets were all
    // deleted: keeping such a limit would silently widen it to everything.
    static std::optional<CliError> Widened(std::string_view project, std::string_view user,
                                           std::string_view role, const Limits& limits,
                                           const MemberDocument& current);
    // Absent: the stored names; the star: none (everything); a list: its entries.
    static std::vector<std::optional<std::string>> Scope(const std::optional<std::string>& option,
                                                         const Names& stored);
    // The notes of the limits that a direct member keeps because their options weren't given.
    static std::vector<std::string> Kept(const Limits& limits, const contracts::MemberSpec& stored);
};

}  // namespace duvran::cli

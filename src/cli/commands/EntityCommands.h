// The entity-store words: the entity-store policies of an environment (listing, description, set
// and delete), the usage of one type and the line that tells how much of the environment's
// entity-store budget the policies take.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/commands/Groups.h"
#include "cli/options/TreeOptions.h"
#include "cli/resolution/Sourced.h"
#include "cli/session/Target.h"
#include "contracts/api/EntityStore.h"
#include "contracts/api/WhoAmI.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;

struct EntityCommands {
    // Adds the entities and entitystore groups to the root, and the policy kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // The type argument and the environment of a read; false with the first refusal.
    static bool TryType(Session& call, std::optional<std::string_view> text, Target& target,
                        ResolvedEnvironment& environment, std::optional<CliError>& refusal);
    // "1 entity", "12 entities".
    static std::string Entities(std::int64_t count);
    // The usage row of one type: the pages are read up to the row, and no further; none when no row
    // matches or a page is refused.
    static std::optional<contracts::EntityStorePolicyUsage> Usage(Session& call, std::string_view environment,
                                                                  const Target& target);
    // The budget line on standard output, the note of a project whose store the caller can't read, or
    // nothing: the line is a courtesy and never fails the command.
    static void WriteBudget(Session& call, std::string_view environment,
                            const std::optional<std::string>& project);
    // The projects whose whole entity store the caller's grants cover in the environment.
    static std::set<std::string, std::less<>> StoresReadBy(const contracts::WhoAmI& whoAmI,
                                                           std::string_view environment);
    // {"items":[...]} of the rows, with the members of a policy this program doesn't know.
    static std::string BodyOf(std::span<const contracts::EntityStorePolicyUsage> rows);

    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);
};

}  // namespace duvran::cli

// The entity-store words: the entities of a type (listing, one entity or its revisions, delete),
// the entity-store policies of an environment (listing, description, set and delete), the usage of
// one type and the line that tells how much of the environment's entity-store budget the policies
// take.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/RecordShape.h"
#include "cli/kit/Groups.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/resolution/Sourced.h"
#include "cli/session/Target.h"
#include "contracts/api/EntityStore.h"
#include "contracts/api/WhoAmI.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/RawText.h"
#include "platform/json/Value.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;
class Shell;

struct EntityCommands {
    // Adds the entities and entitystore groups to the root, and the policy kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // The type argument every entity command takes.
    static std::shared_ptr<Verb::TextArgument> TypeArgument();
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

    // One listed entity, with the size of its value in the reply's own text; none without a value.
    struct EntityRow {
        contracts::EsEntry Entry;
        std::optional<std::size_t> Bytes;
    };
    // The entities of a page ({"items":[...]}), read leniently; a body that is not a JSON object
    // throws json::JsonError (an unreadable reply).
    static std::vector<EntityRow> RowsOf(std::string_view page);
    // The exact text of an entity's value (the "data" member the lenient read takes), from the
    // document the entity was parsed from; none when it has none.
    static std::optional<std::string_view> DataOf(const json::Value& entry, const json::ParsedSource& source);

    // entities list, get and delete.
    static std::shared_ptr<cmdline::Command> EntityList(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> EntityGet(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> EntityDelete(TreeOptions& options, Shell& shell);

    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);

    // The stored policy of the entity type named, in the environment named.
    static RecordShape PolicyShape(std::string_view environment, const Target& target);

    // The values of the policy flags that were given, each checked.
    struct PolicyLimits {
        std::optional<std::int64_t> MaxBytes;
        std::optional<Ticks> MaxAge;
        std::optional<std::int32_t> History;
        std::optional<std::int32_t> MaxValueBytes;

        friend bool operator==(const PolicyLimits&, const PolicyLimits&) = default;
    };
    // The first refusal (exit 2) in the order --max-bytes, --max-value-bytes, --max-age, --history; an
    // empty text counts as not given.
    static std::optional<CliError> Limits(std::string_view maxBytes, std::string_view maxAge,
                                          std::optional<std::int32_t> history, std::string_view maxValueBytes,
                                          PolicyLimits& limits);
    // A hub's "budget_exceeded" refusal of a policy write told with the bytes the budget has left and
    // the two ways out; none when the refusal doesn't say how much is left, or the policy asked for
    // no limit.
    static std::optional<CliError> OverBudget(Session& call, const ApiResponse& reply,
                                              std::string_view environment, const Target& target,
                                              std::int64_t askedBytes);
    // A byte count as a flag value: "3GiB", "64KiB", or the bare count when no unit divides it.
    static std::string FlagSize(std::int64_t bytes);

    static std::shared_ptr<cmdline::Command> PolicySet(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> PolicyDelete(TreeOptions& options, Shell& shell);
};

}  // namespace duvran::cli

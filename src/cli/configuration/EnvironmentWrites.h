// The two commands that write an environment, create and env set, with the options they share. Every
// value is checked before anything is sent; a budget an older hub can't store is kept away from it;
// saving trusted certificates asks before it restarts running deployments, and a lowered budget
// asks before it deletes what its stream holds beyond it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "contracts/api/StreamState.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"
#include "platform/time/Time.h"

namespace duvran::cli {

class Session;
class Shell;

struct EnvironmentWrites {
    // The options create and env set share, in the order they are added.
    struct EnvironmentFlags {
        std::shared_ptr<Verb::TextOption> DisplayName;
        std::shared_ptr<Verb::NumberOption> Order;
        std::shared_ptr<Verb::FlagOption> AllowSecretReveal;
        std::shared_ptr<Verb::FlagOption> AllowLatestVersion;
        std::shared_ptr<Verb::FlagOption> StartOffline;
        std::shared_ptr<Verb::TextOption> OfflineStartMaxAge;
        std::shared_ptr<Verb::TextOption> EventsBytes;
        std::shared_ptr<Verb::TextOption> EntityEventsBytes;
        std::shared_ptr<Verb::TextOption> RunsBytes;
        std::shared_ptr<Verb::TextOption> EntityStoreBytes;
        std::shared_ptr<Verb::TextOption> DeadLetterBytes;
        std::shared_ptr<Verb::TextOption> IdempotencyBytes;
        std::shared_ptr<Verb::TextsOption> TrustedCertificates;

        friend bool operator==(const EnvironmentFlags&, const EnvironmentFlags&) = default;
    };

    // The budgets to send to this hub, the note that one was left out for it, or the refusal.
    struct SentBudgets {
        contracts::Budgets Budgets;
        std::optional<std::string> Note;
        std::optional<CliError> Error;
    };

    // The entity store of a new environment, 512 MiB.
    static constexpr std::int64_t kEntityStoreBytes = std::int64_t{512} << 20;

    // Makes the thirteen options, adds them and then --reason to the command.
    static EnvironmentFlags Declare(TreeOptions& options, cmdline::Command& command);
    // The create command under the given name (env create, create environment).
    static std::shared_ptr<cmdline::Command> Create(TreeOptions& options, Shell& shell,
                                                    cmdline::SymbolText name,
                                                    std::initializer_list<cmdline::SymbolText> aliases = {});
    // env set.
    static std::shared_ptr<cmdline::Command> Set(TreeOptions& options, Shell& shell);

    // The six budgets: the stored ones (a stored spec's "budgets" object, or none on create) with the
    // given sizes over them. A stored entity store of 0 is sent back as it is; only a given one must
    // be above zero. The schedule runs budget is there only when given or above zero.
    static bool TryBudgets(const cmdline::ParseResult& parse, const EnvironmentFlags& flags,
                           const json::Value* storedSpec, contracts::Budgets& budgets,
                           std::optional<CliError>& error);
    // The budgets as this hub can store them: a schedule runs budget needs 2026.2.2; a given one is
    // refused on an older hub, a stored one left out with a note. The hub's release is read only
    // when there is a schedule runs budget.
    static SentBudgets WithoutLaterBudgets(Session& session, const cmdline::ParseResult& parse,
                                           const EnvironmentFlags& flags, contracts::Budgets budgets);
    // The given offline start limit (none when not given or empty), or its refusal.
    static bool TryWrittenOfflineStartMaxAge(const cmdline::ParseResult& parse, const EnvironmentFlags& flags,
                                             std::optional<Ticks>& age, std::optional<CliError>& error);
    // A stored spec's launch defaults, none when they are no object or don't read as launch defaults.
    static std::optional<contracts::LaunchDefaults> StoredLaunchDefaults(const json::Value& storedSpec);
    // The text of each certificate file in order; none without paths. A path that isn't rooted is
    // taken against the current directory; a missing file throws a CliException (exit 2), an
    // unreadable one the file's refusal (exit 8).
    static std::optional<std::vector<std::optional<std::string>>> Certificates(
        const Shell& shell, const std::vector<std::string>& paths);
    // Before trusted certificates change: the started deployments they restart, and the question.
    static Confirmation::Stop RestartRefused(Session& session, std::string_view name, bool certificatesChange,
                                             bool yes);
    // Before budgets are lowered below what their streams hold: what goes, and the question.
    static Confirmation::Stop LoweringRefused(Session& session, std::string_view name,
                                              const json::Value* storedBudgets,
                                              const contracts::Budgets& budgets, bool yes);
    // Whether the new value may lower the stored budget of that member. A stored 0 is the default
    // size, so any size given may lower it; whether it does depends on the stream's replicas.
    static bool MayLower(const json::Value* storedBudgets, std::string_view member, std::int64_t value);
    // The target line of a write to the environment named by the argument.
    static void PrintTarget(const Session& session, std::string_view name);
    // The node's member when both are objects; none otherwise.
    static const json::Value* ObjectOf(const json::Value* node, std::string_view member);
    // The first row of that stream, or none.
    static const contracts::StreamState* Row(std::span<const contracts::StreamState> rows,
                                             std::string_view stream);
};

}  // namespace duvran::cli

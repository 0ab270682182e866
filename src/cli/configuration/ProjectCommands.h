// The project commands: project (create, set, purge), the project kinds of the generic verbs (the
// listing filtered by labels, the description with its counts and members, the delete that says what
// goes with the project before the name is typed). The purge of a deleted project's telemetry runs on
// the platform: the command starts or joins it and follows it until it ends, and a run stopped while
// it waits leaves the purge going.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/RecordShape.h"
#include "cli/fleet/ApiDeploymentListing.h"
#include "cli/kit/Groups.h"
#include "cli/options/Verb.h"
#include "contracts/api/FleetDeployment.h"
#include "contracts/api/TelemetryPurge.h"
#include "contracts/specs/ProjectSpec.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ProjectCommands {
    // A project's deployment rows, or the failed reply of their read (and no rows).
    struct DeploymentRows {
        std::vector<contracts::FleetDeployment> Rows;
        std::optional<ApiResponse> Error;
    };

    // What an environment stops serving when the project goes: the API versions ("p/api@v") on the
    // same gateways (none: its default gateways).
    struct ServedEntry {
        std::string Environment;
        std::vector<std::string> Apis;
        std::vector<std::string> Gateways;

        friend bool operator==(const ServedEntry&, const ServedEntry&) = default;
    };

    // Adds project (create, set, purge) to the root and the project kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> Create(TreeOptions& options, Shell& shell,
                                                    cmdline::SymbolText word);
    static std::shared_ptr<cmdline::Command> Set(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Purge(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell);

    static int Describe(Session& session, std::string_view name);
    static int Delete(Session& session, std::string_view name, bool yes);
    // Starts the purge, or joins the one in progress, and follows it unless told not to wait.
    static int Purge(Session& session, std::string_view name, bool yes, bool noWait);
    // Follows the purge from the reply that started or joined it (from the first read of the record
    // when that reply held none), one read a second on the session's wait clock, until it ends; a
    // stopped run ends with 130 and leaves the purge to the platform.
    static int Wait(Session& session, std::string_view name,
                    std::optional<contracts::ProjectTelemetryPurge> purge);

    // The project's deployment rows, each read as a row of the project (one of another throws
    // json::JsonError, as a reply that doesn't read).
    static DeploymentRows Deployments(Session& session, std::string_view project);
    // "dev 2, prod 1": the rows counted per environment, in the order of each one's first row.
    static std::string PerEnvironment(std::span<const contracts::FleetDeployment> rows);
    static std::vector<ServedEntry> Served(std::string_view project,
                                           std::span<const ApiDeploymentListing::Row> rows);
    // The items of every page of the route, each read as `row`; a failed read counts none, and a row
    // of another record throws json::JsonError (never counted, nor taken as none).
    static std::int64_t Count(Session& session, std::string_view route, const RecordShape& row);
    // "1 <singular>" or "<n> <plural>" added to the phrases; nothing for 0 or less.
    static void Count(std::vector<std::string>& phrases, std::int64_t n, std::string_view singular,
                      std::string_view plural);
    // "a", "a and b", "a, b and c"; the list must hold a phrase.
    static std::string Joined(std::span<const std::string> phrases);

    static std::shared_ptr<Verb::TextOption> StoreBytesFlag(std::string_view tail);
    // The budgets to send: the size given, else the current one, else none; or the refusal (exit 2)
    // of a text that is no size.
    static bool TryStoreBytes(const std::optional<std::string>& text, std::optional<std::int64_t> current,
                              std::optional<contracts::ProjectBudgets>& budgets,
                              std::optional<CliError>& error);

    // "log store", "metric store", else "trace store".
    static std::string StoreOf(std::string_view store);
    // The rows of a store in its words: "1,234 log lines".
    static std::string Taken(std::optional<std::int64_t> rows, std::string_view store);
    // The phrases of the counts present, log lines, metrics and traces in that order.
    static std::vector<std::string> Taken(const contracts::ProjectTelemetryPurged& erased);
    // Nothing for no count; "1 <singular>"; else the count with its digits grouped by three with ","
    // and the plural, whatever the user's locale.
    static std::string Taken(std::optional<std::int64_t> count, std::string_view singular,
                             std::string_view plural);
    // "This installation has no metric store." for the counts absent; nothing when all are there.
    static std::string KeptByNoStore(const contracts::ProjectTelemetryPurged& erased);
    // "30 s", "2 min", "1 h 5 min".
    static std::string Lasted(std::int64_t milliseconds);
};

}  // namespace duvran::cli

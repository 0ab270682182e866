// The report of a changed value: which deployments take it (scanned environment by environment
// with a test given by the caller, or by the reach rule of variables and secrets), what couldn't be
// read, the API versions and subscriptions that use it; the list of deployments a restart affects
// and the restart itself; and, after a delete, what each reached deployment takes instead.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/kit/ValueReach.h"

namespace duvran::cli {

class Session;
class Shell;
class WriteEnd;

struct ValueChange {
    struct EnvironmentEntry {
        std::string Name;
        bool Production = false;

        friend bool operator==(const EnvironmentEntry&, const EnvironmentEntry&) = default;
    };
    // The environments a scan goes over; Unread when the list of all of them couldn't be read, or
    // held rows without an id (those are left out).
    struct EnvironmentEntries {
        std::vector<EnvironmentEntry> Entries;
        bool Unread = false;
        // Why the list couldn't be read, when it couldn't.
        std::optional<CliError> Failure;
    };
    // Whether the change reaches the deployment.
    using Receives = std::function<bool(const ReachedDeployment& deployment)>;

    // The reach of a variable or secret change ("variables" or "secrets"); prints the reach rule's
    // notes and warnings. The set command, already quoted, writes the value again (none for a
    // delete).
    static Reach Reached(Session& session, std::string_view project, std::string_view name,
                         std::string_view kind, const std::optional<std::string>& environment,
                         const std::optional<std::string>& integration,
                         const std::optional<std::string>& setCommand);
    // Any change, over one environment or (none or empty) all of them.
    static Reach Reached(Session& session, std::string_view project,
                         const std::optional<std::string>& environment, const Receives& receives);
    static Reach Reached(Session& session, std::string_view project, const EnvironmentEntries& environments,
                         const Receives& receives);
    // One environment (production when it can't be read), or every environment.
    static EnvironmentEntries Environments(Session& session, const std::optional<std::string>& environment);

    // The unreadable warnings, the heading and rows when something is reached (with the suggestion
    // under them), then the API versions and subscriptions.
    static void Write(Session& session, const Reach& reach, std::string_view heading,
                      const std::optional<Fix>& suggestion);
    static void WarnUnreadable(Shell& shell, const Reach& reach);
    // "  <environment>   <project>/<name>   (<state>)", environments padded alike. Not empty.
    static std::vector<std::string> Rows(std::span<const ReachedDeployment> deployments);
    static void WriteRestarting(Session& session, const Reach& reach, bool dryRun);
    static void WriteReaders(Session& session, const Reach& reach);
    // Raises each reached deployment's restart nonce, after the warnings of what couldn't be read;
    // 0, or the exit code of the last failure, or at the end why a list couldn't be read (nothing it
    // lists was restarted) with the line that the change was applied.
    static int Restart(Session& session, const Reach& reach);
    // Each restart the reach asked for, said to be left with its command, under the failure that
    // ends a write that restarted nothing.
    static void LeaveRestarts(WriteEnd& end, const Reach& reach);
};

struct ValueDeletion {
    // After the value was deleted: the deployments that take the name from elsewhere, with where
    // from, and those that will fail to start without it, with the fix.
    static void WriteWhatTheyTake(Session& session, const Reach& reach, std::string_view name,
                                  const Fix& fix);
    // Whether the deployment needs the name to start; true when its version can't be read.
    static bool Needs(Session& session, const ReachedDeployment& deployment, std::string_view name);
};

}  // namespace duvran::cli

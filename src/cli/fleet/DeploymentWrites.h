// One deployment written as the deployment verbs and a run write it: the integrations a command
// names written to one environment (a GET, then a PATCH of the same route), the result lines, the
// refusals of "latest" where the environment doesn't allow it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/resolution/Sourced.h"
#include "cli/session/Target.h"
#include "contracts/specs/DeploymentSpec.h"

namespace duvran::cli {

class Session;

struct DeploymentWrites {
    using Spec = std::optional<contracts::DeploymentSpec>;

    // The stored deployment of the target in the environment, as a write reads it.
    static RecordShape Stored(std::string_view environment, const Target& target);

    // One kind of write: the body from the target and the deployment as read; whether the write
    // must match that read's revision (a failed read other than 404 stops it, and so does a body
    // that doesn't read as a deployment with a spec); the verb that words its refusal when it isn't
    // a deploy.
    struct Write {
        std::function<std::string(const Target&, const Spec&)> Body;
        bool AtRevision = false;
        std::optional<std::string> Verb;
    };

    struct WriteResult {
        Spec Before;
        Spec After;
        int ExitCode = 0;
    };

    // The target line, in the table format only unless `everyFormat`: with json or yaml the records
    // are what a script reads.
    static void WriteTarget(Session& session, const Target& target, const ResolvedEnvironment& environment,
                            bool everyFormat = false);
    // The event channels without a type, each with the command that sets one.
    static void WritePassedOver(Session& session, const std::vector<Target>& channels);
    static WriteResult WriteOne(Session& session, std::string_view environment, const Target& target,
                                const Write& write, const std::vector<QueryPair>& query, bool showPrevious,
                                std::string_view verb, bool dryRun);
    // The result line's details: the version (its change, else what it now is), "stopped", and with
    // showPrevious the version a rollback returns to.
    static std::vector<std::optional<std::string>> LineDetails(std::string_view verb, const Spec& before,
                                                               const Spec& after, bool showPrevious);
    // Each qualified target with what "latest" stands for, when that resolved.
    using LatestOf = std::vector<std::pair<std::string, std::optional<std::string>>>;
    static CliError LatestRefused(std::string_view environment, const LatestOf& targets, bool published);
    // "latest" refused where the environment couldn't be read: that nothing was written (or, once
    // published, deployed), why (the read's failure, whose exit code it keeps), and the commands
    // that deploy an exact version instead.
    static CliError LatestUnknown(std::string_view environment, const LatestOf& targets, const CliError& why,
                                  bool published);
    // Whether the targets may be deployed at "latest" in the environment: none when they may; in
    // production that doesn't allow it, LatestRefused with what "latest" stands for each; where the
    // production mark couldn't be read, LatestUnknown.
    static std::optional<CliError> LatestRefusal(Session& session, std::string_view environment,
                                                 const std::vector<Target>& targets, bool published);
    // The top-level "version" of a JSON text when it is a string.
    static std::optional<std::string> VersionOf(std::string_view json);
};

}  // namespace duvran::cli

// The inner-loop verbs that send a set of documents and integration directories to the hub: the
// request they share (paths read, option combinations checked, project and environment resolved,
// the target line printed), and apply, which asks what must be asked and runs the pipeline.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/develop/Publish.h"
#include "cli/output/Confirmation.h"
#include "cli/resolution/Sourced.h"
#include "cli/session/Target.h"
#include "contracts/api/Invocation.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct LoopVerbs {
    struct EnvironmentChoice {
        std::optional<CliError> Refusal;
        std::optional<ResolvedEnvironment> Environment;
    };

    static int Apply(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse);
    // Runs the directory argument on this machine against the environment's resolved configuration.
    static int DevRun(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse);
    // Publishes the directory argument, deploys it at "latest" and follows its log lines.
    static int Run(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse);
    // The request with "patch" as its bump when the hub would refuse the one directory's declared
    // version as published already; otherwise unchanged, failures included.
    static PublishRequest Bump(Session& session, PublishRequest request);
    // Follows the new log lines of the integrations until Ctrl-C or the end of the stream.
    static int Follow(Session& session, std::string_view environment, const std::vector<Target>& targets);
    // Sends one message into a running route of an integration and prints the reply.
    static int Invoke(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                      std::optional<std::string_view> integration);
    // The --body bytes: none, a file's after "@", else the text; the refusal when the file is missing.
    static std::optional<std::string> BodyBytes(const TreeOptions& options, Session& session,
                                                const cmdline::ParseResult& parse,
                                                std::optional<CliError>& refusal);
    // The only endpoint of the running version that accepts a message, or the refusal.
    static std::optional<std::string> Entry(Session& session, const Target& target,
                                            std::string_view environment,
                                            const std::optional<std::string>& agent,
                                            std::optional<CliError>& refusal);
    static int Send(Session& session, const Target& target, std::string_view environment,
                    const std::optional<std::string>& agent, const contracts::InvokeBody& body);
    static void WriteTrace(Shell& shell,
                           const std::optional<json::OrderedMap<std::optional<std::string>>>& headers,
                           const Target& target, std::string_view environment);
    // A version's build output with --build, else the log lines of the integration in one environment.
    static int Logs(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                    std::optional<std::string_view> integration);
    // Plans directories, documents and the prune one after the other and prints what would change;
    // never writes. 7 when anything would be refused, 2 when anything would change, 1 when a plan
    // step fails (whatever that failure's own code), else 0.
    static int Diff(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse);
    // "  <change> <path>" for each file of a directory plan that publishing would change.
    static void WriteFileChanges(Shell& shell, const std::optional<contracts::SourceDryRun>& reply);
    // The request, or the refusal (printed by the caller). `typed` is "duvran apply", "duvran diff" or
    // "duvran run".
    static std::optional<PublishRequest> Request(const TreeOptions& options, Session& session,
                                                 const cmdline::ParseResult& parse, std::string_view typed,
                                                 bool dryRun, std::optional<CliError>& refusal);
    static EnvironmentChoice Environment(Session& session);
    // The project of what a set sends, as every verb that sends integration directories resolves it
    // (run, apply, diff, and a local run of one directory): resolved near `near` (the first
    // directory), none when that refuses but every directory names its own project in its
    // integration.yaml, which each directory's requests go to first; else the refusal.
    static std::optional<CliError> ProjectOf(Session& session, const ApplySet& set, std::string_view near,
                                             std::optional<Sourced>& project);
    // The target line naming the projects the set's requests go to: its documents' and directories'
    // own, and the resolved project for those that name none.
    static std::string TargetOf(const Session& session, const ApplySet& set,
                                const std::optional<Sourced>& project,
                                const std::optional<Sourced>& environment);
    // The -f values in order, then the directory argument of run.
    static std::vector<std::string> Paths(const TreeOptions& options, const cmdline::ParseResult& parse);
    static Confirmation::Stop AskPrune(const TreeOptions& options, Session& session,
                                       const cmdline::ParseResult& parse, const PublishRequest& request);
    // The commands that would run what the apply published, when nothing new runs yet.
    static std::optional<std::vector<std::string>> NotRunning(const TreeOptions& options, Session& session,
                                                              const cmdline::ParseResult& parse,
                                                              const PublishRequest& request,
                                                              std::span<const contracts::ApplyResult> rows,
                                                              std::string_view environment);
    using RunningMap = std::map<std::string, std::string, std::less<>>;
    using Pair = std::pair<std::string, std::string>;  // project, name
    // Deployment name to the version its spec asks for; empty when the read fails.
    static RunningMap Running(Session& session, std::string_view environment, std::string_view project);
    // "latest" runs any built version without pre-release identifiers.
    static bool Runs(const RunningMap& running, std::string_view name, std::string_view version);
    struct PathsRun {
        std::set<Pair> Applied;
        std::vector<std::string> Typed;
    };
    static PathsRun WhatThePathsRun(const TreeOptions& options, const Shell& shell,
                                    const cmdline::ParseResult& parse, const PublishRequest& request);
    // "./" and the path relative to the current directory; absolute when outside it.
    static std::string AsTyped(const Shell& shell, std::string_view fullPath);
};

}  // namespace duvran::cli

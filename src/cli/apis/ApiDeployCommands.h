// The api group: put an API version on an environment's gateways, promote what one environment
// serves into another, roll a deployment back, undeploy it, change its gateways and relays, and
// make a gateway's rules stricter for it. Every change reads the stored deployment and sends it
// back whole, so members this client doesn't know survive, and asks first in production.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/RequestHeaders.h"
#include "cli/fleet/ApiVersionName.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/resolution/Sourced.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/OrderedMap.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ApiDeployCommands {
    // deploy, promote, rollback, undeploy, set-gateways and set-rules under "api", on the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);

    static std::shared_ptr<cmdline::Command> Deploy(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Promote(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Rollback(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Undeploy(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> SetGateways(TreeOptions& options, Shell& shell);
    // A new --gateways option: each command that takes one has its own.
    static std::shared_ptr<Verb::TextOption> GatewaysFlag();
    // The "apiversion" argument every command of the group takes.
    static std::shared_ptr<Verb::TextArgument> VersionArgument();

    // What the common start of a change found: the deployment, its revision and the version, or
    // that the command stopped (its refusal printed) with the exit code to end with.
    struct Deployed {
        ResolvedEnvironment Environment;
        json::Value Document;
        std::optional<Precondition> Revision;
        ApiVersionName Name;
        bool Stopped = false;
        int ExitCode = 0;

        const std::string& EnvironmentName() const { return Environment.Value.Value; }
    };
    // The version, the environment of the write (production only when named), the target line and
    // the deployment, which must be there: a version not deployed is refused (exit 4). What the
    // command's own words refuse (`wordsRefusal`) is refused after the version's name and before the
    // first request.
    static Deployed One(Session& call, std::string_view argument,
                        const std::function<std::optional<CliError>()>& wordsRefusal = {});
    // The production question of the group: the consequence, "Continue?", and --yes.
    static Confirmation::Stop Ask(const TreeOptions& options, Session& call, std::string_view environment,
                                  std::string_view consequence);
    // The target of a promote without --to: the command's environment, checked against production
    // with the flag --to.
    static std::optional<CliError> Into(Session& call, ResolvedEnvironment& environment);

    // Sets the pairs into "variableOverrides" (made when missing or no object), then removes the
    // names; with neither, the body is left as it is.
    static void Overrides(json::Value& body, const json::OrderedMap<std::string>& pairs,
                          std::span<const std::string> names);
    // Each HUB=SITE into "via"; the first value that isn't one is refused (exit 2), the relays before
    // it already set.
    static std::optional<CliError> Relays(json::Value& body, std::span<const std::string> values);
    // The stored deployment as a change that changes nothing would send it, compact: a change whose
    // body writes the same text has nothing to do.
    static std::string Normalised(const json::Value& document);
    // The body of a change that keeps what is served: the stored spec less what the hub manages,
    // with a copy of its definition appended.
    static json::Value KeepingDefinition(const json::Value& document);
    // "duvran api <verb> <qualified> --env <environment>" and what follows, quoted for a shell.
    static std::string Suggested(std::string_view verb, const ApiVersionName& name,
                                 std::string_view environment,
                                 std::initializer_list<std::string_view> more = {});
};

}  // namespace duvran::cli

// logs: a version's build output with --build, else the log lines of an integration in one
// environment.
#include "cli/base/Shell.h"
#include "cli/develop/IntegrationVerbs.h"
#include "cli/develop/LoopVerbs.h"
#include "cli/options/TreeOptions.h"
#include "cli/session/Session.h"
#include "cli/views/LogReads.h"
#include "cli/views/LogTopErrorsRun.h"
#include "cli/views/TelemetryFilter.h"

namespace duvran::cli {

namespace {

// Chooses between three reads for one integration: the build output of a version, the top errors,
// or the log lines. Logs resolves the target first, as all three need it, and then lets the build
// flag decide. Only the other two go on to the environment and share one source, which holds the
// query parameters and the name shown to the user.
bool Given(const cmdline::ParseResult& parse, const cmdline::OptionBase& option) {
    return parse.Find(option) != nullptr;
}

}  // namespace

int LoopVerbs::Logs(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                    std::optional<std::string_view> integration) {
    Shell& shell = session.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return shell.Fail(*refusal);

    const auto& flags = options.DeliveryFlags;
    // Handled before the environment is resolved, because a build belongs to a version and not to
    // an environment. This path therefore works with no environment set.
    if (parse.GetValue(*flags.Build)) {
        if (parse.GetValue(*options.LogFlags.TopErrors)) {
            return shell.Fail(CliError(ExitCodes::kUsage, "--top-errors can't be used with --build."));
        }
        const std::string version =
            Given(parse, *flags.BuildVersion) ? parse.GetValue(*flags.BuildVersion) : "";
        // A missing version and one typed as empty both arrive here as an empty text and get the
        // same refusal.
        if (version.empty())
            return shell.Fail(CliError(ExitCodes::kUsage, "--build needs --version <version>."));
        return IntegrationVerbs::BuildOutput(session, target, version);
    }

    // The log flags are checked before the environment, so a bad flag is told first.
    refusal = LogReads::Refusal(options, parse, shell.Clock.Now());
    if (refusal) return shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (!session.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    const std::string& named = environment.Value.Value;
    LogSource source;
    source.Parameters = TelemetryFilter::Of(target);
    source.Parameters.emplace_back("environment", named);
    if (Given(parse, *flags.LogAgent)) {
        std::string agent = parse.GetValue(*flags.LogAgent);
        // An empty agent adds no filter, so the lines of all agents are read.
        if (!agent.empty()) source.Parameters.emplace_back("agent", std::move(agent));
    }
    source.Named = "integration '" + target.Qualified() + "' in environment '" + named + "'";
    source.Integration = target;
    // The top errors name no agent, so the agents' names are read only for log lines.
    if (parse.GetValue(*options.LogFlags.TopErrors))
        return LogTopErrorsRun::Run(options.LogTopErrors, session, source);
    source.Columns.AgentNames = LogReads::AgentNames(session);
    source.Columns.Source = true;
    source.Columns.Agent = true;
    return LogReads::Run(options, session, source);
}

}  // namespace duvran::cli

/*
 * Chooses the run's environment and judges writes to it. TryResolve records the value, its source
 * and whether this run named it; TryUseForWrite later relies on that last flag, so it must be
 * given what TryResolve filled in.
 */
#include "cli/resolution/EnvironmentResolution.h"

#include "cli/base/CommandLines.h"

namespace duvran::cli {

bool EnvironmentResolution::TryResolve(const EnvironmentSources& sources, ResolvedEnvironment& environment,
                                       std::optional<CliError>& refusal) {
    // Presence decides, not content: an empty --env still wins over the variable.
    if (sources.Flag) {
        environment = {{*sources.Flag, "--env"}, true};
    } else if (sources.Variable) {
        environment = {{*sources.Variable, "DUVRAN_ENV"}, true};
    } else if (sources.InContext) {
        // False here is what makes TryUseForWrite refuse a production write.
        environment = {{*sources.InContext, "context"}, false};
    } else {
        // The environment is left as it was on this path, so callers may use it only after true.
        refusal = CliError(ExitCodes::kUsage, "No environment is set.",
                           std::vector<std::string>{"Set one with --env <environment>."},
                           std::vector<Fix>{{"To set a context's default environment, run:",
                                             "duvran context set --env <environment>"},
                                            {"To list the environments, run:", "duvran get environments"}});
        return false;
    }
    return true;
}

std::optional<CliError> EnvironmentResolution::TryUseForWrite(const ResolvedEnvironment& environment,
                                                              bool isProduction, std::string_view typedLine,
                                                              std::string_view optionName,
                                                              std::size_t optionsEnd) {
    if (!isProduction || environment.WasNamed) return std::nullopt;
    const std::string& name = environment.Value.Value;
    // With "--env" and "prod" the message opens "--env is required", and the suggested line gains
    // "--env prod".
    return CliError(
        ExitCodes::kUsage,
        std::string(optionName) + " is required to write to production environment '" + name + "'.",
        std::nullopt,
        std::vector<Fix>{
            {"To go ahead, run:",
             CommandLines::WithOptions(typedLine, optionsEnd, std::string(optionName) + " " + name)}});
}

}  // namespace duvran::cli

// Which environment a command works in: --env, then DUVRAN_ENV (both "named" on this run), then
// the stored context's; and whether a write may go to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/resolution/Sourced.h"

namespace duvran::cli {

struct EnvironmentSources {
    std::optional<std::string> Flag;
    std::optional<std::string> Variable;
    std::optional<std::string> InContext;

    friend bool operator==(const EnvironmentSources&, const EnvironmentSources&) = default;
};

struct EnvironmentResolution {
    // The name isn't checked here: the hub refuses environments it doesn't have.
    static bool TryResolve(const EnvironmentSources& sources, ResolvedEnvironment& environment,
                           std::optional<CliError>& refusal);
    // A production environment takes writes only when this run named it; the refusal suggests the
    // typed line with the option and the name added, before the line's "--" at `optionsEnd` when it
    // has one.
    static std::optional<CliError> TryUseForWrite(const ResolvedEnvironment& environment, bool isProduction,
                                                  std::string_view typedLine, std::string_view optionName,
                                                  std::size_t optionsEnd = std::string::npos);
};

}  // namespace duvran::cli

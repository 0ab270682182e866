// The production rule: a write to an environment the hub marks as production is refused unless
// this run named that environment; the read of an environment's spec it rests on; and the typed
// line its refusal suggests again.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/client/DuvranClient.h"
#include "cli/resolution/Sourced.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

struct ProductionRule {
    // Nothing is read when the environment was named. A failed read is the refusal.
    static std::optional<CliError> Check(DuvranClient& client, const cmdline::ParseResult& parse,
                                         const ResolvedEnvironment& environment, std::string_view optionName,
                                         std::stop_token cancel = {});
    // The environment's spec; none when the read failed, the body doesn't read as an environment
    // document or it has no spec.
    static std::optional<contracts::EnvironmentSpec> Read(DuvranClient& client, std::string_view name,
                                                          std::stop_token cancel = {});
    // "duvran" and every word of the parsed line, a word that is empty or holds white space put in
    // double quotes as it is.
    static std::string Typed(const cmdline::ParseResult& parse);
};

}  // namespace duvran::cli

// api set-rules: one deployment's stricter rules on one of its gateways (who may call, client
// certificates and their authorities, rate limits per caller and per subscription), kept in the
// deployment's "rules" under the gateway's name and written back with the rest of the deployment.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "cli/base/CliError.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct ApiRuleCommands {
    static std::shared_ptr<cmdline::Command> SetRules(TreeOptions& options, Shell& shell);

    // The gateway's rules object with what the options give (a copy of the current one, or a new
    // one): networks, a client-certificate requirement that replaces the old one, and the limits;
    // members not given stay. A limit that isn't N/W, or no rule at all, is refused (exit 2).
    static std::variant<json::Value, CliError> Narrowing(const json::Value* current,
                                                         const std::optional<std::string>& networks,
                                                         const std::optional<std::string>& mode,
                                                         std::span<const std::string> authorities,
                                                         const std::optional<std::string>& callerLimit,
                                                         const std::optional<std::string>& subscriptionLimit);
};

}  // namespace duvran::cli

// The platform secret group (set, list, delete), placed under the platform command by the
// diagnostic commands. Values go to the hub and are never printed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/api/Document.h"
#include "contracts/api/PlatformSecrets.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct PlatformSecretCommands {
    // The secret group of platform secrets, not yet placed.
    static std::shared_ptr<cmdline::Command> Group(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Set(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell);

    static int SetSecret(Session& session, std::string_view name, const std::optional<std::string>& fromFile);
    static int ListSecrets(Session& session);
    static int DeleteSecret(Session& session, std::string_view name, bool yes);

    // The refusal of a name the platform can't use (exit 2).
    static std::optional<CliError> Refused(std::string_view name);
    // The "used by" cell: every use, joined by ", "; none when nothing uses the secret.
    static std::optional<std::string> UsedBy(
        const contracts::Document<contracts::PlatformSecretSpec>& document);
    static std::string Use(const contracts::PlatformSecretUse& use);
    // "line 7", "lines 12, 30".
    static std::string Lines(const std::optional<std::vector<std::int32_t>>& lines);
    static std::string Words(std::string_view kind);
};

}  // namespace duvran::cli

// The subscription group: creating a subscription in one environment, and issuing or replacing the
// key or password of one. The secret the hub issues is printed once, on standard output, and kept
// nowhere: not in an error, a note, a log or a file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/commands/Groups.h"
#include "cli/resolution/Sourced.h"
#include "contracts/api/ApiSubscriptions.h"
#include "platform/cmdline/Symbols.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;
struct ApiResponse;

struct SubscriptionCommands {
    // How a subscription trusts its callers: the OIDC issuer and audience, or the authority and name
    // of the caller's client certificate.
    struct Trust {
        std::optional<std::string> Issuer;
        std::optional<std::string> Audience;
        std::optional<std::string> Authority;
        std::optional<std::string> CertificateName;

        friend bool operator==(const Trust&, const Trust&) = default;
    };

    // The subscription whose credential is made.
    struct Minted {
        std::string Project;
        std::string Name;
        Sourced EnvironmentSource;

        const std::string& Environment() const { return EnvironmentSource.Value; }
        // "<environment>/<project>/<name>".
        std::string Full() const;

        friend bool operator==(const Minted&, const Minted&) = default;
    };

    // The options of a new subscription as typed; none or empty texts are not given.
    struct Given {
        std::string Name;
        std::string Type;
        std::optional<std::string> Apis;
        std::optional<std::string> Owner;
        std::optional<std::string> RateLimit;
        std::optional<std::string> Expires;
        std::vector<std::string> Headers;
        Trust Trusted;
        std::optional<std::string> Gateway;
    };

    // The subscription group on the root and create subscription on the create verb.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // The spec a create sends; the first refusal (a usage error) when an option doesn't read.
    static bool TrySpec(const Given& given, Moment now, contracts::ApiSubscriptionSpec& spec,
                        std::optional<CliError>& refusal);
    // --username belongs to "basic" subscriptions alone (compared exactly).
    static std::optional<CliError> UsernameRefusal(std::string_view type,
                                                   const std::optional<std::string>& username);
    // A write refused as forbidden gains the access it needs; other failures are the reply's own.
    static CliError Refusal(const Session& call, const ApiResponse& reply, std::string_view project,
                            std::string_view environment);
    // "duvran subscription rotate-key <project>/<name> --env <environment>", each value quoted for
    // the shell when it needs it.
    static std::string RotateCommand(std::string_view project, std::string_view name,
                                     std::string_view environment);
    // {"subscription": <created, without hashes>, "credential": <the reply, its secret kept>} as
    // compact JSON; no credential member without a credential text.
    static std::string CreatedRecord(std::string_view created, std::optional<std::string_view> credential);
};

}  // namespace duvran::cli

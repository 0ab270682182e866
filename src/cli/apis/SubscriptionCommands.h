// The subscription group: creating a subscription in one environment, changing, switching, deleting
// and listing them, and issuing or replacing the key or password of one. The secret the hub issues is printed
// once, on standard output, and kept nowhere: not in an error, a note, a log or a file.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/apis/SubscriptionUsage.h"
#include "cli/base/CliError.h"
#include "cli/client/RecordShape.h"
#include "cli/kit/Groups.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/resolution/Sourced.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/api/Document.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"
#include "platform/time/DateTimeOffset.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;
struct ApiResponse;

struct SubscriptionCommands {
    static constexpr std::string_view kKind = "api-subscription";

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

    // Where a subscription command writes: the project and name of its argument, and the environment.
    struct Place {
        std::string Project;
        std::string Name;
        ResolvedEnvironment Environment;
        // Where the project came from: "argument" when the text named it, else its own source.
        std::string ProjectSource;

        // "<environment>/<project>/<name>".
        std::string Full() const;
        const std::string& Env() const { return Environment.Value.Value; }
        std::string Route() const;
        // The stored subscription as a write reads it.
        RecordShape Stored() const;
    };

    // The given members of a change; what is none stays as stored.
    struct Change {
        std::optional<std::vector<std::string>> Apis;
        std::optional<std::string> Owner;
        std::optional<contracts::RateLimit> RateLimit;
        std::optional<DateTimeOffset> ExpiresAt;
        std::optional<std::vector<std::pair<std::string, std::string>>> Headers;
        Trust Trusted;

        bool Empty() const;
        // The option texts as typed (an empty text is not given); the first refusal (exit 2).
        static bool TryRead(const Given& given, Moment now, Change& change, std::optional<CliError>& refusal);
        // Changes the stored spec in place; a type that doesn't take the trust given is refused
        // (exit 1) before anything changes.
        std::optional<CliError> Apply(json::Object& spec, std::string_view full) const;
    };

    // The subscription group on the root and the generic verbs' subscription words.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<Verb::TextArgument> Argument();
    static bool TryTarget(const Session& call, const std::string& text, Place& place,
                          std::optional<CliError>& refusal);
    // The Target line, then the guard against a production environment this run didn't name.
    static std::optional<CliError> Preamble(Session& call, const Place& place);
    static Confirmation::Stop ConfirmInProduction(Session& call, std::string_view environment,
                                                  std::string_view consequence, std::string_view question);
    // "api-subscription <full> <verb> (details)", then the hub's warnings.
    static void WriteLine(const Session& call, std::string_view full, std::string_view verb,
                          const contracts::Document<contracts::ApiSubscriptionSpec>& document);

    static std::shared_ptr<cmdline::Command> SetCommand(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> SwitchCommand(TreeOptions& options, Shell& shell, bool enable);
    static std::shared_ptr<cmdline::Command> DeleteCommand(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ListCommand(TreeOptions& options, Shell& shell);
    // The cells of one listed subscription; the figure cells empty without usage, zero when the
    // usage holds no entry for it.
    static std::vector<std::string> Row(
        const contracts::Document<contracts::ApiSubscriptionSpec>& document, std::string_view project,
        bool withEnvironment,
        const std::optional<std::map<std::string, SubscriptionUsage, std::less<>>>& usage);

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
    // With json or yaml, {"subscription": <created, without hashes>, "credential": <the reply, its
    // secret kept>}; no credential member without a credential text (Records::WriteParts: the secret
    // is printed whatever else does not read).
    static void WriteCreated(const Session& call, std::string_view created,
                             std::optional<std::string_view> credential);
};

}  // namespace duvran::cli

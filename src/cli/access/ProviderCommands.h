// The identity provider and claim mapping commands: provider set, get, describe and delete
// provider(s), mapping add, get mappings and delete mapping. A provider's client secret never
// passes through here, only the reference to where it is kept.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/kit/Groups.h"
#include "contracts/api/Providers.h"
#include "platform/cmdline/Symbols.h"
#include "platform/time/Time.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ProviderCommands {
    // What provider set sends once the command line is merged with the stored provider.
    struct Merged {
        bool KindUnchanged = false;
        std::optional<std::string> Kind;
        std::optional<std::string> Tenant;
        std::optional<std::string> Authority;
        std::optional<std::string> ClientId;
        std::optional<std::string> Reference;
    };
    // The options of provider set as given: absent when not on the command line.
    struct SetValues {
        std::optional<std::string> Kind, Tenant, Authority, ClientId, Reference, ClaimPath, DisplayName;
        std::optional<std::vector<std::string>> Scopes, AllowedTenants;
    };
    // A role lifetime read, or the refusal that ends the command.
    struct Lifetime {
        std::optional<CliError> Refusal;
        std::optional<Ticks> Length;
    };

    // The provider group with set, the provider verbs under get, describe and delete, then the
    // mapping group with add, and the mapping verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> SetProvider(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ListProviders(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DescribeProvider(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DeleteProvider(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> AddMapping(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ListMappings(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DeleteMapping(TreeOptions& options, Shell& shell);

    // Absent option: the stored value; an empty one: nothing; else the given text.
    static std::optional<std::string> Given(const std::optional<std::string>& option,
                                            const std::optional<std::string>& stored);
    // Absent option: the stored list (empty when none); else the given values without empty ones.
    static std::vector<std::optional<std::string>> Given(
        const std::optional<std::vector<std::string>>& option,
        const std::optional<std::vector<std::optional<std::string>>>& stored);
    // The kind, tenant, authority, client id and reference of the command line over the stored
    // spec; a tenant or authority stored under another kind doesn't count.
    static Merged Merge(const std::optional<contracts::ProviderSpec>& stored, const SetValues& given);
    static contracts::ProviderSpec SpecOf(const std::optional<contracts::ProviderSpec>& stored,
                                          const Merged& merged, const SetValues& given,
                                          std::optional<Ticks> givenLifetime,
                                          std::optional<Ticks> keptLifetime);
    // The refusal (exit 2) of a kind without what it needs, or of options of the other kind.
    static std::optional<CliError> Incomplete(const Merged& merged);
    // The message of the hub's two known refusals of a provider, or none.
    static std::optional<CliError> SetRefusal(std::string_view code, const contracts::ProviderSpec& sent);
    // The NAME of "platform-secret:NAME" when NAME is a platform secret name; else none.
    static std::optional<std::string> PlatformSecretName(std::string_view reference);
    // PROJECT and NAME of a reference holding exactly one '.'.
    static std::optional<std::pair<std::string, std::string>> ProjectSecret(std::string_view reference);

    static Lifetime RolesCountFor(Session& call, const std::optional<std::string>& option);
    // The stored lifetime, kept only when no lifetime is given and the hub knows the setting.
    static Lifetime KeptRolesCountFor(Session& call, const std::optional<contracts::ProviderSpec>& stored,
                                      std::optional<Ticks> given);
    // The lifetime's duration text ("0s" for zero), "30d" when there is none.
    static std::string RolesCountForText(std::optional<Ticks> length);
    // <public base URL>/api/v1/auth/callback/<name>, when the installation settings can be read and
    // have a public base URL.
    static std::optional<std::string> RedirectUri(Session& call, std::string_view provider);
    // "yes", "no" or "couldn't be checked".
    static std::string SecretFound(Session& call, std::string_view reference);
};

}  // namespace duvran::cli

// The API key commands: the apikey group (create, revoke) and the key verbs under create, get,
// describe and delete. The hub mints a key; this program prints the minted key text once, on
// standard output, and never stores, logs or repeats it. Listings and descriptions show grants,
// never the stored hash.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/kit/Groups.h"
#include "contracts/api/ApiKeys.h"
#include "contracts/api/Document.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ApiKeyCommands {
    // Who a new key belongs to: the user ID to send (empty for the caller), the label of the target
    // line and where it came from ("--user" or "caller"); or the refusal.
    struct Owner {
        std::optional<CliError> Error;
        std::string UserId;
        std::string Label;
        std::string Source;
    };

    // Adds apikey (create, revoke) to the root, and create apikey, delete apikey, get apikeys and
    // describe apikey to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> Create(TreeOptions& options, Shell& shell,
                                                    cmdline::SymbolText name);
    static std::shared_ptr<cmdline::Command> Revoke(TreeOptions& options, Shell& shell,
                                                    cmdline::SymbolText name);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);

    // The user named by --user, else the caller as the hub sees it.
    static Owner OwnerOf(Session& call, std::string_view user);
    // The options of a narrow key that were given, in the order the refusal names them.
    static std::vector<std::string> NarrowKeyFlags(bool grant, std::string_view integrations,
                                                   std::string_view apis, bool platformAdmin);
    // "--all-access and <flags> can't be used together. ..." (exit 2).
    static CliError BothKindsOfKeyRefused(const std::vector<std::string>& flags);
    // The empty text of the listing.
    static std::string NoKeys(const std::optional<std::string>& label, bool expired);
    // The grants a stored key holds as one line; empty when it holds nothing.
    static std::string GrantsCell(const contracts::Document<contracts::ApiKeySpec>& document);
};

}  // namespace duvran::cli

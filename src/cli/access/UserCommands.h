// The access commands: the user group with its verbs under get, create and delete, and the entry of
// the API key, identity provider and claim mapping commands.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/kit/Groups.h"
#include "contracts/api/Users.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
class Table;
struct TreeOptions;

struct UserCommands {
    // Adds user, apikey, provider and mapping to the root, and the user verbs to the generic ones.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
    // The user group; also adds create user, get users and delete user to the generic verbs.
    static std::shared_ptr<cmdline::Command> UserGroup(TreeOptions& options, Shell& shell,
                                                       const Groups& groups);

    static std::shared_ptr<cmdline::Command> Create(TreeOptions& options, Shell& shell,
                                                    cmdline::SymbolText name);
    static std::shared_ptr<cmdline::Command> Set(TreeOptions& options, Shell& shell);
    // Disable (`disable` true) or enable.
    static std::shared_ptr<cmdline::Command> Active(TreeOptions& options, Shell& shell,
                                                    cmdline::SymbolText name, cmdline::SymbolText description,
                                                    bool disable);
    static std::shared_ptr<cmdline::Command> ResetPassword(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ResetTotp(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell);
    // describe user: the account, then its memberships, API keys and last sign-in claims.
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);

    // The sections of describe user. Each is best effort: a read the hub refuses leaves the whole
    // section out, title included.
    static void WriteMemberships(Session& call, std::string_view userId, bool platformAdmin);
    static void WriteKeys(Session& call, std::string_view userId);
    static void WriteClaims(Session& call, std::string_view userId);
    // A section's table with its rows (headers as --no-headers says; -q doesn't apply), else "none"
    // when `noneWhenEmpty`, else nothing.
    static void WriteRows(const Session& call, const Table& table, bool noneWhenEmpty);

    // "local", with " (break-glass)" for a break-glass account.
    static std::string KindOf(const contracts::UserSpec& spec);
    // "yes" when set on the account, "mapped" when only a claim mapping makes them one, else "no".
    static std::string PlatformAdminCell(const contracts::UserSpec& spec);

    // Issues a set-password link and prints it once. `email` names the user in the fix of a refused
    // link; `createdDocument` is the new user's document, printed with the link as one record with
    // json or yaml; `signOutNotes` asks for what a reset does to the user's sign-ins and keys.
    static int WriteResetLink(Session& call, std::string_view id, std::optional<std::string_view> email,
                              std::optional<std::string_view> createdDocument, bool signOutNotes);
    // Whether the hub signs a user out on a password reset or a disable: it says it runs 2026.2.5 or
    // later. A hub that says nothing, or can't be asked, doesn't.
    static bool EndsSignIns(Session& call);
};

}  // namespace duvran::cli

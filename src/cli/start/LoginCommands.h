// The session commands' entry into the command tree, and `login` and `logout`. Login turns a
// server address and an API key into the current context: it checks the address, warns when the
// key would travel unencrypted, settles which platform authority to pin, obtains the key (the
// variable, piped input, the browser or a hidden prompt), proves it with a who-am-I read, and only
// then stores the key and writes the authority file and the context. Logout removes a context's stored key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/base/Shell.h"
#include "cli/context/ApiKey.h"
#include "cli/options/TreeOptions.h"
#include "contracts/api/WhoAmI.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct LoginCommands {
    // What the key step obtained.
    struct GivenKey {
        std::optional<ApiKey> Key;
        // The write position of the sign-in that minted the key; 0 when none.
        std::int64_t Position = 0;
    };
    // What the check of the key found.
    struct Checked {
        std::optional<contracts::WhoAmI> WhoAmI;
        // The check failed and its error has been printed.
        bool Failed = false;
        int ExitCode = 0;
    };

    // Adds login, logout, context and whoami to the root, in that order (the tree adds completion
    // after them).
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
    static std::shared_ptr<cmdline::Command> Login(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Logout(TreeOptions& options, Shell& shell);

    static int LoginRun(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                        std::string_view server, const std::optional<std::string>& name,
                        const std::optional<std::string>& fingerprint);
    // Piped input, else the browser sign-in, else the hidden prompt. No key when none was given.
    static GivenKey Key(Shell& shell, std::string_view server, std::string_view loginCommand,
                        const std::optional<std::string>& authorityPem);
    // Reads "api/v1/whoami" with the key, trusting the authority being pinned; prints a failure.
    static Checked Check(Shell& shell, std::string_view server, std::string_view loginCommand,
                         const ApiKey& key, std::int64_t position,
                         const std::optional<std::string>& authorityPem);

    // "project p and environment e kept" and its shorter forms.
    static std::string Kept(const std::optional<std::string>& project,
                            const std::optional<std::string>& environment);
    // ", project p, environment e" for what is set.
    static std::string Describe(const std::optional<std::string>& project,
                                const std::optional<std::string>& environment);
};

}  // namespace duvran::cli

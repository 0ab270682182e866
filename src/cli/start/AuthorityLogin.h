// The login's decision which platform authority to pin for a server: nothing when the machine
// trusts the server (or it is plain http), else the hub's own authority once it is confirmed by
// its fingerprint, by the context's earlier pin or by the user at the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/context/StoredContext.h"

namespace duvran::cli {

struct AuthorityLogin {
    struct Trust {
        // The authority's certificate as the hub served it (PEM).
        std::optional<std::string> Certificate;
        // 64 lower-case hexadecimal digits of its SHA-256 digest.
        std::optional<std::string> Fingerprint;
        // The context didn't pin this authority before this login.
        bool Newly = false;
        // The login stops with this exit code; the error has been printed.
        std::optional<int> Stopped;

        friend bool operator==(const Trust&, const Trust&) = default;
    };

    // Looks at the server and decides. `fingerprint` is --authority-fingerprint as typed;
    // `existing` the context of that name before this login, if any.
    static Trust TrustFor(Shell& shell, std::string_view server, std::string_view name,
                          const std::optional<std::string>& fingerprint, const StoredContext* existing);
    // Prints the error and stops the login with its exit code.
    static Trust Stop(Shell& shell, const CliError& error);
};

}  // namespace duvran::cli

// The rules by which server addresses are compared, named as contexts, judged safe or unsafe for
// sending a key, and rewritten to their encrypted form. Built on the one URL reading (Url).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/client/Url.h"

namespace duvran::cli {

struct ServerAddress {
    // An absolute http or https address; none for anything else.
    static std::optional<Url> TryRead(std::optional<std::string_view> text);
    // Two http or https addresses name one server when scheme, host, port (a default one written
    // or not) and path (less trailing '/') agree, letter case ignored but in the path; any other
    // texts only when they are equal. Never with a missing one.
    static bool Same(std::optional<std::string_view> a, std::optional<std::string_view> b);
    // The host, with ":" and the port when it isn't the scheme's default.
    static std::string ContextName(const Url& url);
    // localhost, a name ending in ".localhost", 127.0.0.0/8 or ::1.
    static bool IsThisMachine(const Url& url);
    // Plain http to another machine: anyone on the way can read the key.
    static bool LeavesKeyUnencrypted(const Url& url);
    static std::string UnencryptedSentence(std::string_view server);
    // "https://", the host, a port that isn't the address's own default, the path less trailing
    // '/'; no user information, query or fragment.
    static std::string Encrypted(const Url& url);
};

}  // namespace duvran::cli

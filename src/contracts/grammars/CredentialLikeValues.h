// Whether a setting's name or value looks like a credential, so it is never shown or stored plain.
#pragma once

#include <array>
#include <string_view>

namespace duvran::contracts {

struct CredentialLikeValues {
    static constexpr std::array<std::string_view, 8> Words{"password", "passwd", "pwd",     "secret",
                                                           "token",    "apikey", "credential", "credentials"};
    static constexpr std::array<std::string_view, 4> Suffixes{"api-key", "access-key", "private-key", "secret-key"};

    static bool LooksLikeCredential(std::string_view name, std::string_view value);
};

}  // namespace duvran::contracts

// The login a message suggests for a server: "duvran login <server>", with "--name <name>" when
// the name isn't the context name the server gets by default; quoted for the command line, the
// server shown without user information.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct LoginLine {
    static std::string For(std::string_view server, std::optional<std::string_view> name);
};

}  // namespace duvran::cli

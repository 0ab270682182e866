// Users are named "by ID or e-mail": a word holding an at sign is an address the hub's directory
// turns into the user's ID; any other word is the ID itself, whose address is asked for only to
// show it. Commands that name an existing user start here and send nothing else when it fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"

namespace duvran::cli {

class Session;

// What the lookup gave: the user's ID and the address to show, or the error to print.
struct FoundUser {
    std::optional<CliError> Error;
    bool Found = false;
    std::optional<std::string> Id;
    std::optional<std::string> Email;

    friend bool operator==(const FoundUser&, const FoundUser&) = default;
};

struct Users {
    // An empty word is refused (exit 2) without a request. An ID is found without proof that it
    // exists (the command's own request says so), shown by its address when the directory knows
    // it, else by itself. An address the directory doesn't know is "doesn't exist" (exit 4) with
    // the command that creates the user; a refused directory read is the hub's refusal.
    static FoundUser Find(Session& call, std::string_view named);

    // "User '<named>' doesn't exist." (exit 4) and how a platform administrator creates one.
    static CliError Missing(std::string_view named);
    // Whether the word names the user by e-mail address.
    static bool IsEmail(std::string_view named) { return named.find('@') != std::string_view::npos; }
};

}  // namespace duvran::cli

/*
 * Puts together the words of a login command, which ShellWords joins into one line.
 */
#include "cli/context/LoginLine.h"

#include <vector>

#include "cli/client/Url.h"
#include "cli/context/ServerAddress.h"
#include "cli/output/ShellWords.h"

namespace duvran::cli {

std::string LoginLine::For(std::string_view server, std::optional<std::string_view> name) {
    std::vector<std::string> words{"duvran", "login", Url::ForDisplay(server)};
    if (name) {
        const auto url = Url::Parse(server);
        // An unreadable server gives no default to compare with, so a given name is then spelled
        // out.
        if (!url || ServerAddress::ContextName(*url) != *name) {
            words.emplace_back("--name");
            words.emplace_back(*name);
        }
    }
    return ShellWords::Line(words);
}

}  // namespace duvran::cli

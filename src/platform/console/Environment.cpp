/*
 * Copies the process's environment block into a map that owns its strings, and asks the system for
 * the host name.
 */
#include "platform/console/Environment.h"

#include <unistd.h>

#include <climits>
#include <string_view>

extern char** environ;

namespace duvran::console {

Variables ReadEnvironment() {
    Variables variables;
    if (environ == nullptr) return variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        // Only the first '=' splits: "A=b=c" gives name "A" and value "b=c".
        const auto equals = text.find('=');
        std::string name(text.substr(0, equals));
        std::string value =
            equals == std::string_view::npos ? std::string() : std::string(text.substr(equals + 1));
        variables.insert_or_assign(std::move(name), std::move(value));
    }
    return variables;
}

std::string MachineName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The size passed leaves the array's last byte zero, so the name is terminated even when it
    // fills the rest.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace duvran::console

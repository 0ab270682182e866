// Hub commands of the command groups run whole against the test hub: a shell whose current context
// is on the hub, with its key, and the requests the hub took.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/session/ProbeCommands.h"
#include "support/TestHub.h"
#include "support/TestShell.h"

namespace duvran::cli {

inline StoredContext ContextOn(std::string name, std::string server,
                               std::optional<std::string> project = std::nullopt,
                               std::optional<std::string> environment = std::nullopt) {
    return StoredContext{std::move(name), std::move(server), std::move(project), std::move(environment),
                         std::nullopt};
}

// The shell's current context is "local" on the hub, in the project given, with the key "k"; the
// other contexts come after it in the file.
inline void OnHub(testing::TestShell& shell, const testing::TestHub& hub,
                  std::optional<std::string> project = std::nullopt, std::vector<StoredContext> others = {}) {
    std::vector<StoredContext> contexts{ContextOn("local", hub.Url(), std::move(project))};
    for (auto& other : others) contexts.push_back(std::move(other));
    StoreContexts(shell, std::move(contexts), "local");
    KeysIn(shell, {{"local", "k"}});
}

// "METHOD target" of every request the hub took, in order.
inline std::vector<std::string> Sent(const testing::TestHub& hub) {
    std::vector<std::string> lines;
    for (const auto& request : hub.Requests()) lines.push_back(request.method + " " + request.target);
    return lines;
}

}  // namespace duvran::cli

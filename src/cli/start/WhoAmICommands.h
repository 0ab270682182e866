// The `whoami` command: the server and where it came from, the key, its owner, whether the owner
// is a platform administrator, the grants, and what kind of key it is.
#pragma once

#include <memory>
#include <string>

#include "cli/client/Routes.h"
#include "cli/options/TreeOptions.h"
#include "cli/session/Session.h"
#include "contracts/api/WhoAmI.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct WhoAmICommands {
    static constexpr std::string_view kRoute = Routes::kWhoAmI;

    static std::shared_ptr<cmdline::Command> WhoAmI(TreeOptions& options, Shell& shell);
    // The summary rows, the grants table and the advice on the kind of key, on standard output.
    static void Print(Session& session, const contracts::WhoAmI& record);
    // "context <name>", "--server" or "DUVRAN_SERVER".
    static std::string ServerSource(const Session& session);
    // Advice for a key that follows its owner's roles, or one that doesn't.
    static void WriteWhichKindOfKey(Session& session, const contracts::WhoAmI& record);
};

}  // namespace duvran::cli

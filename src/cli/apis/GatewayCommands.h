// The gateway commands: the gateway group (create, set, diff) and the gateway nouns of the generic
// verbs (create gateway, get gateways, get apim-instances, describe gateway, delete gateway). The
// writes are GatewayWrites', the instance table ApimInstanceCommands'; this class holds the list,
// the detail with the instances that serve the gateway, the comparison and the deletion. Gateway
// documents are read as JSON, as the hub sent them.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/kit/Groups.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct GatewayCommands {
    // Adds gateway to the root; and the gateway kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Diff(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell);

    // The detail of the gateway `name` (as typed) with the instance reports in their order.
    static void Print(Shell& shell, std::string_view name, const json::Value& document,
                      std::span<const json::Value> reports);
    // The spec's projects and then each deleted project binding; "any" when there are none.
    static std::string ProjectsOf(const json::Value& document);
    // "<instance> (revision <n>[, offline][, behind][, refused: <reason>])".
    static std::string Served(const json::Value& report, const json::Value& table, std::string_view name);
};

}  // namespace duvran::cli

// The environment commands: env (create, set), and the environment kinds of the generic verbs: the
// listing with budgets, gateways and agents, the description with everything that belongs to an
// environment, and the delete after a dry run and the environment's name typed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/kit/Groups.h"
#include "cli/output/Detail.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct EnvironmentCommands {
    // Each environment's gateway texts ("gw1 (default)") in the hub's order.
    using GatewayMap = std::map<std::string, std::vector<std::string>, std::less<>>;

    // Adds env (also environment, envs, environments) with create and set to the root; create
    // environment, get environments, describe environment and delete environment to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell);

    // Every gateway by the environment it serves; empty when the gateways can't be read.
    static GatewayMap Gateways(Session& session);
    // "<online>/<total> online" of an environment document with a status; else the empty text.
    static std::string Agents(const json::Value& document);
    static int DescribeOne(Session& session, std::string_view name);
    // The installation's launch defaults (empty ones when it has none); none when they can't be read.
    static std::optional<contracts::LaunchDefaults> InstallationLaunchDefaults(Session& session);
    static std::string LatestVersion(bool production, const json::Value* protection);
    // The rows of one environment document.
    static void Add(Detail& detail, const json::Value& document,
                    const std::optional<contracts::LaunchDefaults>& installation);
    // The stored limit as duration text, "-" when there is none.
    static std::string OfflineStartMaxAge(const json::Value* protection);
    static void AddDeployments(Session& session, Detail& detail, std::string_view name);
    // Whether the agents could be read.
    static bool AddAgents(Session& session, Detail& detail, std::string_view name);
    static void AddStreams(Session& session, Detail& detail, std::string_view name);
};

}  // namespace duvran::cli

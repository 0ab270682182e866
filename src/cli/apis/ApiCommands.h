// The API words of the generic verbs: list, describe and delete a project's APIs and API versions,
// and list its API deployments; then the api and subscription groups. Only a command's first read
// prints its failure: what its printer reads besides (versions, environments, deployments,
// subscriptions, e-mails, addresses) only adds detail, and a failed one adds none.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fleet/ApiDeploymentListing.h"
#include "cli/kit/Groups.h"
#include "contracts/api/ApiSpecs.h"
#include "contracts/api/Document.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ApiCommands {
    using VersionDocument = contracts::Document<contracts::ApiVersionSpec>;

    // To get: apis; to describe: api; to get: apiversions; to describe: apiversion; to delete: api,
    // apiversion; to get: api-deployments. Then api and subscription on the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // The commands, each with its action.
    static std::shared_ptr<cmdline::Command> ListApis(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DescribeApi(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ListVersions(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DescribeVersion(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DeleteApi(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DeleteVersion(TreeOptions& options, Shell& shell);

    // Every page of the API's versions, in the hub's order; none when the read fails.
    static std::vector<VersionDocument> Versions(Session& call, std::string_view project,
                                                 std::string_view api);
    // The names of the hub's environments, in its order; none when the read fails.
    static std::vector<std::string> EnvironmentNames(Session& call);
    // The DEPLOYMENTS section of an API, with its ADDRESSES and RULES when they have rows.
    static void WriteDeployments(Session& call, std::string_view project, std::string_view api);
    // The SUBSCRIPTIONS section: the API's subscriptions in each environment, in the order given;
    // an environment whose read fails is left out.
    static void WriteSubscriptions(Session& call, std::string_view project, std::string_view api,
                                   std::span<const std::string> environments);
    // The environment, with in parentheses whether the deployment changed since it was deployed
    // and, when the version's channel is one the project lacks, that it isn't served.
    static std::string DeployedIn(const ApiDeploymentListing::Row& row, std::string_view project,
                                  std::string_view api, std::string_view version);
    // A digest, or a document that is neither undefined nor null.
    static bool HasOpenApi(const contracts::ApiVersionSpec& spec);
    // An empty line, the title, then each value as indented JSON; the title alone without values.
    static void WriteJsonSection(Session& call, std::string_view title,
                                 const std::optional<std::vector<json::Value>>& values);
};

}  // namespace duvran::cli

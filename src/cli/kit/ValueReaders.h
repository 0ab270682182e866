// The questions about who reads a variable or secret that the reach of a change asks the hub: the
// built version a deployment runs, whether it reads the name or defines it itself, whether a
// transfer's remotes read it, and which API versions and subscriptions use it in placeholders.
// None of them fails the command: a failed read answers none or false, or leaves out what it
// couldn't read with a warning.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/kit/ValueReach.h"
#include "contracts/api/ApiSpecs.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/IntegrationVersionSpec.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct ValueReaders {
    // Every row of a list in the hub's order. Gives the first failed page, or an unreadable reply
    // when a page or a row doesn't read; else a success.
    static ApiResponse EachRow(Session& session, std::string_view route,
                               const std::function<void(json::Value& row)>& row);
    template <class T>
    static ApiResponse Each(Session& session, std::string_view route,
                            const std::function<void(T& row)>& each) {
        return EachRow(session, route, [&each](json::Value& row) {
            T read = contracts::DuvranJson::Read<T>(std::move(row), contracts::DuvranJson::Lenient);
            each(read);
        });
    }

    // The built version the deployment runs ("latest": the highest deployable one); none when it
    // can't be read, and then `failure` (when given) holds why: a failed read, or a reply that isn't
    // that version.
    static std::optional<contracts::IntegrationVersionSpec> VersionOf(Session& session,
                                                                      const ReachedDeployment& deployment,
                                                                      std::optional<CliError>* failure = nullptr);
    // The version defines the name in a properties file of its own.
    static bool DefinedByFile(const contracts::IntegrationVersionSpec& version, std::string_view name);
    // The version reads the name and doesn't define it itself.
    static bool Receives(const contracts::IntegrationVersionSpec& version, std::string_view name);
    // The deployment's resolved configuration names it among its remotes' reads.
    static bool RemoteReads(Session& session, const ReachedDeployment& deployment, std::string_view name);

    // The reach with the API versions and subscriptions that use the name; subscriptions of the
    // environment only, when one is given.
    static Reach Add(Session& session, Reach reach, std::string_view project, std::string_view name,
                     const std::optional<std::string>& environment);
    static std::vector<std::string> ApiVersions(Session& session, std::string_view project,
                                                std::string_view name);
    static std::vector<std::pair<std::string, std::string>> Subscriptions(
        Session& session, std::string_view project, std::string_view name,
        const std::optional<std::string>& environment);

    // The texts placeholders are looked for in.
    static std::vector<std::string> TextsOf(const contracts::ApiVersionSpec& version);
    static std::vector<std::string> TextsOf(const contracts::ApiSubscriptionSpec& subscription);
    // Some placeholder of the texts names the value.
    static bool UsesName(const std::vector<std::string>& texts, std::string_view name);

    // The API versions and subscriptions of the reach; nothing for empty lists.
    static void Write(console::TextWriter& to, const Reach& reach);
};

}  // namespace duvran::cli

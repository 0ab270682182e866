// A project's API deployments across its environments, in the order of the promotion line (each
// environment's order number), with the environment each one is promoted from and a short state:
// changed since deployed, or waiting for another definition of the same version to be promoted
// from the environment before. Also the command "get api-deployments".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/OrderedMap.h"
#include "platform/json/Value.h"
#include "platform/time/Time.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ApiDeploymentListing {
    // Environment name to its order number on the promotion line, in the hub's order.
    using Order = json::OrderedMap<std::int64_t>;

    struct Row {
        std::string Environment;
        // The environment it is promoted from.
        std::optional<std::string> Before;
        std::string Api;
        std::string Version;
        // The document as the hub sent it, shared by copies of the row and never changed.
        std::shared_ptr<const json::Value> Document;

        // The spec's "definitionDigest", "deployedBy" and "deployedAt"; an empty text, or no time,
        // when missing (or, for the time, not an ISO 8601 date and time).
        std::string Digest() const;
        std::string DeployedBy() const;
        std::optional<Moment> DeployedAt() const;

        // The same texts and the very same document.
        friend bool operator==(const Row&, const Row&) = default;
    };

    // The deployments of one API (in one read), or of every API (one read per environment), ordered
    // by the environment's order number (0 for one not listed), environment, API and version, each
    // compared ordinally. Every failed read is quiet: no environments give no rows at all.
    static std::vector<Row> Read(Session& call, std::string_view project,
                                 std::optional<std::string_view> api);
    // The same for the listing itself, which shows the rows of one environment (or, with none, of
    // every one): a read it shows that fails (the environments, the API's deployments, a shown
    // environment's deployments) gives no rows and its reply in `failed`, never an empty listing.
    // The deployments of an environment not shown only tell the state of the one after it, and stay
    // quiet.
    static std::vector<Row> Read(Session& call, std::string_view project, std::optional<std::string_view> api,
                                 std::optional<std::string_view> shown, std::optional<ApiResponse>& failed);

    // The environments' "id" and their spec's "order" (0 when it is no whole number).
    static Order OrderOf(const json::Value& environments);
    // The same of every environment the hub lists, read row by row; none when the read fails.
    static std::optional<Order> ReadOrder(Session& call);
    // The same into `order`, with the read's reply (the failed one leaves `order` empty).
    static ApiResponse ReadOrder(Session& call, Order& order);
    // Of the environments ordered lower, the highest; of several, the first by name. None for an
    // environment not in the order or with nothing lower.
    static std::optional<std::string> Before(const Order& order, std::string_view environment);
    // The state of every row, in order: "changed since deployed" and "waiting to be promoted from
    // <before>", joined by ", ", as they apply; the empty text when neither does. The row of the
    // environment before is the first of the rows with its environment, API and version.
    static std::vector<std::string> States(std::span<const Row> rows);
    // What an empty listing says.
    static std::string NoDeployment(std::string_view project, std::optional<std::string_view> api,
                                    std::optional<std::string_view> environment);

    // "api-deployments" (alias "api-deployment") for the get verb.
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);

  private:
    static std::vector<Row> Read(Session& call, std::string_view project, std::optional<std::string_view> api,
                                 std::optional<std::string_view> shown, std::optional<ApiResponse>& failed,
                                 bool listing);
};

}  // namespace duvran::cli

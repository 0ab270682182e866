// What the gateways counted of an API's calls in one environment: the overview (a detail block and
// one row per version), or one split of the calls by status, route or subscription. `ApiPart`
// names the share of the response time spent behind the gateway.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/output/Detail.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Metrics.h"
#include "platform/json/OrderedMap.h"

namespace duvran::cli {

class Session;

struct ApiPart {
    // The detail key of the part: "upstream time", "upstream or store time", "store time" or
    // "<integration>'s part".
    std::string Name;
    // Every version only stores its calls.
    bool Webhook = false;

    friend bool operator==(const ApiPart&, const ApiPart&) = default;

    // From the types of the API's versions and the integration seen behind it (may be absent).
    static ApiPart Of(std::span<const std::string> types, const std::optional<std::string>& behind);
    // The related integration's name, with its project only when that is not the API's own.
    static std::string BehindName(const std::optional<std::string>& project,
                                  const std::optional<std::string>& relatedProject,
                                  const std::optional<std::string>& relatedName);
    // The slowest upstream time when it lies within the slowest response time (or there is none).
    static std::optional<double> WithinWhole(const json::OrderedMap<double>& values);
    // The part's detail value; none without an upstream figure.
    static std::optional<std::string> Line(const ApiPart& part, const json::OrderedMap<double>& values);
};

struct ApiMetrics {
    using Query = TelemetryFilter::Pairs;
    using Labels = json::OrderedMap<std::optional<std::string>>;

    // The words --by takes for an API, in this order.
    static constexpr std::array<std::string_view, 4> Splits{"status", "version", "route", "subscription"};
    static constexpr std::array<std::string_view, 4> StatusClasses{"2xx", "3xx", "4xx", "5xx"};

    // The calls of each series of a chart, or that the read was already answered (a failure
    // printed, or the body printed as json or yaml) with its exit code.
    struct CallPoints {
        std::vector<std::pair<Labels, double>> Points;
        bool Answered = false;
        int ExitCode = 0;
    };

    // `api` as the user wrote it ("project/name" or "project/name@version"); `by` may be absent.
    static int Print(Session& session, std::string_view api, std::string_view environment,
                     const std::optional<std::string>& by, const TelemetryFilter::Pairs& window);
    static int Overview(Session& session, std::string_view api, std::string_view environment,
                        const Query& query, bool byVersion, std::string_view what);
    static int Codes(Session& session, const Query& query, std::string_view what);
    static int Routes(Session& session, const Query& query, std::string_view what);
    static int Subscriptions(Session& session, const Query& query, std::string_view what);
    static CallPoints Calls(Session& session, const Query& query, std::string_view by);
    // Never fails: versions or related integrations that can't be read are left out unreported.
    static ApiPart Part(Session& session, std::string_view api);

    static Detail Lines(const contracts::MetricSummary& summary, std::string_view api,
                        std::string_view environment, const ApiPart& part);
    // The count of `key` with its share of the calls; none without "calls".
    static std::optional<std::string> Failed(const json::OrderedMap<double>& values, std::string_view key);
    // A server-side failure code.
    static bool Ours(std::string_view outcome);
    // "succeeded", "failed, server side" or "failed, callers'"; the outcome is empty when missing.
    static std::string Side(std::string_view outcome, std::string_view status);
};

}  // namespace duvran::cli

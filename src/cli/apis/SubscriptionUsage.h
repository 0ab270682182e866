// The calls of each subscription lately, for the subscription list: calls and limited calls of the
// last day, and the last call over all the metrics the hub keeps. A telemetry store that is missing
// or refuses never fails the list: there is then no usage at all, or no last calls.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;

struct SubscriptionUsage {
    // Calls in the last 24 hours.
    double Calls = 0;
    // Of them, refused by the subscription's rate limit.
    double Limited = 0;
    // Unix seconds of the latest call the metrics still hold.
    std::optional<double> LastCall;

    bool operator==(const SubscriptionUsage&) const = default;

    using ByKey = std::map<std::string, SubscriptionUsage, std::less<>>;

    // By Key; none when the last day could not be read.
    static std::optional<ByKey> Read(Session& session, std::string_view project,
                                     std::string_view environment);
    // environment + "/" + project + "/" + name.
    static std::string Key(std::string_view environment, std::string_view project, std::string_view name);
    // The summary of the window split by subscription.
    static std::string Route(std::string_view project, std::string_view environment, Moment from, Moment to);
};

}  // namespace duvran::cli

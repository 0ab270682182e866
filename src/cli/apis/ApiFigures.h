// The calls an API took in the last day in each environment, and the integrations seen behind it,
// printed under its describe. Telemetry is only ever added here: a figure that can't be read
// prints nothing and never fails the command.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/json/OrderedMap.h"

namespace duvran::cli {

class Session;
struct ApiPart;

struct ApiFigures {
    // `api` is the qualified name ("<project>/<api>"), `types` the types of its versions in the
    // order shown, `environments` the environment names to read, in order. A refused read warns
    // once and ends the reading of environments.
    static void Write(Session& call, std::string_view api, std::span<const std::string> types,
                      std::span<const std::string> environments);
    // The "Last 24 h in <environment>: ..." line of one summary's figures.
    static std::string LastDay(const json::OrderedMap<double>& values, std::string_view environment,
                               const ApiPart& part);
};

}  // namespace duvran::cli

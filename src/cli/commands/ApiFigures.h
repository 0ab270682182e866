// The calls an API took in the last day in each environment, and the integrations seen behind it,
// printed under its describe. Telemetry is only ever added here: a figure that can't be read
// prints nothing and never fails the command.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace duvran::cli {

class Session;

struct ApiFigures {
    // `api` is the qualified name ("<project>/<api>"), `types` the types of its versions in the
    // order shown, `environments` the environment names to read, in order. Nothing is read or
    // printed yet.
    static void Write(Session& call, std::string_view api, std::span<const std::string> types,
                      std::span<const std::string> environments);
};

}  // namespace duvran::cli

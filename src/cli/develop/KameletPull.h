// Copying the kamelets a project may use (its own and the platform's) to this machine, one YAML file
// per kamelet, so that an integration can run with plain Camel. The read and the write print
// nothing, so that the local run writes the same files into its own folder.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/api/KameletUses.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

class Session;

struct KameletPull {
    using Kamelets = std::vector<contracts::LocalKamelet>;

    // Every page of the project's local kamelets in the hub's order; or the hub's failure, or the
    // refusal of a name that can't be a file name (then none at all, so nothing is written).
    static std::variant<Kamelets, CliError> Read(Session& session, std::string_view project,
                                                 std::stop_token stop);
    // Creates the folder and its parents where missing and writes "<name>.kamelet.yaml" for each
    // kamelet that Written keeps, replacing a file of that name; a link at a file's name is
    // refused. The names must have passed Read. Throws files::FileError.
    static void Write(const std::string& directory, const Kamelets& kamelets, std::stop_token stop);
    // The kamelets whose files remain: each one that no later one shares its name with, in order.
    static Kamelets Written(const Kamelets& kamelets);
    // The nearest folder, from the path itself up through its parents, that exists and holds an
    // integration; none when there is none.
    static std::optional<std::string> IntegrationAround(const std::string& path);
    // The "kamelets pull" verb; `directory` as typed, none for the current one.
    static int Pull(Session& session, std::optional<std::string_view> directory);

    // "Kamelet '<name>' can't be written to a file: its name isn't valid." (exit 8).
    static CliError UnsafeName(std::string_view name);
    static constexpr std::string_view kFileSuffix = ".kamelet.yaml";
};

}  // namespace duvran::cli

// The options that change launch defaults (the Camel settings and Java options deployments start
// with), for the installation or one environment; what they make of the stored launch defaults; the
// note that they apply at each deployment's next start; and the texts that show them, an
// environment's with where each value comes from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/options/Verb.h"
#include "contracts/specs/LaunchDefaults.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/OrderedMap.h"

namespace duvran::cli {

class Session;

struct LaunchDefaultsFlags {
    using PropertyMap = json::OrderedMap<std::optional<std::string>>;
    using Stored = std::optional<contracts::LaunchDefaults>;

    // --launch-property KEY=VALUE, --launch-jvm-option and --no-launch-defaults.
    std::shared_ptr<Verb::TextsOption> Properties;
    std::shared_ptr<Verb::TextsOption> JvmOptions;
    std::shared_ptr<Verb::FlagOption> None;

    friend bool operator==(const LaunchDefaultsFlags&, const LaunchDefaultsFlags&) = default;

    // The three options with the help of the installation's or an environment's, added to the command.
    static LaunchDefaultsFlags ForInstallation(cmdline::Command& command);
    static LaunchDefaultsFlags ForEnvironment(cmdline::Command& command);
    // Adds the three options in their order and gives the flags back.
    static LaunchDefaultsFlags Add(cmdline::Command& command, LaunchDefaultsFlags flags);

    // The refusal of a given property that isn't KEY=VALUE (exit 2), which the words alone decide, so
    // a command makes it before its first request; none when every one is.
    static std::optional<CliError> Refusal(const LaunchDefaultsFlags& flags,
                                           const cmdline::ParseResult& parsed);
    // Whether any of the three was given with something to do.
    static bool Named(const LaunchDefaultsFlags& flags, const cmdline::ParseResult& parsed);
    // The launch defaults to store: the stored ones as they are when nothing was named; else with
    // the given properties set over those naming the same Camel setting, the given Java options in
    // place of the list, all on top of none after --no-launch-defaults. An environment keeps a side
    // it doesn't set absent, so that the installation's shows through; the installation makes it
    // empty. A property that isn't KEY=VALUE is refused (exit 2).
    static bool TryApply(const LaunchDefaultsFlags& flags, const cmdline::ParseResult& parsed,
                         const Stored& stored, bool forEnvironment, Stored& result,
                         std::optional<CliError>& error);
    // The note that launch defaults apply at each deployment's next start, with the restart command.
    static void WriteNextStart(const Session& session, std::optional<std::string_view> environment);

    // The installation's own: "k=v, k=v" by key; the options joined by blanks; "-" for none.
    static std::string PropertiesText(const std::optional<PropertyMap>& properties);
    static std::string OptionsText(const std::optional<std::vector<std::optional<std::string>>>& options);
    // An environment's effective ones, each value with whether it is set here or comes from the
    // installation.
    static std::string EnvironmentPropertiesText(const Stored& environment, const Stored& installation);
    static std::string EnvironmentOptionsText(const Stored& environment, const Stored& installation);
};

}  // namespace duvran::cli

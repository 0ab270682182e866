// Running an integration directory on this machine with the Camel launcher, against the values one
// environment of the hub resolves for it: the reads from the hub, the run's temporary folder (the
// kamelets, the properties file, file secrets and the cluster jar), the launcher found on PATH and
// started in the directory with the terminal shared, and the folder removed whatever happened.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/documents/IntegrationSource.h"
#include "contracts/api/CamelLines.h"
#include "contracts/api/KameletUses.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/sources/DependencyGrammar.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/console/Environment.h"
#include "platform/text/Secret.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct LocalRunInputs {
    contracts::CamelLine Line;
    std::vector<contracts::LocalKamelet> Kamelets;
    std::vector<std::string> Names;
    friend bool operator==(const LocalRunInputs&, const LocalRunInputs&) = default;
};

// The program a run starts: the file found, the name its printed line shows, and its words.
struct Launcher {
    std::string File;
    std::string Shown;
    std::vector<std::string> Words;
};

struct LocalRun {
    // A source text: the path named in messages and the file's text.
    struct Text {
        std::string Path;
        std::string Body;
    };
    // Property key to the integration's properties file that defines it first.
    using FileKeys = std::map<std::string, std::string, std::less<>>;

    // The whole run; the launcher's exit code, 130 once stopped, or the refusal's code (printed).
    static int Run(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                   const IntegrationSource& source, std::string_view project, std::string_view environment);

    static std::variant<LocalRunInputs, CliError> Inputs(Session& session, const IntegrationSource& source,
                                                         std::string_view project, std::stop_token stop);
    static std::variant<contracts::CamelLine, CliError> CamelLine(Session& session,
                                                                  const IntegrationSource& source,
                                                                  std::stop_token stop);
    // The line the declared (or default) version stands for; the refusal when none is offered.
    static std::variant<contracts::CamelLine, CliError> LineOf(
        const std::optional<contracts::CamelLines>& lines, const IntegrationSource& source);
    // The value names the run asks the hub to resolve: distinct, in ordinal order.
    static std::vector<std::string> Names(const IntegrationSource& source,
                                          std::span<const contracts::LocalKamelet> kamelets);
    static std::vector<std::string> FreePlaceholders(const Text& kamelet);
    static void Tell(Shell& shell, const IntegrationSource& source, const contracts::CamelLine& line);
    static CliError Failure(const ApiResponse& reply, const IntegrationSource& source);
    static CliError WithOfflineHint(const CliError& error, const IntegrationSource& source);
    // Removes the folder with everything in it, the files that hold secrets first; a failure is a
    // warning only.
    static void Delete(Shell& shell, const std::string& folder);

    // The launcher's words after its own leading ones, every path relative to the directory.
    static std::vector<std::string> Arguments(const IntegrationSource& source, std::string_view properties,
                                              const contracts::CamelLine& line, std::string_view kamelets,
                                              bool reload, const std::optional<std::string>& clusterJar);
    static std::vector<std::string> NamedFiles(const IntegrationSource& source);
    static bool IsNamed(std::string_view path);
    static std::vector<contracts::DependencyReading> ManifestDependencies(const IntegrationSource& source);
    // A full path made relative to the integration directory ("/" separated), both as they really
    // lie, links resolved, since that is how the launcher's working directory reaches it.
    static std::string Local(const IntegrationSource& source, std::string_view path);

    // DUVRAN_CAMEL_CLI (a path when it holds "/", else a name), then jbang, then camel; names are
    // looked for on PATH only, as executable regular files.
    static std::optional<Launcher> Find(const console::Variables& variables,
                                        std::string_view currentDirectory, const contracts::CamelLine& line,
                                        const std::vector<std::string>& words);
    static std::optional<std::string> Search(std::string_view name, std::string_view path);
    static std::vector<std::string> ThroughJBang(std::string_view version);
    static CliError NotInstalled();
    // Starts the launcher (found by Find, its words complete) in the directory with the terminal
    // shared and waits for it, or stops it once the run is cancelled (130). A child killed by
    // signal n gives 128 + n. However the run ends (an abandon too), the launcher, whatever it
    // started and whatever it left running are ended and reaped before it is over.
    static int Start(Shell& shell, const IntegrationSource& source, const Launcher& launcher,
                     std::stop_token stop);
    // How long a stopped launcher is given to end, before it is killed and after. Tests shorten it.
    static inline std::chrono::milliseconds StopGrace{5000};

    // Properties file and secrets.
    static FileKeys KeysOfFiles(const IntegrationSource& source);
    static std::variant<std::string, CliError> Properties(
        Session& session, bool withSecrets, const std::optional<contracts::ResolvedConfiguration>& resolved,
        const FileKeys& fileKeys, std::string_view project, std::string_view environment,
        std::string_view integration, const std::string& folder, bool clusterJar, std::stop_token stop);
    static void Append(std::string& text, std::string_view key, std::string_view value);
    struct SecretRoute {
        std::string Route;
        bool Default = false;
    };
    static SecretRoute RevealRoute(std::string_view project, std::string_view environment,
                                   std::string_view integration, const contracts::ResolvedEntry& entry);
    // The revealed value stays a secret until its bytes are written.
    static std::variant<std::string, CliError> WriteSecretFile(const std::string& folder,
                                                               std::string_view name,
                                                               const text::Secret& value);
    // Creates the file new (never through a link), for its owner only, and writes the bytes.
    static void WriteOwnerOnly(const std::string& path, std::string_view bytes);

    static constexpr std::string_view kPropertiesFile = "duvran-dev-run.properties";
    // The folder of the run's folder that holds the secrets stored as files.
    static constexpr std::string_view kSecretsFolder = "secrets";
    static constexpr std::string_view kFolderPrefix = "duvran-dev-run-";
};

// Whether a run needs the hub's cluster jar for Camel's master component, and its read and write.
struct ClusterJarPull {
    static bool Needed(const IntegrationSource& source, std::span<const std::string> resolvedNames);
    static bool HoldsMaster(const IntegrationSource& source);
    static bool ConfiguresClusterService(const IntegrationSource& source,
                                         std::span<const std::string> resolvedNames);
    static std::variant<std::string, CliError> Read(Session& session, const contracts::CamelLine& line,
                                                    std::stop_token stop);
    // "<folder>/duvran-camel-cluster-<version>.jar", owner-only; its full path.
    static std::string Write(const std::string& folder, const contracts::CamelLine& line,
                             std::string_view bytes);
};

}  // namespace duvran::cli

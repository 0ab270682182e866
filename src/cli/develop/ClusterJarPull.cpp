// The cluster jar of a local run: needed when a source uses Camel's master component and nothing
// configures a cluster service; read from the run's own hub and kept in the run's folder only.
// The hub gives no digest of the jar, so it is not verified: it is trusted as the hub is.
#include <algorithm>

#include "cli/base/UserFiles.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/develop/LocalRun.h"
#include "cli/documents/IntegrationFiles.h"
#include "cli/documents/SourceTexts.h"
#include "cli/session/Session.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "contracts/sources/PropertiesText.h"
#include "platform/text/Regex.h"

namespace duvran::cli {

namespace {

using contracts::CamelFileRole;

// Matches "master:", a non-empty name, a colon and the first letter of the endpoint behind it, as
// in "master:lock1:timer:tick". "master:lock1" alone doesn't match, nor does "webmaster:a:b",
// because of the word boundary. The static pattern is built once, on first use.
const text::Regex& MasterEndpoint() {
    static const text::Regex pattern(R"(\bmaster:[^:\s"'<>]+:[A-Za-z])");
    return pattern;
}

// Compares ASCII letters without regard to case, so "Camel.Cluster.x" counts. The length test must
// come first: std::equal reads as many characters of the key as the prefix has. The prefix's final
// dot keeps "camel.clustered" out.
bool StartsClusterKey(std::string_view key) {
    constexpr std::string_view prefix = "camel.cluster.";
    if (key.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), key.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    });
}

// A version names a file of the run's folder: it must stay one plain name.
bool IsPlainName(std::string_view version) {
    return !version.empty() && version != "." && version != ".." &&
           version.find_first_of("/\\") == std::string_view::npos &&
           version.find('\0') == std::string_view::npos;
}

}  // namespace

// The master endpoint is looked for first, so the property files aren't read for a source that
// doesn't use one.
bool ClusterJarPull::Needed(const IntegrationSource& source, std::span<const std::string> resolvedNames) {
    return HoldsMaster(source) && !ConfiguresClusterService(source, resolvedNames);
}

bool ClusterJarPull::HoldsMaster(const IntegrationSource& source) {
    for (const auto& file : source.Files) {
        if (IntegrationFiles::InDotFolder(file.Path)) continue;
        const auto text = SourceTexts::TextOf(file.LocalPath, true);
        if (!text) continue;
        // The role depends on the text as well as the path, so the file has to be read before it
        // can be ruled out.
        const auto role = contracts::CamelSourceFiles::RoleOf(file.Path, *text);
        if (role != CamelFileRole::Route && role != CamelFileRole::Java && role != CamelFileRole::Kamelet)
            continue;
        if (MasterEndpoint().IsMatch(*text)) return true;
    }
    return false;
}

// A key with the cluster prefix is enough, whatever its value, either in a property file of the
// source or among the resolved names.
bool ClusterJarPull::ConfiguresClusterService(const IntegrationSource& source,
                                              std::span<const std::string> resolvedNames) {
    std::vector<std::string> paths;
    paths.reserve(source.Files.size());
    for (const auto& file : source.Files) paths.push_back(file.Path);
    const auto extra = contracts::CamelSourceFiles::PropertyFiles(paths);
    for (const auto& file : source.Files) {
        if (file.Path != "application.properties" &&
            std::find(extra.begin(), extra.end(), file.Path) == extra.end()) {
            continue;
        }
        // Latin-1 gives every byte a character, so a property file in another encoding can still
        // be read, and the ASCII prefix compares the same.
        const std::string text = UserFiles::ReadRegularText(file.LocalPath, UserFiles::Encoding::Latin1);
        for (const auto& entry : contracts::PropertiesText::Read(text)) {
            if (StartsClusterKey(entry.Key)) return true;
        }
    }
    return std::any_of(resolvedNames.begin(), resolvedNames.end(),
                       [](const std::string& name) { return StartsClusterKey(name); });
}

// Gives the jar's bytes or the error to report. The version is checked before the request because
// it goes into the route here and into a file name in Write; a line without a version counts as
// empty and is refused too.
std::variant<std::string, CliError> ClusterJarPull::Read(Session& session, const contracts::CamelLine& line,
                                                         std::stop_token stop) {
    const std::string version = line.version.value_or("");
    if (!IsPlainName(version)) {
        return CliError(ExitCodes::kUnavailable,
                        "The platform named a Camel line '" + version + "' that can't name a file.");
    }
    auto reply = session.HubClient.GetBytes(Routes::ClusterJar(version), stop);
    if (reply.Failure) return session.Failure(*reply.Failure);
    // A reply without a failure and without bytes yields an empty string, not an error.
    return std::move(reply.Bytes).value_or(std::string());
}

// Doesn't check the version itself, so it relies on Read having accepted the same line first.
// Version "4.8.0" gives "duvran-camel-cluster-4.8.0.jar" in the folder, and the full path is
// returned.
std::string ClusterJarPull::Write(const std::string& folder, const contracts::CamelLine& line,
                                  std::string_view bytes) {
    const std::string path = folder + "/duvran-camel-cluster-" + line.version.value_or("") + ".jar";
    LocalRun::WriteOwnerOnly(path, bytes);
    return path;
}

}  // namespace duvran::cli

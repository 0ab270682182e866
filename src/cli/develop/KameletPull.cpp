/*
 * Fetches a project's kamelets and writes them as YAML files into a folder, provided that folder
 * doesn't lie inside an integration. Pull is the whole command: it checks the location, finds the
 * project, then reads, writes and prints a table. Read and Write also work without it, in that
 * order, since Read turns down a bad name before Write has created anything. Written settles which
 * kamelet wins a shared name, and both the write and the table go through it, so that they agree
 * on the files.
 */
#include "cli/develop/KameletPull.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "cli/base/Cancellation.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/documents/IntegrationSource.h"
#include "cli/documents/LocalPaths.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/Session.h"
#include "contracts/grammars/ContractPatterns.h"
#include "platform/files/Files.h"
#include "platform/files/NoLinkWrite.h"

namespace duvran::cli {

namespace {

// The owner may change the folder; others may only list and enter it.
constexpr unsigned kFolderMode = 0755;

// Whether the folder holds an integration; a folder that can't be read holds none, so that an
// unreadable parent far up doesn't stop a pull.
bool HoldsIntegration(const std::string& folder) {
    try {
        return IntegrationSource::Holds(folder);
    } catch (const CliException&) {
        return false;
    } catch (const files::FileError&) {
        return false;
    }
}

// The root and a text without a slash are their own parents, which is what ends the walk in
// IntegrationAround: "/a/b" gives "/a", then "/", then "/" again.
std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

CliError KameletPull::UnsafeName(std::string_view name) {
    return CliError(ExitCodes::kBadInput,
                    "Kamelet '" + std::string(name) + "' can't be written to a file: its name isn't valid.",
                    std::vector<std::string>{"Report this to the platform's operators."});
}

std::variant<KameletPull::Kamelets, CliError> KameletPull::Read(Session& session, std::string_view project,
                                                                std::stop_token stop) {
    // Looked at only after the loop below has drained the pages, so a failure on a later page
    // discards the kamelets already gathered and no partial list gets out.
    std::optional<ApiResponse> refused;
    auto pages = Pages::ReadAll<contracts::LocalKamelet>(
        session.HubClient, Routes::LocalKamelets(project),
        [&refused](const ApiResponse& reply) { refused = reply; }, *session.Wait, stop);
    Kamelets kamelets;
    while (auto kamelet = pages.Next()) kamelets.push_back(std::move(*kamelet));
    if (refused) return session.Failure(*refused);
    for (const auto& kamelet : kamelets) {
        if (!kamelet.name || !contracts::ContractPatterns::IsKameletName(*kamelet.name))
            return UnsafeName(kamelet.name.value_or(""));
    }
    return kamelets;
}

KameletPull::Kamelets KameletPull::Written(const Kamelets& kamelets) {
    // Views into the kamelets' own names, which outlive the map.
    const auto nameOf = [](const contracts::LocalKamelet& kamelet) -> std::string_view {
        return kamelet.name ? std::string_view(*kamelet.name) : std::string_view();
    };
    // Maps each name to the index of its last kamelet; the second pass keeps a kamelet only when
    // it stands at that index. For the names a, b, a the map holds a=2 and b=1, so b and the
    // second a remain, in that order. Kamelets without a name share the empty key, so at most one
    // of them is kept.
    std::unordered_map<std::string_view, std::size_t> last;
    last.reserve(kamelets.size());
    for (std::size_t i = 0; i < kamelets.size(); ++i) last[nameOf(kamelets[i])] = i;
    Kamelets kept;
    for (std::size_t i = 0; i < kamelets.size(); ++i) {
        if (last[nameOf(kamelets[i])] == i) kept.push_back(kamelets[i]);
    }
    return kept;
}

void KameletPull::Write(const std::string& directory, const Kamelets& kamelets, std::stop_token stop) {
    files::CreateDirectories(directory, kFolderMode);
    // Only the last kamelet of a name is written: the file would end with its text anyway.
    for (const auto& kamelet : Written(kamelets)) {
        // Checked before each file, so a cancelled pull stops between two files and leaves those
        // already written.
        ThrowIfCancelled(stop);
        const std::string name = kamelet.name.value_or("");
        // Read refused these already; a caller that skipped it must not write outside the folder.
        if (!contracts::ContractPatterns::IsKameletName(name)) throw CliException(UnsafeName(name));
        files::WriteFileNoLink(directory + "/" + name + std::string(kFileSuffix), kamelet.yaml.value_or(""));
    }
}

std::optional<std::string> KameletPull::IntegrationAround(const std::string& path) {
    // A folder that doesn't exist yet may still lie below an integration directory.
    for (std::string at = path;; at = ParentOf(at)) {
        // With an error code, a path that can't be examined counts as no directory instead of
        // throwing, and the walk goes on to its parent.
        std::error_code ec;
        if (std::filesystem::is_directory(at, ec) && HoldsIntegration(at)) return at;
        // Comes after the check of the folder, so the root itself is examined too before the walk
        // gives up.
        if (ParentOf(at) == at) return std::nullopt;
    }
}

int KameletPull::Pull(Session& session, std::optional<std::string_view> typed) {
    Shell& shell = session.Shell;
    const std::string directory(typed && !typed->empty() ? *typed : ".");
    // The full path serves the location check, the write and the suggested command; the text as
    // typed is kept for the messages and the table.
    const std::string full = LocalPaths::Full(shell.CurrentDirectory, directory);
    // Comes before the kamelets are read, so a folder in the wrong place is refused without
    // fetching them.
    if (auto around = IntegrationAround(full)) {
        return shell.Fail(CliError(ExitCodes::kUsage,
                                   "'" + directory + "' is inside the integration directory '" + *around +
                                       "', so an apply would upload the kamelets.",
                                   std::vector<std::string>{"Pull into a directory beside the integration."},
                                   std::vector<Fix>{{"Example:", "duvran kamelets pull ../kamelets"}}));
    }
    Sourced project;
    std::optional<CliError> refusal;
    if (!session.TryProjectNear(directory, project, refusal)) return shell.Fail(*refusal);
    auto read = Read(session, project.Value, shell.Stop());
    if (auto* failure = std::get_if<CliError>(&read)) return shell.Fail(*failure);
    const auto& kamelets = std::get<Kamelets>(read);
    Write(full, kamelets, shell.Stop());

    Table table({"name", "source", "file"});
    for (const auto& kamelet : Written(kamelets)) {
        const std::string name = kamelet.name.value_or("");
        table.Add(
            {name, kamelet.source.value_or(""), files::JoinPath(directory, name + std::string(kFileSuffix))});
    }
    table.Write(shell.Out, shell.Error, session.Invocation.NoHeaders, session.Invocation.Quiet);
    // The command names the full path because it is run from the integration's directory, where a
    // relative path as typed would point elsewhere.
    shell.Suggest(session.Lines(), "To run an integration with these kamelets, run this in its directory:",
                  {"camel run * --local-kamelet-dir " + ShellWords::Word(full)});
    return ExitCodes::kSuccess;
}

}  // namespace duvran::cli

/*
 * Fetches the configuration export from the hub and either prints it or splits it into one YAML
 * file per kind. The command built by the first Export reads the output directory and calls the
 * second, which resolves project and environment, sends the request and passes on the notes found
 * in the reply. With a directory, WriteFiles groups the documents by kind in memory, using
 * IsFileKind, Written and FileName, and touches the disk only after that.
 */
#include "cli/develop/DocumentCommands.h"

#include <string>
#include <utility>

#include "cli/base/Cancellation.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Routes.h"
#include "cli/documents/LocalPaths.h"
#include "cli/documents/YamlDocument.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/resolution/EnvironmentResolution.h"
#include "cli/resolution/ProjectResolution.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "platform/files/Files.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kExportRoute = "api/v1/configuration/export";

// Knows lower-case letters only, which is enough because WriteFiles lets a kind through IsFileKind
// before FileName asks.
bool IsVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// The words of the refused kamelet names, for a kind: the file would land wherever the hub said.
CliError UnsafeKind(std::string_view kind) {
    return CliError(ExitCodes::kBadInput,
                    "Kind '" + std::string(kind) + "' can't be written to a file: its name isn't valid.",
                    std::vector<std::string>{"Report this to the platform's operators."});
}

}  // namespace

std::shared_ptr<cmdline::Command> DocumentCommands::Export(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("export", "Export the documents as YAML for duvran apply.");
    command->Add(options.Common.OutDir);
    return CommandActions::OnServer(
        std::move(command), options, shell, [&options](Session& session, const cmdline::ParseResult& parse) {
            return Export(session, CommonOptions::Read(parse, *options.Common.OutDir));
        });
}

int DocumentCommands::Export(Session& session, const std::optional<std::string>& directory) {
    Shell& shell = session.Shell;
    ResolvedEnvironment environment;
    std::optional<CliError> unused;
    std::optional<std::string> environmentName;
    // A failed resolution isn't an error here: its message is dropped and the name stays absent in
    // the query. Project treats the project in the same way.
    if (EnvironmentResolution::TryResolve(session.Invocation.EnvironmentSourcesOf(), environment, unused))
        environmentName = environment.Value.Value;
    const std::optional<Sourced> project = Project(session);

    const std::vector<QueryPair> query{
        {"project", project ? std::optional<std::string>(project->Value) : std::nullopt},
        {"environment", environmentName}};
    const ApiResponse reply = session.HubClient.Get(Routes::WithQuery(kExportRoute, query), shell.Stop());
    if (!reply.Ok()) return shell.Fail(*reply.Error);

    if (project) {
        shell.Warn(
            "The export covers project '" + project->Value +
            "' only. Export with no project set to include installation settings, environments and roles.");
    }
    // Notes only reads the body, so these lines also remain in what is printed.
    for (const std::string& note : Notes(reply.Body)) shell.Warn(note);

    if (directory) return WriteFiles(session, *directory, reply.Body);
    // Byte for byte for a file it is redirected to; on a terminal what the hub sent can't steer it.
    shell.Out.Write(shell.OutputIsTerminal ? TerminalText::VisibleLines(reply.Body) : reply.Body);
    return ExitCodes::kSuccess;
}

std::optional<Sourced> DocumentCommands::Project(const Session& session) {
    Sourced project;
    std::optional<CliError> unused;
    if (!ProjectResolution::TryResolve(session.Invocation.ProjectSourcesOf(std::nullopt), project, unused))
        return std::nullopt;
    return project;
}

std::vector<std::string> DocumentCommands::Notes(std::string_view text) {
    std::vector<std::string> notes;
    // A last line without a line feed is still read, and CR LF endings lose their CR. For example
    // "# a\r\nkind: x" gives the single note "a".
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > 1 && line.starts_with("# ")) notes.emplace_back(line.substr(2));
    }
    return notes;
}

int DocumentCommands::WriteFiles(Session& session, const std::string& directory, std::string_view text) {
    Shell& shell = session.Shell;
    const std::string folder = LocalPaths::Full(shell.CurrentDirectory, directory);

    // Every document is read and judged before the folder is made, so that an export that fails
    // leaves no folder behind.
    std::map<std::string, std::string, std::less<>> kinds;
    for (const YamlDocument& document : YamlDocument::Split(kExportRoute, text, shell.Stop())) {
        const std::optional<std::string> kind = document.Kind();
        if (!kind || kind->empty()) continue;
        if (!IsFileKind(*kind)) return shell.Fail(UnsafeKind(*kind));
        // Documents of one kind are joined in the order they arrive. Written ends each text with a
        // line feed, so an empty string here means that this is the first one and needs no
        // separator.
        std::string& joined = kinds[*kind];
        if (!joined.empty()) joined += "---\n";
        joined += Written(document.Text);
    }
    // The last check before the disk is touched, so a stop seen here leaves nothing behind.
    ThrowIfCancelled(shell.Stop());

    std::vector<std::string> created;
    // The list holds the folders this call made, so a failure doesn't remove ones that existed
    // before. Files already written stay, and so does their folder.
    try {
        files::CreateDirectories(folder, 0755, created);
        for (const auto& [kind, joined] : kinds) {
            const std::string path = files::JoinPath(folder, FileName(kind));
            files::WriteFileAtomic(path, joined, 0644);
            shell.Out.WriteLine(kind + " written to " + path);
        }
    } catch (...) {
        files::RemoveCreatedDirectories(created);  // those still empty
        throw;
    }
    if (kinds.empty()) shell.Out.WriteLine("No documents to export.");
    return ExitCodes::kSuccess;
}

std::string DocumentCommands::Written(std::string_view document) {
    const std::size_t firstEnd = document.find('\n');
    const std::string_view first = document.substr(0, firstEnd);
    // Drops one blank first line, not several: "\nkind: role\n\n" becomes "kind: role\n".
    if (first.find_first_not_of(" \t\r\f\v") == std::string_view::npos)
        document = firstEnd == std::string_view::npos ? std::string_view() : document.substr(firstEnd + 1);
    while (document.ends_with('\n')) document.remove_suffix(1);
    std::string written(document);
    written += '\n';
    return written;
}

std::string DocumentCommands::FileName(std::string_view kind) {
    std::string name(kind);
    // A final "s" counts as plural already. For a final "y" the letter before it decides: "policy"
    // gives "policies", but "key" gives "keys".
    if (kind.ends_with('s')) {
    } else if (kind.size() > 1 && kind.ends_with('y') && !IsVowel(kind[kind.size() - 2])) {
        name.replace(name.size() - 1, 1, "ies");
    } else {
        name += 's';
    }
    return name + ".yaml";
}

bool DocumentCommands::IsFileKind(std::string_view kind) {
    if (kind.empty()) return false;
    // With no dot or slash let through, a kind such as "../x" is refused and the path stays inside
    // the folder.
    for (const char c : kind) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

}  // namespace duvran::cli

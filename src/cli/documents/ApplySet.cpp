/*
 * Turns the paths of one apply command into a set of YAML documents and integrations, and refuses
 * sets that can't be published. ApplySet::Read hands the paths one by one to a Reading, which
 * looks at what is there, walks folders and appends to the set it shares with Read. Read then
 * drops repeated integrations, tells the notes, and tests file names, projects and finally clashes
 * between integrations. That order matters, because the clash test would otherwise refuse a
 * directory that was simply given twice.
 */
#include "cli/documents/ApplySet.h"

#include <sys/stat.h>

#include <cerrno>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cli/base/Cancellation.h"
#include "cli/base/Shell.h"
#include "cli/base/UserFiles.h"
#include "cli/documents/LocalPaths.h"
#include "cli/documents/SourceTexts.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "contracts/specs/BundlePaths.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kStdin = "<stdin>";
constexpr std::string_view kNote = "note: ";

void Append(std::vector<YamlDocument>& into, std::vector<YamlDocument> documents) {
    into.insert(into.end(), std::make_move_iterator(documents.begin()),
                std::make_move_iterator(documents.end()));
}

// What is at a path, following links. Only a missing name (or a link ending at one) is nothing: a
// path that is there but can't be looked at (a folder on the way that can't be searched, a name too
// long, a loop of links) is a failure of its own, so it is never read as "doesn't exist".
enum class Found { Nothing, Folder, File, OtherFile, Unreadable };

// `error` is written only when stat fails; Path builds the message for Unreadable from it. ENOTDIR
// counts as nothing too: in "a.yaml/b", with a.yaml a regular file, there is no such name to read.
Found Look(const std::string& path, int& error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return error == ENOENT || error == ENOTDIR ? Found::Nothing : Found::Unreadable;
    }
    if (S_ISDIR(st.st_mode)) return Found::Folder;
    return S_ISREG(st.st_mode) ? Found::File : Found::OtherFile;
}

// The reading of the paths of one apply set.
class Reading {
  public:
    // Keeps references to both, so the shell and the set must outlive the reading.
    Reading(Shell& shell, ApplySet& set) : shell_(shell), set_(set) {}

    // Refused for a path that isn't there.
    std::optional<CliError> Path(const std::string& typed) {
        if (typed == "-") {
            const std::string text = UserFiles::ReadStandardInput(shell_.In, kStdin, shell_.Stop());
            Append(set_.Documents, YamlDocument::Split(kStdin, text, shell_.Stop()));
            return std::nullopt;
        }
        const std::string full = LocalPaths::Full(shell_.CurrentDirectory, typed);
        const std::stop_token stop = shell_.Stop();
        std::string text;
        int error = 0;
        switch (Look(full, error)) {
            case Found::Nothing:
                return CliError(ExitCodes::kUsage, "Path '" + typed + "' doesn't exist.");
            case Found::Unreadable:
                return UserFiles::Unreadable(typed, full, files::FileFailure::FromErrno(error));
            case Found::Folder:
                folders_.push_back(typed);
                read_.clear();  // each folder given gets a walk of its own
                // The key is the real path, so a link further down that leads back here is
                // recognised. If it can't be resolved, the full path stands in.
                Walk(full, UserFiles::RealPath(full, shell_.CurrentDirectory).value_or(full));
                return std::nullopt;
            case Found::File:
                // A route file given by itself becomes an integration; another regular file is
                // split into documents below.
                if (SourceTexts::IsRouteFile(full, typed)) {
                    set_.Integrations.push_back(IntegrationSource::ReadFile(full, stop));
                    return std::nullopt;
                }
                text = UserFiles::ReadRegularText(full, typed, stop);
                break;
            case Found::OtherFile:  // a pipe or a device, such as /dev/stdin: read once, as documents
                text = UserFiles::ReadAllText(full, typed, stop);
                break;
        }
        Append(set_.Documents, YamlDocument::Split(full, text, stop));
        return std::nullopt;
    }

    const std::vector<std::string>& Folders() const { return folders_; }
    std::vector<std::string>& Notes() { return notes_; }

  private:
    // Reads one folder depth first. `folder` is the path used for reading and for messages, `key`
    // the resolved one that tells whether the folder was already reached in this walk.
    void Walk(const std::string& folder, const std::string& key) {
        if (!read_.insert(key).second) {
            notes_.push_back("'" + Shown(folder) + "' isn't read: it links to a folder already read.");
            return;
        }
        const std::stop_token stop = shell_.Stop();
        ThrowIfCancelled(stop);
        // An integration directory is taken whole: the walk stops here, so its YAML files aren't
        // also read as documents and its subfolders aren't searched.
        if (IntegrationSource::Holds(folder, shell_.CurrentDirectory)) {
            set_.Integrations.push_back(IntegrationSource::Read(folder, stop));
            return;
        }
        const std::vector<files::DirectoryEntry> entries = UserFiles::Entries(folder);
        // Subfolders go first, so the documents found in them precede those of the folder's own
        // files.
        for (const files::DirectoryEntry& entry : entries) {
            if (!entry.isDirectory) continue;
            // A plain subfolder's key follows from its parent's: "/a" and "b" give "/a/b". A link
            // has to be resolved, since it can lead anywhere: "/a/c" linking to "/a" gets the key
            // "/a", which is already in read_, so the walk ends there instead of looping.
            Walk(entry.path,
                 entry.isLink ? UserFiles::RealPath(entry.path, shell_.CurrentDirectory).value_or(entry.path)
                              : files::JoinPath(key, entry.name));
        }
        for (const files::DirectoryEntry& entry : entries) {
            if (entry.isDirectory || !contracts::CamelSourceFiles::IsYaml(entry.name)) continue;
            // Tested before the read, so a dangling link costs a note and the rest of the folder
            // is still read.
            if (!UserFiles::LeadsSomewhere(entry)) {
                notes_.push_back("'" + Shown(entry.path) + "' isn't read: it's a broken link to '" +
                                 files::LinkTarget(entry.path).value_or("") + "'.");
                continue;
            }
            const std::string shown = Shown(entry.path);
            Append(set_.Documents,
                   YamlDocument::Split(entry.path, UserFiles::ReadRegularText(entry.path, shown, stop), stop));
        }
    }

    std::string Shown(const std::string& path) const {
        return LocalPaths::Shown(shell_.CurrentDirectory, path);
    }

    Shell& shell_;
    ApplySet& set_;
    std::vector<std::string> folders_;
    std::vector<std::string> notes_;
    // Keys reached since the last folder given on the command line.
    std::unordered_set<std::string> read_;
};

// Every path of every file tried against the bundle's name rules; then every project.
std::optional<CliError> Unpublishable(const ApplySet& set) {
    std::vector<std::string> refusals;
    for (const auto& integration : set.Integrations) {
        for (const SourceFile& file : integration->Files) {
            auto refusal = contracts::BundlePaths::InvalidCharacterRefusal(file.Path);
            // Tried only when the first rule passed, so a file adds at most one refusal.
            if (!refusal) refusal = contracts::BundlePaths::BlankNameRefusal(file.Path);
            if (refusal) refusals.push_back(std::move(*refusal));
        }
    }
    // Projects are looked at only once all file paths pass, so the two kinds of refusal never
    // share one error.
    if (refusals.empty()) {
        for (const auto& integration : set.Integrations) {
            if (auto refusal = integration->ProjectRefusal()) refusals.push_back(std::move(*refusal));
        }
    }
    if (refusals.empty()) return std::nullopt;
    // The first refusal becomes the error's message and the others its details; with a single
    // refusal there are no details at all.
    std::string message = std::move(refusals.front());
    refusals.erase(refusals.begin());
    return CliError(
        ExitCodes::kBadInput, std::move(message),
        refusals.empty() ? std::nullopt : std::optional<std::vector<std::string>>(std::move(refusals)));
}

// Two directories that would publish one integration: the first pair found.
std::optional<CliError> PublishedTwice(const ApplySet& set, const std::string& currentDirectory) {
    // Groups in the order of their first member; the first that has a second member is refused. A
    // missing project is a value of its own, apart from every project name.
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    // The map has no order of its own; this list makes the reported pair the same on each run.
    std::vector<std::string> order;
    for (std::size_t index = 0; index < set.Integrations.size(); ++index) {
        const IntegrationSource& integration = *set.Integrations[index];
        const std::optional<std::string> project = integration.Project();
        // Project "orders" and name "sync" give "+orders", a NUL, "sync"; without a project the
        // key starts with "-". A project called "-" still gives "+-", so it can't be taken for a
        // missing one.
        std::string key = (project ? "+" + *project : "-") + '\0' + integration.Name;
        auto& members = groups[key];
        if (members.empty()) order.push_back(key);
        members.push_back(index);
    }
    for (const std::string& key : order) {
        const std::vector<std::size_t>& members = groups.at(key);
        if (members.size() < 2) continue;
        const IntegrationSource& one = *set.Integrations[members[0]];
        const IntegrationSource& two = *set.Integrations[members[1]];
        return CliError(ExitCodes::kUsage,
                        "'" + LocalPaths::Shown(currentDirectory, one.Path) + "' and '" +
                            LocalPaths::Shown(currentDirectory, two.Path) +
                            "' both publish as integration '" + one.Name + "'.",
                        std::vector<std::string>{"Rename one of them with name: in its integration.yaml."});
    }
    return std::nullopt;
}

}  // namespace

ApplySet ApplySet::Read(Shell& shell, const std::vector<std::string>& paths, std::optional<CliError>& error,
                        std::vector<std::string>* notes) {
    // Clears what the caller's variable held, so a value after the call comes from this read.
    error.reset();
    ApplySet set;
    Reading reading(shell, set);
    for (const std::string& path : paths) {
        // The first refused path ends the read; notes gathered from earlier paths are dropped with
        // the set.
        if (auto refusal = reading.Path(path)) {
            error = std::move(refusal);
            return {};
        }
    }

    // The first integration with a given Path stays. This has to come before the upload notes,
    // which would be told twice, and before PublishedTwice, which would refuse a directory as a
    // clash with itself. The predicate holds `seen` by reference, so copies of it share one set.
    std::unordered_set<std::string> seen;
    std::erase_if(set.Integrations, [&](const std::shared_ptr<IntegrationSource>& integration) {
        return !seen.insert(integration->Path).second;
    });

    std::vector<std::string> said = std::move(reading.Notes());
    for (const auto& integration : set.Integrations) {
        for (std::string& note : integration->UploadNotes()) said.push_back(std::move(note));
    }
    auto tell = [&](std::string note) {
        note.insert(0, kNote);
        if (notes != nullptr) {
            notes->push_back(std::move(note));
        } else {
            shell.Note(note);
        }
    };
    // Told before the refusals are looked for, so a refused set still has its notes.
    for (std::string& note : said) tell(std::move(note));

    error = Unpublishable(set);
    if (!error) error = PublishedTwice(set, shell.CurrentDirectory);
    if (error) return {};

    // Needs a folder among the paths: an empty file or empty standard input alone gets no hint.
    if (set.IsEmpty() && !reading.Folders().empty()) {
        std::string folders;
        for (const std::string& folder : reading.Folders()) {
            if (!folders.empty()) folders += ", ";
            folders += "'" + folder + "'";
        }
        tell("no integration found in " + folders +
             ". To apply routes in subfolders, add integration.yaml at the top of their directory.");
    }
    return set;
}

std::string ApplySet::AsFile() const {
    std::vector<const YamlDocument*> documents;
    documents.reserve(Documents.size());
    for (const YamlDocument& document : Documents) documents.push_back(&document);
    return AsFile(documents);
}

// Takes pointers, so a caller can pass a selection of documents without copying their text.
std::string ApplySet::AsFile(std::span<const YamlDocument* const> documents) {
    std::string stream;
    for (const YamlDocument* document : documents) {
        // Texts "a: 1" and "b: 2" give "a: 1", "---", "b: 2", one per line. Directives are only
        // allowed once the previous document has been ended, hence "..." before them. Nothing is
        // written before the first document.
        if (!stream.empty()) stream += document->OpensWithDirectives() ? "...\n" : "---\n";
        stream.append(text::TrimEnd(document->Text)).push_back('\n');
    }
    return stream;
}

std::vector<std::string> ApplySet::Projects(std::optional<std::string_view> defaultProject) const {
    std::vector<std::string> projects;
    std::unordered_set<std::string> seen;
    auto add = [&](const std::optional<std::string>& project) {
        // An empty project is skipped like a missing one.
        if (project && !project->empty() && seen.insert(*project).second) projects.push_back(*project);
    };
    for (const YamlDocument& document : Documents) add(document.Project());
    for (const auto& integration : Integrations) {
        std::optional<std::string> project = integration->Project();
        // The default replaces a missing project, not an empty one. Documents without a project
        // never get it, so they add nothing here.
        if (!project && defaultProject) project = std::string(*defaultProject);
        add(project);
    }
    return projects;
}

}  // namespace duvran::cli

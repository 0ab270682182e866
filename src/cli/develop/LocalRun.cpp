/*
 * Runs an integration on this machine with the Camel launcher, using the Camel line, kamelets and
 * configuration that the hub gives for it. Run leads through the stages: check the source, read
 * the inputs, find the launcher, resolve the configuration, fill a private folder, start. Most
 * refusals come before that folder is made, because it holds values the run read and must be
 * removed again. RunFolder ties the removal to the run's abandon, and Names works out which
 * configuration keys to ask for. The other methods build the command line, the notes and the
 * errors.
 */
#include "cli/develop/LocalRun.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "cli/base/Cancellation.h"
#include "cli/base/CleanUps.h"
#include "cli/base/Shell.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/develop/KameletPull.h"
#include "cli/documents/IntegrationFiles.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/documents/SourceTexts.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/Wording.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "contracts/sources/CamelVersionRange.h"
#include "contracts/sources/PlaceholderGrammar.h"
#include "contracts/sources/PlatformProperties.h"
#include "platform/files/Files.h"
#include "platform/files/ScratchFile.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

using contracts::CamelFileRole;
using contracts::CamelSourceFiles;


// A body of JSON null reads as nothing.
bool IsNull(std::string_view body) {
    const auto first = body.find_first_not_of(" \t\r\n");
    // A blank body isn't null: it goes on to the JSON reader like any other text, while "null"
    // with space around it is caught below.
    if (first == std::string_view::npos) return false;
    const auto last = body.find_last_not_of(" \t\r\n");
    return body.substr(first, last - first + 1) == "null";
}

// An item of a manifest list as text: a string as it is, null as nothing, another value as JSON.
std::string ItemText(const json::Value& item) {
    if (item.IsString()) return std::string(item.AsString());
    if (item.IsNull() || item.IsUndefined()) return {};
    return json::Write(item);
}

// Gives null alike for no manifest, a manifest that isn't an object, a missing key and a value
// that isn't a list, so callers need one check. The pointer leads into the source's manifest and
// holds only as long as that stays unchanged.
const json::Value::Array* ManifestList(const IntegrationSource& source, std::string_view key) {
    if (!source.Manifest || !source.Manifest->IsObject()) return nullptr;
    const json::Value* member = source.Manifest->AsObject().Find(key);
    return member != nullptr && member->IsArray() ? &member->AsArray() : nullptr;
}

std::vector<contracts::PlaceholderGrammar::File> Views(const std::vector<LocalRun::Text>& texts) {
    std::vector<contracts::PlaceholderGrammar::File> files;
    files.reserve(texts.size());
    for (const auto& text : texts) files.push_back({text.Path, text.Body});
    return files;
}

// The user's temporary folder: TMPDIR when set, else /tmp.
std::string TemporaryRoot(const console::Variables& variables) {
    const auto it = variables.find("TMPDIR");
    return files::TemporaryFolder(it == variables.end() ? std::nullopt
                                                        : std::optional<std::string>(it->second));
}

// A new folder only its owner may enter, by its full path with every link resolved: the launcher
// reaches it from its own working directory, and the properties file names the secret files in it.
std::string MakeRunFolder(const Shell& shell) {
    // The join with the current directory turns a relative TMPDIR into a full path. The six X's
    // must stay at the end, where mkdtemp requires them.
    std::string pattern = files::JoinPath(shell.CurrentDirectory, TemporaryRoot(shell.Variables)) + "/" +
                          std::string(LocalRun::kFolderPrefix) + "XXXXXX";
    // Writes the chosen name over the X's in the pattern itself and creates the folder with mode
    // 0700, so pattern is the real path from here on.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw files::FileError{pattern, files::FileFailure::FromErrno(errno)};
    }
    return files::RealPath(pattern, shell.CurrentDirectory).value_or(pattern);
}

// The run's folder: made and registered with the run's abandon in one go, and removed once on
// every way out of the run, by the run itself or by an abandon, never by both at once: two
// deletions of one tree stop each other part way. What is written into it is written with the
// folder held still, so that nothing lands in it once an abandon has removed it.
class RunFolder {
  public:
    explicit RunFolder(Shell& shell) : shell_(shell) {
        // The step takes its own copy of the path and a reference to the shell, so it doesn't
        // depend on this object's members when it runs.
        held_ = shell.OnAbandon.Add([this] {
            path_ = MakeRunFolder(shell_);
            return CleanUps::Step([&shell = shell_, path = path_] { LocalRun::Delete(shell, path); });
        });
        // Comes after Add, whose callback sets path_, so that the text names the real folder.
        held_.Leaves("the run's folder '" + path_ + "', which has the values the run read");
    }
    // The callback holds this object's address, and one folder must have one owner, so the object
    // can't be copied.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder() = default;

    const std::string& Path() const { return path_; }

    // Does `work`, which writes into the folder; OperationCancelled once the run is abandoned.
    void Fill(const std::function<void()>& work) {
        // Skipped work becomes an exception, so the code after Fill can count on the files being
        // there.
        if (!held_.While(work)) throw OperationCancelled();
    }

  private:
    Shell& shell_;
    std::string path_;
    CleanUps::Held held_;  // last: it removes the folder that path_ names
};

}  // namespace

int LocalRun::Run(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                  const IntegrationSource& source, std::string_view project, std::string_view environment) {
    Shell& shell = session.Shell;
    const std::stop_token stop = shell.Stop();
    if (source.NameNote) shell.Note(std::string(Shell::kNote) + *source.NameNote);
    // Refused before any request is sent: no reply could make such a file loadable.
    for (const auto& file : source.Files) {
        if (CamelSourceFiles::RoleOf(file.Path) == CamelFileRole::Unloadable) {
            return shell.Fail(CliError(ExitCodes::kBadInput, CamelSourceFiles::UnloadableRefusal(file.Path)));
        }
    }
    // Only a range in application.properties is refused here, where the line can be named, as in
    // "application.properties:4: ...". A version declared elsewhere is judged by LineOf against
    // what the installation offers.
    if (auto declared = LauncherKeys::DeclaredCamelVersion(source);
        declared && declared->File == "application.properties" &&
        contracts::CamelVersionRange::IsRange(declared->Version)) {
        return shell.Fail(
            CliError(ExitCodes::kBadInput, "application.properties:" + std::to_string(declared->Line) + ": " +
                                               contracts::CamelVersionRange::Refusal(declared->Version)));
    }

    auto inputs = Inputs(session, source, project, stop);
    if (auto* failure = std::get_if<CliError>(&inputs)) return shell.Fail(*failure);
    const auto& read = std::get<LocalRunInputs>(inputs);
    // Looked for before anything is revealed or written: a machine without one refuses here.
    auto launcher = Find(shell.Variables, shell.CurrentDirectory, read.Line, {});
    if (!launcher) return shell.Fail(NotInstalled());

    const ApiResponse reply = session.HubClient.Get(
        Routes::DeploymentConfiguration(environment, project, source.Name, read.Names), stop);
    if (!reply.Ok()) return shell.Fail(Failure(reply, source));
    std::optional<contracts::ResolvedConfiguration> resolved;
    // A null body leaves resolved empty, which the steps below take as no configuration.
    if (!IsNull(reply.Body)) resolved = DuvranClient::Read<contracts::ResolvedConfiguration>(reply.Body);
    std::vector<std::string> resolvedNames;
    if (resolved && resolved->entries) {
        for (const auto& entry : contracts::Present(*resolved->entries))
            resolvedNames.push_back(entry.name.value_or(""));
    }

    std::optional<std::string> jar;
    // The names the hub resolved are part of the decision, so the jar can't be settled before the
    // configuration has been read.
    if (ClusterJarPull::Needed(source, resolvedNames)) {
        auto bytes = ClusterJarPull::Read(session, read.Line, stop);
        if (auto* failure = std::get_if<CliError>(&bytes)) return shell.Fail(*failure);
        jar = std::move(std::get<std::string>(bytes));
    }
    Tell(shell, source, read.Line);
    // Linux has one file tree: the directory and the temporary folder always lie on one drive.

    // Ctrl+C and termination requests already stop the run's token: the one watch of both, so
    // there is no handler of the run's own to add or remove.
    ThrowIfCancelled(stop);
    // From here on, each way out of Run also removes the folder. It has to outlive Start, because
    // the launcher reads its files while it runs, and the reference below points into this object.
    RunFolder runFolder(shell);
    const std::string& folder = runFolder.Path();
    const std::string kamelets = folder + "/kamelets";
    std::optional<std::string> jarPath;
    // Starts as an empty string and is set inside Fill, which throws if it can't do the work, so
    // the empty value never gets as far as the command line.
    std::variant<std::string, CliError> properties;
    runFolder.Fill([&] {
        KameletPull::Write(kamelets, read.Kamelets, stop);
        // Comes before Properties, which is told whether a jar was written.
        if (jar) jarPath = ClusterJarPull::Write(folder, read.Line, *jar);
        properties = Properties(session, CommonOptions::Read(parse, *options.DeliveryFlags.WithSecrets),
                                resolved, KeysOfFiles(source), project, environment, source.Name, folder,
                                jarPath.has_value(), stop);
    });
    if (auto* failure = std::get_if<CliError>(&properties)) return shell.Fail(*failure);
    const auto words = Arguments(source, std::get<std::string>(properties), read.Line, kamelets,
                                 CommonOptions::Read(parse, *options.DeliveryFlags.Reload), jarPath);
    // Find may give a launcher of several words, so the arguments go after all of them.
    launcher->Words.insert(launcher->Words.end(), words.begin(), words.end());
    return Start(shell, source, *launcher, stop);
}

std::variant<LocalRunInputs, CliError> LocalRun::Inputs(Session& session, const IntegrationSource& source,
                                                        std::string_view project, std::stop_token stop) {
    // Each step returns at its first failure, so a refused Camel version spares the request for
    // the kamelets.
    auto line = CamelLine(session, source, stop);
    if (auto* failure = std::get_if<CliError>(&line)) return *failure;
    auto kamelets = KameletPull::Read(session, project, stop);
    if (auto* failure = std::get_if<CliError>(&kamelets)) return *failure;
    LocalRunInputs inputs;
    inputs.Line = std::move(std::get<contracts::CamelLine>(line));
    inputs.Kamelets = std::move(std::get<KameletPull::Kamelets>(kamelets));
    // Works on the kamelets already moved into the result; the variant they came from no longer
    // holds them.
    inputs.Names = Names(source, inputs.Kamelets);
    return inputs;
}

std::variant<contracts::CamelLine, CliError> LocalRun::CamelLine(Session& session,
                                                                 const IntegrationSource& source,
                                                                 std::stop_token stop) {
    const ApiResponse reply = session.HubClient.Get(Routes::kCamelLines, stop);
    if (!reply.Ok()) return Failure(reply, source);
    std::optional<contracts::CamelLines> lines;
    // A null body gives no list, and LineOf then refuses without naming any offered versions.
    if (!IsNull(reply.Body)) lines = DuvranClient::Read<contracts::CamelLines>(reply.Body);
    return LineOf(lines, source);
}

std::variant<contracts::CamelLine, CliError> LocalRun::LineOf(
    const std::optional<contracts::CamelLines>& lines, const IntegrationSource& source) {
    const contracts::CamelLines offered = lines.value_or(contracts::CamelLines{});
    const auto declared = LauncherKeys::DeclaredCamelVersion(source);
    // A declared version is first matched to an offered one; without a declaration the
    // installation's default is taken. Whichever it is must still be found among the lines, or the
    // refusal below follows.
    std::optional<std::string> wanted =
        declared ? LauncherKeys::Offered(offered, *declared) : offered.default_;
    if (wanted && offered.lines) {
        for (const auto& line : contracts::Present(*offered.lines)) {
            if (line.version && *line.version == *wanted) return line;
        }
    }
    // Names the version as the user wrote it and the file it stands in, such as "'4.8' in
    // application.properties isn't a Camel version this installation offers". Without a
    // declaration it names the default and integration.yaml.
    std::string message = "'" + (declared ? declared->Version : wanted.value_or("")) + "' in " +
                          (declared ? declared->File : std::string("integration.yaml")) +
                          " isn't a Camel version this installation offers";
    if (lines)
        message += " (offered: " + contracts::SentenceList::Join(LauncherKeys::VersionsOf(offered)) + ")";
    return CliError(ExitCodes::kRefused, message + ".", std::nullopt,
                    std::vector<Fix>{{"To list the Camel versions, run:", "duvran get camel-lines"}});
}

// Works in three stages: sort the source files into texts and local kamelets, follow kamelet
// references to the project kamelets in use, then gather the placeholders of all these. The result
// is sorted, has no duplicates and is what Run asks the hub to resolve, so a key missed here
// doesn't reach the run's configuration.
std::vector<std::string> LocalRun::Names(const IntegrationSource& source,
                                         std::span<const contracts::LocalKamelet> kamelets) {
    std::vector<Text> sources;
    std::vector<std::pair<std::string, Text>> local;  // in first-seen order, a later file replacing
    // Gives the index in local for each kamelet name, so that a later file replaces the text but
    // keeps the first one's place.
    std::unordered_map<std::string, std::size_t> localAt;
    for (const auto& file : source.Files) {
        if (IntegrationFiles::InDotFolder(file.Path)) continue;
        auto text = SourceTexts::TextOf(file.LocalPath, true);
        if (!text) continue;
        // The role is taken from the path and the text together, unlike the check by path alone at
        // the start of Run.
        const auto role = CamelSourceFiles::RoleOf(file.Path, *text);
        if (role == CamelFileRole::Kamelet) {
            // A kamelet file whose path gives no name is dropped; it doesn't count as a plain
            // source either.
            if (auto name = CamelSourceFiles::KameletName(file.Path)) {
                Text kamelet{file.Path, std::move(*text)};
                if (auto at = localAt.find(*name); at != localAt.end()) {
                    local[at->second].second = std::move(kamelet);
                } else {
                    localAt.emplace(*name, local.size());
                    local.emplace_back(*name, std::move(kamelet));
                }
            }
        } else if (role == CamelFileRole::Route || role == CamelFileRole::Java ||
                   file.Path == "application.properties") {
            sources.push_back({file.Path, std::move(*text)});
        }
    }

    std::unordered_set<std::string> platform;
    for (const auto& kamelet : kamelets) {
        // A kamelet without a source counts as the platform's, since only "project" marks the
        // project's own.
        if (kamelet.source.value_or("") != "project") platform.insert(kamelet.name.value_or(""));
    }
    std::unordered_map<std::string, Text> projectKamelets;
    for (const auto& kamelet : kamelets) {
        const std::string name = kamelet.name.value_or("");
        // A project kamelet that shares its name with a platform one is left out, so its
        // placeholders aren't asked for.
        if (kamelet.source.value_or("") != "project" || platform.contains(name)) continue;
        // The last project kamelet of a name wins, as in KameletPull::Written.
        projectKamelets.insert_or_assign(
            name, Text{name + std::string(KameletPull::kFileSuffix), kamelet.yaml.value_or("")});
    }

    // The project kamelets the sources reach, breadth first; each is taken once, so a kamelet that
    // refers back to one already used ends the walk.
    std::set<std::string, std::less<>> used;
    // Points into projectKamelets, which must not change after this.
    std::vector<const Text*> usedTexts;
    const auto use = [&](const std::string& name, std::vector<Text>& next) {
        // A kamelet file in the integration hides the project's kamelet of that name. Names
        // unknown to the project, platform kamelets among them, end at the lookup below.
        if (localAt.contains(name) || used.contains(name)) return;
        auto found = projectKamelets.find(name);
        if (found == projectKamelets.end()) return;
        used.insert(name);
        usedTexts.push_back(&found->second);
        next.push_back(found->second);
    };
    // The walk starts from the sources, the local kamelets and the kamelets listed in the
    // manifest, so a listed one counts even if no route refers to it.
    std::vector<Text> scan = sources;
    for (const auto& [name, text] : local) scan.push_back(text);
    if (const auto* listed = ManifestList(source, "kamelets")) {
        for (const auto& item : *listed) use(ItemText(item), scan);
    }
    // Each round scans only the texts found in the round before. If a route uses a, a uses b and b
    // uses a, the rounds find a, then b, then nothing, because a is already in used, and the loop
    // ends.
    while (!scan.empty()) {
        std::vector<Text> next;
        for (const auto& name : contracts::PlaceholderGrammar::KameletReferencesOf(Views(scan)))
            use(name, next);
        scan = std::move(next);
    }

    // A source's placeholders all count, and so do its property references; from a kamelet only
    // the free placeholders are taken.
    std::vector<std::string> candidates = contracts::PlaceholderGrammar::PlaceholdersOf(Views(sources));
    for (auto& name : contracts::PlaceholderGrammar::PropertyReferencesOf(Views(sources)))
        candidates.push_back(std::move(name));
    for (const auto& [name, text] : local) {
        for (auto& free : FreePlaceholders(text)) candidates.push_back(std::move(free));
    }
    for (const Text* text : usedTexts) {
        for (auto& free : FreePlaceholders(*text)) candidates.push_back(std::move(free));
    }
    std::vector<std::string> names;
    for (auto& name : candidates) {
        // Drops what can't be a configuration name and what the platform fills in itself, so
        // neither is asked for.
        if (!name.empty() && contracts::ContractPatterns::IsName(name) &&
            !contracts::PlatformProperties::Fills(name)) {
            names.push_back(std::move(name));
        }
    }
    // The sort has to come first: unique removes only duplicates that stand side by side.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// A placeholder that matches one of the kamelet's declared properties gets its value where the
// kamelet is used, so it is no configuration key. A kamelet that declares topic and contains
// {{topic}} and {{broker.url}} leaves only broker.url.
std::vector<std::string> LocalRun::FreePlaceholders(const Text& kamelet) {
    const contracts::PlaceholderGrammar::File file{kamelet.Path, kamelet.Body};
    auto names = contracts::PlaceholderGrammar::PlaceholdersOf(std::span(&file, 1));
    const auto declared = IntegrationFiles::DeclaredProperties(kamelet.Body);
    const std::set<std::string, std::less<>> own(declared.begin(), declared.end());
    std::erase_if(names, [&own](const std::string& name) { return own.contains(name); });
    return names;
}

void LocalRun::Tell(Shell& shell, const IntegrationSource& source, const contracts::CamelLine& line) {
    for (const auto& file : source.Files) {
        // Only files in subfolders are mentioned: IsNamed keeps a file at the top level on the
        // command line even when it would fail when named.
        if (file.Path.find('/') != std::string::npos && CamelSourceFiles::FailsWhenNamed(file.Path)) {
            shell.Note(std::string(Shell::kNote) + file.Path +
                       " isn't on camel run's command line. A route can read it at " + file.Path + ".");
        }
    }
    if (auto entries = LauncherKeys::Entries(source)) {
        for (const auto& entry : *entries) {
            const auto trimmed = [](std::string_view value) {
                const auto first = value.find_first_not_of(" \t\r\n\f");
                // Blank text has to return here, because the length below is reckoned from a first
                // character that exists. For "  true " the first is at 2 and the last at 5, which
                // gives 4 characters.
                if (first == std::string_view::npos) return std::string();
                return std::string(value.substr(first, value.find_last_not_of(" \t\r\n\f") - first + 1));
            };
            if (entry.Key == "camel.jbang.kameletsVersion") {
                shell.Note(
                    std::string(Shell::kNote) + "camel.jbang.kameletsVersion=" + trimmed(entry.Value) +
                    " in application.properties applies to this run only (deployments use kamelets version " +
                    line.kameletsVersion.value_or("") + ").");
            } else if (entry.Key == "camel.jbang.download") {
                shell.Note(std::string(Shell::kNote) + "camel.jbang.download=" + trimmed(entry.Value) +
                           " in application.properties applies to this run only.");
            } else if (entry.Key == "camel.jbang.repos") {
                // A warning and not a note, because this key will stop a later apply while the two
                // above merely have no effect there.
                shell.Labelled(
                    Shell::kWarning,
                    "camel.jbang.repos in application.properties applies to this run only, and apply "
                    "refuses it. Remove it before you apply.",
                    {}, {}, {});
            }
        }
    }
    // Only reports: a dependency with a message doesn't stop the run, and Arguments passes on just
    // the accepted ones.
    for (const auto& reading : ManifestDependencies(source)) {
        if (reading.Message && !reading.Message->empty()) {
            shell.Labelled(Shell::kWarning, "integration.yaml: " + *reading.Message, {}, {}, {});
        }
    }
}

CliError LocalRun::Failure(const ApiResponse& reply, const IntegrationSource& source) {
    CliError error = reply.Error.value_or(CliError(ExitCodes::kRefused, "The request failed."));
    // Status 0 with this exit code means that no reply came from the hub, the one case where
    // running without the platform is useful advice. An error the hub did send is returned as it
    // is.
    if (reply.Status == 0 && error.ExitCode == ExitCodes::kUnavailable) return WithOfflineHint(error, source);
    return error;
}

CliError LocalRun::WithOfflineHint(const CliError& error, const IntegrationSource& source) {
    CliError hinted = error;
    // The error's own fixes stay first, and the two offline steps follow in the order they have to
    // be done.
    std::vector<Fix> fixes = error.Fixes.value_or(std::vector<Fix>{});
    fixes.push_back(
        {"To run it without the platform, first pull the kamelets while the platform is reachable:",
         "duvran kamelets pull <dir>"});
    const auto named = NamedFiles(source);
    const bool inSubfolder = std::any_of(
        named.begin(), named.end(), [](const std::string& p) { return p.find('/') != std::string::npos; });
    // The shell's * doesn't reach into subfolders, so as soon as one named file lies in a
    // subfolder, all of them are spelled out.
    const std::string files = inSubfolder ? ShellWords::Line(named) : std::string("*");
    // The version option is added only when the source gives an exact version; otherwise the
    // launcher picks its own.
    const auto exact = LauncherKeys::ExactCamelVersion(source);
    fixes.push_back({"Then, in the integration's directory, run:",
                     "camel run " + files + " --local-kamelet-dir <dir>" +
                         (exact ? " --camel-version=" + *exact : std::string())});
    hinted.Fixes = std::move(fixes);
    return hinted;
}

void LocalRun::Delete(Shell& shell, const std::string& folder) {
    // The files that hold the values the run read go first, whatever the folder's order: a removal
    // that the run's end cuts short (the abandon's patience runs out while the kamelets and the
    // cluster jar go) leaves none of them behind.
    std::error_code error;
    // The last path takes whatever the first two didn't. A path that was never written is no error
    // to remove_all, so a run that stopped early is cleared without a warning.
    for (const std::string& path :
         {folder + "/" + std::string(kPropertiesFile), folder + "/" + std::string(kSecretsFolder), folder}) {
        // Stands after the properties and the secrets are dealt with, so a hold here finds only
        // the rest of the folder still to go.
        if (path == folder && shell.HoldAt) shell.HoldAt("removing the run's folder");
        std::error_code failed;
        std::filesystem::remove_all(path, failed);
        // Keeps the first failure and carries on, so one stubborn file doesn't spare the others,
        // and the user gets one warning instead of three.
        if (failed && !error) error = failed;
    }
    if (error) {
        shell.Labelled(Shell::kWarning,
                       "Couldn't delete '" + folder + "', which has the values the run read: " +
                           error.message() + " Delete it yourself.",
                       {}, {}, {});
    }
}

// The integration's files are named by their paths inside it, while the jar, the properties and
// the kamelets lie in the run's folder and go through Local. The Camel and kamelets versions both
// come from the line the hub offered, so the local run uses the same pair.
std::vector<std::string> LocalRun::Arguments(const IntegrationSource& source, std::string_view properties,
                                             const contracts::CamelLine& line, std::string_view kamelets,
                                             bool reload, const std::optional<std::string>& clusterJar) {
    std::vector<std::string> words{"run"};
    for (auto& file : NamedFiles(source)) words.push_back(std::move(file));
    if (clusterJar) words.push_back(Local(source, *clusterJar));
    words.push_back("--properties=" + Local(source, properties));
    words.push_back("--camel-version=" + line.version.value_or(""));
    words.push_back("--kamelets-version=" + line.kameletsVersion.value_or(""));
    words.push_back("--local-kamelet-dir=" + Local(source, kamelets));
    // A dependency that wasn't accepted is left out without a word, since Tell has already shown
    // any message it came with.
    for (const auto& reading : ManifestDependencies(source)) {
        if (reading.Outcome == contracts::DependencyOutcome::Accepted && reading.Normalised)
            words.push_back("--dep=" + *reading.Normalised);
    }
    // Camel's --dev mode watches the files and reloads them when they change.
    if (reload) words.push_back("--dev");
    return words;
}

std::vector<std::string> LocalRun::NamedFiles(const IntegrationSource& source) {
    std::vector<std::string> named;
    for (const auto& file : source.Files) {
        if (IsNamed(file.Path)) named.push_back(file.Path);
    }
    return named;
}

// At the top level everything but the manifest is named, application.properties included. In a
// subfolder a file is named only if the launcher can take it there and it isn't a properties file.
// The manifest is matched by its full path, so a file called integration.yaml in a subfolder isn't
// caught by the first test.
bool LocalRun::IsNamed(std::string_view path) {
    if (path == "integration.yaml" || IntegrationFiles::InDotFolder(path)) return false;
    if (path.find('/') == std::string_view::npos) return true;
    return !CamelSourceFiles::FailsWhenNamed(path) &&
           CamelSourceFiles::RoleOf(path) != CamelFileRole::Properties;
}

// Tell and Arguments both read the list through here, so the warnings and the --dep options rest
// on the same readings. A manifest without such a list gives none.
std::vector<contracts::DependencyReading> LocalRun::ManifestDependencies(const IntegrationSource& source) {
    std::vector<contracts::DependencyReading> readings;
    if (const auto* listed = ManifestList(source, "dependencies")) {
        for (const auto& item : *listed) {
            readings.push_back(
                contracts::DependencyGrammar::Read(ItemText(item), "integration.yaml", std::nullopt));
        }
    }
    return readings;
}

std::string LocalRun::Local(const IntegrationSource& source, std::string_view path) {
    // The launcher resolves ".." from its working directory as the system found it, every link
    // followed: both sides are compared as they really lie.
    const auto real = [](std::string_view full) {
        // A path that can't be resolved is compared as it was given.
        return files::RealPath(full, "/").value_or(std::string(full));
    };
    // lexically_relative compares only the text of the two paths, so a link left in either would
    // give a wrong number of "..". From /home/u/app, the folder /tmp/r1/kamelets becomes
    // ../../../tmp/r1/kamelets.
    return std::filesystem::path(real(path)).lexically_relative(real(source.Path)).generic_string();
}

}  // namespace duvran::cli

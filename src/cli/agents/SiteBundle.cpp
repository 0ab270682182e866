/*
 * Turns the hub's one-time reply for an agent into a folder of files on disk and prints how to
 * install from it. The body is parsed into a reply that records why its files can't be used, if
 * they can't, and the writing step then either saves them all or returns an error to show. A guard
 * spans both: once armed, it holds a clean-up that removes whatever was created if the run is
 * abandoned. The writing step records created folders and files in that guard, and gives the
 * clean-up up as soon as the outcome is settled. The remaining code words the results, each
 * failure with a command that issues the bundle again.
 */
#include "cli/agents/SiteBundle.h"

#include <sys/stat.h>

#include <cerrno>

#include <utility>

#include "cli/base/Cancellation.h"
#include "cli/base/CleanUps.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kInstaller = "duvran-agent-win-x64-";

// stat follows symbolic links, so a link to a directory counts as one. A path that can't be
// examined counts as no directory.
bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Not the opposite of IsDirectory: for a path that is missing or can't be examined both are false.
// Anything present that isn't a directory counts, not only regular files.
bool IsPresentFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Stops at one character so that the root survives: "/srv/a//" gives "/srv/a" and "///" gives "/".
std::string WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

// The folder above the path; none at the root or for a single relative name.
std::optional<std::string> ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    // "/a" has the root as its parent, but the root has none. That is what ends the climb in
    // WhyUnwritten.
    if (slash == 0) return path.size() > 1 ? std::optional<std::string>("/") : std::nullopt;
    return WithoutTrailingSlashes(std::string_view(path).substr(0, slash));
}

// The bundle folder as the user sees it.
std::string Shown(std::string_view name, const std::optional<std::string>& outDir) {
    // An empty folder option counts as not given, the same test that FolderRefusal and Cut make.
    return outDir && !outDir->empty() ? *outDir : "./" + std::string(name);
}

// Spelled out as ASCII ranges, so the result doesn't depend on the locale. The dot is included, so
// a run of these characters takes in version dots and the ".msi" ending itself.
bool InstallerCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-';
}

// The way on once the hub holds the agent and its bundle is lost: a new bundle for it.
Fix IssuesItsBundle(std::string_view agentId) {
    return Fix{"To issue its site bundle, run:", "duvran agent credentials " + ShellWords::Word(agentId)};
}

}  // namespace

SiteBundle::Reply SiteBundle::Read(std::string_view body) {
    json::Value root = json::Parse(body);
    // Member names are bound without regard to case.
    std::string named;
    // Keeps the member's own spelling for the lookup and the removal below. If several members
    // differ only in case, the last one is used. A body that isn't an object leaves the name empty
    // and ends in the throw.
    if (root.IsObject()) {
        for (const auto& [key, value] : root.AsObject()) {
            if (text::EqualsIgnoreCase(key.View(), "files")) named = std::string(key.View());
        }
    }
    json::Value* files = named.empty() ? nullptr : root.AsObject().Find(named);
    if (files == nullptr || files->IsNull()) throw json::JsonError("The reply holds no site bundle.");
    Reply reply;
    if (files->IsObject()) {
        for (auto& [key, value] : files->AsObject()) {
            // Only the first unusable file is reported, since a reason once set is not replaced.
            if (!reply.Unfit && (!value.IsString() || !PlainName(key.View()))) {
                reply.Unfit = "the hub sent a file '" + std::string(key.View()) +
                              "' that can't be written inside it.";
            }
            // Every value that isn't text is blanked, even after the first, so that the typed read
            // below doesn't fail on it. The bundle is unfit by then, so the blank text is never
            // written to disk.
            if (!value.IsString()) value = json::Value::String("");
        }
    }
    json::Object alone;
    // The files must be moved out before the member is removed from root, because the pointer
    // refers into that object.
    alone.Set("files", std::move(*files));
    root.AsObject().Remove(named);
    reply.Bundle = contracts::DuvranJson::Read<contracts::AgentBundle>(json::Value(std::move(alone)),
                                                                       contracts::DuvranJson::Lenient);
    // Reads what is left without the files. If that fails, the files already read are kept and
    // only the flag is set; the ID and the pending withdrawal stay as they were. Just those two
    // members are copied over, so the files can't be overwritten here.
    try {
        const auto rest =
            contracts::DuvranJson::Read<contracts::AgentBundle>(std::move(root), contracts::DuvranJson::Lenient);
        reply.Bundle.agentId = rest.agentId;
        reply.Bundle.withdrawalPending = rest.withdrawalPending;
    } catch (const json::JsonError&) {
        reply.Unread = true;
    }
    // Reached last so that a more exact reason found above is kept.
    if (!reply.Unfit && (!reply.Bundle.files || reply.Bundle.files->empty()))
        reply.Unfit = "the hub sent no files.";
    return reply;
}

// "/" would lead into another folder, and a NUL would end the name early once it is passed on as a
// C string. Names that merely begin with dots, such as "..a", are accepted.
bool SiteBundle::PlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<CliError> SiteBundle::FolderRefusal(std::string_view name,
                                                  const std::optional<std::string>& outDir) {
    // The agent's name matters only when it becomes the folder; with a folder given, any name
    // passes.
    if ((outDir && !outDir->empty()) || PlainName(name)) return std::nullopt;
    return CliError(ExitCodes::kUsage, "Agent name '" + std::string(name) +
                                           "' can't be used as the bundle folder. Choose the folder with "
                                           "--out-dir <directory>.");
}

// Copies the names, since the clean-up may use them long after the caller's views are gone. The
// shell is held by reference and must outlive the guard. An empty ID falls back to the name, so
// the suggested command always has something to name.
SiteBundle::Guard::Guard(Shell& shell, std::string_view name, std::string_view agentId,
                         const std::optional<std::string>& outDir)
    : shell_(shell), name_(name), agentId_(agentId.empty() ? name : agentId), outDir_(outDir) {}

void SiteBundle::Guard::Arm() {
    // A second call must not register a second clean-up, which would remove and report the same
    // bundle twice.
    if (held_) return;
    held_ = shell_.OnAbandon.Add(
        [this]() -> CleanUps::Step {
            return [this] {
                // Files go before folders, so that the folders this run created are empty when
                // their turn comes. The step reads the guard's members when it runs, so the
                // message uses the latest ID and tells whether writing had begun.
                written_.Remove();
                files::RemoveCreatedDirectories(created_);
                shell_.Fail(Cut(name_, agentId_, outDir_, begun_));
            };
        },
        "the files of agent '" + name_ + "'s bundle in '" + Shown(name_, outDir_) + "'");
}

Fix SiteBundle::Guard::Reissue() const {
    return IssuesItsBundle(agentId_);
}

void SiteBundle::Guard::Identify(std::string_view agentId) {
    if (agentId.empty()) return;
    // A false result means the assignment could not be made under the hold. It is treated as the
    // run's end, and the command stops here rather than going on to write.
    if (!held_.While([&] { agentId_ = agentId; })) throw OperationCancelled();
}

std::optional<CliError> SiteBundle::TryWrite(Session& session, Guard& guard, const Reply& reply,
                                             std::string_view host, bool hubNetwork) {
    const contracts::AgentBundle& bundle = reply.Bundle;
    const std::string& name = guard.name_;
    const std::optional<std::string>& outDir = guard.outDir_;
    if (reply.Missing || reply.Unfit) {
        // The error returned next already says that the bundle wasn't saved, so the clean-up is
        // dropped first to keep the run from saying it a second time.
        guard.held_.GiveUp();
        return Unusable(session.Shell.Writes, reply, name, outDir);
    }
    const std::string agentId = bundle.agentId.value_or("");
    const std::string shown = Shown(name, outDir);
    // The shown form stays as the user knows it for messages, while the path used for writing is
    // made absolute from the shell's current directory.
    const std::string directory = WithoutTrailingSlashes(
        shown.starts_with('/') ? shown : files::JoinPath(session.Shell.CurrentDirectory, shown));

    // Dereferencing the file list relies on the check above: Read marks a reply with no files or
    // an empty list as unfit. A file without text becomes an empty file.
    std::vector<files::NamedBytes> entries;
    entries.reserve(bundle.files->size());
    for (const auto& [file, text] : *bundle.files)
        entries.push_back({file, text ? std::string_view(text->Reveal()) : std::string_view()});
    // The bundle is written whole or not at all on every way out of the run: an abandon that comes
    // while it is written (a terminal closed, Ctrl+\) ends the writing at the next file, and the
    // guard takes away whatever of it is on disk. A Ctrl+C lets it finish: it can't be fetched again.
    Shell& shell = session.Shell;
    const std::stop_token abandoning = shell.OnAbandon.Abandoning();
    std::optional<std::string> unwritten;
    bool stopped = false;
    std::size_t begun = 0;
    const bool done = guard.held_.While([&] {
        // Set before the first folder is made, so that from here on an abandoned run is described
        // as cut off during writing.
        guard.begun_ = true;
        try {
            // The folders and files are for the owner only, 0700 and 0600, because the bundle
            // contains a credential. Both calls record what they create in the guard, which is how
            // the clean-up knows what to remove.
            files::CreateDirectories(directory, 0700, guard.created_);
            files::WriteFilesTogether(directory, entries, 0600, guard.written_, [&] {
                // The counter moves only when HoldAt is set, as the first test cuts the expression
                // short. With 5 entries the half is 2, so the hold comes at the third call.
                if (shell.HoldAt && begun++ == entries.size() / 2) shell.HoldAt("bundle");
                return !abandoning.stop_requested();
            });
        } catch (const files::FileError& error) {
            // Worded while the folders this run made still stand: they say how far it came.
            unwritten = WhyUnwritten(directory, error.failure);
            files::RemoveCreatedDirectories(guard.created_);
        } catch (const files::WriteStopped&) {
            // The abandon takes the rest away and says so.
            stopped = true;
            return;
        }
        // Reached after a full write and after a file error, whose message is returned below. A
        // stopped write returns before this line, so its clean-up stays registered and can still
        // remove the files.
        guard.held_.GiveUp();
    });
    // Tested before the file error and before any printing, so a run that is ending never claims
    // to have written the bundle.
    if (!done || stopped) throw OperationCancelled();
    if (unwritten) return Unwritten(name, agentId, shown, *unwritten);

    // From here the files are on disk and the clean-up is given up, so an interruption while these
    // lines are printed no longer removes the bundle.
    console::TextWriter& lines = session.Lines();
    // The line contains file names sent by the hub, so it goes through TerminalText::Visible
    // before it reaches the terminal.
    lines.WriteLine(TerminalText::Visible(Wrote(bundle, shown)));
    session.Shell.Suggest(lines,
                          "The bundle can't be downloaded again. If you lose it, issue a new one with:",
                          {"duvran agent credentials " + ShellWords::Word(agentId)});
    lines.WriteLine("");
    for (const std::string& line : NextSteps(bundle, host, hubNetwork, shown))
        lines.WriteLine(TerminalText::Visible(line));
    return std::nullopt;
}

std::string SiteBundle::Wrote(const contracts::AgentBundle& bundle, std::string_view shown) {
    std::string line = "Wrote " + std::string(shown);
    bool first = true;
    if (bundle.files) {
        for (const auto& [file, text] : *bundle.files) {
            // The first file is joined to the folder and the others follow as a list: "Wrote
            // ./a/x, y." Without files only the folder is named.
            line += first ? "/" : ", ";
            line += file;
            first = false;
        }
    }
    return line + ".";
}

std::string SiteBundle::InstallerName(std::string_view text) {
    // A mention without a usable ".msi" is passed over, and the search resumes one character
    // further on.
    for (std::size_t at = text.find(kInstaller); at != std::string_view::npos;
         at = text.find(kInstaller, at + 1)) {
        std::size_t end = at + kInstaller.size();
        while (end < text.size() && InstallerCharacter(text[end])) ++end;
        // The longest run before ".msi" that leaves at least one character of its own.
        const std::string_view run = text.substr(at + kInstaller.size(), end - at - kInstaller.size());
        // The last ".msi" in the run is taken, so "1.4.msi.sig" is cut to "1.4.msi": it is found
        // at 3, and 4 more characters cover the ending. Found at 0, the name would have nothing
        // between prefix and ending and is rejected.
        const std::size_t msi = run.rfind(".msi");
        if (msi != std::string_view::npos && msi >= 1) {
            return std::string(text.substr(at, kInstaller.size() + msi + 4));
        }
    }
    return {};
}

std::vector<std::string> SiteBundle::NextSteps(const contracts::AgentBundle& bundle, std::string_view host,
                                               bool hubNetwork, std::string_view shown) {
    std::vector<std::string> steps{"Next steps:"};
    // Steps 3 and 4 are worded once because both kinds of host use them. The numbers are part of
    // the text, so the steps before them must stay at two.
    const std::string online = "  3. Check that the agent is online:";
    const std::string list = "       duvran get agents";
    const std::string remove =
        "  4. Delete the folder on both machines once the agent is online: it contains the agent's "
        "credential.";
    // Only this exact word selects the Windows steps; any other host gets the shell script steps.
    // The hub network flag has no effect in this branch.
    if (host == "windows") {
        steps.push_back("  1. Copy " + std::string(shown) + " to the Windows host.");
        std::string installer;
        if (bundle.files) {
            for (const auto& [file, text] : *bundle.files) {
                // Only the first ".cmd" file with text is searched. If it names no installer, the
                // wording without one is used and later scripts aren't tried.
                if (text && file.ends_with(".cmd")) {
                    installer = InstallerName(text->Reveal());
                    break;
                }
            }
        }
        steps.push_back(installer.empty()
                            ? std::string("  2. Run install.cmd in that folder as an administrator.")
                            : "  2. Put " + installer +
                                  " in that folder and run install.cmd there as an administrator.");
        steps.insert(steps.end(), {online, list, remove});
        return steps;
    }
    const std::string trimmed = WithoutTrailingSlashes(shown);
    const std::size_t slash = trimmed.find_last_of('/');
    // scp -r creates the folder under its last path component, so the cd on the other machine
    // needs only that: "/srv/out/" gives "out" and "./site1" gives "site1".
    const std::string folder = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    steps.push_back(hubNetwork ? "  1. Copy the folder to a hub server on the hub's network:"
                               : "  1. Copy the folder to the site host:");
    steps.push_back("       scp -r " + ShellWords::Word(shown) +
                    (hubNetwork ? " <hub-server>:" : " <site-host>:"));
    steps.push_back(hubNetwork
                        ? "  2. On that server, run the setup script to install and start the agent:"
                        : "  2. On the site host, run the setup script to install and start the agent:");
    steps.push_back("       cd " + ShellWords::Word(folder) + " && sudo sh ./setup.sh");
    steps.insert(steps.end(), {online, list, remove});
    steps.push_back(std::string("  5. To upgrade ") + (hubNetwork ? "the agent" : "the site") +
                    " to a later release, run in the agent's installation folder:");
    steps.push_back("       sudo sh ./setup.sh --upgrade <the release's images.env>");
    return steps;
}

CliError SiteBundle::Unusable(const HubWrites& writes, const Reply& reply, std::string_view name,
                              const std::optional<std::string>& outDir) {
    // The agent exists on the hub now: a new bundle is issued for it, by its ID when the reply gave one.
    const std::string id = reply.Bundle.agentId.value_or("");
    CliError error = ApiFailure::UnreadableAfterWrite(writes, IssuesItsBundle(id.empty() ? name : id));
    // Only the message is replaced; the rest of the error, with its suggested command, stays as
    // built above. A reply marked as missing its files keeps the general message.
    if (!reply.Missing && reply.Unfit) {
        error.Message = "Bundle of agent '" + std::string(name) + "' not saved to '" + Shown(name, outDir) +
                        "': " + *reply.Unfit;
    }
    return error;
}

CliError SiteBundle::Cut(std::string_view name, std::string_view agentId,
                         const std::optional<std::string>& outDir, bool begun) {
    std::string again = "duvran agent credentials " + ShellWords::Word(agentId);
    // Repeats the chosen folder, so that the suggested command writes to the same place as the run
    // that was cut off.
    if (outDir && !outDir->empty()) again += " --out-dir " + ShellWords::Word(*outDir);
    return CliError(ExitCodes::kUsage,
                    "Bundle of agent '" + std::string(name) + "' not saved to '" + Shown(name, outDir) +
                        (begun ? "': the run ended while it was written, and nothing of it was kept."
                               : "': the run ended before it was written."),
                    std::nullopt, std::vector<Fix>{{"To issue it again, run:", again}});
}

// Unlike Cut, the suggested command leaves the folder as a placeholder, since writing to this one
// has just failed.
CliError SiteBundle::Unwritten(std::string_view name, std::string_view agentId, std::string_view shown,
                               std::string_view reason) {
    return CliError(ExitCodes::kUsage,
                    "Bundle of agent '" + std::string(name) + "' not saved to '" + std::string(shown) +
                        "': " + std::string(reason),
                    std::nullopt,
                    std::vector<Fix>{{"To issue it again into a directory you can write to, run:",
                                      "duvran agent credentials " + ShellWords::Word(agentId) +
                                          " --out-dir <directory>"}});
}

std::string SiteBundle::WhyUnwritten(std::string_view directory, const files::FileFailure& failure) {
    const std::string path = WithoutTrailingSlashes(directory);
    // Comes first because a file in the folder's place explains the failure better than whatever
    // error code it led to.
    if (IsPresentFile(path)) return "it is a file, not a directory.";
    if (failure.kind == files::FileFailure::Kind::AccessDenied) return "permission denied.";
    if (failure.error == ENOSPC || failure.error == EDQUOT) return "the disk is full.";
    if (failure.error == EROFS) return "the disk is mounted read-only.";
    if (IsDirectory(path))
        return "the files couldn't be written. Check that the disk has room and isn't mounted read-only.";
    // Climbs to the nearest thing that exists. For "/srv/a/b" where only "/srv" exists, "/srv/a"
    // matches neither test and "/srv" is the one named. A file met on the way is reported as the
    // obstacle instead.
    for (auto parent = ParentOf(path); parent; parent = ParentOf(*parent)) {
        if (IsPresentFile(*parent)) return "'" + *parent + "' is a file, not a directory.";
        if (IsDirectory(*parent)) return "it doesn't exist and can't be created in '" + *parent + "'.";
    }
    // Left for the case where no folder above could be examined either.
    return "it doesn't exist and can't be created.";
}

}  // namespace duvran::cli

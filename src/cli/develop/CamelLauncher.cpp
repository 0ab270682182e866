// The Camel launcher of a local run: found on this machine, started in the integration directory
// with the terminal shared, waited for, and stopped with what it started when the run is cancelled.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "cli/base/CleanUps.h"
#include "cli/base/Shell.h"
#include "cli/develop/LocalRun.h"
#include "cli/documents/LocalPaths.h"
#include "cli/output/ShellWords.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/Descendants.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kCamelJBangDocs = "https://camel.apache.org/manual/camel-jbang.html";

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> Variable(const console::Variables& variables, std::string_view name) {
    auto it = variables.find(name);
    if (it == variables.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

// How a child ended, as a shell reports it: its exit code, or 128 and the signal that killed it.
int CodeOf(const process::ExitStatus& status) {
    return status.signal != 0 ? 128 + status.signal : status.code;
}

}  // namespace

std::optional<std::string> LocalRun::Search(std::string_view name, std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find(':', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view entry = path.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry would search the current directory.
        if (entry.empty() || entry.front() != '/') continue;
        std::string candidate(entry);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> LocalRun::ThroughJBang(std::string_view version) {
    return {"run", "-Dcamel.jbang.version=" + std::string(version), "camel@apache/camel"};
}

std::optional<Launcher> LocalRun::Find(const console::Variables& variables, std::string_view currentDirectory,
                                       const contracts::CamelLine& line,
                                       const std::vector<std::string>& words) {
    const std::string path = Variable(variables, "PATH").value_or("");
    if (auto named = Variable(variables, "DUVRAN_CAMEL_CLI")) {
        std::optional<std::string> file;
        if (named->find('/') != std::string::npos) {
            const std::string full = LocalPaths::Full(currentDirectory, *named);
            if (IsExecutableFile(full)) file = full;
        } else {
            file = Search(*named, path);
        }
        if (!file) return std::nullopt;
        return Launcher{*file, *named, words};
    }
    if (auto jbang = Search("jbang", path)) {
        std::vector<std::string> all = ThroughJBang(line.version.value_or(""));
        all.insert(all.end(), words.begin(), words.end());
        return Launcher{*jbang, "jbang", std::move(all)};
    }
    if (auto camel = Search("camel", path)) return Launcher{*camel, "camel", words};
    return std::nullopt;
}

CliError LocalRun::NotInstalled() {
    return CliError(ExitCodes::kRefused, "Couldn't find Camel JBang on this machine.",
                    std::vector<std::string>{
                        "Install Camel JBang and run it again. See " + std::string(kCamelJBangDocs) + ".",
                        "Or set DUVRAN_CAMEL_CLI=<path> to the camel command."});
}

int LocalRun::Start(Shell& shell, const IntegrationSource& source, const Launcher& launcher,
                    std::stop_token stop) {
    std::vector<std::string> shown{launcher.Shown};
    shown.insert(shown.end(), launcher.Words.begin(), launcher.Words.end());
    shell.Out.WriteLine(ShellWords::Line(shown));

    process::StartOptions start;
    start.arguments.push_back(launcher.File);
    start.arguments.insert(start.arguments.end(), launcher.Words.begin(), launcher.Words.end());
    start.workingDirectory = source.Path;
    start.shareTerminal = true;
    // The run reads the environment it started with, and so does the launcher.
    std::vector<std::string> environment;
    environment.reserve(shell.Variables.size());
    for (const auto& [name, value] : shell.Variables) environment.push_back(name + "=" + value);
    start.environment = std::move(environment);

    // Set before the start, so that whatever the launcher leaves behind stays findable.
    process::MarkSubreaper(true);
    struct Unmark {
        ~Unmark() { process::MarkSubreaper(false); }
    } unmark;
    std::optional<process::ChildProcess> started;
    CleanUps::Held stopping = shell.OnAbandon.Add([&start, &started]() -> CleanUps::Step {
        auto result = process::ChildProcess::Start(start);
        auto* running = std::get_if<process::ChildProcess>(&result);
        if (running == nullptr) return {};
        started.emplace(std::move(*running));
        // While the launcher runs this program starts nothing else, and as their subreaper it keeps
        // whatever the launcher started below it and left: everything below this program is the
        // launcher's. Killed without a further grace: the run is over.
        return [] { process::KillOwnDescendants(); };
    }, "the Camel launcher and what it started");
    if (!started) return shell.Fail(NotInstalled());
    auto& child = *started;
    // Every way out of the run ends what it started and reaps it, also what the launcher left
    // running when it ended by itself. The launcher goes first, reaped by its own handle, and only
    // while the abandon holds off: its number is never signalled once the system may have reused it.
    struct EveryEnd {
        CleanUps::Held& stopping;
        process::ChildProcess& child;
        ~EveryEnd() {
            try {
                if (!stopping.While([this] { child.KillTree(); })) child.Detach();
                stopping.Run();
            } catch (...) {
            }
        }
    } everyEnd{stopping, child};

    if (child.Wait(std::nullopt, stop) == process::WaitEnd::Ready) return CodeOf(*child.Status());
    // A Ctrl+C at the terminal reached the launcher too; a termination request did not.
    if (shell.Cancellation.AbandonedExitCode() == ExitCodes::kTerminated)
        stopping.While([&child] { child.Signal(SIGTERM); });
    child.Wait(std::chrono::steady_clock::now() + StopGrace, std::stop_token{});
    return ExitCodes::kCancelled;
}

}  // namespace duvran::cli

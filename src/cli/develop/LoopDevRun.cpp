// dev run (and run --local): the directory read, the project and environment resolved and shown as
// run resolves and shows them, then the local run.
#include <sys/stat.h>

#include "cli/base/Shell.h"
#include "cli/develop/LocalRun.h"
#include "cli/develop/LoopVerbs.h"
#include "cli/documents/LocalPaths.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"

namespace duvran::cli {

int LoopVerbs::DevRun(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse) {
    Shell& shell = session.Shell;
    const std::string typed = CommonOptions::Read(parse, *options.RunArguments.Directory).value_or(".");
    const std::string directory = LocalPaths::Full(shell.CurrentDirectory, typed);
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return shell.Fail(CliError(ExitCodes::kUsage, "Directory '" + directory + "' doesn't exist."));
    }
    const auto source = IntegrationSource::Read(directory, shell.Stop());
    if (auto refusal = source->ProjectRefusal()) return shell.Fail(CliError(ExitCodes::kBadInput, *refusal));

    // The project as run takes it for the same directory: integration.yaml's first, the target line
    // naming the project the requests go to.
    ApplySet one;
    one.Integrations.push_back(source);
    std::optional<Sourced> project;
    std::optional<CliError> refusal = ProjectOf(session, one, directory, project);
    if (refusal) return shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (!session.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    TargetLine::Print(session, TargetOf(session, one, project, environment.Value));
    return LocalRun::Run(options, session, parse, *source,
                         Publish::ProjectOf(source->Project(), project ? project->Value : std::string()),
                         environment.Value.Value);
}

}  // namespace duvran::cli

// dev run (and run --local): the directory read, the project and environment resolved and shown,
// then the local run.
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

    Sourced project;
    std::optional<CliError> refusal;
    if (!session.TryProjectNear(typed, project, refusal)) return shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (!session.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    TargetLine::Print(session, TargetLine::Compose(session.Server(), project, environment.Value, std::nullopt,
                                                   std::nullopt));
    return LocalRun::Run(options, session, parse, *source,
                         Publish::ProjectOf(source->Project(), project.Value), environment.Value.Value);
}

}  // namespace duvran::cli

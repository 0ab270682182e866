// run: publish one integration directory, deploy what it holds at "latest" in one environment and
// follow the new log lines until Ctrl-C.
#include <filesystem>

#include "cli/base/Shell.h"
#include "cli/client/Routes.h"
#include "cli/client/SourceUpload.h"
#include "cli/develop/LoopVerbs.h"
#include "cli/documents/ApplySet.h"
#include "cli/documents/GeneratedDocuments.h"
#include "cli/fleet/DeploymentBody.h"
#include "cli/fleet/DeploymentWrites.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "cli/views/LogReads.h"
#include "cli/views/LogSearch.h"
#include "contracts/api/Document.h"
#include "contracts/api/SourceDryRun.h"
#include "contracts/specs/IntegrationSpec.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

// Publishes, deploys and then follows the logs, each step only after the one before has succeeded.
// Run builds the request, lets Bump adjust it, applies it and sorts what it held into targets to
// deploy and targets passed over. Each runnable target is written at "latest" in the one
// environment, and Follow then shows their log lines together. A failure on the way ends the run
// with its code and leaves the steps already done in place.
struct RunTargets {
    std::vector<Target> Runnable;
    std::vector<Target> PassedOver;
};

// Takes each integration directory as runnable. Of the documents, only generated ones count, and
// those that run nowhere are set apart so that the user can be told of them.
RunTargets TargetsOf(const PublishRequest& request) {
    RunTargets targets;
    for (const auto& directory : request.Set->Integrations) {
        targets.Runnable.push_back(
            {{Publish::ProjectOf(directory->Project(), request.Project), "argument"}, directory->Name, {}});
    }
    for (const YamlDocument& document : request.Set->Documents) {
        if (!GeneratedDocuments::IsGenerated(document)) continue;
        Target target{{Publish::ProjectOf(document.Project(), request.Project), "argument"},
                      document.Name().value_or(""),
                      {}};
        (GeneratedDocuments::RunsNowhere(document) ? targets.PassedOver : targets.Runnable)
            .push_back(std::move(target));
    }
    return targets;
}

}  // namespace

int LoopVerbs::Run(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse) {
    Shell& shell = session.Shell;
    std::optional<CliError> refusal;
    std::optional<PublishRequest> request = Request(options, session, parse, "duvran run", false, refusal);
    if (!request) return shell.Fail(*refusal);
    if (!request->Environment || request->Environment->empty()) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "No environment is set.",
                     std::vector<std::string>{"Set one with --env <environment>."},
                     std::vector<Fix>{{"To list the environments, run:", "duvran get environments"}}));
    }
    // Copied out before the request is moved and replaced on the next line.
    const std::string environment = *request->Environment;
    // Has to come before the apply, as the bump is part of the request that is published.
    request = Bump(session, std::move(*request));

    const Publish::Result published = Publish::Apply(session, *request);
    if (published.ExitCode != ExitCodes::kSuccess) return published.ExitCode;

    const RunTargets targets = TargetsOf(*request);
    // The rule on "latest" is checked for all targets together before the first deployment is
    // written, so a refusal here leaves none of them changed.
    if (!targets.Runnable.empty()) {
        if (auto refused = DeploymentWrites::LatestRefusal(session, environment, targets.Runnable, true))
            return shell.Fail(*refused);
    }
    DeploymentWrites::Write write;
    // The body is the same for each target, so neither parameter is used.
    write.Body = [](const Target&, const DeploymentWrites::Spec&) {
        return Body::Deployment("latest", "started", std::nullopt);
    };
    // Stops at the first write that fails. Deployments written before it stay as they are, and no
    // logs are followed.
    for (const Target& target : targets.Runnable) {
        const int code =
            DeploymentWrites::WriteOne(session, environment, target, write, {}, false, "updated", false)
                .ExitCode;
        if (code != ExitCodes::kSuccess) return code;
    }
    if (session.Invocation.Format == OutputFormat::Table)
        DeploymentWrites::WritePassedOver(session, targets.PassedOver);
    // With nothing to run there are no lines to follow, so this ends as success, just as it does
    // when the logs are turned off.
    if (parse.GetValue(*options.DeliveryFlags.NoLogs) || targets.Runnable.empty()) return ExitCodes::kSuccess;
    return Follow(session, environment, targets.Runnable);
}

// Asks the hub how it would take the directory's manifest, and sets a patch bump when the answer
// is that it would refuse. The question is put only for a single directory that declares a
// version, with no bump chosen by the user. In all other cases the request comes back as it was.
PublishRequest LoopVerbs::Bump(Session& session, PublishRequest request) {
    if (request.Bump || request.Set->Integrations.size() != 1) return request;
    const IntegrationSource& directory = *request.Set->Integrations.front();
    const std::optional<std::string> declared = directory.DeclaredVersion();
    if (!declared) return request;
    const std::vector<contracts::FileRef> files = directory.FileRefs();
    const ApiResponse reply =
        SourceUpload::PutManifest(session.HubClient, Publish::ProjectOf(directory.Project(), request.Project),
                                  directory.Name, files, true, request.Version ? request.Version : declared,
                                  std::nullopt, session.PublishHeaders(), session.Shell.Stop());
    // A failed or unreadable answer doesn't end the run: the request goes on without a bump, and
    // the apply that follows gives the real result.
    if (!reply.Ok()) return request;
    try {
        const auto plan = DuvranClient::Read<contracts::SourceDryRun>(reply.Body);
        if (plan.outcome == "would-refuse") request.Bump = "patch";
    } catch (const json::JsonError&) {
    }
    return request;
}

// Reads each integration's uid, since the log search goes by uid and not by name, and then follows
// the lines of all of them in one stream. An integration that can't be fetched ends the run before
// any line is shown.
int LoopVerbs::Follow(Session& session, std::string_view environment, const std::vector<Target>& targets) {
    Shell& shell = session.Shell;
    std::vector<std::string> conditions;
    std::string named;
    for (const Target& target : targets) {
        const ApiResponse reply =
            session.HubClient.Get(Routes::Integration(target.Project.Value, target.Name), shell.Stop());
        if (!reply.Ok()) return session.Fail(reply);
        std::string uid;
        try {
            uid = DuvranClient::Read<contracts::Document<contracts::IntegrationSpec>>(reply.Body)
                      .uid.value_or("");
        } catch (const json::JsonError&) {
        }
        // One condition for each target; they are joined below so that a line matching any of them
        // is shown.
        conditions.push_back(LogSearch::Is("duvran.integration.uid", uid));
        if (!named.empty()) named += ", ";
        named += target.Qualified();
    }
    shell.Note("Following the log lines of " + named +
               (targets.size() == 1 ? ". Ctrl-C stops following, and the integration keeps running."
                                    : ". Ctrl-C stops following, and the integrations keep running."));
    LogColumns columns;
    columns.AgentNames = LogReads::AgentNames(session);
    // With one integration the column would repeat the same name on each line, so it is shown only
    // from two on.
    columns.Integration = targets.size() > 1;
    columns.Source = true;
    columns.Agent = true;
    // The run published and deployed before it follows: run again, it would do that again, so the
    // way to keep following is the logs of each integration.
    std::vector<std::string> again;
    for (const Target& target : targets)
        again.push_back(ShellWords::Line({"duvran", "logs", target.Qualified(), "--env", environment, "--follow"}));
    const std::optional<ApiResponse> failed = LogReads::Follow(
        session, {{"environment", std::string(environment)}, {"q", LogSearch::AnyOf(conditions)}}, columns,
        nullptr, nullptr, again);
    if (!failed) return ExitCodes::kSuccess;
    // A 501 means that the hub doesn't offer following. The publish and the deployments have
    // already succeeded, so this is told as a warning and the run still ends as success. Other
    // failures end with their own code.
    if (failed->Status == 501 && failed->Error) {
        shell.Labelled("warning: ", failed->Error->Message, {}, {}, {});
        return ExitCodes::kSuccess;
    }
    return session.Fail(*failed);
}

}  // namespace duvran::cli

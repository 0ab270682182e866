// The deployment verbs that change a deployment without choosing a version: stop and start (the
// desired state), restart (a new nonce) and undeploy (deletes, after listing what goes).
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/deploy/DeploymentVerbs.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/TreeOptions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DeploymentSpec;
using DeploymentDocument = contracts::Document<DeploymentSpec>;

// The one target of a verb and the environment it writes to.
std::optional<CliError> One(Session& session, std::string_view integration, Target& target,
                            ResolvedEnvironment& environment) {
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return refusal;
    return session.EnvironmentForWrite("--env", environment);
}

std::string ProductionQuestion(std::string_view word, const Target& target, std::string_view environment) {
    return "This will " + std::string(word) + " '" + target.Qualified() + "' in production environment '" +
           std::string(environment) + "'.";
}

std::string Removed(std::string_view environment, const std::vector<Target>& targets) {
    std::string names;
    for (const Target& target : targets) {
        if (!names.empty()) names += ", ";
        names += target.Qualified();
    }
    const std::string count =
        targets.size() == 1 ? "1 deployment" : std::to_string(targets.size()) + " deployments";
    return count + " will be removed from environment '" + std::string(environment) + "': " + names + ".";
}

}  // namespace

int DeploymentVerbs::State(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                           std::string_view integration, std::string_view word, std::string_view state) {
    Target target;
    ResolvedEnvironment environment;
    if (auto refusal = One(session, integration, target, environment)) return session.Shell.Fail(*refusal);
    WriteTarget(session, target, environment);
    const std::string& e = environment.Value.Value;
    const Confirmation::Stop stop = Ask(options, session, parse, e, ProductionQuestion(word, target, e));
    if (stop.Stopped) return stop.ExitCode;
    Write write;
    write.Body = [state = std::string(state)](const Target&, const Spec&) {
        return Body::Deployment(std::nullopt, state, std::nullopt);
    };
    write.Verb = std::string(word);
    return WriteOne(session, e, target, write, {}, false, state, false).ExitCode;
}

int DeploymentVerbs::Restart(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                             std::string_view integration) {
    Target target;
    ResolvedEnvironment environment;
    if (auto refusal = One(session, integration, target, environment)) return session.Shell.Fail(*refusal);
    WriteTarget(session, target, environment);
    const std::string& e = environment.Value.Value;
    // The next nonce comes from the deployment as read: a guessed one (perhaps the one it holds,
    // which restarts nothing) is never sent.
    const StoredRecord read = StoredRecord::Read(
        session, Routes::Deployment(e, target.Project.Value, target.Name), Stored(e, target));
    if (read.Refusal()) return session.Shell.Fail(*read.Refusal());
    const std::int64_t current = read.As<DeploymentDocument>().spec.value_or(DeploymentSpec{}).restartNonce;
    const Confirmation::Stop stop = Ask(options, session, parse, e, ProductionQuestion("restart", target, e));
    if (stop.Stopped) return stop.ExitCode;
    const std::int64_t nonce = Body::NextNonce(current);
    Write write;
    write.Body = [nonce](const Target&, const Spec&) { return Body::Restart(nonce); };
    write.Verb = "restart";
    return WriteOne(session, e, target, write, {}, false, "restarted", false).ExitCode;
}

std::vector<Target> DeploymentVerbs::All(Session& session, std::string_view environment,
                                         const std::optional<Sourced>& project, bool& leftOut,
                                         std::optional<CliError>& refusal) {
    leftOut = false;
    const std::string route = project ? Routes::InEnvironment(environment, project->Value, "deployments")
                                      : Routes::EnvironmentDeployments(environment);
    // Only each row's target is kept; none unless every page came. A row is named as identity names
    // it (its name, else its integration, else its own name inside its id); one without a name or a
    // project has no route of its own (the empty name is the collection's), so it is left out, and
    // the clean-up doesn't end as if it had removed everything.
    // A row that names another environment, or another project than the one asked for, is no row of
    // this list: its name would become a delete of a deployment the user didn't ask to remove.
    RecordShape::Asked asked{.environment = std::string(environment)};
    if (project) asked.project = project->Value;
    const RecordShape shape = RecordShape::Of("deployment", std::move(asked)).WithoutSpec();
    std::vector<Target> targets;
    std::size_t nameless = 0;
    bool unreadable = false;
    ApiResponse reply;
    try {
        reply = Pages::EachRow(
            session.HubClient, route, *session.Wait, session.Shell.Stop(), [&](json::Value& each) {
                const StoredRecord stored = StoredRecord::Row(std::move(each), shape);
                if (!stored.Found()) {
                    unreadable = true;
                    return;
                }
                const auto row = stored.As<DeploymentDocument>();
                Target target{project ? *project : Sourced{row.project.value_or(""), "deployment"},
                              shape.NameOf(row), std::nullopt};
                if (target.Name.empty() || target.Project.Value.empty()) {
                    ++nameless;
                    return;
                }
                targets.push_back(std::move(target));
            });
    } catch (const json::JsonError&) {
        unreadable = true;
    }
    if (unreadable) {
        refusal = ApiFailure::UnreadableReply();
        return {};
    }
    if (!reply.Ok()) {
        refusal = session.Failure(reply);
        return {};
    }
    if (nameless > 0) {
        leftOut = true;
        session.Shell.Warn(ApiFailure::LeftOut(static_cast<std::int64_t>(nameless), "deployment",
                                               "environment '" + std::string(environment) + "'",
                                               "a name or project"));
    }
    return targets;
}

int DeploymentVerbs::Undeploy(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                              const std::vector<std::string>& integrations) {
    ResolvedEnvironment environment;
    if (auto refusal = session.EnvironmentForWrite("--env", environment)) return session.Shell.Fail(*refusal);
    const std::string& e = environment.Value.Value;
    std::optional<Sourced> filter;
    std::vector<Target> targets;
    std::optional<CliError> refusal;
    bool leftOut = false;
    if (parse.GetValue(*options.DeliveryFlags.All)) {
        Sourced project;
        std::optional<CliError> unresolved;
        if (session.TryProject(project, unresolved) && !project.Value.empty()) filter = project;
        targets = All(session, e, filter, leftOut, refusal);
    } else {
        Found found;
        refusal = FindTargets(options, session, parse, integrations, found);
        targets = std::move(found.Runnable);
    }
    if (refusal) return session.Shell.Fail(*refusal);

    const std::optional<Sourced> project = targets.empty() ? filter : std::optional(targets.front().Project);
    TargetLine::Print(session, TargetLine::Compose(session.Server(), project, environment.Value, std::nullopt,
                                                   std::nullopt));
    // What the hub listed without a name stays deployed: the run says so with its exit.
    const auto ended = [&session, leftOut](int code) {
        return code == 0 && leftOut
                   ? session.Shell.Fail(ApiFailure::UnreadableAfterWrite(session.Shell.Writes))
                   : code;
    };
    if (targets.empty()) {
        if (leftOut) return ended(0);
        session.Lines().WriteLine("Nothing is deployed in " + e + ".");
        return 0;
    }
    const auto answer = Confirmation::Ask(session.Shell, Removed(e, targets), "Continue?",
                                          parse.GetValue(*options.Common.Yes));
    if (const auto stop = Confirmation::Stopped(session.Shell, answer); stop.Stopped) return stop.ExitCode;

    int code = 0;
    for (const Target& target : targets) {
        const std::string route =
            Routes::InEnvironment(e, target.Project.Value, "deployments") + "/" + Routes::Escape(target.Name);
        const auto before = session.ReadBeforeDelete(
            route, RecordShape::Of("deployment", {.name = target.Name,
                                                  .project = target.Project.Value,
                                                  .environment = e,
                                                  .integration = target.Name}));
        const ApiResponse reply = session.HubClient.Send("DELETE", route, std::nullopt,
                                                         session.PublishHeaders(), session.Shell.Stop());
        if (!reply.Ok()) {
            code = session.Fail(reply);
            continue;
        }
        Written::Line(session, "deployment", e + "/" + target.Qualified(), "deleted");
        Written::Record(session, "deployment",
                        WrittenAddress{target.Name, target.Project.Value, e, std::nullopt, target.Name},
                        "deleted", before && before->Ok() ? &*before : nullptr);
    }
    return ended(code);
}

}  // namespace duvran::cli

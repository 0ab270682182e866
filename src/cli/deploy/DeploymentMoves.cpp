// The deployment verbs that take the version from the hub rather than from the command line:
// promote copies what another environment runs, rollback returns to the version before the last
// change.
#include "cli/deploy/DeploymentVerbs.h"
#include "cli/fleet/DeploymentProgress.h"
#include "cli/fleet/LatestVersion.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/TreeOptions.h"
#include "cli/session/Session.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"

namespace duvran::cli {

namespace {

using contracts::DeploymentSpec;
using DeploymentDocument = contracts::Document<DeploymentSpec>;

// The deployment as read, or the printed failure's code. A reply that isn't the deployment named is
// the unexpected reply: the version chosen from it would be none, or another deployment's.
struct Read {
    // Empty after a failed read and also when the document has no spec, so ExitCode is tested
    // first; both callers then treat a missing spec as having no version.
    DeploymentVerbs::Spec Spec;
    int ExitCode = 0;
};

// A refusal is printed here, once, and its exit code travels back in the result. Callers return a
// non-zero code as it is and print nothing more.
Read ReadDeployment(Session& session, std::string_view environment, const Target& target) {
    const StoredRecord read =
        StoredRecord::Read(session, Routes::Deployment(environment, target.Project.Value, target.Name),
                           DeploymentVerbs::Stored(environment, target));
    if (read.Refusal()) return {std::nullopt, session.Shell.Fail(*read.Refusal())};
    return {read.As<DeploymentDocument>().spec, 0};
}

// Wraps a body built in advance. The callback ignores the target and the current spec, so the
// trial of a write and the write itself send the same text. The text is moved into the callback
// and so outlives this call.
DeploymentVerbs::Write Fixed(std::string body) {
    DeploymentVerbs::Write write;
    write.Body = [body = std::move(body)](const Target&, const DeploymentVerbs::Spec&) { return body; };
    return write;
}

// The write, then the agents' progress whenever the run is interactive.
int WriteAndFollow(Session& session, std::string_view environment, const Target& target,
                   const DeploymentVerbs::Write& write) {
    const int code =
        DeploymentVerbs::WriteOne(session, environment, target, write, {}, true, "updated", false).ExitCode;
    // A failed write ends here with its own code; progress is reported only for a write that went
    // through.
    if (code != 0) return code;
    return DeploymentProgress::Report(session, environment, target, session.Shell.Interactive, false);
}

}  // namespace

int DeploymentVerbs::Promote(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                             std::string_view integration) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return session.Shell.Fail(*refusal);
    const std::string from = parse.GetValue(*options.DeliveryFlags.From);
    if (from.empty()) {
        return session.Shell.Fail(
            CliError(ExitCodes::kUsage, "--from required: name the environment to promote from."));
    }
    const std::string typedTo = parse.GetValue(*options.DeliveryFlags.To);
    // Starts out holding whatever --to gave, even nothing. TryEnvironment fills it in only when
    // --to was left out, so the self-promotion test below has a destination to compare either way.
    ResolvedEnvironment into{{typedTo, "--to"}, true};
    if (typedTo.empty() && !session.TryEnvironment(into, refusal)) return session.Shell.Fail(*refusal);
    // Promoted onto its own environment, a deployment would be pinned to what it runs and started,
    // as though that version had come from elsewhere: a forgotten --to is refused before anything
    // is sent, the production guard's read included.
    if (into.Value.Value == from) {
        return session.Shell.Fail(CliError(
            ExitCodes::kUsage, "Can't promote '" + target.Qualified() + "' from " + from +
                                   " onto itself: the environment to promote to is " + into.Value.Value +
                                   " (" + into.Value.Source + "). Name another one with --to."));
    }
    // With --to typed, the destination is already known and this step is skipped. Without it, the
    // environment resolved above has to pass the session's rules for writes, and that must come
    // after the comparison with --from.
    if (typedTo.empty()) {
        if (auto refused = session.EnvironmentForWrite("--to", into)) return session.Shell.Fail(*refused);
    }
    // A reference into the resolved destination, which stays unchanged from here on; the question,
    // the trial and the write all name this same environment.
    const std::string& to = into.Value.Value;
    WriteTarget(session, target, into);
    // The read goes to the --from environment, while every write below goes to the destination.
    const Read source = ReadDeployment(session, from, target);
    if (source.ExitCode != 0) return source.ExitCode;
    std::string version = source.Spec && source.Spec->version ? *source.Spec->version : "";
    if (version.empty()) {
        // An empty version would write only the state, and say the destination was promoted.
        return session.Shell.Fail(CliError(
            ExitCodes::kRefused,
            "Deployment " + from + "/" + target.Qualified() + " has no version to promote.", std::nullopt,
            std::vector<Fix>{{"To list its versions, run:", "duvran get versions " + target.Qualified()}}));
    }
    // The word "latest" is replaced by the version it stands for now, so the question, the plan
    // and the write name one concrete version. If it resolves to 1.4.0, the body carries 1.4.0 and
    // the note says "1.4.0 (latest)".
    const bool pinned = version == "latest";
    if (pinned) {
        const LatestVersion::Resolved resolved = LatestVersion::Resolve(session, target);
        if (resolved.Refusal) return session.Shell.Fail(*resolved.Refusal);
        version = resolved.Version.value_or("");
    }
    // The state comes from the flag, not from the source: a deployment that is stopped in the
    // --from environment is sent as started unless --stopped is given.
    const std::string state = parse.GetValue(*options.DeliveryFlags.Stopped) ? "stopped" : "started";
    // One Check serves the trial before the question, the dry run and the real write, so what was
    // tried is what gets written.
    const Check check{"duvran promote", {target}, Fixed(Body::Deployment(version, state, std::nullopt)), {}};
    // A dry run hands Ask no check because Plan sends the same trial itself; passing it here as
    // well could try the write twice.
    const bool dryRun = parse.GetValue(*options.Common.DryRun);
    const Confirmation::Stop stop = Ask(options, session, parse, to,
                                        "This will promote '" + target.Qualified() + "' " + version +
                                            " to production environment '" + to + "'.",
                                        dryRun ? nullptr : &check);
    if (stop.Stopped) return stop.ExitCode;
    if (pinned)
        session.Shell.Note("Promoting " + target.Qualified() + " " + version + " (latest) to " + to + "...");
    if (dryRun) return Plan(session, to, check, {Written::Version(version)});
    return WriteAndFollow(session, to, target, check.Write);
}

int DeploymentVerbs::Rollback(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                              std::string_view integration) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return session.Shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (auto refused = session.EnvironmentForWrite("--env", environment)) return session.Shell.Fail(*refused);
    // Refers to the resolved environment, so that object has to stay in place until the last use
    // below.
    const std::string& e = environment.Value.Value;
    WriteTarget(session, target, environment);
    const Read current = ReadDeployment(session, e, target);
    if (current.ExitCode != 0) return current.ExitCode;
    // A missing spec and a missing previousVersion both become the empty string, which is refused
    // below before any question or write.
    const std::string previous =
        current.Spec && current.Spec->previousVersion ? *current.Spec->previousVersion : "";
    if (previous.empty()) {
        return session.Shell.Fail(CliError(
            ExitCodes::kRefused,
            "Deployment " + e + "/" + target.Qualified() + " has no previous version to roll back to.",
            std::nullopt,
            std::vector<Fix>{{"To list its versions, run:", "duvran get versions " + target.Qualified()}}));
    }
    // No check is passed, so no trial write comes before this question, unlike in Promote.
    const Confirmation::Stop stop = Ask(options, session, parse, e,
                                        "This will roll '" + target.Qualified() + "' back to " + previous +
                                            " in production environment '" + e + "'.");
    if (stop.Stopped) return stop.ExitCode;
    // Only the version is passed. Promote also sends a state, but a rollback leaves it out of its
    // body, so it asks for neither a start nor a stop.
    const Check check{
        "duvran rollback", {target}, Fixed(Body::Deployment(previous, std::nullopt, std::nullopt)), {}};
    if (parse.GetValue(*options.Common.DryRun)) return Plan(session, e, check, {Written::Version(previous)});
    return WriteAndFollow(session, e, target, check.Write);
}

}  // namespace duvran::cli

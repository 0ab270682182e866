/*
 * Writes one deployment per call as a GET followed by a PATCH of the same route, and turns the
 * hub's answer into a result line, warnings, or a refusal with commands that fix it. WriteOne
 * drives this: it reads the stored record, hands its spec to the caller's body builder, sends the
 * patch, then prints the outcome or settles on the most specific refusal it can find.
 * LatestRefusal stands apart from that path: it decides from the environment's production rule
 * whether "latest" may be used, and words the answer through LatestRefused or LatestUnknown, which
 * share the same version commands.
 */
#include "cli/fleet/DeploymentWrites.h"

#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/fleet/DeploymentRefusal.h"
#include "cli/fleet/LatestVersion.h"
#include "cli/kit/StoredRecord.h"
#include "cli/output/ShellWords.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/SpecSource.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DesiredState;
using DeploymentDocument = contracts::Document<contracts::DeploymentSpec>;

// The deployment of a body already held to the one named (another's version and warnings are none
// of this write's); none when it doesn't bind.
std::optional<DeploymentDocument> DocumentOf(std::string_view body) {
    // An empty body is told apart before parsing, and a body that doesn't bind ends in the same
    // none, so callers have a single "no document" case to handle.
    if (text::Trim(body).empty()) return std::nullopt;
    try {
        return DuvranClient::Read<DeploymentDocument>(body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// Looks for one cause of a rejected write that only the integration shows: an event channel
// without a sink. It reads the integration anew and gives none whenever it can't establish that,
// so WriteOne falls back to the hub's own failure.
std::optional<CliError> NothingToRun(Session& session, const Target& target) {
    const ApiResponse reply =
        session.HubClient.Get(Routes::Integration(target.Project.Value, target.Name), session.Shell.Stop());
    if (!reply.Ok()) {
        // A missing integration explains the rejected write, so its 404 is reported in place of
        // the write's reply. After any other failed read the hub's refusal of the write stands.
        if (reply.Status == 404) return session.Failure(reply);
        return std::nullopt;
    }
    try {
        const json::Value document = json::Parse(reply.Body);
        // Only the type and source are taken from the parsed JSON, so a spec whose other members
        // wouldn't bind to the typed record still gets this check.
        const json::Value* spec = document.IsObject() ? document.AsObject().Find("spec") : nullptr;
        if (spec == nullptr || !spec->IsObject()) return std::nullopt;
        const json::Value* type = spec->AsObject().Find("type");
        if (type == nullptr || !type->IsString() || type->AsString() != "event-channel") return std::nullopt;
        contracts::IntegrationSpec channel;
        if (const json::Value* source = spec->AsObject().Find("source")) channel.source = *source;
        // A sink means the channel does have a type, so the write was refused for some other
        // reason and this message would be wrong.
        if (contracts::SpecSource::ChannelSink(channel)) return std::nullopt;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    const std::string q = target.Qualified();
    return CliError(8, "Event channel '" + q + "' can't be deployed: it has no type.", std::nullopt,
                    std::vector<Fix>{{"Set one with:", "duvran channel set " + q + " --type <sink>"}});
}

// Takes the query by value: WriteOne's caller may pass the same list for several targets, and it
// must not gather a "dryRun" pair from each.
std::vector<QueryPair> WithDryRun(std::vector<QueryPair> query, bool dryRun) {
    // The pair is added either way, with "true" for a dry run and without a value for a real
    // write; "false" is never given.
    query.emplace_back("dryRun", dryRun ? std::optional<std::string>("true") : std::nullopt);
    return query;
}

}  // namespace

// A deployment goes by its integration's name, so both members get the target's name. WriteOne
// holds the record it read and the reply to its patch to this one shape.
RecordShape DeploymentWrites::Stored(std::string_view environment, const Target& target) {
    return RecordShape::Of("deployment", {.name = target.Name,
                                   .project = target.Project.Value,
                                   .environment = std::string(environment),
                                   .integration = target.Name});
}

void DeploymentWrites::WriteTarget(Session& session, const Target& target,
                                   const ResolvedEnvironment& environment, bool everyFormat) {
    if (!everyFormat && session.Invocation.Format != OutputFormat::Table) return;
    TargetLine::Print(session, TargetLine::Compose(session.Server(), target.Project, environment.Value,
                                                   std::nullopt, std::nullopt));
}

void DeploymentWrites::WritePassedOver(Session& session, const std::vector<Target>& channels) {
    // Channels are told in the order given, one suggestion each; an empty list writes nothing.
    for (const Target& channel : channels) {
        session.Shell.Suggest(
            session.Lines(),
            "Event channel '" + channel.Qualified() + "' isn't deployed: it has no type. To set one, run:",
            {"duvran channel set " + channel.Qualified() + " --type <sink>"});
    }
}

// WriteOne applies this to the body it sent, so that a refusal's commands can repeat the version
// asked for. {"version":"1.2"} gives 1.2, while {"version":3}, a list or broken JSON gives none
// instead of an exception.
std::optional<std::string> DeploymentWrites::VersionOf(std::string_view text) {
    try {
        const json::Value value = json::Parse(text);
        if (!value.IsObject()) return std::nullopt;
        const json::Value* version = value.AsObject().Find("version");
        if (version == nullptr || !version->IsString()) return std::nullopt;
        return version->AsString();
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

std::vector<std::optional<std::string>> DeploymentWrites::LineDetails(std::string_view verb,
                                                                      const Spec& before, const Spec& after,
                                                                      bool showPrevious) {
    // No deployment, no version and an empty version all become "", so the comparison below needs
    // no separate cases. From 1.0 to 1.1 the detail is "version 1.0 -> 1.1"; from nothing to 1.1,
    // or 1.1 on both sides, only the new version is told.
    const std::string was = before && before->version ? *before->version : "";
    const std::string now = after && after->version ? *after->version : "";
    std::vector<std::optional<std::string>> details;
    // A change is told with both sides; an answer that names no version tells none.
    details.push_back(!was.empty() && !now.empty() && was != now ? std::optional("version " + was + " -> " + now)
                                                                 : Written::Version(now));
    // Left out when the verb itself is "stopped", which would say it twice; another write to a
    // deployment that stays stopped does show it.
    if (after && after->state == DesiredState::stopped && verb != "stopped") details.emplace_back("stopped");
    if (showPrevious && after && after->previousVersion && !after->previousVersion->empty()) {
        details.push_back("previous " + *after->previousVersion);
    }
    return details;
}

// Failures are reported here through Shell.Fail, so the caller gets only the exit code and the
// specs. Both specs are none when the read stops the write; after a refused patch `Before` is kept
// and `After` is none.
DeploymentWrites::WriteResult DeploymentWrites::WriteOne(Session& session, std::string_view environment,
                                                         const Target& target, const Write& write,
                                                         const std::vector<QueryPair>& query,
                                                         bool showPrevious, std::string_view verb,
                                                         bool dryRun) {
    const std::string route = Routes::Deployment(environment, target.Project.Value, target.Name);
    const RecordShape named = Stored(environment, target);
    const StoredRecord read = StoredRecord::Read(session, route, named, StoredRecord::Absent::NotFound);
    // A write made from the read starts only from the deployment named, as it was read: its revision
    // would guard a body built as if the deployment held nothing, or what another one holds. A fixed
    // body reads it only for the result line, which then shows no version before.
    if (write.AtRevision && read.Refusal())
        return {std::nullopt, std::nullopt, session.Shell.Fail(*read.Refusal())};
    // Stays none for a deployment that doesn't exist yet, and the body builder must cope with
    // that.
    Spec current;
    if (read.Found()) {
        // A write at a revision takes the record's own typed read, since its body grows out of
        // this spec. For a fixed body, one that doesn't bind just leaves `current` none and the
        // write goes on.
        if (write.AtRevision) {
            current = read.As<DeploymentDocument>().spec;
        } else if (auto document = DocumentOf(read.Body())) {
            current = document->spec;
        }
    }
    // Built once and kept: the same text is sent and, after a refusal, searched for its version.
    const std::string body = write.Body(target, current);
    // With AtRevision the headers come from the read, which ties the patch to the revision its
    // body was built on; otherwise the session's general ones go. A dry run takes this same path
    // and differs only in the query.
    const ApiResponse reply = session.HubClient.Send(
        "PATCH", Routes::WithQuery(route, WithDryRun(query, dryRun)), DuvranClient::Json(body),
        write.AtRevision ? read.PublishHeaders(session) : session.PublishHeaders(), session.Shell.Stop());
    if (reply.Ok()) {
        // An answer that names another deployment is none of this write's, in every format: what took
        // is said, and nothing of the other record is printed.
        if (!text::Trim(reply.Body).empty() && !named.WithoutSpec().Read(reply.Body))
            Written::Unreadable("isn't the deployment written");
        // An empty reply gets past the check above and gives no document, so `after` is none and
        // the result line names no new version.
        const auto document = DocumentOf(reply.Body);
        Spec after = document ? document->spec : std::nullopt;
        // A dry run prints no result line and no warnings; the caller gets both specs to present.
        // This comes after the name check, so another deployment's record isn't handed back as
        // this one's.
        if (dryRun) return {std::move(current), std::move(after), 0};
        const std::string name = std::string(environment) + "/" + target.Qualified();
        // The lambda refers to `current` and `after`, so they may be moved into the result only
        // once Print has returned.
        const int code = session.Print(
            reply,
            [&](const ApiResponse& written) {
                const auto details = LineDetails(verb, current, after, showPrevious);
                // A 201 means the patch made the deployment, so the line says "created" whatever
                // verb the caller passed.
                Written::Line(session, "deployment", name, written.Status == 201 ? "created" : verb, details);
                return 0;
            },
            contracts::RedactAs<DeploymentDocument>);
        // Warnings follow the result line and leave the exit code as it is. They come from the
        // typed document, so a reply that doesn't bind shows none.
        if (document) {
            if (auto status = contracts::StatusAs<contracts::DeploymentStatus>(*document);
                status && status->warnings) {
                for (const std::string& warning : contracts::Present(status->warnings)) {
                    const Shell::SaidParts said = Shell::Said(warning);
                    session.Shell.Labelled(Shell::kWarning, said.Message, said.Commands, said.Extra, {});
                }
            }
        }
        return {std::move(current), std::move(after), code};
    }
    // Worked out first because Of takes it as an argument. Refusals then go from specific to
    // general: the coded ones, an event channel without a type, and last the plain failure of the
    // reply.
    const auto fix = DeploymentRefusal::PlacementFix(session, reply, environment, target);
    std::optional<CliError> refusal =
        DeploymentRefusal::Of(reply, environment, target, VersionOf(body), fix,
                              write.Verb ? std::optional<std::string_view>(*write.Verb) : std::nullopt);
    if (!refusal && reply.Status == 422) {
        const auto error = DuvranClient::Refusal(reply.Body);
        // Only this code leads to another read of the integration; other refusals cost no further
        // request here.
        if (error && error->code == "invalid_spec") refusal = NothingToRun(session, target);
    }
    if (!refusal) refusal = session.Failure(reply);
    return {std::move(current), std::nullopt, session.Shell.Fail(*refusal)};
}

namespace {

// The commands that deploy what "latest" stands for now, else an exact version.
std::vector<Fix> VersionFixes(std::string_view environment, const DeploymentWrites::LatestOf& targets) {
    const std::string e(environment);
    std::vector<Fix> fixes;
    for (const auto& [qualified, latest] : targets) {
        // Each target keeps exactly one command: ready to run when "latest" was resolved, else
        // with a `<version>` placeholder for the user to fill in.
        if (latest) {
            // The version is the hub's text: one word, whatever it holds.
            fixes.push_back(
                {"To deploy the current latest version, run:",
                 "duvran deploy " + qualified + " --env " + e + " --version " + ShellWords::Word(*latest)});
        } else {
            fixes.push_back({"To deploy an exact version, run:",
                             "duvran deploy " + qualified + " --env " + e + " --version <version>"});
        }
    }
    return fixes;
}

// Once the files are published, "Nothing was written" would be untrue, so the sentence tells how
// far the command got.
std::string NothingDone(bool published) {
    return published ? "The files were published, but nothing was deployed." : "Nothing was written.";
}

}  // namespace

// The commands that leave the environment's rule alone come first; the one that changes it for
// later deployments too comes last.
CliError DeploymentWrites::LatestRefused(std::string_view environment, const LatestOf& targets,
                                         bool published) {
    const std::string e(environment);
    std::vector<Fix> fixes = VersionFixes(environment, targets);
    fixes.push_back({"To let " + e + " follow latest, run:", "duvran env set " + e + " --allow-latest=true"});
    return CliError(ExitCodes::kRefused,
                    "Production environment '" + e + "' doesn't allow 'latest'. " + NothingDone(published),
                    std::nullopt, std::move(fixes));
}

// The cause's message and extra lines follow the headline, and its fixes come after the version
// commands. Unlike LatestRefused it doesn't offer --allow-latest, since it isn't known that the
// setting stands in the way.
CliError DeploymentWrites::LatestUnknown(std::string_view environment, const LatestOf& targets,
                                         const CliError& why, bool published) {
    std::vector<std::string> lines{why.Message};
    if (why.Extra) lines.insert(lines.end(), why.Extra->begin(), why.Extra->end());
    std::vector<Fix> fixes = VersionFixes(environment, targets);
    if (why.Fixes) fixes.insert(fixes.end(), why.Fixes->begin(), why.Fixes->end());
    return CliError(why.ExitCode,
                    "Environment '" + std::string(environment) +
                        "' couldn't be read, so it isn't known whether it allows 'latest'. " +
                        NothingDone(published),
                    std::move(lines), std::move(fixes));
}

std::optional<CliError> DeploymentWrites::LatestRefusal(Session& session, std::string_view environment,
                                                        const std::vector<Target>& targets, bool published) {
    const ProductionRule::Environment& read = session.EnvironmentRead(environment);
    const ProductionRule::Latest rule = ProductionRule::LatestRule(read);
    // Checked before anything is resolved, so an environment that allows "latest" costs no lookup
    // per target.
    if (rule == ProductionRule::Latest::Allowed) return std::nullopt;
    LatestOf latest;
    for (const Target& target : targets) {
        // A target whose version couldn't be resolved still gets its entry, so it isn't missing
        // from the commands.
        latest.emplace_back(target.Qualified(), LatestVersion::Resolve(session, target).Version);
    }
    if (rule == ProductionRule::Latest::Unknown) {
        // The rule may be unknown without a recorded error; an unreadable reply then stands in,
        // because LatestUnknown needs a cause to take its message and exit code from.
        return LatestUnknown(environment, latest,
                             read.Production.Error.value_or(ApiFailure::UnreadableReply()), published);
    }
    return LatestRefused(environment, latest, published);
}

}  // namespace duvran::cli
